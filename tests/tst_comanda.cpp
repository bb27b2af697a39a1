// The order pad command on the real main window: a number typed in the pad
// dialog is selected when open or opened for an attendant, marked on the map
// or listed once in the overflow grid, and item entry starts with the
// product lookup; with several stations on one store, a number opened twice
// at once is written once.
#include "apoio/janela_teste.h"
#include "apoio/modal.h"
#include "apoio/semente.h"
#include "botao_glow.h"
#include "consulta.h"
#include "convencoes.h"
#include "edit_numerico.h"
#include "loc_produto.h"
#include "mapa_mesas.h"
#include "mesa_abertura.h"
#include "teclado.h"
#include "vuvavir.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

// Each test here opens the main window through JanelaTeste t and drives its dialogs with
// DirigirModal handlers, registered before the F5 or click that opens them. init rebuilds the
// stores for every row of initTestCase_data, so each test function runs twice, once on SQLite and
// once on MariaDB.
class TstComanda : public QObject
{
    Q_OBJECT

    JanelaTeste t;

    // Number of r000001 rows for one number; several tests expect 1 to show that a number found
    // again or opened twice at once was written only once.
    int linhas(int numero) { return t.loja->valor(QStringLiteral("select count(*) from r000001 where codigo = ?"), {numero}).toInt(); }
    // Folder whose *.pdf files are counted after recording; init removes it so the count starts at
    // zero.
    QString pastaPadrao() const { return t.pasta.filePath(QStringLiteral("padrao")); }

    // F5, the number typed and Enter in the pad dialog.
    static void digitarNumero(DirigirModal &d, const QString &numero)
    {
        // The Enter goes with KeypadModifier, i.e. the numeric keypad's Enter, as a waiter at the
        // pad would press it.
        d.quando<TfrmVuvavir>([numero](TfrmVuvavir *v) {
            QTest::keyClicks(v->EDIT1, numero);
            QTest::keyClick(v->EDIT1, Qt::Key_Enter, Qt::KeypadModifier);
        });
    }
    // The staff code and Enter, then Enter on the focused "Confirmar".
    static void informarAtendente(DirigirModal &d, const QString &codigo)
    {
        // The first Return only looks the code up and moves focus to "Confirmar"
        // (codigoDoAtendente shows Return fills the name without confirming); the focus check
        // comes before the second Return so the confirm really lands on the button.
        d.quando<Tfrmmesa_abertura>([codigo](Tfrmmesa_abertura *a) {
            QTest::keyClicks(a->Edit1, codigo);
            QTest::keyClick(a->Edit1, Qt::Key_Return);
            QVERIFY(a->bt_confirmar->hasFocus());
            QTest::keyClick(a->bt_confirmar, Qt::Key_Return);
        });
    }
    // Rejecting the product lookup ends the F5 path with no product picked, so tests about numbers
    // alone can check the labels and panels afterwards.
    static void fecharLocalizador(DirigirModal &d)
    {
        d.quando<TfrmLoc_produto>([](TfrmLoc_produto *l) { l->reject(); });
    }
    // Waits for the window to be active before F5, since a key sent while a dialog still holds the
    // keyboard would not reach j; then waits until every registered handler ran, and checks no
    // window but j is left open.
    void f5(TfrmPrincipal &j, DirigirModal &d)
    {
        QTRY_VERIFY(j.isActiveWindow()); // the keyboard is back after the last dialog
        QTest::keyClick(&j, Qt::Key_F5);
        QTRY_VERIFY2(d.ok(), qPrintable(d.falha()));
        QVERIFY(janelasAbertas({&j}).isEmpty());
    }

private slots:
    // Global data rows: every test function below runs once per engine.
    void initTestCase_data()
    {
        QTest::addColumn<bool>("mariadb");
        QTest::newRow("sqlite") << false;
        QTest::newRow("mariadb") << true;
    }
    void initTestCase()
    {
        ConvencoesJanela::instalar();
        // The Brazilian locale is what makes lb_data read day/month/year, e.g. "12/12/2026".
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    }

    void init()
    {
        QFETCH_GLOBAL(bool, mariadb);
        // The previous test's window goes first, before CRIAR_BANCOS_OU_PULAR replaces the stores
        // it was using.
        t.janela.reset();
        CRIAR_BANCOS_OU_PULAR(t, mariadb);
        Semente::lojaPadrao(*t.loja, *t.pdv);
        // lojaPadrao may seed openings; all are removed so each test starts with no open number,
        // and ab0012 is added for the lower-case row of codigoDoAtendente.
        t.loja->exec(QStringLiteral("delete from r000001"));
        Semente::funcionario(*t.loja, QStringLiteral("ab0012"), QStringLiteral("BETO"));
        QDir(pastaPadrao()).removeRecursively();
        // Messages are recorded instead of shown, and cleared so registro() holds only this
        // test's.
        Mensagens::Teste::ativar();
        Mensagens::Teste::limpar();
    }

