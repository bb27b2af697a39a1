// The outbox on the main window: a ticket recorded while the kitchen printer
// is off is kept, shown on a button that stands out, listed with
// "Reimprimir" and "Descartar", printed once when the printer is back, and
// still there after the program restarts.
#include "apoio/janela_teste.h"
#include "apoio/loja_que_cai.h"
#include "apoio/modal.h"
#include "aviso_pendentes.h"
#include "botao_glow.h"
#include "mapa_mesas.h"
#include "convencoes.h"
#include "escpos.h"
#include "pedidos_nao_impressos.h"
#include "pedidos_pendentes.h"
#include "reenvio_pedidos.h"
#include "tst_escpos_impressora_falsa.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QtTest>

// Drives the main window through Qt Test to check the kitchen outbox from start to end: a ticket
// that cannot be printed is kept, counted on a button, listed in a dialog, retried and then
// dropped once it prints. Before each test, init closes any window, wipes the outbox folder, makes
// a new fake printer, points the kitchen printer parameter at it, opens table 7 and adds two
// products aimed at the kitchen. Each test causes one kind of failure (printer off, out of paper,
// store connection dropping, outbox path blocked) and then watches three things: the button, the
// message register and how often a product name reached the printer. Retries are forced by calling
// tentarVencidos with a time in the future, so no test waits for the real timer.
class TstPendentesJanela : public QObject
{
    Q_OBJECT

    JanelaTeste t;
    // A new fake printer is made in each init and dropped in cleanup, so print counts never carry
    // over from one test to the next.
    std::unique_ptr<ImpressoraFalsa> m_impressora;

