// The keyboard of a station without a window manager, under a real X server:
// after every message box and dialog the keys must reach the window below,
// keypad Enter acts as Enter, and window titles are exactly their captions.
// The offscreen platform has no X input focus, so these run on a private
// Xvfb; they are skipped where none can start.
#include "apoio/janela_teste.h"
#include "apoio/modal.h"
#include "apoio/semente.h"
#include "apoio/xvfb.h"
#include "aplicacao.h"
#include "botao_glow.h"
#include "edit_numerico.h"
#include "loc_produto.h"
#include "mapa_mesas.h"
#include "mesa_abertura.h"
#include "observacao_item.h"
#include "vuvavir.h"

#include <QLabel>
#include <QTableWidget>
#include <QLineEdit>
#include <QMessageBox>
#include <QtTest>

namespace {
XvfbTeste *g_x = nullptr;
QString g_motivo;

// Types on the X keyboard, as a waiter would, and lets the program see it.
void teclas(const QStringList &argumentos)
{
    QVERIFY(XvfbTeste::xdotool(argumentos));
}
} // namespace

class TstTecladoX11 : public QObject
{
    Q_OBJECT

    JanelaTeste t;

    TfrmPrincipal &abrirComMesa7()
    {
        TfrmPrincipal &j = t.abrir(t.ambiente());
        Mensagens::Teste::desativar(); // real boxes, real X focus
        QTest::mouseClick(j.mapa().botao(7), Qt::LeftButton);
        return j;
    }

private slots:
    void initTestCase()
    {
        if (!g_x)
            QSKIP(qPrintable(g_motivo));
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    }

    void init()
    {
        t.janela.reset();
        CRIAR_BANCOS_OU_PULAR(t, false);
        Semente::lojaPadrao(*t.loja, *t.pdv);
    }

    void cleanup()
    {
        Mensagens::Teste::ativar();
        t.janela.reset();
    }

