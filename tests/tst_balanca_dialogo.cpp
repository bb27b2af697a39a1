// The weighing dialog offscreen, with the scale on a pseudo-terminal: what
// it shows, what "Ok" and the close button leave in the quantity, failures,
// and that the window is never held by a reading.
#include "balanca.h"
#include "botao_glow.h"
#include "convencoes.h"
#include "escala.h"
#include "edit_numerico.h"
#include "frm_balanca.h"
#include "mensagens.h"
#include "simulador.h"
#include "terminal_pty.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using Mensagens::Registro;

namespace {

// A Toledo (ENQ / STX-ETX) on a pseudo-terminal whose n-th request gets
// respostas[n]; the last one repeats, an empty one is silence.
struct ToledoDeTeste
{
    TerminalPty pty;
    Balanca balanca;
    QByteArrayList respostas;
    int pedidos = 0;

    bool abrir(QByteArrayList r)
    {
        respostas = std::move(r);
        if (!pty.abrir())
            return false;
        balanca.setModelo(2);
        balanca.setPorta(pty.nome());
        QObject::connect(&pty, &TerminalPty::chegaram, &pty, [this](const QByteArray &bytes) {
            for (char c : bytes) {
                if (c != '\x05')
                    continue;
                const QByteArray r = respostas.value(std::min<qsizetype>(pedidos, respostas.size() - 1));
                ++pedidos;
                if (!r.isEmpty())
                    pty.escrever(r);
            }
        });
        return true;
    }
};

// The owner window: a quantity field with a value already typed.
struct Janela
{
    QWidget janela;
    EditNumerico *ed_qtde = new EditNumerico(3, &janela);

    Janela()
    {
        janela.resize(kTelaDesenho);
        ed_qtde->setValor(2.5);
        janela.show();
    }
};

// Runs passos(dialogo) once pesar() has shown the dialog; closes the dialog
// if passos() left it open (a failed check), so the test never hangs.
template <typename Passos>
void quandoAberto(Passos passos)
{
    QTimer::singleShot(0, qApp, [passos] {
        auto *d = qobject_cast<TfrmBalanca *>(QApplication::activeModalWidget());
        if (!d) {
            QFAIL("o diálogo da balança não abriu");
            return;
        }
        QPointer<TfrmBalanca> vivo(d);
        passos(d);
        if (vivo && vivo->isVisible())
            vivo->reject();
    });
}

} // namespace

