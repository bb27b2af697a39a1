// A store on the three-node Galera cluster of scripts/test, its nodes listed
// in BANCO_HOST's way ("host:port,host:port,host:port"). When the
// station's node dies, the station carries on on another node, and says
// which. A node left without quorum answers but takes no work: with no
// usable node the station is out of reach (the outage of any store: the
// band, the operator's words, a probe every 2 s), and back by itself once
// the cluster is made whole again. Nodes are killed and started with scripts/galera_no.
#include "apoio/bancos_teste.h"
#include "apoio/semente.h"
#include "aviso_conexao.h"
#include "canal_banco.h"
#include "erros.h"
#include "itens_store.h"
#include "mesas_store.h"

#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

namespace {

bool galeraNo(const QStringList &argumentos)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(qEnvironmentVariable("VUVAVIR_TEST_GALERA_NO"), QStringList{qEnvironmentVariable("VUVAVIR_TEST_GALERA_DIR")} + argumentos);
    return p.waitForFinished(180000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The open numbers through the channel; empty when the store did not
// answer (out of reach, or a node waiting for the cluster: MariaDB reports
// a causal read that timed out as a lock wait time-out).
std::optional<QList<int>> abertas(CanalBanco &canal)
{
    try {
        return canal.executar([](ConexaoBanco &c) { return MesasStore(c).numerosAbertos(); });
    } catch (const ErroBanco &) {
        return std::nullopt;
    }
}

} // namespace

class TstCluster : public QObject
{
    Q_OBJECT

    std::unique_ptr<BancoTeste> m_loja;
    QStringList m_nos;

    std::unique_ptr<CanalBanco> canal()
    {
        static int n = 0;
        auto c = std::make_unique<CanalBanco>(CanalBanco::Lado::Loja, QStringLiteral("cluster_%1").arg(++n));
        c->definirIntervaloSonda(200);
        c->definirConfig(m_loja->config());
        return c;
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("VUVAVIR_TEST_GALERA_NO") && qEnvironmentVariable("VUVAVIR_NO_GALERA") != QLatin1String("1")
            && qEnvironmentVariable("VUVAVIR_TEST_SERVERS") == QLatin1String("1"))
            QFAIL("scripts/test não deu VUVAVIR_TEST_GALERA_NO");
        CRIAR_BANCO_OU_PULAR(loja, Motor::Galera, BaseEsquema::Loja);
        m_loja = std::move(loja);
        m_nos = nosDoServidor(m_loja->server());
        QCOMPARE(m_nos.size(), 3);
        Semente::mesaAberta(*m_loja, 7);
    }

    void noQueMorreDaLugarAoProximo()
    {
        auto c = canal();
        QSignalSpy mudou(c.get(), &CanalBanco::noEmUsoMudou);
        QCOMPARE(abertas(*c), QList<int>{7});
        QCOMPARE(c->noEmUso(), m_nos.at(0));

        QVERIFY(galeraNo({QStringLiteral("matar"), QStringLiteral("1")}));
        // A read goes on another node at once, or after the outage the
        // probe finds one: either way the station carries on by itself.
        QTRY_VERIFY_WITH_TIMEOUT(abertas(*c) == QList<int>{7}, 60000);
        QVERIFY2(c->noEmUso() == m_nos.at(1) || c->noEmUso() == m_nos.at(2), qPrintable(c->noEmUso()));
        QVERIFY(mudou.count() >= 2);
        // And records there.
        ItemNovo item;
        item.codMesa = 7;
        item.codProduto = QStringLiteral("000020");
        item.qtde = 1;
        item.unitario = item.total = 9.9;
        item.produto = QStringLiteral("DEPOIS DA QUEDA");
        c->executar([item](ConexaoBanco &conexao) {
            Transacao tx(conexao);
            if (!MesasStore(conexao).travar(7, MesasStore::Trava::Compartilhada))
                throw ErroVuvavir(QStringLiteral("mesa 7 fechada"));
            ItensStore(conexao).gravar(item);
            tx.commit();
        });
        QCOMPARE(m_loja->valor(QStringLiteral("select count(*) from r000002 where produto = 'DEPOIS DA QUEDA'")).toInt(), 1);

        QVERIFY(galeraNo({QStringLiteral("iniciar"), QStringLiteral("1")}));
    }

    void semQuorumEhFaltaDeBanco()
    {
        auto c = canal();
        QSignalSpy perdida(c.get(), &CanalBanco::perdida);
        QSignalSpy voltou(c.get(), &CanalBanco::restabelecida);
        // The main window's band, on the same channel.
        QWidget janela;
        janela.resize(1400, 900);
        AvisoConexao aviso(&janela, QRect(0, 0, 500, 800));
        aviso.acompanhar(*c);
        janela.show();
        QCOMPARE(abertas(*c), QList<int>{7});
        QVERIFY(!aviso.faixa()->isVisible());

        // Two of three gone: the survivor answers, outside the primary component.
        QVERIFY(galeraNo({QStringLiteral("matar"), QStringLiteral("2"), QStringLiteral("3")}));
        QTRY_VERIFY_WITH_TIMEOUT(!abertas(*c) && !c->disponivel(), 60000);
        QCOMPARE(perdida.count(), 1);
        QVERIFY(aviso.faixa()->isVisible());
        QVERIFY2(aviso.faixa()->text().startsWith(QStringLiteral("Sem conexão com o banco da loja há")),
                 qPrintable(aviso.faixa()->text()));
        QVERIFY(aviso.veu()->isVisible());
        try {
            c->executar([](ConexaoBanco &) {});
            QFAIL("uma estação sem nó utilizável não está fora do ar");
        } catch (const ErroConexao &e) {
            QCOMPARE(e.texto(), QStringLiteral("O banco da loja não responde. A operação não foi feita; tente de novo quando a conexão voltar."));
        }

        // The IT person makes the survivor the cluster again: the station
        // comes back by itself.
        QVERIFY(galeraNo({QStringLiteral("inicializar"), QStringLiteral("1")}));
        QTRY_COMPARE_WITH_TIMEOUT(voltou.count(), 1, 30000);
        QTRY_VERIFY(!aviso.faixa()->isVisible());
        QVERIFY(!aviso.veu()->isVisible());
        QCOMPARE(abertas(*c), QList<int>{7});
        QCOMPARE(c->noEmUso(), m_nos.at(0));

        QVERIFY(galeraNo({QStringLiteral("iniciar"), QStringLiteral("2")}));
        QVERIFY(galeraNo({QStringLiteral("iniciar"), QStringLiteral("3")}));
    }
};

QTEST_MAIN(TstCluster)
#include "tst_cluster.moc"