    void tecladoVoltaDepoisDaMensagem()
    {
        TfrmPrincipal &j = abrirComMesa7();
        QCOMPARE(j.lb_mesa->text(), QStringLiteral("007"));
        QTRY_COMPARE(XvfbTeste::janelaComFoco(), QStringLiteral("Store Quendra 8.5.1 - Vuvavir"));
        QVERIFY(j.ed_produto_codigo->hasFocus());

        DirigirModal d;
        QString tituloNoX;
        d.quando<QMessageBox>([&](QMessageBox *caixa) {
            QTRY_VERIFY(caixa->isActiveWindow());
            tituloNoX = XvfbTeste::janelaComFoco();
            QCOMPARE(caixa->text(), QStringLiteral("Produto não encontrado!"));
            teclas({QStringLiteral("key"), QStringLiteral("Return")}); // closes the box
        });
        teclas({QStringLiteral("type"), QStringLiteral("999999")});
        QTRY_COMPARE(j.ed_produto_codigo->text(), QStringLiteral("999999"));
        teclas({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_VERIFY2(d.ok(), qPrintable(d.falha()));
        QCOMPARE(tituloNoX, QStringLiteral("Erro"));
        QTRY_VERIFY(janelasAbertas({&j}).isEmpty());

        // The keys reach the main window again.
        QTRY_COMPARE(XvfbTeste::janelaComFoco(), QStringLiteral("Store Quendra 8.5.1 - Vuvavir"));
        teclas({QStringLiteral("type"), QStringLiteral("12")});
        QTRY_COMPARE(j.ed_produto_codigo->text(), QStringLiteral("12"));
    }

    void f11DuasVezesDepoisDoNao()
    {
        TfrmPrincipal &j = abrirComMesa7();
        QTRY_COMPARE(XvfbTeste::janelaComFoco(), QStringLiteral("Store Quendra 8.5.1 - Vuvavir"));
        for (int vez = 0; vez < 2; ++vez) {
            DirigirModal d;
            QString titulo;
            d.quando<QMessageBox>([&](QMessageBox *caixa) {
                QTRY_VERIFY(caixa->isActiveWindow());
                titulo = XvfbTeste::janelaComFoco();
                teclas({QStringLiteral("key"), QStringLiteral("n")}); // "Não"
            });
            teclas({QStringLiteral("key"), QStringLiteral("F11")});
            QTRY_VERIFY2(d.ok(), qPrintable(d.falha()));
            QCOMPARE(titulo, QStringLiteral("Aviso"));
            QVERIFY(j.isVisible());
            QTRY_COMPARE(XvfbTeste::janelaComFoco(), QStringLiteral("Store Quendra 8.5.1 - Vuvavir"));
        }
    }

    void caminhoDoPedidoSoComTeclado()
    {
        // F5, 7, Enter, the staff code, Enter, Enter on "Confirmar", a name
        // and Enter in the lookup, Enter to pick, Enter in the quantity,
        // Enter on "Gravar": a waiter with a keyboard and nothing else.
        t.loja->exec(QStringLiteral("delete from r000001"));
        TfrmPrincipal &j = t.abrir(t.ambiente());
        Mensagens::Teste::desativar();
        QTRY_COMPARE(XvfbTeste::janelaComFoco(), QStringLiteral("Store Quendra 8.5.1 - Vuvavir"));
        const auto ativa = [](QWidget *w) { QTRY_VERIFY(w->isActiveWindow()); };
        DirigirModal d;
        d.quando<TfrmVuvavir>([&](TfrmVuvavir *v) {
            ativa(v);
            teclas({QStringLiteral("type"), QStringLiteral("7")});
            teclas({QStringLiteral("key"), QStringLiteral("Return")});
        });
        d.quando<Tfrmmesa_abertura>([&](Tfrmmesa_abertura *a) {
            ativa(a);
            teclas({QStringLiteral("type"), QStringLiteral("2")});
            teclas({QStringLiteral("key"), QStringLiteral("Return")});
            QTRY_VERIFY(a->bt_confirmar->hasFocus());
            teclas({QStringLiteral("key"), QStringLiteral("KP_Enter")});
        });
        d.quando<TfrmLoc_produto>([&](TfrmLoc_produto *l) {
            ativa(l);
            teclas({QStringLiteral("type"), QStringLiteral("chop")});
            teclas({QStringLiteral("key"), QStringLiteral("Return")});
            QTRY_VERIFY(l->grid->hasFocus());
            teclas({QStringLiteral("key"), QStringLiteral("Return")});
        });
        teclas({QStringLiteral("key"), QStringLiteral("F5")});
        QTRY_VERIFY2(d.ok(), qPrintable(d.falha()));
        QTRY_VERIFY(j.ed_qtde->hasFocus());
        QCOMPARE(j.lb_mesa->text(), QStringLiteral("007"));
        teclas({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_VERIFY(j.bt_gravar_consumo->hasFocus());
        teclas({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_COMPARE(t.loja->valor(QStringLiteral("select count(*) from r000002 where cod_mesa = 7")).toInt(), 1);
        QCOMPARE(t.loja->valor(QStringLiteral("select cod_funcionario from r000001 where codigo = 7")).toString(), QStringLiteral("000002"));
        QCOMPARE(j.ed_total_vuvavir->valor(), 9.9);
        QTRY_VERIFY(j.ed_produto_codigo->hasFocus());
        QVERIFY(janelasAbertas({&j}).isEmpty());
    }

    // The kitchen's note with the keyboard alone: F7 in the quantity, type,
    // Enter, and the keys are back in the quantity; Enter to "Gravar", F7
    // again, more text, keypad Enter, and back on "Gravar", which records
    // the item with its note.
    void observacaoSoComTeclado()
    {
        TfrmPrincipal &j = abrirComMesa7();
        QTRY_COMPARE(XvfbTeste::janelaComFoco(), QStringLiteral("Store Quendra 8.5.1 - Vuvavir"));
        teclas({QStringLiteral("type"), QStringLiteral("20")});
        teclas({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_VERIFY(j.ed_qtde->hasFocus());

        const auto anotar = [&](const QString &digitar, const QString &tecla, const QString &antes, QString *tituloNoX) {
            DirigirModal d;
            d.quando<TfrmObservacao>([&](TfrmObservacao *o) {
                QTRY_VERIFY(o->isActiveWindow());
                QTRY_VERIFY(o->ed_observacao->hasFocus());
                QCOMPARE(o->ed_observacao->text(), antes);
                if (tituloNoX)
                    *tituloNoX = XvfbTeste::janelaComFoco();
                teclas({QStringLiteral("type"), digitar});
                QTRY_COMPARE(o->ed_observacao->text(), antes + digitar);
                teclas({QStringLiteral("key"), tecla});
            });
            teclas({QStringLiteral("key"), QStringLiteral("F7")});
            QTRY_VERIFY2(d.ok(), qPrintable(d.falha()));
            QTRY_VERIFY(janelasAbertas({&j}).isEmpty());
        };
        QString tituloNoX;
        anotar(QStringLiteral("sem gelo"), QStringLiteral("Return"), QString(), &tituloNoX);
        QCOMPARE(tituloNoX, QStringLiteral("Observação do Item"));
        QCOMPARE(j.observacao(), QStringLiteral("sem gelo"));
        QCOMPARE(j.lb_observacao->text(), QStringLiteral("sem gelo"));
        QTRY_COMPARE(XvfbTeste::janelaComFoco(), QStringLiteral("Store Quendra 8.5.1 - Vuvavir"));
        QTRY_VERIFY(j.ed_qtde->hasFocus());

        teclas({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_VERIFY(j.bt_gravar_consumo->hasFocus());
        anotar(QStringLiteral(", com limao"), QStringLiteral("KP_Enter"), QStringLiteral("sem gelo"), nullptr);
        QCOMPARE(j.observacao(), QStringLiteral("sem gelo, com limao"));
        QTRY_VERIFY(j.bt_gravar_consumo->hasFocus());

        teclas({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_COMPARE(t.loja->valor(QStringLiteral("select count(*) from r000002 where cod_mesa = 7")).toInt(), 1);
        QCOMPARE(t.loja->valor(QStringLiteral("select complemento from r000002 where cod_mesa = 7")).toString(),
                 QStringLiteral("sem gelo, com limao"));
        QTRY_VERIFY(j.ed_produto_codigo->hasFocus());
        QVERIFY(j.observacao().isEmpty());
    }

    void enterDoTecladoNumericoGrava()
    {
        TfrmPrincipal &j = abrirComMesa7();
        QTRY_COMPARE(XvfbTeste::janelaComFoco(), QStringLiteral("Store Quendra 8.5.1 - Vuvavir"));
        // Product, quantity, "Gravar": every Enter from the keypad.
        teclas({QStringLiteral("type"), QStringLiteral("20")});
        teclas({QStringLiteral("key"), QStringLiteral("KP_Enter")});
        QTRY_VERIFY(j.ed_qtde->hasFocus());
        teclas({QStringLiteral("type"), QStringLiteral("2")});
        teclas({QStringLiteral("key"), QStringLiteral("KP_Enter")});
        QTRY_VERIFY(j.bt_gravar_consumo->hasFocus());
        teclas({QStringLiteral("key"), QStringLiteral("KP_Enter")});
        QTRY_COMPARE(t.loja->valor(QStringLiteral("select count(*) from r000002 where cod_mesa = 7")).toInt(), 1);
        QCOMPARE(t.loja->valor(QStringLiteral("select qtde from r000002")).toDouble(), 2.0);
        QTRY_VERIFY(j.ed_produto_codigo->hasFocus());
    }
};

int main(int argc, char *argv[])
{
    XvfbTeste x;
    if (x.iniciar(&g_motivo))
        g_x = &x;
    else
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    configurarAplicacao(app);
    TstTecladoX11 teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_teclado_x11.moc"
