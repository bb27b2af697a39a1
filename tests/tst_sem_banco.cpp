// A store that stops answering: the window goes on, the waiter is told in
// Portuguese what became of the action, nothing is half written or written
// twice, and the terminal comes back by itself. The network is a relay
// between the program and the test servers that can go silent, be cut and
// come back.
#include "apoio/janela_teste.h"
#include "apoio/retransmissor.h"
#include "apoio/semente.h"
#include "aviso_conexao.h"
#include "aviso_pendentes.h"
#include "botao_glow.h"
#include "canal_banco.h"
#include "consumo_store.h"
#include "edit_numerico.h"
#include "mapa_mesas.h"
#include "mesas_store.h"
#include "pedidos_pendentes.h"
#include "travas_numero.h"

#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QtTest>

namespace {

quint16 portaDe(const QString &server) { return quint16(server.section(QLatin1Char(':'), -1).toUInt()); }

// Threads of this process, as the system counts them.
int threadsDoProcesso()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Transactions the server holds open for attachments other than this one.
int transacoesDeOutros(BancoTeste &fb)
{
    return fb.valor(QStringLiteral("select count(*) from mon$transactions where mon$attachment_id <> current_connection "
                                   "and mon$state = 1"))
        .toInt();
}

// The longest the interface thread went without running its event loop
// while it was being measured.
class Pulso : public QObject
{
public:
    Pulso()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_maior = qMax(m_maior, m_relogio.restart());
        });
        m_relogio.start();
        m_timer.start();
    }
    qint64 maiorIntervaloMs() const { return m_maior; }

private:
    QTimer m_timer;
    QElapsedTimer m_relogio;
    qint64 m_maior = 0;
};

bool vermelho(TfrmPrincipal &j, int tag)
{
    return j.mapa().botao(tag)->imagem().cacheKey() == j.mapa().imgVerm().cacheKey();
}

} // namespace

class TstSemBanco : public QObject
{
    Q_OBJECT

    JanelaTeste t;
    std::unique_ptr<Retransmissor> rede;

    // The window on MariaDB through the relay, with a 2 s statement limit.
    TfrmPrincipal &abrirPelaRede(const QByteArray &maisCfg = {})
    {
        rede = std::make_unique<Retransmissor>(QStringLiteral("127.0.0.1"), portaDe(t.loja->server()));
        t.escreverCfg("[Banco]\nTimeout=2\n" + maisCfg);
        AmbientePrincipal a = t.ambiente();
        a.banco.loja->definir(QStringLiteral("Server"), rede->endereco());
        TfrmPrincipal &j = t.abrir(std::move(a));
        j.frmModulo()->Conexao().definirIntervaloSonda(300);
        return j;
    }

    TfrmPrincipal &comProdutoNaLinha(const QByteArray &maisCfg = {})
    {
        TfrmPrincipal &j = abrirPelaRede(maisCfg);
        QTest::mouseClick(j.mapa().botao(7), Qt::LeftButton);
        j.ed_produto_codigo->setText(QStringLiteral("12"));
        QTest::keyClick(j.ed_produto_codigo, Qt::Key_Return);
        return j;
    }

    int itens() { return t.loja->valor(QStringLiteral("select count(*) from r000002")).toInt(); }
    QString ultimaMensagem()
    {
        const QList<Mensagens::Registro> r = Mensagens::Teste::registro();
        return r.isEmpty() ? QString() : r.last().texto;
    }

private slots:
    void init()
    {
        t.janela.reset();
        rede.reset();
        // Each case starts with an empty outbox.
        QStandardPaths::setTestModeEnabled(true);
        QDir(PedidosPendentes::pastaPadrao()).removeRecursively();
        CRIAR_BANCOS_OU_PULAR(t, true);
        Semente::lojaPadrao(*t.loja, *t.pdv);
    }

    void cleanup()
    {
        t.janela.reset();
        rede.reset();
    }

