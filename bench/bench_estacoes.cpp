// Many stations on one MariaDB store over loopback: 8, 16 and 32 stations,
// each a thread with its own connections running the window's recording
// code (open or select a number, record, ticket to a pdf: folder). Prints
// items per second and the median and 99th percentile of "Gravar" (insert,
// commit, ticket handed over), the CPU taken by the program and by
// mariadbd, against a baseline of the same run: one connection's bare
// insert and commit.
//   VUVAVIR_SERVERS_ONLY=1 scripts/test build/bench/bench_estacoes [ms between a station's items]
#include "consulta.h"
#include "estacoes_carga.h"
#include "loja_bench.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// CPU seconds so far: this program (every thread, ended ones included),
// mariadbd, and the whole machine busy and in all.
struct Cpu
{
    double programa = 0;
    double mariadb = -1;
    double maquinaOcupada = 0;
    double maquinaTotal = 0;
};

double segundosDeTicks(long long ticks)
{
    return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

double cpuDoProcesso(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray linha = f.readAll();
    // Fields after the command name, which may hold spaces: state is field 3,
    // utime and stime fields 14 and 15.
    const QList<QByteArray> campos = linha.mid(linha.lastIndexOf(')') + 2).split(' ');
    if (campos.size() < 13)
        return -1;
    return segundosDeTicks(campos.at(11).toLongLong() + campos.at(12).toLongLong());
}

Cpu lerCpu(qint64 pidMariadb)
{
    Cpu c;
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    c.programa = double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
    c.mariadb = cpuDoProcesso(pidMariadb);
    QFile f(QStringLiteral("/proc/stat"));
    if (f.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> campos = f.readLine().simplified().split(' ');
        long long total = 0;
        for (qsizetype i = 1; i < campos.size() && i <= 8; ++i)
            total += campos.at(i).toLongLong();
        const long long ocioso = campos.value(4).toLongLong() + campos.value(5).toLongLong();
        c.maquinaTotal = segundosDeTicks(total);
        c.maquinaOcupada = segundosDeTicks(total - ocioso);
    }
    return c;
}

qint64 pidDoMariadb(ConexaoBanco &loja)
{
    Consulta q(loja, QStringLiteral("select @@pid_file"));
    q.executar();
    if (!q.proxima())
        return -1;
    QFile f(q.valor(0).toString());
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return f.readAll().trimmed().toLongLong();
}

struct Rodada
{
    int estacoes = 0;
    double itensPorSegundo = 0;
    double ticketsPorSegundo = 0;
    double mediana = 0;
    double p99 = 0;
    double cpuPrograma = 0; // cores, on average over the run
    double cpuEstacoes = 0; // of that, the stations' own threads
    double cpuMariadb = -1;
    double cpuMaquina = 0;
    int aberturasDisputadas = 0;
    QString erro;
};

Rodada rodar(LojaBench &loja, qint64 pidMariadb, int estacoes, int itens, double intervaloMs, int numero)
{
    limparMovimento(loja.loja());
    const QString pasta = loja.pasta(QStringLiteral("rodada_%1").arg(numero));
    PlanoCarga plano;
    plano.loja = loja.loja().config();
    plano.pasta = pasta;
    plano.estacoes = estacoes;
    plano.itens = itens;
    plano.itensPorMesa = 3;
    plano.intervaloMs = intervaloMs;

    const Cpu antes = lerCpu(pidMariadb);
    const ResultadoCarga r = executarCarga(plano);
    const Cpu depois = lerCpu(pidMariadb);

    Rodada d;
    d.estacoes = estacoes;
    const double s = double(r.nsGravando) / 1e9;
    const double sTickets = double(r.nsAteImpresso) / 1e9;
    d.itensPorSegundo = s > 0 ? r.itens() / s : 0;
    d.ticketsPorSegundo = sTickets > 0 ? r.itens() / sTickets : 0;
    const QList<double> ms = r.msGravar();
    d.mediana = percentil(ms, 0.5);
    d.p99 = percentil(ms, 0.99);
    // Over the whole run (from before the stations connect until their
    // tickets are out), in cores.
    const double parede = depois.maquinaTotal > antes.maquinaTotal
                              ? (depois.maquinaTotal - antes.maquinaTotal) / double(sysconf(_SC_NPROCESSORS_ONLN))
                              : 0;
    if (parede > 0) {
        d.cpuPrograma = (depois.programa - antes.programa) / parede;
        d.cpuMaquina = (depois.maquinaOcupada - antes.maquinaOcupada) / parede;
        if (antes.mariadb >= 0 && depois.mariadb >= 0)
            d.cpuMariadb = (depois.mariadb - antes.mariadb) / parede;
        qint64 nsEstacoes = 0;
        for (const RelatorioEstacao &e : r.estacoes)
            nsEstacoes += e.nsCpu;
        d.cpuEstacoes = double(nsEstacoes) / 1e9 / parede;
    }
    int impressos = 0;
    for (const RelatorioEstacao &e : r.estacoes) {
        if (!e.erro.isEmpty() && d.erro.isEmpty())
            d.erro = QStringLiteral("estação %1: %2").arg(e.estacao).arg(e.erro);
        for (const Chegada &c : e.chegadas)
            d.aberturasDisputadas += c.como == ChegadaMesa::AbertaEmOutra ? 1 : 0;
        for (const ItemGravado &i : e.itens)
            impressos += i.impressao.ok() ? 1 : 0;
    }
    Consulta q(loja.loja(), QStringLiteral("select count(*) from r000002"));
    q.executar();
    const int gravados = q.proxima() ? q.valor(0).toInt() : -1;
    if (d.erro.isEmpty() && (gravados != itens || r.itens() != itens || impressos != itens))
        d.erro = QStringLiteral("%1 itens pedidos, %2 gravados, %3 no banco, %4 tickets impressos")
                     .arg(itens)
                     .arg(r.itens())
                     .arg(gravados)
                     .arg(impressos);
    QDir(pasta).removeRecursively();
    return d;
}

void imprimir(const Rodada &d, double base)
{
    std::printf("%4d  %8.0f  %9.0f  %8.2f  %7.2f  %5.1fx  %5.1fx  %5.2f (%4.2f)  %5.2f  %5.2f  %4d%s%s\n", d.estacoes,
                d.itensPorSegundo, d.ticketsPorSegundo, d.mediana, d.p99, d.mediana / base, d.p99 / base, d.cpuPrograma,
                d.cpuEstacoes, d.cpuMariadb, d.cpuMaquina, d.aberturasDisputadas, d.erro.isEmpty() ? "" : "  FALHOU: ",
                qUtf8Printable(d.erro));
}

void cabecalho()
{
    std::printf("est.  itens/s  tickets/s  Gravar    p99 ms  med/   p99/   CPU programa  CPU    CPU    disputas\n"
                "                          mediana ms        base   base   (estações)    maria  máq.   de abertura\n");
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    auto loja = LojaBench::criar(argv[0], QStringLiteral("vuvavir_bench_estacoes"));
    if (!loja)
        return 2;
    const double intervaloMs = argc > 1 ? std::max(1.0, atof(argv[1])) : 100.0;
    prepararLoja(loja->loja(), 32);
    const qint64 pidMariadb = pidDoMariadb(loja->loja());

    // Baseline: one connection's bare insert of an item and commit.
    QList<double> base;
    for (int i = 0; i < 400; ++i) {
        QElapsedTimer t;
        t.start();
        (Consulta(loja->loja(), QStringLiteral("insert into r000002 (cod_mesa, cod_produto, qtde, unitario, total, produto, cancelado) "
                                               "values (?, ?, ?, ?, ?, ?, 0)"))
         << 1 << QStringLiteral("000002") << 2.0 << 9.9 << 19.8 << QStringLiteral("CHOPP"))
            .executar();
        loja->loja().commit();
        base.append(double(t.nsecsElapsed()) / 1e6);
    }
    const double baseMediana = percentil(base, 0.5);
    std::printf("Base: insert + commit simples, 1 conexão: mediana %.2f ms, p99 %.2f ms (%.0f/s)\n", baseMediana,
                percentil(base, 0.99), 1000.0 / baseMediana);
    std::printf("CPU em núcleos (média da rodada; a máquina tem %ld); mariadbd %s\n", sysconf(_SC_NPROCESSORS_ONLN),
                pidMariadb > 0 ? "medido pelo /proc" : "não encontrado (n/d = -1)");

    int numero = 0;
    std::printf("\nSem pausa: cada estação grava o próximo item assim que o anterior volta\n");
    cabecalho();
    for (const int n : {1, 2, 4, 8, 16, 32})
        imprimir(rodar(*loja, pidMariadb, n, 1200, 0, ++numero), baseMediana);

    std::printf("\nNo ritmo de um garçom apressado: cada estação começa um item a cada %.0f ms\n", intervaloMs);
    cabecalho();
    for (const int n : {8, 16, 32}) {
        const int itens = int(n * (6000 / intervaloMs)); // about 6 s
        imprimir(rodar(*loja, pidMariadb, n, itens, intervaloMs, ++numero), baseMediana);
    }
    return 0;
}
