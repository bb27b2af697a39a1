// The mixed run on a store over loopback (MariaDB, Firebird, or a
// three-node Galera cluster with the stations spread over its nodes): 4
// stations on 6 shared tables, each recording items, cancelling and moving random live items
// between the tables through the windows' store code, for 20 s; once on a
// store whose r000001 has a primary key on codigo and once on one without
// any key (as the point-of-sale system's own may be). Prints operations per
// second against a baseline of the same run: one station alone on the same
// tables, and checks the store's truth at the end of each run.
//
//   VUVAVIR_SERVERS_ONLY=1 scripts/test build-test/bench/bench_misto [mariadb|firebird|galera] [seconds]
#include "consulta.h"
#include "estacoes_carga.h"
#include "loja_bench.h"

#include <QGuiApplication>
#include <QSet>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kMesas = 6;

struct Contas
{
    int repetidos = 0;  // numbers with two r000001 rows
    int orfaos = 0;     // live items under a number that is not open
    qint64 diferenca = 0; // live total less (recorded less cancelled), in cents
    int perdidos = 0;   // recorded items missing, or rows nobody recorded
    int duasVezes = 0;  // items two stations both cancelled
};

qint64 centavos(double v)
{
    return std::llround(v * 100);
}

Contas conferir(ConexaoBanco &loja, const ResultadoMisto &r)
{
    Contas c;
    {
        Consulta q(loja, QStringLiteral("select count(*) from (select codigo from r000001 group by codigo having count(*) > 1) x"));
        q.executar();
        c.repetidos = q.proxima() ? q.valor(0).toInt() : -1;
    }
    {
        Consulta q(loja, QStringLiteral("select count(*) from r000002 where cancelado = 0 and cod_mesa not in (select codigo from r000001)"));
        q.executar();
        c.orfaos = q.proxima() ? q.valor(0).toInt() : -1;
    }
    qint64 esperado = 0;
    QSet<qint64> gravados, cancelados;
    for (const RelatorioMisto &e : r.estacoes) {
        for (const ItemMisto &i : e.gravados) {
            esperado += centavos(i.total);
            gravados.insert(i.codigo);
        }
        for (const ItemMisto &i : e.cancelados) {
            esperado -= centavos(i.total);
            c.duasVezes += cancelados.contains(i.codigo) ? 1 : 0;
            cancelados.insert(i.codigo);
        }
    }
    Consulta q(loja, QStringLiteral("select codigo, total, cancelado from r000002"));
    q.executar();
    qint64 vivo = 0;
    QSet<qint64> linhas;
    while (q.proxima()) {
        linhas.insert(q.valor(0).toLongLong());
        if (q.valor(2).toInt() == 0)
            vivo += centavos(q.valor(1).toDouble());
    }
    c.diferenca = vivo - esperado;
    c.perdidos = int((gravados - linhas).size() + (linhas - gravados).size());
    return c;
}

void tirarChave(LojaBench &loja)
{
    if (!loja.firebird()) {
        Consulta(loja.loja(), QStringLiteral("alter table r000001 drop primary key")).executar();
        return;
    }
    Consulta q(loja.loja(), QStringLiteral("select trim(rdb$constraint_name) from rdb$relation_constraints "
                                           "where rdb$relation_name = 'R000001' and rdb$constraint_type = 'PRIMARY KEY'"));
    q.executar();
    if (q.proxima())
        Consulta(loja.loja(), QStringLiteral("alter table r000001 drop constraint %1").arg(q.valor(0).toString())).executar();
}

double rodar(LojaBench &loja, int estacoes, double segundos, bool semChave, const char *nome)
{
    limparMovimento(loja.loja());
    static bool temChave = true; // as the tables are created
    if (temChave == semChave) {
        if (semChave)
            tirarChave(loja);
        else
            Consulta(loja.loja(), QStringLiteral("alter table r000001 add primary key (codigo)")).executar();
        loja.loja().commit();
        temChave = !semChave;
    }
    QTemporaryDir pasta;
    PlanoMisto plano;
    plano.loja = loja.loja().config();
    plano.lojasPorEstacao = espalharPelosNos(plano.loja);
    plano.pasta = pasta.path();
    plano.estacoes = estacoes;
    plano.mesas = kMesas;
    plano.segundos = segundos;
    const ResultadoMisto r = executarMisto(plano);
    const double s = double(r.nsDuracao) / 1e9;
    int gravacoes = 0, cancelamentos = 0, transferencias = 0, movidos = 0, recusados = 0, jaMudados = 0, encerradas = 0;
    QStringList erros;
    for (const RelatorioMisto &e : r.estacoes) {
        gravacoes += e.gravacoes;
        cancelamentos += e.cancelamentos;
        transferencias += e.transferencias;
        movidos += e.movidos;
        recusados += e.recusados;
        jaMudados += e.jaMudados;
        encerradas += e.encerradas;
        if (!e.erro.isEmpty())
            erros << QStringLiteral("estação %1: %2").arg(e.estacao).arg(e.erro);
    }
    const Contas c = conferir(loja.loja(), r);
    const double porSegundo = r.operacoes() / s;
    std::printf("%-34s %2d estações %5.1f s: %6.1f operações/s (gravações %d, cancelamentos %d, transferências %d com %d itens)\n",
                nome, estacoes, s, porSegundo, gravacoes, cancelamentos, transferencias, movidos);
    std::printf("%-34s    já mudados em outra estação %d, gravações recusadas (mesa encerrada) %d, origens encerradas %d\n", "",
                jaMudados, recusados, encerradas);
    std::printf("%-34s    conferência: números com duas linhas %d, itens vivos sem mesa %d, diferença %lld centavos, "
                "itens perdidos %d, cancelados duas vezes %d -> %s\n",
                "", c.repetidos, c.orfaos, static_cast<long long>(c.diferenca), c.perdidos, c.duasVezes,
                (c.repetidos || c.orfaos || c.diferenca || c.perdidos || c.duasVezes || !erros.isEmpty()) ? "FALHOU" : "ok");
    for (const QString &e : erros)
        std::printf("    %s\n", qPrintable(e));
    std::fflush(stdout);
    return porSegundo;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const QString motor = !args.isEmpty() && !args.first().at(0).isDigit() ? args.takeFirst() : QStringLiteral("mariadb");
    if (motor != QLatin1String("mariadb") && motor != QLatin1String("firebird") && motor != QLatin1String("galera")) {
        std::fprintf(stderr, "uso: %s [mariadb|firebird|galera] [segundos]\n", argv[0]);
        return 2;
    }
    const double segundos = !args.isEmpty() ? std::max(1.0, args.first().toDouble()) : 20.0;
    auto loja = LojaBench::criar(argv[0], QStringLiteral("vuvavir_bench_misto"), motor);
    if (!loja)
        return 2;
    prepararLoja(loja->loja(), 4);
    std::printf("Gravar, cancelar e transferir itens em %d mesas compartilhadas (%s, loopback%s)\n", kMesas, qPrintable(motor),
                motor == QLatin1String("galera") ? ", estações espalhadas pelos 3 nós" : "");
    const double base = rodar(*loja, 1, segundos / 2, true, "base: uma estação, sem chave única");
    const double semChave = rodar(*loja, 4, segundos, true, "r000001 sem chave única");
    const double comChave = rodar(*loja, 4, segundos, false, "r000001 com chave primária");
    std::printf("\nRazão contra uma estação sozinha: sem chave %.2fx, com chave %.2fx\n", semChave / base, comChave / base);
    return 0;
}