    void silencioNoRefreshDoMapa()
    {
        TfrmPrincipal &j = abrirPelaRede();
        AvisoConexao &aviso = j.avisoConexao();
        QVERIFY(!aviso.faixa()->isVisible());
        rede->silenciar();
        {
            const Pulso pulso;
            j.timer_mesa_abertaTimer();
            // The window ran its loop all along (it froze for the whole
            // silence before).
            QVERIFY2(pulso.maiorIntervaloMs() < 500, qPrintable(QString::number(pulso.maiorIntervaloMs())));
        }
        QVERIFY(aviso.faixa()->isVisible());
        QVERIFY2(aviso.faixa()->text().startsWith(QStringLiteral("Sem conexão com o banco da loja há")),
                 qPrintable(aviso.faixa()->text()));
        QVERIFY(aviso.veu()->isVisible());
        QVERIFY(Mensagens::Teste::registro().isEmpty()); // the band says it, no box at every tick

        // Another station opens table 9 meanwhile; the map keeps its last
        // state until the store answers again, then follows at once.
        Semente::mesaAberta(*t.loja, 9);
        j.timer_mesa_abertaTimer();
        QVERIFY(!vermelho(j, 9));
        rede->voltar();
        QTRY_VERIFY_WITH_TIMEOUT(!aviso.faixa()->isVisible(), 10000);
        QVERIFY(!aviso.veu()->isVisible());
        QTRY_VERIFY(vermelho(j, 9));
    }

    // The station's journal on (the default): whatever became of the
    // store, the line is done at once, its ticket goes, the band counts the
    // item, and once the store answers it is there exactly once, with
    // nobody doing anything (its mark says whether a lost commit went
    // through).
    void gravarNoDiario_data()
    {
        QTest::addColumn<bool>("respostaPerdida");
        QTest::newRow("silêncio depois do envio") << true;
        QTest::newRow("conexão cortada") << false;
    }
    void gravarNoDiario()
    {
        QFETCH(bool, respostaPerdida);
        TfrmPrincipal &j = comProdutoNaLinha();
        if (respostaPerdida)
            rede->silenciarVoltaAoVer("commit");
        else
            rede->cortar();
        QTest::mouseClick(j.bt_gravar_consumo, Qt::LeftButton);
        QVERIFY2(Mensagens::Teste::registro().isEmpty(), qPrintable(ultimaMensagem()));
        QVERIFY(j.ed_produto_codigo->text().isEmpty());
        QCOMPARE(j.ed_total_vuvavir->valor(), 7.5);
        QTRY_VERIFY(j.avisoConexao().faixa()->isVisible());
        QCOMPARE(j.avisoConexao().faixa()->text(),
                 QStringLiteral("Sem conexão com o banco da loja há menos de 1 min — 1 item guardado nesta estação"));
        QVERIFY(!j.pendentes().botao()->isVisible()); // its ticket printed

        // Another item while out: at once, without going to the network.
        const int tentativas = rede->conexoes();
        j.ed_produto_codigo->setText(QStringLiteral("12"));
        QTest::keyClick(j.ed_produto_codigo, Qt::Key_Return);
        QElapsedTimer relogio;
        relogio.start();
        QTest::mouseClick(j.bt_gravar_consumo, Qt::LeftButton);
        QVERIFY2(relogio.elapsed() < 500, qPrintable(QString::number(relogio.elapsed())));
        QCOMPARE(rede->conexoes(), tentativas);
        QCOMPARE(j.ed_total_vuvavir->valor(), 15.0);
        QVERIFY(j.avisoConexao().faixa()->text().endsWith(QStringLiteral("2 itens guardados nesta estação")));

        rede->voltar();
        QTRY_COMPARE_WITH_TIMEOUT(j.avisoConexao().faixa()->text(), QStringLiteral("2 itens lançados no banco da loja"), 15000);
        QCOMPARE(itens(), 2);
        QCOMPARE(t.loja->valor(QStringLiteral("select count(*) from vuvavir_lancamento")).toInt(), 2);
        QVERIFY2(Mensagens::Teste::registro().isEmpty(), qPrintable(ultimaMensagem()));
    }