    // The whole keyboard road: 7 in the pad, attendant 2, "chop" in the lookup, Enter on the grid,
    // then quantity and "Gravar".
    void caminhoDoPedidoPeloTeclado()
    {
        TfrmPrincipal &j = t.abrir(t.ambiente());
        DirigirModal d;
        digitarNumero(d, QStringLiteral("7"));
        informarAtendente(d, QStringLiteral("2"));
        d.quando<TfrmLoc_produto>([](TfrmLoc_produto *l) {
            QVERIFY(l->ed_loc->hasFocus());
            QTest::keyClicks(l->ed_loc, QStringLiteral("chop"));
            QTest::keyClick(l->ed_loc, Qt::Key_Return);
            QVERIFY(l->grid->hasFocus());
            QTest::keyClick(l->grid, Qt::Key_Return);
        });
        f5(j, d);

        // The opening: exactly number, date, time and the stored code.
        Consulta q(t.loja->conexao(), QStringLiteral("select codigo, data, hora, cod_funcionario from r000001"));
        q.executar();
        QVERIFY(q.proxima());
        QCOMPARE(q.valor(0).toInt(), 7);
        QCOMPARE(q.valor(1).toDate(), JanelaTeste::kAgora.date());
        QCOMPARE(q.valor(2).toString(), QStringLiteral("21:30:05"));
        // The typed "2" followed by Enter is stored padded to six digits, 000002, like the "12" to
        // 000012 row of codigoDoAtendente.
        QCOMPARE(q.valor(3).toString(), QStringLiteral("000002"));
        QVERIFY(!q.proxima());
        QCOMPARE(j.lb_mesa->text(), QStringLiteral("007"));
        QCOMPARE(j.lb_funci->text(), QStringLiteral("CARLOS EDUARDO"));
        QCOMPARE(j.lb_data->text(), QStringLiteral("12/12/2026"));
        QCOMPARE(j.lb_hora->text(), QStringLiteral("21:30:05"));
        QCOMPARE(j.ed_total_vuvavir->valor(), 0.0);
        QVERIFY(j.pn_consumo->isEnabled() && j.pn_mesa->isEnabled());
        // Comparing cache keys checks the button holds the very red image the map keeps, not just
        // one that looks alike.
        QCOMPARE(j.mapa().botao(7)->imagem().cacheKey(), j.mapa().imgVerm().cacheKey()); // red at once

        // The pick is in the entry line: Enter in the quantity, Enter on
        // "Gravar".
        QTRY_VERIFY(j.ed_qtde->hasFocus());
        // The lookup's single "chop" row is product 000020; one unit of it makes the 9.9 total
        // checked below.
        QCOMPARE(j.ed_produto_codigo->text(), QStringLiteral("000020"));
        QTest::keyClick(j.ed_qtde, Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(j.bt_gravar_consumo->hasFocus());
        QTest::keyClick(j.bt_gravar_consumo, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(t.loja->valor(QStringLiteral("select count(*) from r000002 where cod_mesa = 7 and cod_produto = '000020'")).toInt(), 1);
        QCOMPARE(j.ed_total_vuvavir->valor(), 9.9);
        // QTRY because the ticket PDF is allowed to appear after the click has returned.
        QTRY_COMPARE(QDir(pastaPadrao()).entryList({QStringLiteral("*.pdf")}).size(), 1);
        // Nothing along the road raised a message box.
        QVERIFY(Mensagens::Teste::registro().isEmpty());
    }

    void caminhoDoPedidoPeloToque()
    {
        // The same road with the touch keypads and the mouse alone.
        TfrmPrincipal &j = t.abrir(t.ambiente());
        // Clicks the keypad keys named by space-separated captions; a caption the keypad lacks
        // fails with that caption as the message.
        const auto tocar = [](TecladoToque *teclado, const QString &legendas) {
            for (const QString &legenda : legendas.split(QLatin1Char(' '))) {
                TeclaToque *tecla = teclado->tecla(legenda);
                QVERIFY2(tecla, qPrintable(legenda));
                QTest::mouseClick(tecla, Qt::LeftButton);
            }
        };
        DirigirModal d;
        // The keypads post their keys to the focused field: wait for them.
        d.quando<TfrmVuvavir>([&](TfrmVuvavir *v) {
            QTRY_VERIFY(v->EDIT1->hasFocus());
            tocar(v->teclado, QStringLiteral("7 OK"));
        });
        d.quando<Tfrmmesa_abertura>([&](Tfrmmesa_abertura *a) {
            QTRY_VERIFY(a->Edit1->hasFocus());
            tocar(a->teclado, QStringLiteral("2 OK"));
            // The name appearing proves code 2 was found before "Confirmar" is clicked with the
            // mouse.
            QTRY_COMPARE(a->Edit2->text(), QStringLiteral("CARLOS EDUARDO"));
            QTest::mouseClick(a->bt_confirmar, Qt::LeftButton);
        });
        d.quando<TfrmLoc_produto>([&](TfrmLoc_produto *l) {
            QTRY_VERIFY(l->ed_loc->hasFocus());
            tocar(l->teclado, QStringLiteral("C H O P Enter"));
            // Waiting for exactly one row makes the Enter that picks the first row choose 000020.
            QTRY_COMPARE(l->grid->rowCount(), 1);
            QTRY_VERIFY(l->grid->hasFocus());
            tocar(l->teclado, QStringLiteral("Enter")); // picks the first row
        });
        QTest::mouseClick(j.btn_comand, Qt::LeftButton);
        QTRY_VERIFY2(d.ok(), qPrintable(d.falha()));
        QCOMPARE(j.ed_produto_codigo->text(), QStringLiteral("000020"));
        QTest::mouseClick(j.bt_gravar_consumo, Qt::LeftButton);
        // By touch the code is stored padded too, 000002.
        QCOMPARE(t.loja->valor(QStringLiteral("select cod_funcionario from r000001 where codigo = 7")).toString(), QStringLiteral("000002"));
        QCOMPARE(t.loja->valor(QStringLiteral("select count(*) from r000002 where cod_mesa = 7")).toInt(), 1);
        QCOMPARE(j.ed_total_vuvavir->valor(), 9.9);
    }

    void numeroAbertoEncontradoDeNovo()
    {
        // Number 7 already open since the day before, with attendant 000001, so the pad dialog
        // finds it and asks no attendant.
        Semente::mesaAberta(*t.loja, 7, QStringLiteral("000001"), QDate(2026, 12, 11), QStringLiteral("19:45:00"));
        Semente::item(*t.loja, {7, QStringLiteral("000020"), QStringLiteral("CHOPP"), 2, 9.9, 0, 0});
        // Total worked out: 2 × 9.9 = 19.8 from the chopp; the cancelled 7.5 coffee is left out.
        Semente::item(*t.loja, {7, QStringLiteral("000012"), QStringLiteral("CAFÉ"), 1, 7.5, 1, 0}); // cancelled
        TfrmPrincipal &j = t.abrir(t.ambiente());
        DirigirModal d;
        digitarNumero(d, QStringLiteral("7")); // no attendant question
        fecharLocalizador(d);
        f5(j, d);
        QCOMPARE(j.lb_mesa->text(), QStringLiteral("007"));
        QCOMPARE(j.lb_funci->text(), QStringLiteral("ANA PAULA"));
        QCOMPARE(j.lb_data->text(), QStringLiteral("11/12/2026"));
        QCOMPARE(j.lb_hora->text(), QStringLiteral("19:45:00"));
        QCOMPARE(j.ed_total_vuvavir->valor(), 19.8);
        // Found again, not opened again: still one row.
        QCOMPARE(linhas(7), 1);
        // With the lookup closed, focus waits in the product code field.
        QTRY_VERIFY(j.ed_produto_codigo->hasFocus());
    }

    // 117 is past the numbers with map buttons, so it goes to the overflow grid; the second pass
    // finds it open (no attendant question) and the grid must still list it once.
    void acimaDe116NoGridUmaVez()
    {
        TfrmPrincipal &j = t.abrir(t.ambiente());
        for (int vez = 0; vez < 2; ++vez) {
            DirigirModal d;
            digitarNumero(d, QStringLiteral("117"));
            if (vez == 0)
                informarAtendente(d, QStringLiteral("1"));
            fecharLocalizador(d);
            f5(j, d);
            QCOMPARE(j.lb_mesa->text(), QStringLiteral("117"));
            QVERIFY(j.pn_consumo->isEnabled());
        }
        QCOMPARE(linhas(117), 1);
        QCOMPARE(j.mapa().numerosNoGrid(), QList<int>{117});
    }

    // Return on an empty field and on 0 leaves the dialog open; "a-" is refused by the field, so
    // its text stays "0"; Escape leaves with nothing selected.
    void zeroOuVazioIgnorados()
    {
        TfrmPrincipal &j = t.abrir(t.ambiente());
        DirigirModal d;
        d.quando<TfrmVuvavir>([](TfrmVuvavir *v) {
            QTest::keyClick(v->EDIT1, Qt::Key_Return);
            QVERIFY(v->isVisible());
            QTest::keyClicks(v->EDIT1, QStringLiteral("0"));
            QTest::keyClick(v->EDIT1, Qt::Key_Return);
            QVERIFY(v->isVisible());
            QTest::keyClicks(v->EDIT1, QStringLiteral("a-"));
            QCOMPARE(v->EDIT1->text(), QStringLiteral("0")); // whole numbers only
            QTest::keyClick(v->EDIT1, Qt::Key_Escape);
        });
        f5(j, d);
        QVERIFY(j.lb_mesa->text().isEmpty());
        QVERIFY(!j.pn_consumo->isEnabled());
    }

    void cancelarNaoGravaNada_data()
    {
        QTest::addColumn<bool>("noAtendente");
        QTest::newRow("Esc no número") << false;
        QTest::newRow("voltar na abertura") << true;
    }
    // Two ways out, Escape in the pad or the title button in the opening dialog; either must leave
    // no row in r000001 and an empty, disabled screen.
    void cancelarNaoGravaNada()
    {
        QFETCH(bool, noAtendente);
        TfrmPrincipal &j = t.abrir(t.ambiente());
        // Selecting 7 first makes the empty labels afterwards prove that the cancel cleared an
        // earlier selection, not that nothing was ever shown.
        QTest::mouseClick(j.mapa().botao(7), Qt::LeftButton); // anything selected before is cleared
        DirigirModal d;
        if (noAtendente) {
            digitarNumero(d, QStringLiteral("8"));
            d.quando<Tfrmmesa_abertura>([](Tfrmmesa_abertura *a) {
                QTest::keyClicks(a->Edit1, QStringLiteral("1"));
                QTest::keyClick(a->Edit1, Qt::Key_Return); // found, not confirmed
                // Clicking the title button leaves the opening dialog after the code was found but
                // before it was confirmed.
                QTest::mouseClick(a->botaoTitulo(), Qt::LeftButton);
            });
        } else {
            d.quando<TfrmVuvavir>([](TfrmVuvavir *v) { QTest::keyClick(v->EDIT1, Qt::Key_Escape); });
        }
        f5(j, d);
        QCOMPARE(t.loja->valor(QStringLiteral("select count(*) from r000001")).toInt(), 0);
        for (QLabel *l : {j.lb_mesa, j.lb_funci, j.lb_data, j.lb_hora})
            QVERIFY2(l->text().isEmpty(), qPrintable(l->objectName()));
        QCOMPARE(j.ed_total_vuvavir->valor(), 0.0);
        QVERIFY(!j.pn_consumo->isEnabled() && !j.pn_mesa->isEnabled());
    }

    // Number 9 is seen open by the pad, then deleted before the opening; the station must ask for
    // an attendant and open it anew, giving one row with 000002.
    void removidoEntreAsVerificacoes()
    {
        Semente::mesaAberta(*t.loja, 9);
        TfrmPrincipal &j = t.abrir(t.ambiente());
        DirigirModal d;
        d.quando<TfrmVuvavir>([this](TfrmVuvavir *v) {
            QTest::keyClicks(v->EDIT1, QStringLiteral("9"));
            // Calling the key handler directly runs the pad's lookup without Enter, so the delete
            // lands between that check and what follows.
            v->EDIT1KeyPress();
            // Another station closes 9 right after the pad dialog found it.
            t.loja->exec(QStringLiteral("delete from r000001 where codigo = 9"));
        });
        informarAtendente(d, QStringLiteral("2"));
        fecharLocalizador(d);
        f5(j, d);
        QCOMPARE(linhas(9), 1);
        QCOMPARE(t.loja->valor(QStringLiteral("select cod_funcionario from r000001 where codigo = 9")).toString(), QStringLiteral("000002"));
        QCOMPARE(j.lb_mesa->text(), QStringLiteral("009"));
        QCOMPARE(j.lb_funci->text(), QStringLiteral("CARLOS EDUARDO"));
    }

    // A race: another station opens 12 while this waiter types a code. No second row is written,
    // the other station's opening (000001, 21:29:59) is shown, and exactly one "Aviso" tells the
    // waiter.
    void duasEstacoesAbremOMesmoNumero()
    {
        TfrmPrincipal &j = t.abrir(t.ambiente());
        DirigirModal d;
        digitarNumero(d, QStringLiteral("12"));
        d.quando<Tfrmmesa_abertura>([this](Tfrmmesa_abertura *a) {
            // The other station records 12 while this waiter types the code.
            Semente::mesaAberta(*t.loja, 12, QStringLiteral("000001"), QDate(2026, 12, 12), QStringLiteral("21:29:59"));
            QTest::keyClicks(a->Edit1, QStringLiteral("000002"));
            QTest::mouseClick(a->bt_confirmar, Qt::LeftButton);
        });
        fecharLocalizador(d);
        f5(j, d);
        QCOMPARE(linhas(12), 1);
        QCOMPARE(t.loja->valor(QStringLiteral("select cod_funcionario from r000001 where codigo = 12")).toString(), QStringLiteral("000001"));
        QCOMPARE(j.lb_mesa->text(), QStringLiteral("012"));
        QCOMPARE(j.lb_funci->text(), QStringLiteral("ANA PAULA"));
        QCOMPARE(j.lb_hora->text(), QStringLiteral("21:29:59"));
        QVERIFY(j.pn_consumo->isEnabled());
        const auto msgs = Mensagens::Teste::registro();
        QCOMPARE(msgs.size(), 1);
        QCOMPARE(msgs[0].titulo, QStringLiteral("Aviso"));
        QVERIFY2(msgs[0].texto.contains(QStringLiteral("acabou de ser aberta em outra estação")), qPrintable(msgs[0].texto));
    }

    void codigoDoAtendente_data()
    {
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<bool>("comEnter"); // Enter first (padded), or Confirmar straight away (as typed)
        QTest::addColumn<QString>("gravado");  // empty: not found
        QTest::addColumn<QString>("mensagem");
        // Enter on an empty code pads it to 000000, which is not found.
        QTest::newRow("Enter no vazio procura 000000") << "" << true << "" << "Funcionário não localizado!";
        QTest::newRow("Confirmar no vazio") << "" << false << "" << "Favor informar o atendente!";
        QTest::newRow("12 e Enter acha 000012") << "12" << true << "000012" << "";
        // "Confirmar" without Enter uses the code as typed, and "12" matches no staff code.
        QTest::newRow("12 e Confirmar não completa") << "12" << false << "" << "Funcionário não localizado!";
        // Typed in capitals, the code is still confirmed as the store holds it, "ab0012".
        QTest::newRow("minúsculas: o código como gravado") << "AB0012" << false << "ab0012" << "";
    }
    void codigoDoAtendente()
    {
        QFETCH(QString, digitado);
        QFETCH(bool, comEnter);
        QFETCH(QString, gravado);
        QFETCH(QString, mensagem);
        Semente::funcionario(*t.loja, QStringLiteral("000012"), QStringLiteral("DOZE"));
        ValoresCompartilhados valores;
        // The opening dialog alone, with shared values it sets only on confirm: confirmado and
        // cod_funci.
        Tfrmmesa_abertura a(t.loja->fachada(), valores, QStringLiteral("007"));
        a.show();
        QTest::keyClicks(a.Edit1, digitado);
        if (comEnter)
            QTest::keyClick(a.Edit1, Qt::Key_Return);
        // "Confirmar" is clicked at once when a failure is expected or when no Enter was given;
        // the success-with-Enter case clicks it later, after checking the filled name.
        if (gravado.isEmpty() || !comEnter)
            QTest::mouseClick(a.bt_confirmar, Qt::LeftButton);
        const auto msgs = Mensagens::Teste::registro();
        if (gravado.isEmpty()) {
            QVERIFY(!valores.confirmado);
            QVERIFY(msgs.size() >= 1);
            QCOMPARE(msgs.constFirst().texto, mensagem);
            QCOMPARE(msgs.constFirst().titulo, QStringLiteral("Erro"));
            // A refused code also empties Edit1 for a new try.
            QVERIFY(a.Edit1->text().isEmpty());
            return;
        }
        if (comEnter) {
            QCOMPARE(a.Edit1->text(), QStringLiteral("000012"));
            QCOMPARE(a.Edit2->text(), QStringLiteral("DOZE"));
            QVERIFY(!valores.confirmado); // Enter only fills the name
            QTest::mouseClick(a.bt_confirmar, Qt::LeftButton);
        }
        QVERIFY(valores.confirmado);
        QCOMPARE(valores.cod_funci, gravado);
        QVERIFY(msgs.isEmpty());
    }
};

int main(int argc, char *argv[])
{
    // A QApplication rather than a core one, since the tests build real widgets and windows.
    QApplication app(argc, argv);
    TstComanda teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_comanda.moc"