class TstBalancaDialogo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        iniciarRecursosJanelas();
        ConvencoesJanela::instalar();
        Mensagens::Teste::ativar();
    }
    void init() { Mensagens::Teste::limpar(); }

    void mostra_data()
    {
        QTest::addColumn<QByteArray>("resposta");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<double>("peso"); // what "Ok" would take
        QTest::newRow("peso") << QByteArray("\x02" "01234" "\x03") << QStringLiteral("1,234") << 1.234;
        QTest::newRow("gramas") << QByteArray("\x02" "00350" "\x03") << QStringLiteral("0,350") << 0.35;
        QTest::newRow("instável") << QByteArray("\x02" "IIIII" "\x03") << QStringLiteral("Peso instável") << 0.0;
        QTest::newRow("negativo") << QByteArray("\x02" "NNNNN" "\x03") << QStringLiteral("Peso negativo") << 0.0;
        QTest::newRow("sobrecarga") << QByteArray("\x02" "SSSSS" "\x03") << QStringLiteral("Sobrecarga") << 0.0;
        QTest::newRow("quadro truncado") << QByteArray("\x02" "0x2" "\x03") << QStringLiteral("Leitura inválida") << 0.0;
        QTest::newRow("silêncio") << QByteArray() << QStringLiteral("Sem resposta da balança") << 0.0;
    }
    void mostra()
    {
        QFETCH(QByteArray, resposta);
        QFETCH(QString, texto);
        QFETCH(double, peso);
        ToledoDeTeste t;
        QVERIFY(t.abrir({resposta}));
        Janela j;
        TfrmBalanca d(t.balanca, 200, &j.janela);
        QSignalSpy lido(&t.balanca, &Balanca::pesoLido);
        d.show();
        QVERIFY(t.balanca.ativa());
        QVERIFY(d.timer_balanca.isActive());
        QCOMPARE(d.timer_balanca.interval(), 100);
        QTRY_VERIFY(lido.count() >= 1);
        QCOMPARE(d.ed_peso->text(), texto);
        QCOMPARE(d.pesoMostrado(), peso);
        // The words fit the field.
        QVERIFY(QFontMetrics(d.ed_peso->font()).horizontalAdvance(texto) < d.ed_peso->width());
        // On a disabled panel: the field takes neither focus nor typing.
        QVERIFY(!d.ed_peso->isEnabled());
        QVERIFY(Mensagens::Teste::registro().isEmpty());
    }

    void okLevaOPesoMostrado()
    {
        SimuladorBalanca sim(SimuladorBalanca::Familia::Enq);
        sim.setPeso(1.234);
        QVERIFY(sim.abrir());
        Balanca balanca;
        balanca.setModelo(2);
        balanca.setPorta(sim.nomeTerminal());
        Janela j;
        bool focoNoOk = false;
        quandoAberto([&](TfrmBalanca *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Quantidade por PESO"));
            QCOMPARE(d->size(), QSize(459, 199));
            focoNoOk = d->focusWidget() == d->BT_OK;
            QTRY_COMPARE(d->ed_peso->text(), QStringLiteral("1,234"));
            QTest::mouseClick(d->BT_OK, Qt::LeftButton);
        });
        QVERIFY(TfrmBalanca::pesar(balanca, 500, j.ed_qtde, &j.janela));
        QVERIFY(focoNoOk);
        QCOMPARE(j.ed_qtde->valor(), 1.234);
        QCOMPARE(j.ed_qtde->text(), QStringLiteral("1,234"));
        QVERIFY(!balanca.ativa());
        QVERIFY(Mensagens::Teste::registro().isEmpty());
        QVERIFY(!j.janela.findChild<TfrmBalanca *>()); // destroyed on closing
    }

    void okAntesDeQualquerLeitura()
    {
        ToledoDeTeste t;
        QVERIFY(t.abrir({QByteArray()}));
        Janela j;
        quandoAberto([&](TfrmBalanca *d) { QTest::mouseClick(d->BT_OK, Qt::LeftButton); });
        QVERIFY(TfrmBalanca::pesar(t.balanca, 500, j.ed_qtde, &j.janela));
        QCOMPARE(j.ed_qtde->valor(), 0.0);
        QVERIFY(!t.balanca.ativa());
    }

    void fecharSemPegarOPeso_data()
    {
        QTest::addColumn<bool>("pelaFaixa"); // otherwise Esc
        QTest::newRow("botão da faixa") << true;
        QTest::newRow("Esc") << false;
    }
    void fecharSemPegarOPeso()
    {
        QFETCH(bool, pelaFaixa);
        ToledoDeTeste t;
        QVERIFY(t.abrir({QByteArray("\x02" "01234" "\x03")}));
        Janela j;
        quandoAberto([&](TfrmBalanca *d) {
            QTRY_COMPARE(d->ed_peso->text(), QStringLiteral("1,234"));
            QCOMPARE(d->botaoTitulo()->objectName(), QStringLiteral("AdvMetroButton3"));
            if (pelaFaixa)
                QTest::mouseClick(d->botaoTitulo(), Qt::LeftButton);
            else
                QTest::keyClick(d, Qt::Key_Escape);
        });
        QVERIFY(!TfrmBalanca::pesar(t.balanca, 500, j.ed_qtde, &j.janela));
        QCOMPARE(j.ed_qtde->valor(), 2.5);
        QVERIFY(!t.balanca.ativa());
        QVERIFY(Mensagens::Teste::registro().isEmpty());
    }

    void portaQueNaoAbre()
    {
        // The activation error on showing is ignored; the first reading
        // fails, says so and ends the dialog; the quantity stays.
        Balanca balanca;
        balanca.setModelo(2);
        balanca.setPorta(QStringLiteral("/dev/nao-existe-balanca"));
        Janela j;
        QTimer guarda; // should the dialog stay open, the test must still end
        guarda.setSingleShot(true);
        connect(&guarda, &QTimer::timeout, this, [] {
            if (auto *d = QApplication::activeModalWidget())
                d->close();
        });
        guarda.start(20000);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^leitura falhou \\(modelo \\d+, porta /dev/nao-existe-balanca\\): ")));
        QVERIFY(!TfrmBalanca::pesar(balanca, 500, j.ed_qtde, &j.janela));
        QVERIFY(guarda.isActive());
        QCOMPARE(j.ed_qtde->valor(), 2.5);
        const QList<Registro> msgs = Mensagens::Teste::registro();
        QCOMPARE(msgs.size(), 1);
        QCOMPARE(msgs[0].titulo, QStringLiteral("Balança"));
        QCOMPARE(msgs[0].texto, QStringLiteral("Não foi possível realizar a leitura do peso."));
        QCOMPARE(msgs[0].icone, QMessageBox::Critical);
        QCOMPARE(msgs[0].botoes, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(!balanca.ativa());
    }

    void semBalancaConfigurada()
    {
        Balanca balanca; // model 0, as created
        Janela j;
        QVERIFY(!TfrmBalanca::pesar(balanca, 0, j.ed_qtde, &j.janela));
        const QList<Registro> msgs = Mensagens::Teste::registro();
        QCOMPARE(msgs.size(), 1);
        QCOMPARE(msgs[0].titulo, QStringLiteral("Balança"));
        QVERIFY(msgs[0].texto.startsWith(QStringLiteral("Nenhuma balança está configurada neste terminal.")));
        QCOMPARE(j.ed_qtde->valor(), 2.5);
        QVERIFY(!balanca.ativa());
    }

    void donoDestruidoComODialogoAberto()
    {
        // The main window torn down with the dialog open: the scale (the
        // data module's, created first) goes before the dialog.
        ToledoDeTeste t;
        QVERIFY(t.abrir({QByteArray()}));
        auto *janela = new QWidget;
        auto *balanca = new Balanca(janela);
        balanca->setModelo(2);
        balanca->setPorta(t.pty.nome());
        auto *d = new TfrmBalanca(*balanca, 60000, janela);
        d->show();
        QTRY_VERIFY(balanca->lendo());
        QPointer<TfrmBalanca> vivo(d);
        delete janela;
        QVERIFY(!vivo);
    }

    void ticksNaoComecamOutraLeitura()
    {
        // A silent scale and a 1 s time-out: the ticks that come meanwhile
        // start nothing; one request per reading.
        ToledoDeTeste t;
        QVERIFY(t.abrir({QByteArray()}));
        Janela j;
        TfrmBalanca d(t.balanca, 1000, &j.janela);
        QSignalSpy ticks(&d.timer_balanca, &QTimer::timeout);
        int pedidosNoFim = -1;
        int ticksNoFim = -1;
        connect(&t.balanca, &Balanca::pesoLido, this, [&] {
            if (pedidosNoFim < 0) {
                pedidosNoFim = t.pedidos;
                ticksNoFim = ticks.count();
            }
        });
        d.show();
        QTRY_VERIFY_WITH_TIMEOUT(pedidosNoFim >= 0, 10000);
        QCOMPARE(pedidosNoFim, 1);
        QVERIFY2(ticksNoFim >= 2, qPrintable(QString::number(ticksNoFim)));
        QCOMPARE(d.ed_peso->text(), QStringLiteral("Sem resposta da balança"));
        // And the readings go on after it.
        QTRY_VERIFY(t.pedidos >= 2);
    }

    void respondeDuranteLeituraMuda_data()
    {
        QTest::addColumn<bool>("ok"); // otherwise the close button
        QTest::newRow("Ok") << true;
        QTest::newRow("fechar") << false;
    }
    void respondeDuranteLeituraMuda()
    {
        // The first request is answered, the scale then goes silent with a
        // one-minute time-out: the button is handled while that reading
        // waits, and "Ok" takes the weight still shown.
        QFETCH(bool, ok);
        ToledoDeTeste t;
        QVERIFY(t.abrir({QByteArray("\x02" "00750" "\x03"), QByteArray()}));
        Janela j;
        QSignalSpy lido(&t.balanca, &Balanca::pesoLido);
        bool lendoAoClicar = false;
        quandoAberto([&](TfrmBalanca *d) {
            QTRY_COMPARE(d->ed_peso->text(), QStringLiteral("0,750"));
            QTRY_VERIFY(t.pedidos >= 2);
            lendoAoClicar = t.balanca.lendo();
            QTest::mouseClick(ok ? static_cast<QWidget *>(d->BT_OK) : d->botaoTitulo(), Qt::LeftButton);
        });
        QCOMPARE(TfrmBalanca::pesar(t.balanca, 60000, j.ed_qtde, &j.janela), ok);
        QVERIFY(lendoAoClicar);
        QCOMPARE(lido.count(), 1); // the silent reading never ran out
        QCOMPARE(j.ed_qtde->valor(), ok ? 0.75 : 2.5);
        QVERIFY(!t.balanca.ativa());
        QVERIFY(!t.balanca.lendo());
    }
};

QTEST_MAIN(TstBalancaDialogo)
#include "tst_balanca_dialogo.moc"