    // [Offline] Habilitado=0: the store's answer is awaited as before, and
    // an item it did not take is refused.
    void gravarSemDiario_data()
    {
        QTest::addColumn<bool>("respostaPerdida");
        QTest::addColumn<int>("linhasNoBanco");
        QTest::addColumn<QString>("mensagem");
        // The commit reached the server, its answer never came back.
        QTest::newRow("silêncio depois do envio")
            << true << 1
            << "O banco da loja não respondeu a tempo. O item pode ter sido gravado: confira o consumo da mesa (F6) "
               "antes de lançar de novo.";
        // The link was cut before "Gravar".
        QTest::newRow("conexão cortada")
            << false << 0 << "O banco da loja não responde. O item não foi gravado; tente de novo quando a conexão voltar.";
    }
    void gravarSemDiario()
    {
        QFETCH(bool, respostaPerdida);
        QFETCH(int, linhasNoBanco);
        QFETCH(QString, mensagem);
        TfrmPrincipal &j = comProdutoNaLinha("[Offline]\nHabilitado=0\n");
        QCOMPARE(j.ed_produto_nome->text(), QStringLiteral("CAFÉ COM LEITE"));
        if (respostaPerdida)
            rede->silenciarVoltaAoVer("commit"); // the item's transaction reached its end
        else
            rede->cortar();
        QTest::mouseClick(j.bt_gravar_consumo, Qt::LeftButton);
        QVERIFY2(ultimaMensagem().startsWith(mensagem), qPrintable(ultimaMensagem()));
        QVERIFY(!Mensagens::Teste::registro().last().detalhes.isEmpty()); // the driver's words, for the technician
        // Its kitchen ticket: held in the list, never printed by itself,
        // when nobody can know whether the item is stored; gone otherwise.
        QTRY_COMPARE(j.pendentes().botao()->isVisible(), respostaPerdida);
        // The line stays for another try; the panel's total did not move.
        QCOMPARE(j.ed_produto_codigo->text(), QStringLiteral("000012"));
        QVERIFY(j.bt_gravar_consumo->isEnabled());
        QCOMPARE(j.ed_total_vuvavir->valor(), 0.0);
        QTRY_COMPARE(itens(), linhasNoBanco);

        // While the store is lost, "Gravar" answers at once, without going
        // to the network.
        const int tentativas = rede->conexoes();
        Mensagens::Teste::limpar();
        QTest::mouseClick(j.bt_gravar_consumo, Qt::LeftButton);
        QCOMPARE(ultimaMensagem(), QStringLiteral("O banco da loja não responde. O item não foi gravado; tente de novo quando a conexão voltar."));
        QCOMPARE(rede->conexoes(), tentativas);

        // Back: nothing was sent again by itself; the next "Gravar" records
        // the line once.
        rede->voltar();
        QTRY_VERIFY_WITH_TIMEOUT(!j.avisoConexao().faixa()->isVisible(), 10000);
        QCOMPARE(itens(), linhasNoBanco);
        Mensagens::Teste::limpar();
        QTest::mouseClick(j.bt_gravar_consumo, Qt::LeftButton);
        QVERIFY2(Mensagens::Teste::registro().isEmpty(), qPrintable(ultimaMensagem()));
        QCOMPARE(itens(), linhasNoBanco + 1);
    }

    void transferenciaCortadaNoMeio()
    {
        rede = std::make_unique<Retransmissor>(QStringLiteral("127.0.0.1"), portaDe(t.loja->server()));
        Semente::item(*t.loja, {7, QStringLiteral("000012"), QStringLiteral("CAFÉ COM LEITE"), 1, 7.5});
        Semente::item(*t.loja, {7, QStringLiteral("000020"), QStringLiteral("CHOPP 300ML"), 2, 9.9});
        CanalBanco canal(CanalBanco::Lado::Loja, QStringLiteral("transferencia"));
        ConfigConexao config = t.loja->config();
        config.definir(QStringLiteral("Server"), rede->endereco());
        canal.definirConfig(config);
        const QList<qint64> codigos = canal.executar([](ConexaoBanco &c) {
            QList<qint64> r;
            for (const ItemConsumo &i : ConsumoStore(c).itens(7))
                r << i.codigo;
            return r;
        });
        QCOMPARE(codigos.size(), 2);

        rede->cortarAoVer("update r000002");
        const Transferencia pedido{7, 12, codigos, JanelaTeste::kAgora};
        try {
            canal.executar([pedido](ConexaoBanco &c) { return ConsumoStore(c).transferir(pedido); });
            QFAIL("a transferência não deveria ter sido feita");
        } catch (const ErroConexao &e) {
            QVERIFY(!e.incerto()); // lost inside the transaction: the server undid it
        }
        QVERIFY(!canal.disponivel());
        // Nothing moved, the destination was not opened.
        QCOMPARE(t.loja->valor(QStringLiteral("select count(*) from r000002 where cod_mesa = 7")).toInt(), 2);
        QCOMPARE(t.loja->valor(QStringLiteral("select count(*) from r000001 where codigo = 12")).toInt(), 0);
    }

