// Supervisor password window on a point-of-sale database, driven offscreen.
#include "apoio/bancos_teste.h"
#include "convencoes.h"
#include "erros.h"
#include "mensagens.h"
#include "senha.h"
#include "teclado.h"
#include "valores_compartilhados.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// Lets Motor travel as a data column and be read back with QFETCH in verificacao.
Q_DECLARE_METATYPE(Motor)

namespace {

// Fills adm with three users; the rows of verificacao_data expect the passwords 1234 and 42 to
// authorise and 5555 to be refused, and of the three rows only that one has a different info3.
void popular(BancoTeste &pdv)
{
    // One prepared insert reused for each row, its values bound by position to codigo, nome, info2
    // and info3.
    const QString sql = QStringLiteral("insert into adm (codigo, nome, info2, info3) values (?, ?, ?, ?)");
    pdv.exec(sql, {1, QStringLiteral("SUPERVISOR"), 1234, 4});
    pdv.exec(sql, {2, QStringLiteral("CAIXA"), 5555, 3});
    pdv.exec(sql, {3, QStringLiteral("GERENTE"), 42, 4});
}

// Shows the dialog and waits for it to become the active window; true only if the dialog also put
// the initial focus on ed_senha, which every test relies on before typing.
bool abrir(Tfrm_senha &d)
{
    d.show();
    d.activateWindow();
    return QTest::qWaitForWindowActive(&d) && QApplication::focusWidget() == d.ed_senha;
}

} // namespace

// A fresh database with the users above, or skip / fail as the macro says.
#define PDV_OU_PULAR(var, motor)                                                                                       \
    CRIAR_BANCO_OU_PULAR(var, motor, BaseEsquema::Pdv)                                                                 \
    popular(*var);

class TstSenha : public QObject
{
    Q_OBJECT

private slots:
    // Window conventions are installed once for the whole run, and Mensagens test mode is switched
    // on so that each error box is recorded for Mensagens::Teste::registro() to read back.
    void initTestCase()
    {
        ConvencoesJanela::instalar(); // as in the application
        Mensagens::Teste::ativar();
    }
    // Clears the recorded messages before each test so that the message counts checked later start
    // at zero.
    void init() { Mensagens::Teste::limpar(); }

