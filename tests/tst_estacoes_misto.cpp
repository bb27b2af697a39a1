// Four stations on six shared tables of one store, for a few seconds: each
// station records items, cancels and moves random live items between the
// tables through the windows' store code. On MariaDB, on Firebird and on a
// three-node Galera cluster with the stations spread over the nodes; each
// with r000001 keyed on codigo and without any key (as the point-of-sale
// system's own may be). Afterwards the store must still tell one truth:
// each number open once, no live item under a number that is not open, the
// live totals equal to everything recorded less everything cancelled, no
// item cancelled twice or lost, each item with its mark; and no station
// gave up.
// (bench/bench_misto runs the same for 20 s and prints its rate.)
#include "apoio/bancos_teste.h"
#include "apoio/conferencia_misto.h"
#include "apoio/semente.h"
#include "estacoes_carga.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int kEstacoes = 4;
constexpr int kMesas = 6;
constexpr double kSegundos = 5;

} // namespace

Q_DECLARE_METATYPE(Motor)

class TstEstacoesMisto : public QObject
{
    Q_OBJECT

private slots:
    void misto_data()
    {
        QTest::addColumn<Motor>("motor");
        QTest::addColumn<bool>("semChave");
        for (Motor m : {Motor::MariaDB, Motor::Firebird, Motor::Galera}) {
            for (bool semChave : {true, false})
                QTest::addRow("%s %s", nomeMotor(m), semChave ? "sem chave" : "com chave") << m << semChave;
        }
    }

    // One run per engine and key, then every check on what it left.
    void misto()
    {
        QFETCH(Motor, motor);
        QFETCH(bool, semChave);
        CRIAR_BANCO_OU_PULAR(banco, motor, BaseEsquema::Loja);
        if (semChave)
            Semente::tirarChaveUnica(*banco);
        prepararLoja(banco->conexao(), kEstacoes);
        QTemporaryDir pasta;
        PlanoMisto plano;
        plano.loja = banco->config();
        // Spread over a cluster's nodes, each station failing over to the others.
        plano.lojasPorEstacao = espalharPelosNos(banco->config());
        plano.pasta = pasta.path();
        plano.estacoes = kEstacoes;
        plano.mesas = kMesas;
        plano.segundos = kSegundos;
        const ResultadoMisto resultado = executarMisto(plano);
        int jaMudados = 0, encerradas = 0, recusados = 0;
        for (const RelatorioMisto &e : resultado.estacoes) {
            jaMudados += e.jaMudados;
            encerradas += e.encerradas;
            recusados += e.recusados;
        }
        qInfo("%d operações em %.1f s: %.1f por segundo; já mudados em outra estação %d, origens encerradas %d, "
              "gravações recusadas %d",
              resultado.operacoes(), double(resultado.nsDuracao) / 1e9,
              resultado.operacoes() / (double(resultado.nsDuracao) / 1e9), jaMudados, encerradas, recusados);
        ConferenciaMisto::tudo(banco->conexao(), resultado, kEstacoes, kMesas);
    }
};

QTEST_MAIN(TstEstacoesMisto)
#include "tst_estacoes_misto.moc"
