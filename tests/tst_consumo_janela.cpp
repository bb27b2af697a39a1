// The review as the main window opens it ("Consumo", F6), offscreen on
// SQLite and (under scripts/test) MariaDB: the label's conversion error
// before anything, the map refresh paused while the review is open and
// resumed on every way out, and what a transfer or a cancellation leaves in
// the window (selection, overflow grid, total).
#include "apoio/janela_teste.h"
#include "apoio/modal.h"
#include "apoio/semente.h"
#include "botao_glow.h"
#include "convencoes.h"
#include "conversoes.h"
#include "erros.h"
#include "edit_numerico.h"
#include "mapa_mesas.h"
#include "mesa_consumo.h"
#include "modelo_consumo.h"
#include "senha.h"
#include "transf_mesa.h"
#include "vuvavir.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

class TstConsumoJanela : public QObject
{
    Q_OBJECT

    JanelaTeste t;

    TfrmPrincipal &abrirMesa7()
    {
        TfrmPrincipal &j = t.abrir(t.ambiente());
        QTest::mouseClick(j.mapa().botao(7), Qt::LeftButton);
        if (j.lb_mesa->text() != QLatin1String("007"))
            qWarning("mesa 7 não selecionada");
        return j;
    }

    // F6 with no table selected: the conversion error in the standard error
    // box, no review, the refresh running again.
    void f6MostraErroDeConversao(TfrmPrincipal &j, const QString &esperado)
    {
        DirigirModal m;
        m.quando<TfrmMesa_consumo>([](TfrmMesa_consumo *d) { d->reject(); }, 300);
        QTest::keyClick(&j, Qt::Key_F6);
        QVERIFY(!m.ok()); // no review came up
        const QList<Mensagens::Registro> msgs = Mensagens::Teste::registro();
        QCOMPARE(msgs.size(), 1);
        QCOMPARE(msgs[0].titulo, Mensagens::kTituloAplicacao);
        QCOMPARE(msgs[0].texto, esperado);
        QCOMPARE(msgs[0].icone, QMessageBox::Critical);
        QVERIFY(j.timer_mesa_aberta.isActive());
    }

private slots:
    void initTestCase_data()
    {
        QTest::addColumn<bool>("mariadb");
        QTest::newRow("sqlite") << false;
        QTest::newRow("mariadb") << true;
    }
    void initTestCase()
    {
        ConvencoesJanela::instalar();
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    }
    void init()
    {
        QFETCH_GLOBAL(bool, mariadb);
        t.janela.reset();
        CRIAR_BANCOS_OU_PULAR(t, mariadb);
        Semente::lojaPadrao(*t.loja, *t.pdv);
        Semente::item(*t.loja, {7, QStringLiteral("000012"), QStringLiteral("CAFÉ COM LEITE"), 2, 7.5, 0, 118});
        Semente::item(*t.loja, {7, QStringLiteral("000020"), QStringLiteral("CHOPP 300ML"), 1, 9.9, 0, 121});
    }
    void cleanup()
    {
        QList<QWidget *> janela;
        if (t.janela)
            janela << t.janela.get();
        QVERIFY2(janelasAbertas(janela).isEmpty(), qPrintable(janelasAbertas(janela).join(QStringLiteral(", "))));
        t.janela.reset();
    }

    void semMesaSelecionada()
    {
        // "---" at start-up: the conversion error, no review, the refresh
        // running again.
        TfrmPrincipal &j = t.abrir(t.ambiente());
        QCOMPARE(j.lb_mesa->text(), QStringLiteral("---"));
        f6MostraErroDeConversao(j, QStringLiteral("'---' is not a valid integer value"));
    }

    // F6 follows the enabled setting of "Consumo" itself, not of its
    // panel: with nothing selected it shows the conversion error, as at
    // start-up, instead of doing nothing.
    void f6SemSelecao_data()
    {
        QTest::addColumn<int>("como"); // 0 a free table's click, 1 the pad dialog left with Esc
        QTest::newRow("mesa livre clicada") << 0;
        QTest::newRow("Vuvavir cancelado") << 1;
    }
    void f6SemSelecao()
    {
        QFETCH(int, como);
        TfrmPrincipal &j = abrirMesa7();
        if (como == 0) {
            QTest::mouseClick(j.mapa().botao(5), Qt::LeftButton);
        } else {
            DirigirModal v;
            v.quando<TfrmVuvavir>([](TfrmVuvavir *d) { d->reject(); });
            QTest::keyClick(&j, Qt::Key_F5);
            QVERIFY2(v.ok(), qPrintable(v.falha()));
            j.activateWindow(); // the keyboard back to the window once the pad dialog is gone
            QVERIFY(QTest::qWaitForWindowActive(&j));
        }
        QVERIFY(!j.pn_mesa->isEnabled());
        QCOMPARE(j.lb_mesa->text(), QString());
        QString esperado;
        try {
            textoParaInteiro(j.lb_mesa->text());
        } catch (const ErroVuvavir &e) {
            esperado = e.texto();
        }
        QVERIFY(!esperado.isEmpty());
        f6MostraErroDeConversao(j, esperado);
    }