    void verificacao_data()
    {
        QTest::addColumn<Motor>("motor");
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<int>("tecla");
        QTest::addColumn<bool>("antes");         // valores.autorizado before
        QTest::addColumn<bool>("autorizado");    // ... after
        QTest::addColumn<bool>("fechou");
        QTest::addColumn<bool>("invalido");      // "Senha Invalida" shown
        QTest::addColumn<QString>("mensagem");   // error box text, if any
        // Seven cases for each of the three engines, twenty-one rows in all, so the same checks
        // run against every database.
        for (Motor m : {Motor::SQLite, Motor::MariaDB, Motor::Firebird}) {
            // Builds a row named after the engine and the case and puts the engine first, so each
            // case below lists only the other seven columns.
            auto linha = [m](const char *nome) -> QTestData & { return QTest::addRow("%s: %s", nomeMotor(m), nome) << m; };
            // 01234 is accepted as 1234: the typed text is read as an integer before it is
            // matched, so leading zeros drop out.
            linha("zeros à esquerda") << QStringLiteral("01234") << int(Qt::Key_Return) << false << true << true << false << QString();
            // Escape confirms like Return instead of cancelling; verificacao then requires
            // result() to be Accepted.
            linha("Esc confere") << QStringLiteral("1234") << int(Qt::Key_Escape) << false << true << true << false << QString();
            linha("Enter do teclado numérico") << QStringLiteral("42") << int(Qt::Key_Enter) << false << true << true << false << QString();
            // 5555 exists but is refused; starting from true shows the flag is set to false, not
            // just left alone, and the window stays open with the invalid label showing.
            linha("não supervisor") << QStringLiteral("5555") << int(Qt::Key_Return) << true << false << false << true << QString();
            linha("inexistente") << QStringLiteral("9") << int(Qt::Key_Escape) << true << false << false << true << QString();
            // An empty entry fails integer conversion: the flag, true before, is left untouched,
            // the window stays open, no invalid label appears and one box carries the conversion
            // text.
            linha("vazio com Esc") << QString() << int(Qt::Key_Escape) << true << true << false << false
                                   << QStringLiteral("'' is not a valid integer value");
            // The same failure with letters, starting from false, so the untouched flag is checked
            // from both starting values.
            linha("letras") << QStringLiteral("12a") << int(Qt::Key_Return) << false << false << false << false
                            << QStringLiteral("'12a' is not a valid integer value");
        }
    }
    void verificacao()
    {
        QFETCH(Motor, motor);
        QFETCH(QString, digitado);
        QFETCH(int, tecla);
        QFETCH(bool, antes);
        QFETCH(bool, autorizado);
        QFETCH(bool, fechou);
        QFETCH(bool, invalido);
        QFETCH(QString, mensagem);
        // Creates a fresh PDV database on the row's engine and fills adm, or skips when that
        // engine is unavailable.
        PDV_OU_PULAR(pdv, motor);
        ValoresCompartilhados v;
        v.autorizado = antes;
        // The dialog works on the cashier-side facade and writes its outcome straight into v.
        Tfrm_senha d(pdv->fachada(CanalBanco::Lado::Caixa), v);
        QVERIFY(abrir(d));
        QVERIFY(d.lbl_invalido->isHidden());

        QTest::keyClicks(d.ed_senha, digitado);
        QTest::keyClick(d.ed_senha, Qt::Key(tecla));

        QCOMPARE(v.autorizado, autorizado);
        QCOMPARE(!d.isVisible(), fechou);
        // Escape on a success also closes the dialog, so a closing dialog must report Accepted
        // whichever key closed it.
        if (fechou)
            QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.lbl_invalido->isVisible(), invalido);
        QCOMPARE(d.ed_senha->text(), digitado); // kept for a correction
        const QList<Mensagens::Registro> msgs = Mensagens::Teste::registro();
        // Exactly one recorded message when the row expects text and none otherwise, so a refused
        // password never adds a box.
        QCOMPARE(msgs.size(), mensagem.isEmpty() ? 0 : 1);
        if (!mensagem.isEmpty()) {
            QCOMPARE(msgs[0].titulo, Mensagens::kTituloAplicacao);
            QCOMPARE(msgs[0].texto, mensagem);
        }
    }

    // A wrong password followed by the right one in the same window must end authorised and
    // hidden, with the invalid label gone and no message recorded.
    void erradaDepoisCerta()
    {
        PDV_OU_PULAR(pdv, Motor::SQLite);
        ValoresCompartilhados v;
        Tfrm_senha d(pdv->fachada(CanalBanco::Lado::Caixa), v);
        QVERIFY(abrir(d));
        QTest::keyClicks(d.ed_senha, QStringLiteral("77"));
        QTest::keyClick(d.ed_senha, Qt::Key_Return);
        QVERIFY(d.isVisible());
        QVERIFY(d.lbl_invalido->isVisible());
        QVERIFY(!v.autorizado);

        // The wrong 77 stays in the field; selecting it first makes the next typing replace it,
        // otherwise the field would hold 771234.
        d.ed_senha->selectAll();
        QTest::keyClicks(d.ed_senha, QStringLiteral("1234"));
        QTest::keyClick(d.ed_senha, Qt::Key_Return);
        QVERIFY(v.autorizado);
        QVERIFY(!d.isVisible());
        QVERIFY(d.lbl_invalido->isHidden());
        QVERIFY(Mensagens::Teste::registro().isEmpty());
    }

    void sair_data()
    {
        QTest::addColumn<bool>("antes");
        QTest::newRow("não autorizado") << false;
        QTest::newRow("autorizado antes") << true;
    }
    // Cancel rejects and leaves the flag as it was, checked from both false and true; the typed
    // 1234 is never looked up.
    void sair()
    {
        QFETCH(bool, antes);
        PDV_OU_PULAR(pdv, Motor::SQLite);
        ValoresCompartilhados v;
        v.autorizado = antes;
        Tfrm_senha d(pdv->fachada(CanalBanco::Lado::Caixa), v);
        QVERIFY(abrir(d));
        QTest::keyClicks(d.ed_senha, QStringLiteral("1234")); // typed, never checked
        QTest::mouseClick(d.btn_cancelar, Qt::LeftButton);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QCOMPARE(v.autorizado, antes);
    }

    void autorizacaoServeUmaVez()
    {
        // The caller clears the authorisation after acting on it; leaving the
        // next window with "Sair" must not bring it back.
        PDV_OU_PULAR(pdv, Motor::SQLite);
        ValoresCompartilhados v;
        {
            // The inner scope destroys the first dialog before the second one is built on the same
            // v.
            Tfrm_senha d(pdv->fachada(CanalBanco::Lado::Caixa), v);
            QVERIFY(abrir(d));
            QTest::keyClicks(d.ed_senha, QStringLiteral("1234"));
            QTest::keyClick(d.ed_senha, Qt::Key_Return);
            QVERIFY(v.autorizado);
        }
        // Plays the caller's part of clearing the flag after acting on it.
        v.autorizado = false;
        Tfrm_senha d(pdv->fachada(CanalBanco::Lado::Caixa), v);
        QVERIFY(abrir(d));
        QTest::mouseClick(d.btn_cancelar, Qt::LeftButton);
        QVERIFY(!v.autorizado);
    }

    // Drives the dialog's on-screen numeric keyboard alone: the password field must hide its text,
    // the keys must leave the focus in it, and OK must submit.
    void tecladoNumerico()
    {
        PDV_OU_PULAR(pdv, Motor::SQLite);
        ValoresCompartilhados v;
        Tfrm_senha d(pdv->fachada(CanalBanco::Lado::Caixa), v);
        QVERIFY(abrir(d));
        QCOMPARE(d.ed_senha->echoMode(), QLineEdit::Password);
        auto tocar = [&](const QString &legenda) {
            TeclaToque *t = d.teclado->tecla(legenda);
            QVERIFY2(t, qPrintable(legenda));
            QTest::mouseClick(t, Qt::LeftButton);
            // Touched keys post their events, so they are delivered here before the next key or
            // check.
            QCoreApplication::sendPostedEvents();
        };
        // Trace: 9 is typed and then wiped by Limpar, 0 to 5 give 012345, and ← removes the 5,
        // leaving 01234, which OK below accepts as 1234.
        for (const QString &legenda : QStringLiteral("9 Limpar 0 1 2 3 4 5 ←").split(QLatin1Char(' ')))
            tocar(legenda);
        QCOMPARE(d.ed_senha->text(), QStringLiteral("01234"));
        QCOMPARE(QApplication::focusWidget(), d.ed_senha);
        tocar(QStringLiteral("OK"));
        QVERIFY(v.autorizado);
        QVERIFY(!d.isVisible());
    }

    // With adm dropped the lookup fails: one box names the table, the window stays open and the
    // flag, set to true before, is not touched.
    void erroDoBanco()
    {
        PDV_OU_PULAR(pdv, Motor::SQLite);
        pdv->exec(QStringLiteral("drop table adm"));
        ValoresCompartilhados v;
        v.autorizado = true;
        Tfrm_senha d(pdv->fachada(CanalBanco::Lado::Caixa), v);
        QVERIFY(abrir(d));
        QTest::keyClicks(d.ed_senha, QStringLiteral("1234"));
        QTest::keyClick(d.ed_senha, Qt::Key_Return);
        const QList<Mensagens::Registro> msgs = Mensagens::Teste::registro();
        QCOMPARE(msgs.size(), 1);
        QCOMPARE(msgs[0].titulo, Mensagens::kTituloAplicacao);
        QVERIFY2(msgs[0].texto.contains(QStringLiteral("adm")), qPrintable(msgs[0].texto));
        QVERIFY(d.isVisible());
        QVERIFY(v.autorizado);
    }

    void modal()
    {
        // As the main window uses it: exec(), typed at, then read.
        PDV_OU_PULAR(pdv, Motor::SQLite);
        ValoresCompartilhados v;
        Tfrm_senha d(pdv->fachada(CanalBanco::Lado::Caixa), v);
        // Proves the timer body ran to its end; a failed check inside the lambda returns early and
        // leaves this false.
        bool conferido = false;
        // Runs once exec() has started its own event loop, so the checks and the typing happen
        // while the dialog is modal.
        QTimer::singleShot(0, &d, [&] {
            // QTRY because activation and focus may arrive a few events after exec() starts.
            QTRY_COMPARE(QApplication::activeModalWidget(), &d);
            QCOMPARE(d.windowTitle(), QStringLiteral("Autorização Supervisor"));
            QTRY_COMPARE(QApplication::focusWidget(), d.ed_senha);
            QVERIFY(d.lbl_invalido->isHidden());
            QVERIFY(d.windowFlags().testFlag(Qt::FramelessWindowHint));
            conferido = true;
            QTest::keyClicks(d.ed_senha, QStringLiteral("1234"));
            QTest::keyClick(d.ed_senha, Qt::Key_Return);
        });
        // If the typing never closes the dialog, this rejects it after 10 s so that exec() returns
        // and the comparison below fails instead of blocking.
        QTimer::singleShot(10000, &d, &QDialog::reject); // never hang the run
        QCOMPARE(d.exec(), int(QDialog::Accepted));
        QVERIFY(conferido);
        QVERIFY(v.autorizado);
    }
};

// QTEST_MAIN creates a QApplication, which the dialog's widgets need.
QTEST_MAIN(TstSenha)
#include "tst_senha.moc"
