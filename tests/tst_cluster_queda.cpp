// A node of the three-node Galera cluster of scripts/test killed in the
// middle of a mixed run spread over the nodes (four stations, each with
// every node in its Server, starting from a different one): the stations
// that were on the dead node find another one by themselves and carry on
// there, the others wait out the cluster's pause, an operation whose answer
// the node took with it is settled by reading the store (a recording by
// its mark), and afterwards the store tells the one truth of every mixed
// run: nothing lost, nothing doubled, nothing cancelled twice. The node
// joins the cluster again at the end.
#include "apoio/bancos_teste.h"
#include "apoio/conferencia_misto.h"
#include "canal_banco.h"
#include "estacoes_carga.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int kEstacoes = 4;
constexpr int kMesas = 6;
constexpr double kSegundos = 20;
constexpr double kSegundosAteMatar = 6;
constexpr int kSegundosPorComando = 3;

bool galeraNo(const QStringList &argumentos)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(qEnvironmentVariable("VUVAVIR_TEST_GALERA_NO"), QStringList{qEnvironmentVariable("VUVAVIR_TEST_GALERA_DIR")} + argumentos);
    return p.waitForFinished(180000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

double segundos(qint64 ns)
{
    return double(ns) / 1e9;
}

} // namespace

class TstClusterQueda : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("VUVAVIR_TEST_GALERA_NO") && qEnvironmentVariable("VUVAVIR_NO_GALERA") != QLatin1String("1")
            && qEnvironmentVariable("VUVAVIR_TEST_SERVERS") == QLatin1String("1"))
            QFAIL("scripts/test não deu VUVAVIR_TEST_GALERA_NO");
        // The statement limit below the cluster's pause (about 6 s with the
        // default evs.suspect_timeout of 5 s): the calls caught in the pause
        // go unanswered, and each station finds out from the store what
        // became of them.
        TempoLimiteBanco::definir(kSegundosPorComando);
    }

    void noMortoNoMeioDoMisto()
    {
        CRIAR_BANCO_OU_PULAR(banco, Motor::Galera, BaseEsquema::Loja);
        prepararLoja(banco->conexao(), kEstacoes);
        const QStringList nos = nosDoServidor(banco->server());
        QCOMPARE(nos.size(), 3);

        QTemporaryDir pasta;
        PlanoMisto plano;
        plano.loja = banco->config();
        plano.lojasPorEstacao = espalharPelosNos(banco->config());
        plano.pasta = pasta.path();
        plano.estacoes = kEstacoes;
        plano.mesas = kMesas;
        plano.segundos = kSegundos;
        plano.atravessarQuedas = true;
        // Node 1, where stations 1 and 4 start, dies as a machine does.
        bool matou = false;
        plano.evento = [&matou] { matou = galeraNo({QStringLiteral("matar"), QStringLiteral("1")}); };
        plano.segundosAteEvento = kSegundosAteMatar;
        // Back in the cluster however the test ends, so the servers stop cleanly.
        auto devolver = qScopeGuard([] { galeraNo({QStringLiteral("iniciar"), QStringLiteral("1")}); });

        const ResultadoMisto r = executarMisto(plano);
        QVERIFY(matou);
        for (const RelatorioMisto &e : r.estacoes) {
            const ParadaMisto p = paradaEm(e, r.nsEvento);
            qInfo("estação %d: nó %s -> %s, %d gravações (%d achadas pela marca, %d reenviadas), %d cancelamentos (%d itens "
                  "pela leitura), %d transferências, %d quedas (%d incertas), %d desfeitas, parada na queda %.2f s terminada em %.2f s",
                  e.estacao, qPrintable(e.noInicial), qPrintable(e.noFinal), e.gravacoes, e.gravadosPelaMarca, e.reenviados,
                  e.cancelamentos, e.canceladosPelaLeitura, e.transferencias, e.quedas, e.incertas, e.desfeitas, segundos(p.ns()),
                  segundos(p.nsFim));
        }
        qInfo("nó 1 morto em %.2f s (comando de volta em %.2f s), fim em %.2f s", segundos(r.nsEvento), segundos(r.nsFimEvento),
              segundos(r.nsDuracao));

        ConferenciaMisto::tudo(banco->conexao(), r, kEstacoes, kMesas);
        if (QTest::currentTestFailed())
            return;

        int noMorto = 0;
        for (const RelatorioMisto &e : r.estacoes) {
            const QString quem = QStringLiteral("estação %1").arg(e.estacao);
            // Each station started where its Server list starts.
            QCOMPARE(e.noInicial, nos.at((e.estacao - 1) % nos.size()));
            // And kept recording once the node was gone.
            int depois = 0;
            for (const ItemMisto &i : e.gravados)
                depois += i.ns > r.nsFimEvento ? 1 : 0;
            QVERIFY2(depois > 0, qPrintable(quem + QStringLiteral(" não gravou depois da queda do nó")));
            // The pause outlasts the statement limit: every station had a
            // call go unanswered and settled it by reading the store.
            QVERIFY2(e.quedas > 0, qPrintable(quem + QStringLiteral(" não perdeu nenhuma chamada")));
            if (e.noInicial != nos.at(0))
                continue;
            // Those on the dead node went on on a live one (by the channel's
            // probe, or by the connection's own reopening when the loss was
            // found before a transaction began).
            ++noMorto;
            QVERIFY2(e.noFinal == nos.at(1) || e.noFinal == nos.at(2), qPrintable(quem + QStringLiteral(": ") + e.noFinal));
        }
        QCOMPARE(noMorto, 2);

        devolver.dismiss();
        QVERIFY(galeraNo({QStringLiteral("iniciar"), QStringLiteral("1")}));
    }
};

QTEST_MAIN(TstClusterQueda)
#include "tst_cluster_queda.moc"