    void abrePorF6EBotao_data()
    {
        QTest::addColumn<bool>("porTecla");
        QTest::newRow("F6") << true;
        QTest::newRow("Consumo") << false;
    }
    void abrePorF6EBotao()
    {
        QFETCH(bool, porTecla);
        TfrmPrincipal &j = abrirMesa7();
        QString visto;
        bool pausado = false;
        DirigirModal m;
        m.quando<TfrmMesa_consumo>([&](TfrmMesa_consumo *d) {
            pausado = !j.timer_mesa_aberta.isActive();
            visto = QStringLiteral("%1|%2|%3|%4|%5")
                        .arg(d->lb_mesa->text(), d->lb_data->text(), d->lb_hora->text(), d->ed_total_vuvavir->text())
                        .arg(d->modelo()->linhas());
            QTest::keyClick(d->grid_consumo, Qt::Key_Escape);
        });
        if (porTecla)
            QTest::keyClick(&j, Qt::Key_F6);
        else
            QTest::mouseClick(j.bt_consumo, Qt::LeftButton);
        QVERIFY2(m.ok(), qPrintable(m.falha()));
        QVERIFY(pausado);
        QVERIFY(j.timer_mesa_aberta.isActive());
        QCOMPARE(visto, QStringLiteral("007|%1|20:00:00|24,90|2").arg(j.lb_data->text()));
        QVERIFY(Mensagens::Teste::registro().isEmpty());
    }

    void transferenciaQueEncerraAOrigem()
    {
        TfrmPrincipal &j = abrirMesa7();
        DirigirModal m;
        m.quando<TfrmMesa_consumo>([](TfrmMesa_consumo *d) {
            QTest::mouseClick(d->bt_marcar, Qt::LeftButton);
            QTest::keyClick(d, Qt::Key_F5);
        });
        m.quando<TfrmTransf_Mesa>([](TfrmTransf_Mesa *d) {
            QTest::keyClicks(d->EDIT1, QStringLiteral("130"));
            QTest::keyClick(d->EDIT1, Qt::Key_Return);
        });
        QTest::keyClick(&j, Qt::Key_F6);
        QVERIFY2(m.ok(), qPrintable(m.falha()));
        // The source was closed: selection cleared, the review gone, the
        // destination listed in the overflow grid at once.
        QCOMPARE(j.lb_mesa->text(), QString());
        QCOMPARE(j.ed_total_vuvavir->valor(), 0.0);
        QVERIFY(j.mapa().numerosNoGrid().contains(130));
        QVERIFY(j.timer_mesa_aberta.isActive());
    }

    void cancelamentoAtualizaOTotal()
    {
        TfrmPrincipal &j = abrirMesa7();
        QCOMPARE(j.ed_total_vuvavir->valor(), 24.9);
        Mensagens::Teste::responder(QMessageBox::Yes);
        DirigirModal m;
        m.quando<TfrmMesa_consumo>([](TfrmMesa_consumo *d) {
            d->modelo()->setMarcado(0, true);
            QTest::keyClick(d, Qt::Key_F4);
        });
        m.quando<Tfrm_senha>([](Tfrm_senha *s) {
            s->ed_senha->setText(QStringLiteral("1234"));
            QTest::keyClick(s->ed_senha, Qt::Key_Return);
        });
        // The review stays open after the cancellation: then closed.
        m.quando<TfrmMesa_consumo>([](TfrmMesa_consumo *d) { d->reject(); });
        QTest::keyClick(&j, Qt::Key_F6);
        QVERIFY2(m.ok(), qPrintable(m.falha()));
        QCOMPARE(j.ed_total_vuvavir->valor(), 9.9);
        QVERIFY(!j.valores().autorizado);
    }
};

QTEST_MAIN(TstConsumoJanela)
#include "tst_consumo_janela.moc"