    // Firebird has no statement time-limit: a link that goes silent while
    // a statement runs (the server did it, the answer never comes back) is
    // given up at the limit, the attachment closed from our side so that the
    // server rolls its transaction back, and while the silence lasts the
    // probes leave at most one worker stuck in the driver.
    void firebirdSilenciosoNoMeioDoComando()
    {
        if (!QDir(QStringLiteral("/proc/self/task")).exists())
            QSKIP("sem /proc/self/task para contar as threads");
        QString motivo;
        auto fb = BancoTeste::criar(Motor::Firebird, BaseEsquema::Loja, &motivo);
        if (!fb) {
            if (qEnvironmentVariable("VUVAVIR_TEST_SERVERS") == QLatin1String("1"))
                QFAIL(qPrintable(motivo));
            QSKIP(qPrintable(motivo));
        }
        Semente::mesaAberta(*fb, 7);
        TempoLimiteBanco::definir(2);
        const auto padrao = qScopeGuard([] { TempoLimiteBanco::definir(kTimeoutBancoPadrao); });
        Retransmissor r(QStringLiteral("127.0.0.1"), portaDe(fb->server()));
        CanalBanco canal(CanalBanco::Lado::Loja, QStringLiteral("firebird_silencioso"));
        canal.definirIntervaloSonda(200);
        ConfigConexao config = fb->config();
        config.definir(QStringLiteral("Server"), r.endereco());
        canal.definirConfig(config);
        QCOMPARE(canal.executar([](ConexaoBanco &c) { return MesasStore(c).numerosAbertos(); }), QList<int>{7});
        const int threadsAntes = threadsDoProcesso();

        // What the station sends reaches the server (Firebird 3 encrypts the
        // wire, so no statement can be picked out); no answer comes back.
        r.silenciarVolta();
        try {
            canal.executar([](ConexaoBanco &c) {
                Transacao tx(c);
                TravasNumero(c).marcar(7);
                tx.commit();
            });
            QFAIL("o comando sem resposta não foi abandonado");
        } catch (const ErroConexao &e) {
            QVERIFY(e.incerto());
        }
        QVERIFY(!canal.disponivel());
        // Nothing of the stuck attachment stays open on the server.
        QTRY_COMPARE_WITH_TIMEOUT(transacoesDeOutros(*fb), 0, 20000);

        // A minute of silence, probing every 200 ms: the threads do not pile up.
        r.silenciar();
        int maisThreads = 0;
        for (int s = 0; s < 60; ++s) {
            QTest::qWait(1000);
            maisThreads = qMax(maisThreads, threadsDoProcesso() - threadsAntes);
        }
        QVERIFY2(maisThreads <= 2, qPrintable(QStringLiteral("%1 threads a mais").arg(maisThreads)));
        r.voltar();
        QTRY_VERIFY_WITH_TIMEOUT(canal.disponivel(), 30000);
        QCOMPARE(canal.executar([](ConexaoBanco &c) { return MesasStore(c).numerosAbertos(); }), QList<int>{7});
    }

    void firebirdParado()
    {
        QString motivo;
        auto fb = BancoTeste::criar(Motor::Firebird, BaseEsquema::Loja, &motivo);
        if (!fb) {
            if (qEnvironmentVariable("VUVAVIR_TEST_SERVERS") == QLatin1String("1"))
                QFAIL(qPrintable(motivo));
            QSKIP(qPrintable(motivo));
        }
        Semente::mesaAberta(*fb, 7);
        Retransmissor r(QStringLiteral("127.0.0.1"), portaDe(fb->server()));
        CanalBanco canal(CanalBanco::Lado::Loja, QStringLiteral("firebird_parado"));
        canal.definirIntervaloSonda(200);
        ConfigConexao config = fb->config();
        config.definir(QStringLiteral("Server"), r.endereco());
        canal.definirConfig(config);
        QSignalSpy perdida(&canal, &CanalBanco::perdida);
        QSignalSpy voltou(&canal, &CanalBanco::restabelecida);
        const auto abertas = [&] { return canal.executar([](ConexaoBanco &c) { return MesasStore(c).numerosAbertos(); }); };
        QCOMPARE(abertas(), QList<int>{7});

        r.cortar();
        QVERIFY_THROWS_EXCEPTION(ErroConexao, abertas());
        QCOMPARE(perdida.count(), 1);
        QVERIFY_THROWS_EXCEPTION(ErroConexao, abertas()); // at once, still lost
        r.voltar();
        QTRY_COMPARE_WITH_TIMEOUT(voltou.count(), 1, 10000);
        QCOMPARE(abertas(), QList<int>{7});
    }
};

QTEST_MAIN(TstSemBanco)
#include "tst_sem_banco.moc"
