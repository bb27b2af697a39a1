// "Gravar"'s transaction in the store with the number lock (a write to the
// number's row of vuvavir_trava) against the same transaction with the
// locks the terminal takes without that table (a locking select on
// MariaDB, a plain one on Firebird): look the number up held, append the
// item, commit. Rounds alternate between the two, on two connections of
// one store, so that both see the same machine.
//
//   VUVAVIR_SERVERS_ONLY=1 scripts/test build-test/bench/bench_trava [mariadb|firebird|galera] [rounds]
#include "consulta.h"
#include "itens_store.h"
#include "loja_bench.h"
#include "mesas_store.h"
#include "tabelas_terminal.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <cstdio>

namespace {

double gravar(ConexaoBanco &c)
{
    ItemNovo item;
    item.codMesa = 7;
    item.codProduto = QStringLiteral("000001");
    item.qtde = 2;
    item.unitario = 9.9;
    item.total = 19.8;
    item.produto = QStringLiteral("CHOPP BRAHMA 300ML");
    QElapsedTimer t;
    t.start();
    Transacao tx(c);
    if (!MesasStore(c).travar(7, MesasStore::Trava::Compartilhada))
        qFatal("mesa 7 não está aberta");
    ItensStore(c).gravar(item);
    tx.commit();
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const QString motor = !args.isEmpty() && !args.first().at(0).isDigit() ? args.takeFirst() : QStringLiteral("mariadb");
    const int rodadas = !args.isEmpty() ? std::max(10, args.first().toInt()) : 500;
    auto loja = LojaBench::criar(argv[0], QStringLiteral("vuvavir_bench_trava"), motor);
    if (!loja)
        return 2;
    Consulta(loja->loja(), QStringLiteral("insert into r000001 (codigo, hora) values (7, '20:00:00')")).executar();
    loja->loja().commit();

    ConexaoBanco comTrava(QStringLiteral("com_trava")), semTrava(QStringLiteral("sem_trava"));
    comTrava.definirConfig(loja->loja().config());
    semTrava.definirConfig(loja->loja().config());
    comTrava.abrir();
    semTrava.abrir();
    // As a store without the table: today's locks.
    semTrava.conhecerTabela(TabelasDoTerminal::travas(), false);
    for (int r = 0; r < 20; ++r) { // warm both
        gravar(comTrava);
        gravar(semTrava);
    }
    QList<double> com, sem;
    for (int r = 0; r < rodadas; ++r) {
        com.append(gravar(comTrava));
        sem.append(gravar(semTrava));
    }
    const double mc = mediana(com), ms = mediana(sem);
    std::printf("Gravar na loja (%s, loopback), %d rodadas alternadas:\n", qPrintable(motor), rodadas);
    std::printf("  com a trava do número (vuvavir_trava): mediana %.3f ms\n", mc);
    std::printf("  com as travas de antes:                mediana %.3f ms\n", ms);
    std::printf("  razão %.2fx (alvo <= 1.3x)\n", mc / ms);
    return 0;
}
