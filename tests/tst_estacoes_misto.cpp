// Four stations on six shared tables of one store, for a few seconds: each
// station records items, cancels and moves random live items between the
// tables through the windows' store code. On MariaDB, on Firebird and on a
// three-node Galera cluster with the stations spread over the nodes; each
// with r000001 keyed on codigo and without any key (as the point-of-sale
// system's own may be). Afterwards the store must still tell one truth:
// each number open once, no live item under a number that is not open, the
// live totals equal to everything recorded less everything cancelled, and
// no item cancelled twice or lost; and no station gave up.
// (bench/bench_misto runs the same for 20 s and prints its rate.)
#include "apoio/bancos_teste.h"
#include "apoio/semente.h"
#include "consulta.h"
#include "estacoes_carga.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace {

constexpr int kEstacoes = 4;
constexpr int kMesas = 6;
constexpr double kSegundos = 5;

qint64 centavos(double valor)
{
    return std::llround(valor * 100);
}

} // namespace

Q_DECLARE_METATYPE(Motor)

class TstEstacoesMisto : public QObject
{
    Q_OBJECT

    BancoTeste *m_banco = nullptr;
    ResultadoMisto m_resultado;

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
        m_resultado = executarMisto(plano);
        m_banco = banco.get();
        int jaMudados = 0, encerradas = 0, recusados = 0;
        for (const RelatorioMisto &e : std::as_const(m_resultado.estacoes)) {
            jaMudados += e.jaMudados;
            encerradas += e.encerradas;
            recusados += e.recusados;
        }
        qInfo("%d operações em %.1f s: %.1f por segundo; já mudados em outra estação %d, origens encerradas %d, "
              "gravações recusadas %d",
              m_resultado.operacoes(), double(m_resultado.nsDuracao) / 1e9,
              m_resultado.operacoes() / (double(m_resultado.nsDuracao) / 1e9), jaMudados, encerradas, recusados);
        for (void (TstEstacoesMisto::*verificar)() :
             {&TstEstacoesMisto::cadaEstacaoTrabalhou, &TstEstacoesMisto::cadaNumeroAbertoUmaVez,
              &TstEstacoesMisto::nenhumItemVivoSemMesaAberta, &TstEstacoesMisto::totaisFecham,
              &TstEstacoesMisto::nenhumItemCanceladoDuasVezesOuPerdido}) {
            (this->*verificar)();
        }
    }

private:
    // The checks, each on what the run left in the store.
    void cadaEstacaoTrabalhou()
    {
        QCOMPARE(m_resultado.estacoes.size(), kEstacoes);
        int movidos = 0, cancelados = 0;
        for (const RelatorioMisto &e : std::as_const(m_resultado.estacoes)) {
            QVERIFY2(e.erro.isEmpty(), qPrintable(QStringLiteral("estação %1: %2").arg(e.estacao).arg(e.erro)));
            QVERIFY(e.gravacoes > 0);
            movidos += e.movidos;
            cancelados += int(e.cancelados.size());
        }
        // The run did what it is about.
        QVERIFY(movidos > 0);
        QVERIFY(cancelados > 0);
    }

    void cadaNumeroAbertoUmaVez()
    {
        Consulta q(m_banco->conexao(), QStringLiteral("select codigo, count(*) from r000001 group by codigo having count(*) > 1"));
        q.executar();
        QStringList repetidos;
        while (q.proxima())
            repetidos << QStringLiteral("%1 (%2 linhas)").arg(q.valor(0).toInt()).arg(q.valor(1).toInt());
        QVERIFY2(repetidos.isEmpty(), qPrintable(repetidos.join(QStringLiteral(", "))));
    }

    void nenhumItemVivoSemMesaAberta()
    {
        Consulta q(m_banco->conexao(), QStringLiteral("select codigo, cod_mesa from r000002 where cancelado = 0 "
                                                      "and cod_mesa not in (select codigo from r000001)"));
        q.executar();
        QStringList orfaos;
        while (q.proxima())
            orfaos << QStringLiteral("item %1 na mesa %2").arg(q.valor(0).toLongLong()).arg(q.valor(1).toInt());
        QVERIFY2(orfaos.isEmpty(), qPrintable(orfaos.join(QStringLiteral(", "))));
    }

    void totaisFecham()
    {
        qint64 gravado = 0, cancelado = 0;
        for (const RelatorioMisto &e : std::as_const(m_resultado.estacoes)) {
            for (const ItemMisto &i : e.gravados)
                gravado += centavos(i.total);
            for (const ItemMisto &i : e.cancelados)
                cancelado += centavos(i.total);
        }
        qint64 vivo = 0;
        for (int mesa = 1; mesa <= kMesas; ++mesa)
            vivo += centavos(m_banco->valor(QStringLiteral("select coalesce(sum(total), 0) from r000002 where cod_mesa = ? and cancelado = 0"),
                                            {mesa})
                                 .toDouble());
        QCOMPARE(vivo, gravado - cancelado);
    }

    // Every recorded item is in r000002 once, on one of the tables; each
    // cancelled one was cancelled by one station, and those are exactly
    // the rows marked cancelled; a cancelled item is still on the table it
    // was cancelled on (it was there when cancelled, and never moves after).
    void nenhumItemCanceladoDuasVezesOuPerdido()
    {
        QSet<qint64> gravados, cancelados;
        QHash<qint64, int> mesaDoCancelamento;
        for (const RelatorioMisto &e : std::as_const(m_resultado.estacoes)) {
            for (const ItemMisto &i : e.gravados) {
                QVERIFY2(!gravados.contains(i.codigo), qPrintable(QStringLiteral("item %1 gravado duas vezes").arg(i.codigo)));
                gravados.insert(i.codigo);
            }
            for (const ItemMisto &i : e.cancelados) {
                QVERIFY2(!cancelados.contains(i.codigo), qPrintable(QStringLiteral("item %1 cancelado duas vezes").arg(i.codigo)));
                cancelados.insert(i.codigo);
                mesaDoCancelamento.insert(i.codigo, i.mesa);
            }
        }
        QSet<qint64> linhas, canceladosNoBanco;
        Consulta q(m_banco->conexao(), QStringLiteral("select codigo, cod_mesa, cancelado from r000002"));
        q.executar();
        while (q.proxima()) {
            const qint64 codigo = q.valor(0).toLongLong();
            const int mesa = q.valor(1).toInt();
            QVERIFY2(mesa >= 1 && mesa <= kMesas, qPrintable(QStringLiteral("item %1 na mesa %2").arg(codigo).arg(mesa)));
            linhas.insert(codigo);
            if (q.valor(2).toInt() == 1) {
                canceladosNoBanco.insert(codigo);
                QVERIFY2(mesaDoCancelamento.value(codigo) == mesa,
                         qPrintable(QStringLiteral("item %1 cancelado na mesa %2 está na mesa %3")
                                        .arg(codigo)
                                        .arg(mesaDoCancelamento.value(codigo))
                                        .arg(mesa)));
            }
        }
        QCOMPARE(linhas, gravados);
        QCOMPARE(canceladosNoBanco, cancelados);
    }
};

QTEST_MAIN(TstEstacoesMisto)
#include "tst_estacoes_misto.moc"
