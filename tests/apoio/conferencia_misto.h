#pragma once

// What a mixed run (executarMisto) must leave in the store, whatever the
// engine, and whatever became of a node meanwhile: each number open once,
// no live item under a number that is not open, the live totals equal to
// everything recorded less everything cancelled, no item cancelled twice
// or lost, each item with its mark; and no station gave up. Each check reports through QtTest.
#include "consulta.h"
#include "estacoes_carga.h"

#include <QHash>
#include <QSet>
#include <QtTest>
#include <cmath>

namespace ConferenciaMisto {

inline qint64 centavos(double valor)
{
    return std::llround(valor * 100);
}

inline void cadaEstacaoTrabalhou(const ResultadoMisto &r, int estacoes)
{
    QCOMPARE(r.estacoes.size(), estacoes);
    int movidos = 0, cancelados = 0;
    for (const RelatorioMisto &e : r.estacoes) {
        QVERIFY2(e.erro.isEmpty(), qPrintable(QStringLiteral("estação %1: %2").arg(e.estacao).arg(e.erro)));
        QVERIFY(e.gravacoes > 0);
        movidos += e.movidos;
        cancelados += int(e.cancelados.size());
    }
    // The run did what it is about.
    QVERIFY(movidos > 0);
    QVERIFY(cancelados > 0);
}

inline void cadaNumeroAbertoUmaVez(ConexaoBanco &loja)
{
    Consulta q(loja, QStringLiteral("select codigo, count(*) from r000001 group by codigo having count(*) > 1"));
    q.executar();
    QStringList repetidos;
    while (q.proxima())
        repetidos << QStringLiteral("%1 (%2 linhas)").arg(q.valor(0).toInt()).arg(q.valor(1).toInt());
    QVERIFY2(repetidos.isEmpty(), qPrintable(repetidos.join(QStringLiteral(", "))));
}

inline void nenhumItemVivoSemMesaAberta(ConexaoBanco &loja)
{
    Consulta q(loja, QStringLiteral("select codigo, cod_mesa from r000002 where cancelado = 0 "
                                    "and cod_mesa not in (select codigo from r000001)"));
    q.executar();
    QStringList orfaos;
    while (q.proxima())
        orfaos << QStringLiteral("item %1 na mesa %2").arg(q.valor(0).toLongLong()).arg(q.valor(1).toInt());
    QVERIFY2(orfaos.isEmpty(), qPrintable(orfaos.join(QStringLiteral(", "))));
}

inline void totaisFecham(ConexaoBanco &loja, const ResultadoMisto &r, int mesas)
{
    qint64 gravado = 0, cancelado = 0;
    for (const RelatorioMisto &e : r.estacoes) {
        for (const ItemMisto &i : e.gravados)
            gravado += centavos(i.total);
        for (const ItemMisto &i : e.cancelados)
            cancelado += centavos(i.total);
    }
    qint64 vivo = 0;
    for (int mesa = 1; mesa <= mesas; ++mesa) {
        Consulta q(loja, QStringLiteral("select coalesce(sum(total), 0) from r000002 where cod_mesa = ? and cancelado = 0"));
        (q << mesa).executar();
        QVERIFY(q.proxima());
        vivo += centavos(q.valor(0).toDouble());
    }
    QCOMPARE(vivo, gravado - cancelado);
}

// Every recorded item is in r000002 once, on one of the tables; each
// cancelled one was cancelled by one station, and those are exactly the
// rows marked cancelled; a cancelled item is still on the table it was
// cancelled on (it was there when cancelled, and never moves after).
inline void nenhumItemCanceladoDuasVezesOuPerdido(ConexaoBanco &loja, const ResultadoMisto &r, int mesas)
{
    QSet<qint64> gravados, cancelados;
    QHash<qint64, int> mesaDoCancelamento;
    for (const RelatorioMisto &e : r.estacoes) {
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
    Consulta q(loja, QStringLiteral("select codigo, cod_mesa, cancelado from r000002"));
    q.executar();
    while (q.proxima()) {
        const qint64 codigo = q.valor(0).toLongLong();
        const int mesa = q.valor(1).toInt();
        QVERIFY2(mesa >= 1 && mesa <= mesas, qPrintable(QStringLiteral("item %1 na mesa %2").arg(codigo).arg(mesa)));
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

// Each item's mark was written with it, in its transaction: one mark per
// r000002 row, none without its row.
inline void cadaItemComSuaMarca(ConexaoBanco &loja)
{
    const auto contar = [&](const QString &sql) {
        Consulta q(loja, sql);
        q.executar();
        return q.proxima() ? q.valor(0).toInt() : -1;
    };
    QCOMPARE(contar(QStringLiteral("select count(*) from r000002 where codigo not in "
                                   "(select codigo_item from vuvavir_lancamento where codigo_item is not null)")),
             0);
    QCOMPARE(contar(QStringLiteral("select count(*) from vuvavir_lancamento where codigo_item is null "
                                   "or codigo_item not in (select codigo from r000002)")),
             0);
    QCOMPARE(contar(QStringLiteral("select count(*) from vuvavir_lancamento")), contar(QStringLiteral("select count(*) from r000002")));
}

// Every check, each on what the run left in the store.
inline void tudo(ConexaoBanco &loja, const ResultadoMisto &r, int estacoes, int mesas)
{
    cadaEstacaoTrabalhou(r, estacoes);
    cadaNumeroAbertoUmaVez(loja);
    nenhumItemVivoSemMesaAberta(loja);
    totaisFecham(loja, r, mesas);
    nenhumItemCanceladoDuasVezesOuPerdido(loja, r, mesas);
    cadaItemComSuaMarca(loja);
}

} // namespace ConferenciaMisto