    // Table 7 is the one that init opens in r000001, so its map button leads to an open table.
    TfrmPrincipal &abrirMesa7()
    {
        TfrmPrincipal &j = t.abrir(t.ambiente());
        QTest::mouseClick(j.mapa().botao(7), Qt::LeftButton);
        return j;
    }
    void gravar(TfrmPrincipal &j, const QString &codigo)
    {
        j.ed_produto_codigo->setFocus();
        j.ed_produto_codigo->setText(codigo);
        QTest::keyClick(j.ed_produto_codigo, Qt::Key_Return);
        QTest::mouseClick(j.bt_gravar_consumo, Qt::LeftButton);
    }
    // Looked up by object name on each call, so a window opened after a restart is found as well;
    // the result is null if no such child exists.
    QPushButton *botao(TfrmPrincipal &j) { return j.findChild<QPushButton *>(QStringLiteral("bt_pendentes")); }
    // Counts how often the name, encoded the same way EscPos sends it, occurs in all bytes
    // received so far; one printed ticket for PÃO D'ÁGUA gives 1.
    qsizetype impressos(const QString &produto) const
    {
        return m_impressora->recebido().count(EscPos::paraCp860(produto));
    }
    // Scans column 1, the product column, from the top and returns -1 when no row matches.
    static int linhaDe(QTableWidget *g, const QString &produto)
    {
        for (int i = 0; i < g->rowCount(); ++i)
            if (g->item(i, 1)->text() == produto)
                return i;
        return -1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The outbox lives in the user's data folder: a test folder here.
        QStandardPaths::setTestModeEnabled(true);
        ConvencoesJanela::instalar();
        // Brazilian Portuguese is made the default locale before any window exists.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    }

    void init()
    {
        // The window is dropped before the outbox folder it reads is deleted.
        t.janela.reset();
        QDir(PedidosPendentes::pastaPadrao()).removeRecursively();
        m_impressora = std::make_unique<ImpressoraFalsa>();
        // The test is skipped when the databases cannot be created.
        CRIAR_BANCOS_OU_PULAR(t, false);
        // Every kitchen ticket now goes to the fake printer, found by its name.
        t.pdv->exec(QStringLiteral("update parametros set IMPRESSORA_COZINHA_PORTA = ?"), {m_impressora->nome()});
        t.loja->exec(QStringLiteral("insert into r000001 (codigo, data, hora, cod_funcionario) values (7, ?, '20:00:00', '000001')"),
                     {QDate::currentDate()});
        const QString sql = QStringLiteral("insert into c000025 (codigo, codbarra, produto, unidade, precovenda) values (?, ?, ?, ?, ?)");
        t.loja->exec(sql, {QStringLiteral("000030"), QStringLiteral("555"), QStringLiteral("PÃO D'ÁGUA"), QStringLiteral("UN"), 4.0});
        t.loja->exec(sql, {QStringLiteral("000031"), QStringLiteral("556"), QStringLiteral("FEIJÃO TROPEIRO"), QStringLiteral("UN"), 16.0});
        // IMP_ALVO '1' on both products is what sends their tickets to the kitchen printer these
        // tests watch.
        t.pdv->exec(QStringLiteral("insert into estoque (codigo, IMP_ALVO) values ('000030', '1')"));
        t.pdv->exec(QStringLiteral("insert into estoque (codigo, IMP_ALVO) values ('000031', '1')"));
    }
    void cleanup()
    {
        t.janela.reset();
        m_impressora.reset();
        // pastaQueNaoGrava puts a plain file at the outbox path; if that test stops early, the
        // file is removed here so the next init starts clean.
        QFile::remove(PedidosPendentes::pastaPadrao()); // a blocking file left by a failed test
    }

    void semFalhaNadaAparece()
    {
        TfrmPrincipal &j = abrirMesa7();
        gravar(j, QStringLiteral("30"));
        QTRY_COMPARE(impressos(QStringLiteral("PÃO D'ÁGUA")), 1);
        // A short pause lets any late button or message update show before the checks that nothing
        // appeared.
        QTest::qWait(50);
        QVERIFY(!botao(j)->isVisible());
        QVERIFY(Mensagens::Teste::registro().isEmpty());
        QCOMPARE(PedidosPendentes(PedidosPendentes::pastaPadrao()).quantidade(), 0);
    }

    void desligadaGuardaEImprimeAoVoltar()
    {
        m_impressora->desligar();
        TfrmPrincipal &j = abrirMesa7();
        gravar(j, QStringLiteral("30"));
        QTRY_COMPARE(Mensagens::Teste::registro().size(), 1);
        const QString aviso = Mensagens::Teste::registro().constFirst().texto;
        QVERIFY2(aviso.startsWith(QStringLiteral("O item foi gravado")), qPrintable(aviso));
        QVERIFY2(aviso.contains(QStringLiteral("guardado e será impresso de novo automaticamente")), qPrintable(aviso));
        // The warning names the printer by the same description that the list shows.
        QVERIFY2(aviso.contains(DestinoImpressao::deNome(m_impressora->nome()).descricao()), qPrintable(aviso));
        QTRY_VERIFY(botao(j)->isVisible());
        QCOMPARE(botao(j)->text(), QStringLiteral("1 pedido não impresso"));

        m_impressora->ligar();
        // Its time comes (5 s after the failure): printed by itself, once.
        j.pendentes().reenvio().tentarVencidos(QDateTime::currentDateTimeUtc().addSecs(6));
        QTRY_COMPARE(impressos(QStringLiteral("PÃO D'ÁGUA")), 1);
        QTRY_VERIFY(!botao(j)->isVisible());
        // A second due run ten minutes later must not print again: once the ticket prints it
        // leaves the outbox, and no new message is added.
        j.pendentes().reenvio().tentarVencidos(QDateTime::currentDateTimeUtc().addSecs(600));
        QTest::qWait(100);
        QCOMPARE(impressos(QStringLiteral("PÃO D'ÁGUA")), 1);
        QCOMPARE(Mensagens::Teste::registro().size(), 1);
    }

    void listaReimprimirEDescartar()
    {
        // Out of paper fails the same way as off: both tickets stay in the outbox.
        m_impressora->definirEstado(ImpressoraFalsa::Estado::SemPapel);
        TfrmPrincipal &j = abrirMesa7();
        gravar(j, QStringLiteral("30"));
        gravar(j, QStringLiteral("31"));
        QTRY_COMPARE(botao(j)->text(), QStringLiteral("2 pedidos não impressos"));
        QVERIFY(botao(j)->isVisible());

        // DirigirModal runs the lambda on the dialog opened by the click below and reports through
        // ok and falha.
        DirigirModal d;
        d.quando<TfrmPedidosNaoImpressos>([this](TfrmPedidosNaoImpressos *dlg) {
            QTableWidget *g = dlg->grade;
            QCOMPARE(g->rowCount(), 2);
            const int agua = linhaDe(g, QStringLiteral("PÃO D'ÁGUA"));
            QVERIFY(agua >= 0);
            // Expected columns 0 to 4: table, product, quantity, time and printer description;
            // column 5 is checked apart for the reason.
            const QStringList esperado{QStringLiteral("007"), QStringLiteral("PÃO D'ÁGUA"), QStringLiteral("1"),
                                       QStringLiteral("21:30:05"), DestinoImpressao::deNome(m_impressora->nome()).descricao()};
            for (int c = 0; c < esperado.size(); ++c)
                QCOMPARE(g->item(agua, c)->text(), esperado.at(c));
            QVERIFY2(g->item(agua, 5)->text().contains(QStringLiteral("sem papel")), qPrintable(g->item(agua, 5)->text()));

            // Discarding asks first; "Não" keeps it.
            g->selectRow(agua);
            // The register is cleared so that the confirmation is its only entry.
            Mensagens::Teste::limpar();
            Mensagens::Teste::responder(QMessageBox::No);
            QTest::mouseClick(dlg->bt_descartar, Qt::LeftButton);
            QCOMPARE(Mensagens::Teste::registro().size(), 1);
            QCOMPARE(Mensagens::Teste::registro().constFirst().titulo, QStringLiteral("Atenção"));
            QVERIFY(Mensagens::Teste::registro().constFirst().texto.contains(QStringLiteral("PÃO D'ÁGUA")));
            QCOMPARE(g->rowCount(), 2);
            // The row is found again instead of reusing the old index.
            g->selectRow(linhaDe(g, QStringLiteral("PÃO D'ÁGUA")));
            Mensagens::Teste::responder(QMessageBox::Yes);
            QTest::mouseClick(dlg->bt_descartar, Qt::LeftButton);
            QCOMPARE(g->rowCount(), 1);
            QCOMPARE(linhaDe(g, QStringLiteral("PÃO D'ÁGUA")), -1);

            // Still no paper: tried at once, and back in the list with its reason.
            const int pedidos = m_impressora->pedidosDeEstado();
            g->selectRow(0);
            QTest::mouseClick(dlg->bt_reimprimir, Qt::LeftButton);
            QTRY_VERIFY(m_impressora->pedidosDeEstado() > pedidos);
            QTRY_COMPARE(g->rowCount(), 1);
            QVERIFY(g->item(0, 5)->text().contains(QStringLiteral("sem papel")));

            // Paper back: "Reimprimir" prints it now and the list follows.
            m_impressora->definirEstado(ImpressoraFalsa::Estado::Pronta);
            g->selectRow(0);
            QTest::mouseClick(dlg->bt_reimprimir, Qt::LeftButton);
            QTRY_COMPARE(g->rowCount(), 0);
            // With the list empty, Reimprimir is disabled.
            QVERIFY(!dlg->bt_reimprimir->isEnabled());
            // Closing the dialog hands control back to the click that opened it.
            dlg->reject();
        });
        QTest::mouseClick(botao(j), Qt::LeftButton);
        QVERIFY2(d.ok(), qPrintable(d.falha()));
        QTRY_VERIFY(!botao(j)->isVisible());
        QCOMPARE(impressos(QStringLiteral("FEIJÃO TROPEIRO")), 1);
        // The discarded ticket is never printed, while the one reprinted by hand prints once.
        QCOMPARE(impressos(QStringLiteral("PÃO D'ÁGUA")), 0);
        // Reprinted by hand: the kitchen is told it may be a copy.
        QCOMPARE(m_impressora->recebido().count(EscPos::paraCp860(QStringLiteral("REIMPRESSÃO"))), 1);
    }

    // The store drops right after the item's commit: the ticket was settled
    // before, so it is printed all the same, and nothing is left waiting.
    void lojaCaiDepoisDoCommit()
    {
        // The opener is swapped so the store connection can be made to drop on demand.
        AmbientePrincipal a = t.ambiente();
        a.abridor = LojaQueCai::abrir;
        TfrmPrincipal &j = t.abrir(a);
        QTest::mouseClick(j.mapa().botao(7), Qt::LeftButton);
        j.ed_produto_codigo->setFocus();
        j.ed_produto_codigo->setText(QStringLiteral("30"));
        QTest::keyClick(j.ed_produto_codigo, Qt::Key_Return);
        // The fault is armed only around the record click and disarmed before any check, so the
        // later queries work; caiu is read before disarming.
        LojaQueCai::armar(true);
        QTest::mouseClick(j.bt_gravar_consumo, Qt::LeftButton);
        const bool caiu = LojaQueCai::caiu();
        LojaQueCai::armar(false);
        QVERIFY(caiu);
        // Exactly one r000002 row shows that the item was committed before the drop.
        QCOMPARE(t.loja->valor(QStringLiteral("select count(*) from r000002 where produto = ?"), {QStringLiteral("PÃO D'ÁGUA")}).toInt(), 1);
        QTRY_COMPARE(impressos(QStringLiteral("PÃO D'ÁGUA")), 1);
        QTRY_COMPARE(PedidosPendentes(PedidosPendentes::pastaPadrao()).quantidade(), 0);
        QVERIFY(!botao(j)->isVisible());
        // If a message appeared, its text is shown in the failure.
        QVERIFY2(Mensagens::Teste::registro().isEmpty(), qPrintable(Mensagens::Teste::registro().constFirst().texto));
    }

    // The outbox cannot be written: the waiter is told the truth, the
    // ticket is listed (from memory) and printed once the folder is back.
    void pastaQueNaoGrava()
    {
        const QString pasta = PedidosPendentes::pastaPadrao();
        // The parent folder is created and a file is placed where the outbox folder would go, so
        // the folder cannot be made.
        QVERIFY(QDir().mkpath(QFileInfo(pasta).path()));
        {
            QFile bloqueio(pasta);
            QVERIFY(bloqueio.open(QIODevice::WriteOnly));
        }
        TfrmPrincipal &j = abrirMesa7();
        gravar(j, QStringLiteral("31"));
        // Only this message appears; no second warning follows.
        QCOMPARE(Mensagens::Teste::registro().size(), 1);
        QCOMPARE(Mensagens::Teste::registro().constFirst().texto,
                 QStringLiteral("O item foi gravado, mas o pedido da cozinha não pôde ser guardado nem impresso: avise a cozinha."));
        QCOMPARE(t.loja->valor(QStringLiteral("select count(*) from r000002 where produto = ?"), {QStringLiteral("FEIJÃO TROPEIRO")}).toInt(), 1);
        QTRY_COMPARE(botao(j)->text(), QStringLiteral("1 pedido não impresso"));
        QVERIFY(botao(j)->isVisible());
        QTest::qWait(100);
        // The printer is on, yet after 100 ms the ticket has still not printed.
        QCOMPARE(impressos(QStringLiteral("FEIJÃO TROPEIRO")), 0);

        QVERIFY(QFile::remove(pasta));
        // With the blocking file gone, a due run at the current time prints the ticket held in
        // memory.
        j.pendentes().reenvio().tentarVencidos(QDateTime::currentDateTimeUtc());
        QTRY_COMPARE(impressos(QStringLiteral("FEIJÃO TROPEIRO")), 1);
        QTRY_VERIFY(!botao(j)->isVisible());
        QCOMPARE(Mensagens::Teste::registro().size(), 1);
    }

    // Kept on disk: a new start of the program finds it and prints it.
    void sobreviveAoReinicio()
    {
        // The printer is off only while the first window records the item.
        m_impressora->desligar();
        {
            TfrmPrincipal &j = abrirMesa7();
            gravar(j, QStringLiteral("31"));
            QTRY_VERIFY(botao(j)->isVisible());
            // The window is destroyed inside this block, because j refers to it and would dangle
            // afterwards.
            t.janela.reset();
        }
        m_impressora->ligar();
        // A new window over the same outbox folder must find the ticket from disk alone.
        TfrmPrincipal &j = t.abrir(t.ambiente());
        QTRY_COMPARE(botao(j)->text(), QStringLiteral("1 pedido não impresso"));
        QVERIFY(botao(j)->isVisible());
        // Prints every pending ticket now, without waiting for its retry time.
        j.pendentes().reenvio().reimprimirTodos();
        QTRY_COMPARE(impressos(QStringLiteral("FEIJÃO TROPEIRO")), 1);
        QTRY_VERIFY(!botao(j)->isVisible());
    }
};

// Generates main; the moc include that follows is needed because Q_OBJECT is declared in this
// file.
QTEST_MAIN(TstPendentesJanela)
#include "tst_pendentes_janela.moc"
