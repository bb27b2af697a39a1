// The keyboard of a station without a window manager, under a real X server:
// after every message box and dialog the keys must reach the window below,
// keypad Enter acts as Enter, and window titles are exactly their captions.
// The offscreen platform has no X input focus, so these run on a private
// Xvfb; they are skipped where none can start.
#include "apoio/janela_teste.h"
#include "apoio/modal.h"
#include "apoio/retransmissor.h"
#include "apoio/semente.h"
#include "apoio/xvfb.h"
#include "tst_escpos_impressora_falsa.h"
#include "aplicacao.h"
#include "aviso_conexao.h"
#include "canal_banco.h"
#include "botao_glow.h"
#include "edit_numerico.h"
#include "frm_balanca.h"
#include "loc_produto.h"
#include "mapa_mesas.h"
#include "mesa_abertura.h"
#include "mesa_consumo.h"
#include "modelo_consumo.h"
#include "observacao_item.h"
#include "pedidos_pendentes.h"
#include "senha.h"
#include "simulador.h"
#include "transf_mesa.h"
#include "vuvavir.h"

#include <QDir>
#include <QLabel>
#include <QTableWidget>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QtTest>

namespace {
XvfbTeste *g_x = nullptr;
QString g_motivo;

// Types on the X keyboard, as a waiter would, and lets the program see it.
void teclas(const QStringList &argumentos)
{
    QVERIFY(XvfbTeste::xdotool(argumentos));
}

// A finger on the middle of w, through the X server.
void tocar(const QWidget *w)
{
    const QPoint p = w->mapToGlobal(w->rect().center());
    teclas({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// How a test answers a box: its default button by Enter, or a tap on it.
enum class Resposta { Enter, Toque };

void responder(QMessageBox *caixa, Resposta como)
{
    QTRY_VERIFY(caixa->isActiveWindow());
    if (como == Resposta::Enter)
        teclas({QStringLiteral("key"), QStringLiteral("Return")});
    else
        tocar(caixa->defaultButton() ? static_cast<QWidget *>(caixa->defaultButton()) : caixa->buttons().constFirst());
    QTRY_VERIFY_WITH_TIMEOUT(!caixa->isVisible(), 3000);
}
} // namespace

Q_DECLARE_METATYPE(Resposta)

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
        QFile::remove(t.pasta.filePath(QStringLiteral("cfg.ini"))); // the default time limit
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

    // A weighed product taken from the lookup, with the keyboard alone: the
    // lookup hands the focus to the quantity once the window is active
    // again, and "Balança" (F10) must be on; "Total" follows the weight.
    void balancaDepoisDoLocalizador_data()
    {
        QTest::addColumn<bool>("novaVuvavir"); // the lookup that follows F5 for a new number
        QTest::newRow("nome com dois produtos") << false;
        QTest::newRow("F5 num número novo") << true;
    }
    void balancaDepoisDoLocalizador()
    {
        QFETCH(bool, novaVuvavir);
        SimuladorBalanca balanca(SimuladorBalanca::Familia::Enq);
        balanca.setPeso(1.234);
        QVERIFY(balanca.abrir());
        t.escreverCfg(QStringLiteral("[Balanca]\nModelo=2\nPorta=%1\nTimeout=500\n").arg(balanca.nomeTerminal()).toUtf8());
        Semente::produto(*t.loja, QStringLiteral("000050"), QStringLiteral("PASTEL"), 8.0);
        if (novaVuvavir)
            t.loja->exec(QStringLiteral("delete from r000001"));
        TfrmPrincipal &j = novaVuvavir ? t.abrir(t.ambiente()) : abrirComMesa7();
        Mensagens::Teste::desativar();
        QTRY_COMPARE(XvfbTeste::janelaComFoco(), QStringLiteral("Store Quendra 8.5.1 - Vuvavir"));
        const auto ativa = [](QWidget *w) { QTRY_VERIFY(w->isActiveWindow()); };
        const auto tecla = [](const char *k) { teclas({QStringLiteral("key"), QString::fromLatin1(k)}); };
        DirigirModal d;
        if (novaVuvavir) {
            d.quando<TfrmVuvavir>([&](TfrmVuvavir *v) {
                ativa(v);
                teclas({QStringLiteral("type"), QStringLiteral("7")});
                tecla("Return");
            });
            d.quando<Tfrmmesa_abertura>([&](Tfrmmesa_abertura *a) {
                ativa(a);
                teclas({QStringLiteral("type"), QStringLiteral("2")});
                tecla("Return");
                QTRY_VERIFY(a->bt_confirmar->hasFocus());
                tecla("KP_Enter");
            });
        }
        d.quando<TfrmLoc_produto>([&](TfrmLoc_produto *l) {
            ativa(l);
            if (novaVuvavir) {
                teclas({QStringLiteral("type"), QStringLiteral("p")});
                tecla("Return");
            }
            QTRY_VERIFY(l->grid->hasFocus());
            QCOMPARE(l->grid->rowCount(), 2);
            const QList<QTableWidgetItem *> achados = l->grid->findItems(QStringLiteral("PICANHA"), Qt::MatchExactly);
            QCOMPARE(achados.size(), 1);
            const int alvo = achados.first()->row();
            while (l->grid->currentRow() < alvo) {
                const int antes = l->grid->currentRow();
                tecla("Down");
                QTRY_VERIFY(l->grid->currentRow() > antes);
            }
            QCOMPARE(l->grid->currentRow(), alvo);
            tecla("Return");
        });
        if (novaVuvavir) {
            tecla("F5");
        } else {
            QTRY_VERIFY(j.ed_produto_codigo->hasFocus());
            teclas({QStringLiteral("type"), QStringLiteral("P")});
            tecla("Return");
        }
        QTRY_VERIFY2(d.ok(), qPrintable(d.falha()));
        QTRY_VERIFY(j.ed_qtde->hasFocus());
        QCOMPARE(j.ed_produto_nome->text(), QStringLiteral("PICANHA"));
        QTRY_VERIFY(j.bt_balanca->isEnabled());

        DirigirModal pesagem;
        pesagem.quando<TfrmBalanca>([&](TfrmBalanca *b) {
            ativa(b);
            QTRY_COMPARE(b->ed_peso->text(), QStringLiteral("1,234"));
            QTRY_VERIFY(b->BT_OK->hasFocus());
            tecla("Return");
        });
        tecla("F10");
        QTRY_VERIFY2(pesagem.ok(), qPrintable(pesagem.falha()));
        QTRY_COMPARE(j.ed_qtde->valor(), 1.234);
        QCOMPARE(j.ed_total->valor(), 1.234 * 149.9);
        QTRY_VERIFY(j.bt_gravar_consumo->hasFocus());
        tecla("Return");
        QTRY_COMPARE(t.loja->valor(QStringLiteral("select count(*) from r000002 where cod_mesa = 7")).toInt(), 1);
        QCOMPARE(t.loja->valor(QStringLiteral("select qtde from r000002 where cod_mesa = 7")).toDouble(), 1.234);
        QTRY_VERIFY(j.ed_produto_codigo->hasFocus());
        QVERIFY(!j.bt_balanca->isEnabled());
    }

    // The review reads its list again when another station changed a
    // marked item (on a cancellation or a transfer); Space must still tick
    // the row under the cursor, so that the next transfer can be made with
    // the keyboard.
    void espacoDepoisDeLerDeNovo_data()
    {
        QTest::addColumn<bool>("cancelando");
        QTest::newRow("cancelamento") << true;
        QTest::newRow("transferência") << false;
    }
    void espacoDepoisDeLerDeNovo()
    {
        QFETCH(bool, cancelando);
        Semente::item(*t.loja, {7, QStringLiteral("000012"), QStringLiteral("CAFÉ COM LEITE"), 1, 7.5, 0, 118});
        Semente::item(*t.loja, {7, QStringLiteral("000020"), QStringLiteral("CHOPP 300ML"), 1, 9.9, 0, 121});
        Semente::item(*t.loja, {7, QStringLiteral("000040"), QStringLiteral("PICANHA"), 1, 149.9, 0, 122});
        TfrmPrincipal &j = abrirComMesa7();
        QTRY_COMPARE(XvfbTeste::janelaComFoco(), QStringLiteral("Store Quendra 8.5.1 - Vuvavir"));
        const auto ativa = [](QWidget *w) { QTRY_VERIFY(w->isActiveWindow()); };
        const auto tecla = [](const char *k) { teclas({QStringLiteral("key"), QString::fromLatin1(k)}); };
        const auto destino9 = [&](TfrmTransf_Mesa *dlg) {
            ativa(dlg);
            teclas({QStringLiteral("type"), QStringLiteral("9")});
            tecla("Return");
        };
        QStringList caixas;
        const auto responder = [&](QMessageBox *caixa) {
            ativa(caixa);
            caixas << caixa->text();
            tecla(caixa->standardButtons().testFlag(QMessageBox::Yes) ? "alt+s" : "Return");
        };
        DirigirModal d;
        d.quando<TfrmMesa_consumo>([&](TfrmMesa_consumo *c) {
            ativa(c);
            QTRY_VERIFY(c->grid_consumo->hasFocus());
            tecla("space"); // the first row: the coffee
            QTRY_VERIFY(c->modelo()->marcado(0));
            // Another station moves it to table 12 meanwhile.
            t.loja->exec(QStringLiteral("update r000002 set cod_mesa = 12 where cod_produto = '000012'"));
            tecla(cancelando ? "F4" : "F5");
        });
        if (cancelando) {
            d.quando<Tfrm_senha>([&](Tfrm_senha *s) {
                ativa(s);
                teclas({QStringLiteral("type"), QStringLiteral("1234")});
                tecla("Return");
            });
            d.quando<QMessageBox>(responder); // "Confirma o cancelamento…"
            d.quando<QMessageBox>(responder); // changed at another station
        } else {
            d.quando<TfrmTransf_Mesa>(destino9);
            d.quando<QMessageBox>(responder); // changed at another station
            d.quando<QMessageBox>(responder); // the transfer itself
        }
        d.quando<TfrmMesa_consumo>([&](TfrmMesa_consumo *c) {
            ativa(c);
            QCOMPARE(c->modelo()->linhas(), 2);
            QCOMPARE(c->grid_consumo->currentIndex().row(), 0);
            tecla("space"); // the chopp, first now
            QTRY_VERIFY(c->modelo()->marcado(0));
            tecla("F5");
        });
        d.quando<TfrmTransf_Mesa>(destino9);
        d.quando<QMessageBox>(responder);
        d.quando<TfrmMesa_consumo>([&](TfrmMesa_consumo *) { tecla("Escape"); });
        tecla("F6");
        QTRY_VERIFY2(d.ok(), qPrintable(d.falha()));
        QTRY_VERIFY(janelasAbertas({&j}).isEmpty());
        QVERIFY2(caixas.contains(QStringLiteral("1 item(ns) já tinha(m) sido cancelado(s) ou transferido(s) em outra estação.")),
                 qPrintable(caixas.join(QLatin1Char('|'))));
        QCOMPARE(caixas.last(), QStringLiteral("Transferência feita com sucesso!"));
        QCOMPARE(t.loja->valor(QStringLiteral("select cod_mesa from r000002 where cod_produto = '000020'")).toInt(), 9);
        QCOMPARE(t.loja->valor(QStringLiteral("select cod_mesa from r000002 where cod_produto = '000040'")).toInt(), 7);
    }

    // Keys typed while the store is busy wait for its answer: delivered
    // after a call that succeeded (a fast waiter's type-ahead), dropped
    // after one that failed (a queued Enter must not dismiss the message
    // unread or record the line again).
    void teclasDuranteAEspera_data()
    {
        QTest::addColumn<bool>("falha");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("resposta") << false << "20";
        QTest::newRow("falha") << true << "";
    }
    void teclasDuranteAEspera()
    {
        QFETCH(bool, falha);
        QFETCH(QString, esperado);
        TfrmPrincipal &j = abrirComMesa7();
        QTRY_COMPARE(XvfbTeste::janelaComFoco(), QStringLiteral("Store Quendra 8.5.1 - Vuvavir"));
        QTRY_VERIFY(j.ed_produto_codigo->hasFocus());
        QProcess digitando;
        digitando.start(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("20")});
        QVERIFY(digitando.waitForStarted());
        try {
            j.frmModulo()->Conexao().executar([falha](ConexaoBanco &) {
                QThread::msleep(1500); // a slow store; the waiter types meanwhile
                if (falha)
                    throw ErroBanco(QStringLiteral("falha simulada"));
            });
            QVERIFY(!falha);
        } catch (const ErroBanco &e) {
            QVERIFY(falha);
            QCOMPARE(e.texto(), QStringLiteral("falha simulada"));
        }
        while (digitando.state() != QProcess::NotRunning)
            QTest::qWait(20);
        QTest::qWait(200);
        QCOMPARE(j.ed_produto_codigo->text(), esperado);
    }

    // The store and the kitchen printer go quiet together (one switch
    // between them died): the ticket's failure comes while the window waits
    // for the store, and that wait fails at its limit. Every box that opens
    // then answers the keyboard and the mouse, and so does a close asked by
    // the window system during the wait; with the store back the next item
    // records once. A close asked by the window system during a wait that
    // fails (the map's tick, which shows no box of its own; the printer
    // fine, as Qt ignores a close of a window that a box covers) opens its
    // question, which answers too.
    void caixasRespondemDepoisDeEsperaQueFalhou_data()
    {
        QTest::addColumn<Resposta>("primeira");
        QTest::addColumn<bool>("fecharNaEspera");
        QTest::newRow("toque numa mesa; Enter na primeira caixa, toque na segunda") << Resposta::Enter << false;
        QTest::newRow("toque numa mesa; toque na primeira caixa, Enter na segunda") << Resposta::Toque << false;
        QTest::newRow("tick do mapa; fechar pedido pelo sistema de janelas durante a espera") << Resposta::Toque << true;
    }
    void caixasRespondemDepoisDeEsperaQueFalhou()
    {
#ifndef VUVAVIR_PING_X11
        QSKIP("ping_x11 não foi construído (sem libxcb)");
#else
        QFETCH(Resposta, primeira);
        QFETCH(bool, fecharNaEspera);
        CRIAR_BANCOS_OU_PULAR(t, true);
        Semente::lojaPadrao(*t.loja, *t.pdv);
        QDir(PedidosPendentes::pastaPadrao()).removeRecursively();
        Retransmissor rede(QStringLiteral("127.0.0.1"), quint16(t.loja->server().section(QLatin1Char(':'), -1).toUInt()));
        ImpressoraFalsa impressora;
        if (!fecharNaEspera)
            impressora.definirEstado(ImpressoraFalsa::Estado::Muda); // takes the ticket's connection, never answers
        // Without the journal: the store's own message comes as a box, and
        // that box must answer too.
        t.escreverCfg("[Banco]\nTimeout=3\n[Offline]\nHabilitado=0\n");
        AmbientePrincipal a = t.ambiente();
        a.banco.loja->definir(QStringLiteral("Server"), rede.endereco());
        a.impressoraPadrao = impressora.nome();
        TfrmPrincipal &j = t.abrir(std::move(a));
        Mensagens::Teste::desativar();
        j.frmModulo()->Conexao().definirIntervaloSonda(300);
        QTRY_COMPARE(XvfbTeste::janelaComFoco(), QStringLiteral("Store Quendra 8.5.1 - Vuvavir"));

        const auto lancar = [&] {
            tocar(j.mapa().botao(7));
            QTRY_COMPARE(j.lb_mesa->text(), QStringLiteral("007"));
            QTRY_VERIFY(j.ed_produto_codigo->hasFocus());
            teclas({QStringLiteral("type"), QStringLiteral("12")});
            teclas({QStringLiteral("key"), QStringLiteral("Return")});
            QTRY_VERIFY(j.ed_qtde->hasFocus());
            teclas({QStringLiteral("key"), QStringLiteral("Return")});
            QTRY_VERIFY(j.bt_gravar_consumo->hasFocus());
            teclas({QStringLiteral("key"), QStringLiteral("Return")});
        };
        const auto itens = [&] { return t.loja->valor(QStringLiteral("select count(*) from r000002 where cod_mesa = 7")).toInt(); };
        lancar();
        QTRY_COMPARE(itens(), 1);

        // The ticket is on its way to the printer (2 s to give up on its
        // status); the store goes quiet and a tap on the table (or the
        // map's tick) waits for it past its 3 s limit.
        rede.silenciar();
        QStringList textos;
        int caixas = 0;
        const auto atender = [&](QMessageBox *caixa) {
            textos.append(caixa->text());
            const bool encerramento = caixa->text() == QStringLiteral("Confirma o encerramento do sistema?");
            if (encerramento) {
                QTRY_VERIFY(caixa->isActiveWindow());
                teclas({QStringLiteral("key"), QStringLiteral("n")}); // "Não"
                QTRY_VERIFY_WITH_TIMEOUT(!caixa->isVisible(), 3000);
                return;
            }
            const bool primeiraCaixa = caixas++ == 0;
            responder(caixa, primeiraCaixa == (primeira == Resposta::Enter) ? Resposta::Enter : Resposta::Toque);
        };
        DirigirModal d;
        for (int n = 0; n < (fecharNaEspera ? 1 : 2); ++n)
            d.quando<QMessageBox>(atender, 15000);
        const int retidas = rede.retidas();
        // The close is asked once the call waits (from a timer: this
        // function is held until the wait is over).
        QTimer fechar;
        bool fechamentoPedido = false;
        if (fecharNaEspera) {
            fechar.setInterval(20);
            connect(&fechar, &QTimer::timeout, &j, [&] {
                if (rede.retidas() == retidas)
                    return;
                fechar.stop();
                fechamentoPedido =
                    QProcess::execute(QStringLiteral(VUVAVIR_PING_X11), {QStringLiteral("--fechar"), QString::number(j.winId())}) == 0;
            });
            fechar.start();
            QTimer::singleShot(0, &j, [&j] {
                j.timer_mesa_abertaTimer();
                // Qt hands on what the wait held back with the next event
                // from the X server: a finger that moves.
                const QPoint p = j.mapToGlobal(QPoint(5, 5));
                QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
            });
        } else {
            tocar(j.mapa().botao(7));
        }
        QTRY_VERIFY2_WITH_TIMEOUT(d.ok(), qPrintable(d.falha()), 30000);
        QVERIFY(rede.retidas() > retidas); // the store was really waited for
        QCOMPARE(fechamentoPedido, fecharNaEspera);
        QVERIFY(j.frmModulo()->Conexao().perdidaDesde().isValid());
        QTRY_VERIFY(janelasAbertas({&j}).isEmpty());
        QVERIFY(j.isVisible());
        const auto veio = [&](const QString &inicio) {
            return std::any_of(textos.cbegin(), textos.cend(), [&](const QString &x) { return x.startsWith(inicio); });
        };
        QCOMPARE(veio(QStringLiteral("O item foi gravado, mas o pedido da cozinha não foi impresso")), !fecharNaEspera);
        QCOMPARE(veio(QStringLiteral("O banco da loja não respondeu")), !fecharNaEspera);
        QCOMPARE(veio(QStringLiteral("Confirma o encerramento do sistema?")), fecharNaEspera);

        // The store back: the next item records once.
        impressora.definirEstado(ImpressoraFalsa::Estado::Pronta);
        rede.voltar();
        QTRY_VERIFY_WITH_TIMEOUT(!j.avisoConexao().faixa()->isVisible(), 15000);
        QTRY_COMPARE(XvfbTeste::janelaComFoco(), QStringLiteral("Store Quendra 8.5.1 - Vuvavir"));
        lancar();
        QTRY_COMPARE(itens(), 2);
        QTest::qWait(300);
        QCOMPARE(itens(), 2);
#endif
    }

    // The store gone, with the keyboard alone: F5 and the table, a name in
    // the lookup (from the station's copy), "Gravar" (into the journal, the
    // band counts it), F6 refused with its words; the store back, the item
    // is sent by itself and the band says so.
    void servicoComOBancoForaSoComTeclado()
    {
        CRIAR_BANCOS_OU_PULAR(t, true);
        Semente::lojaPadrao(*t.loja, *t.pdv);
        Retransmissor rede(QStringLiteral("127.0.0.1"), quint16(t.loja->server().section(QLatin1Char(':'), -1).toUInt()));
        t.escreverCfg("[Banco]\nTimeout=2\n");
        AmbientePrincipal a = t.ambiente();
        a.banco.loja->definir(QStringLiteral("Server"), rede.endereco());
        TfrmPrincipal &j = t.abrir(std::move(a));
        Mensagens::Teste::desativar();
        j.frmModulo()->Conexao().definirIntervaloSonda(300);
        QTRY_COMPARE(XvfbTeste::janelaComFoco(), QStringLiteral("Store Quendra 8.5.1 - Vuvavir"));
        const auto itens = [&] { return t.loja->valor(QStringLiteral("select count(*) from r000002 where cod_mesa = 7")).toInt(); };
        QCOMPARE(itens(), 0);

        rede.cortar();
        j.timer_mesa_abertaTimer(); // the map's tick finds the store gone
        QTRY_VERIFY(j.avisoConexao().faixa()->isVisible());

        const auto ativa = [](QWidget *w) { QTRY_VERIFY(w->isActiveWindow()); };
        DirigirModal d;
        d.quando<TfrmVuvavir>([&](TfrmVuvavir *v) {
            ativa(v);
            teclas({QStringLiteral("type"), QStringLiteral("7")});
            teclas({QStringLiteral("key"), QStringLiteral("Return")});
        });
        d.quando<TfrmLoc_produto>([&](TfrmLoc_produto *l) {
            ativa(l);
            teclas({QStringLiteral("type"), QStringLiteral("caf")});
            teclas({QStringLiteral("key"), QStringLiteral("Return")});
            QTRY_VERIFY(l->grid->hasFocus());
            teclas({QStringLiteral("key"), QStringLiteral("Return")});
        });
        teclas({QStringLiteral("key"), QStringLiteral("F5")});
        QTRY_VERIFY2(d.ok(), qPrintable(d.falha()));
        QTRY_VERIFY(j.ed_qtde->hasFocus());
        QCOMPARE(j.lb_mesa->text(), QStringLiteral("007"));
        QCOMPARE(j.ed_produto_nome->text(), QStringLiteral("CAFÉ COM LEITE"));
        teclas({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_VERIFY(j.bt_gravar_consumo->hasFocus());
        teclas({QStringLiteral("key"), QStringLiteral("KP_Enter")});
        QTRY_VERIFY(j.ed_produto_codigo->hasFocus());
        QCOMPARE(j.ed_total_vuvavir->valor(), 7.5);
        QVERIFY2(j.avisoConexao().faixa()->text().endsWith(QStringLiteral(" — 1 item guardado nesta estação")),
                 qPrintable(j.avisoConexao().faixa()->text()));
        QCOMPARE(itens(), 0);

        // F6: the review needs the store; its box answers Enter.
        QString texto;
        d.quando<QMessageBox>([&](QMessageBox *caixa) {
            ativa(caixa);
            texto = caixa->text();
            teclas({QStringLiteral("key"), QStringLiteral("Return")});
        });
        teclas({QStringLiteral("key"), QStringLiteral("F6")});
        QTRY_VERIFY2(d.ok(), qPrintable(d.falha()));
        QCOMPARE(texto, QStringLiteral("O consumo da mesa precisa do banco da loja; os itens guardados nesta estação serão lançados "
                                       "quando a conexão voltar."));
        QTRY_VERIFY(janelasAbertas({&j}).isEmpty());
        QTRY_COMPARE(XvfbTeste::janelaComFoco(), QStringLiteral("Store Quendra 8.5.1 - Vuvavir"));

        rede.voltar();
        QTRY_COMPARE_WITH_TIMEOUT(j.avisoConexao().faixa()->text(), QStringLiteral("1 item lançado no banco da loja"), 15000);
        QCOMPARE(itens(), 1);
        QTest::qWait(300);
        QCOMPARE(itens(), 1);
    }

    // A store gone silent for 30 s: the window keeps answering the window
    // system's ping, and the band can be read on screen.
    void janelaRespondeComBancoMudo()
    {
#ifndef VUVAVIR_PING_X11
        QSKIP("ping_x11 não foi construído (sem libxcb)");
#else
        CRIAR_BANCOS_OU_PULAR(t, true);
        Semente::lojaPadrao(*t.loja, *t.pdv);
        Retransmissor rede(QStringLiteral("127.0.0.1"), quint16(t.loja->server().section(QLatin1Char(':'), -1).toUInt()));
        AmbientePrincipal a = t.ambiente();
        a.banco.loja->definir(QStringLiteral("Server"), rede.endereco());
        TfrmPrincipal &j = t.abrir(std::move(a));
        Mensagens::Teste::desativar();
        QTRY_COMPARE(XvfbTeste::janelaComFoco(), QStringLiteral("Store Quendra 8.5.1 - Vuvavir"));

        QProcess ping;
        ping.start(QStringLiteral(VUVAVIR_PING_X11), {QString::number(j.winId()), QStringLiteral("30"), QStringLiteral("50")});
        QVERIFY(ping.waitForStarted());
        rede.silenciar();
        // The map's own tick finds the silence (the default 10 s limit).
        QTimer::singleShot(0, &j, [&j] { j.timer_mesa_abertaTimer(); });
        while (ping.state() != QProcess::NotRunning)
            QTest::qWait(50);
        const QString saida = QString::fromLatin1(ping.readAllStandardOutput()).trimmed();
        qInfo("%s", qPrintable(saida));
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("respondidos=(\\d+) perdidos=(\\d+) maior_ms=(\\d+)")).match(saida);
        QVERIFY2(m.hasMatch(), qPrintable(saida));
        QVERIFY(m.captured(1).toInt() > 300);
        QCOMPARE(m.captured(2).toInt(), 0);
        QVERIFY2(m.captured(3).toInt() < 100, qPrintable(saida));

        QLabel *faixa = j.avisoConexao().faixa();
        QVERIFY(faixa->isVisible());
        QVERIFY(faixa->text().startsWith(QStringLiteral("Sem conexão com o banco da loja")));
        // Nothing covers it.
        QCOMPARE(QApplication::widgetAt(faixa->mapToGlobal(faixa->rect().center())), faixa);
        rede.voltar();
        QTRY_VERIFY_WITH_TIMEOUT(!faixa->isVisible(), 15000);
#endif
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
