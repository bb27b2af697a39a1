// Many stations on one MariaDB store over loopback: 8, 16 and 32 stations,
// each a thread with its own connections running the window's recording
// code (open or select a number, record, ticket to a pdf: folder). Prints
// items per second and the median and 99th percentile of "Gravar" (insert,
// commit, ticket handed over), and the CPU taken by the program, by
// mariadbd and by whatever else runs on the machine, against a baseline of
// the same run: one connection's bare insert and commit.
//
//   VUVAVIR_SERVERS_ONLY=1 scripts/test build/bench/bench_estacoes [-r N] [ms ...]
//
// ms: a station's pace (a new item every ms milliseconds), one table per
// pace (default 250 and 100). Each figure is the run, of N (default 2),
// that other programs disturbed least; before each run the benchmark waits
// up to a minute for the machine to be nearly idle. Latencies leave out
// each station's first two items (they start its print workers).
#include "consulta.h"
#include "estacoes_carga.h"
#include "loja_bench.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QThread>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// A station's first two items print on its two printers for the first
// time: each starts that printer's worker thread. The figures are of the
// items after them.
constexpr int kDescartados = 2;

// CPU seconds so far: this program (every thread, ended ones included),
// mariadbd, and the whole machine, busy and in all.
struct Cpu
{
    double programa = 0;
    double mariadb = -1;
    double esperaMariadb = 0; // its threads ready to run, waiting for a core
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
    // After the command name (which may hold spaces) comes field 3; utime
    // and stime are fields 14 and 15.
    const QList<QByteArray> campos = linha.mid(linha.lastIndexOf(')') + 2).split(' ');
    if (campos.size() < 13)
        return -1;
    return segundosDeTicks(campos.at(11).toLongLong() + campos.at(12).toLongLong());
}

// Seconds the process's threads have waited, ready, for a core (the
// scheduler's run delay). Its connection threads outlive the connections
// (thread cache), so few are missed.
double esperaDoProcesso(qint64 pid)
{
    double soma = 0;
    const QDir tarefas(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &t : tarefas.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tarefas.filePath(t + QStringLiteral("/schedstat")));
        if (f.open(QIODevice::ReadOnly))
            soma += double(f.readAll().split(' ').value(1).toLongLong()) / 1e9;
    }
    return soma;
}

Cpu lerCpu(qint64 pidMariadb)
{
    Cpu c;
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    c.programa = double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
    c.mariadb = cpuDoProcesso(pidMariadb);
    if (pidMariadb > 0)
        c.esperaMariadb = esperaDoProcesso(pidMariadb);
    QFile f(QStringLiteral("/proc/stat"));
    if (f.open(QIODevice::ReadOnly)) {
        // cpu user nice system idle iowait irq softirq steal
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

// Between two readings, in cores: the program, mariadbd, everything else.
struct Uso
{
    double programa = 0;
    double mariadb = -1;
    double outros = 0;
};

Uso usoEntre(const Cpu &antes, const Cpu &depois)
{
    Uso u;
    const double parede = (depois.maquinaTotal - antes.maquinaTotal) / double(sysconf(_SC_NPROCESSORS_ONLN));
    if (parede <= 0)
        return u;
    u.programa = (depois.programa - antes.programa) / parede;
    if (antes.mariadb >= 0 && depois.mariadb >= 0)
        u.mariadb = (depois.mariadb - antes.mariadb) / parede;
    u.outros = std::max(0.0, (depois.maquinaOcupada - antes.maquinaOcupada) / parede - u.programa - std::max(0.0, u.mariadb));
    return u;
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

// The machine is shared: waits (up to a minute) until the others leave it
// nearly idle for a second. What they take during each run is printed
// beside its figures anyway.
void esperarSossego(qint64 pidMariadb)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000) {
        const Cpu a = lerCpu(pidMariadb);
        QThread::msleep(1000);
        if (usoEntre(a, lerCpu(pidMariadb)).outros < 0.1)
            return;
    }
}

struct Rodada
{
    int estacoes = 0;
    double itensPorSegundo = 0;    // items with their ticket out, per second
    double gravadosPorSegundo = 0; // items recorded per second
    double mediana = 0;
    double p99 = 0;
    double medInsert = 0, p99Insert = 0, medTicket = 0, p99Ticket = 0, p99Entrega = 0;
    double p99SemEspera = 0; // Gravar less the time its thread waited for a core
    double esperaEstacao = 0; // ms per item: the station's thread waiting for a core during Gravar
    double esperaMariadb = 0; // ms per item: mariadbd's threads waiting for a core, over the run
    Uso uso;                // over the run, in cores
    double cpuEstacoes = 0; // of the program's, the stations' own threads (the rest: print workers)
    int aberturasDisputadas = 0;
    QString erro;
};

Rodada rodarUmaVez(LojaBench &loja, qint64 pidMariadb, PlanoCarga plano, int numero)
{
    limparMovimento(loja.loja());
    plano.loja = loja.loja().config();
    plano.pasta = loja.pasta(QStringLiteral("rodada_%1").arg(numero));

    esperarSossego(pidMariadb);
    const Cpu antes = lerCpu(pidMariadb);
    const ResultadoCarga r = executarCarga(plano);
    const Cpu depois = lerCpu(pidMariadb);

    Rodada d;
    d.estacoes = plano.estacoes;
    const double s = double(r.nsGravando) / 1e9;
    const double sTickets = double(r.nsAteImpresso) / 1e9;
    d.gravadosPorSegundo = s > 0 ? r.itens() / s : 0;
    d.itensPorSegundo = sTickets > 0 ? r.itens() / sTickets : 0;
    const QList<double> ms = r.msGravar(kDescartados);
    d.mediana = percentil(ms, 0.5);
    d.p99 = percentil(ms, 0.99);
    d.medInsert = percentil(r.ms(&ItemGravado::nsInsert, kDescartados), 0.5);
    d.p99Insert = percentil(r.ms(&ItemGravado::nsInsert, kDescartados), 0.99);
    d.medTicket = percentil(r.ms(&ItemGravado::nsTicket, kDescartados), 0.5);
    d.p99Ticket = percentil(r.ms(&ItemGravado::nsTicket, kDescartados), 0.99);
    QList<double> entrega, semEspera;
    for (const RelatorioEstacao &e : r.estacoes) {
        for (qsizetype i = kDescartados; i < e.itens.size(); ++i) {
            const ItemGravado &item = e.itens.at(i);
            entrega.append(double(item.nsGravar - item.nsInsert - item.nsTicket) / 1e6);
            semEspera.append(double(item.nsGravar - item.nsEsperaCpu) / 1e6);
        }
    }
    d.p99Entrega = percentil(entrega, 0.99);
    d.p99SemEspera = percentil(semEspera, 0.99);
    qint64 nsEspera = 0;
    for (const RelatorioEstacao &e : r.estacoes) {
        for (const ItemGravado &i : e.itens)
            nsEspera += i.nsEsperaCpu;
    }
    if (r.itens() > 0) {
        d.esperaEstacao = double(nsEspera) / 1e6 / r.itens();
        d.esperaMariadb = (depois.esperaMariadb - antes.esperaMariadb) * 1000 / r.itens();
    }
    d.uso = usoEntre(antes, depois);
    const double parede = (depois.maquinaTotal - antes.maquinaTotal) / double(sysconf(_SC_NPROCESSORS_ONLN));
    qint64 nsEstacoes = 0;
    for (const RelatorioEstacao &e : r.estacoes)
        nsEstacoes += e.nsCpu;
    d.cpuEstacoes = parede > 0 ? double(nsEstacoes) / 1e9 / parede : 0;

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
    if (d.erro.isEmpty() && (gravados != plano.itens || r.itens() != plano.itens || impressos != plano.itens))
        d.erro = QStringLiteral("%1 itens pedidos, %2 gravados, %3 no banco, %4 tickets impressos")
                     .arg(plano.itens)
                     .arg(r.itens())
                     .arg(gravados)
                     .arg(impressos);
    QDir(plano.pasta).removeRecursively();
    return d;
}

// The run that others disturbed least.
Rodada rodar(LojaBench &loja, qint64 pidMariadb, const PlanoCarga &plano, int repeticoes)
{
    static int numero = 0;
    Rodada melhor;
    for (int i = 0; i < repeticoes; ++i) {
        const Rodada d = rodarUmaVez(loja, pidMariadb, plano, ++numero);
        if (i == 0 || !d.erro.isEmpty() || (melhor.erro.isEmpty() && d.uso.outros < melhor.uso.outros))
            melhor = d;
        if (!d.erro.isEmpty())
            break;
    }
    return melhor;
}

struct Base
{
    double mediana = 0;
    double p99 = 0;
    double outros = 0;
};

// One connection's bare insert of an item and its commit, back to back or
// one every intervaloMs.
Base medirBase(ConexaoBanco &loja, qint64 pidMariadb, int repeticoes, double intervaloMs = 0)
{
    Base melhor;
    const int vezes = intervaloMs > 0 ? std::clamp(int(4000 / intervaloMs), 40, 400) : 400;
    for (int r = 0; r < repeticoes; ++r) {
        esperarSossego(pidMariadb);
        const Cpu antes = lerCpu(pidMariadb);
        QList<double> ms;
        for (int i = 0; i < vezes; ++i) {
            if (intervaloMs > 0)
                QThread::usleep(qint64(intervaloMs * 1000));
            QElapsedTimer t;
            t.start();
            (Consulta(loja, QStringLiteral("insert into r000002 (cod_mesa, cod_produto, qtde, unitario, total, produto, cancelado) "
                                           "values (?, ?, ?, ?, ?, ?, 0)"))
             << 1 << QStringLiteral("000002") << 2.0 << 9.9 << 19.8 << QStringLiteral("CHOPP"))
                .executar();
            loja.commit();
            ms.append(double(t.nsecsElapsed()) / 1e6);
        }
        const Base b{percentil(ms, 0.5), percentil(ms, 0.99), usoEntre(antes, lerCpu(pidMariadb)).outros};
        if (r == 0 || b.outros < melhor.outros)
            melhor = b;
    }
    limparMovimento(loja);
    return melhor;
}

void cabecalho()
{
    std::printf("                      Gravar (ms)   razão à base  insert (ms)  ticket (ms)  entrega  Gravar p99 ms   espera CPU, ms/item  CPU (núcleos)\n"
                "est. itens/s gravados mediana   p99 mediana  p99 mediana  p99 mediana  p99   p99 ms  sem esperar CPU  estação  mariadbd    programa(estações) mariadbd outros disputas\n");
}

void imprimir(const Rodada &d, const Base &base)
{
    std::printf("%4d %7.0f %8.0f %6.2f %6.2f %6.1fx %5.1fx %6.2f %5.2f %6.2f %5.2f %7.2f %14.2f %9.2f %8.2f %11.2f (%4.2f) %8.2f %6.2f %8d%s%s\n",
                d.estacoes, d.itensPorSegundo, d.gravadosPorSegundo, d.mediana, d.p99, d.mediana / base.mediana, d.p99 / base.p99,
                d.medInsert, d.p99Insert, d.medTicket, d.p99Ticket, d.p99Entrega, d.p99SemEspera, d.esperaEstacao, d.esperaMariadb,
                d.uso.programa, d.cpuEstacoes, d.uso.mariadb, d.uso.outros, d.aberturasDisputadas, d.erro.isEmpty() ? "" : "  FALHOU: ",
                qUtf8Printable(d.erro));
    std::fflush(stdout);
}

// 8, 16 and 32 stations, each starting an item every ritmo ms, against the
// baseline at the same pace.
void tabelaNoRitmo(LojaBench &loja, qint64 pidMariadb, double ritmo, int repeticoes)
{
    const Base base = medirBase(loja.loja(), pidMariadb, repeticoes, ritmo);
    std::printf("\nCada estação começa um item a cada %.0f ms (%.1f itens/s por estação)\n"
                "Base neste ritmo: insert + commit simples numa conexão, um a cada %.0f ms: mediana %.2f ms, p99 %.2f ms\n",
                ritmo, 1000 / ritmo, ritmo, base.mediana, base.p99);
    cabecalho();
    for (const int n : {8, 16, 32}) {
        PlanoCarga plano;
        plano.estacoes = n;
        plano.itens = int(n * std::max(20.0, 10000 / ritmo)); // about 10 s
        plano.itensPorMesa = 3;
        plano.intervaloMs = ritmo;
        imprimir(rodar(loja, pidMariadb, plano, repeticoes), base);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int repeticoes = 2;
    QList<double> ritmos;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "-r") == 0 && i + 1 < argc)
            repeticoes = std::max(1, atoi(argv[++i]));
        else
            ritmos.append(std::max(1.0, atof(argv[i])));
    }
    if (ritmos.isEmpty())
        ritmos = {250, 100};

    auto loja = LojaBench::criar(argv[0], QStringLiteral("vuvavir_bench_estacoes"));
    if (!loja)
        return 2;
    prepararLoja(loja->loja(), 32);
    const qint64 pidMariadb = pidDoMariadb(loja->loja());

    const Base base = medirBase(loja->loja(), pidMariadb, repeticoes);
    std::printf("Base: insert + commit simples numa conexão: mediana %.2f ms, p99 %.2f ms (outros: %.2f núcleos)\n",
                base.mediana, base.p99, base.outros);
    std::printf("CPU em núcleos, média de cada rodada; a máquina tem %ld; \"outros\": programas que não são deste teste%s\n",
                sysconf(_SC_NPROCESSORS_ONLN), pidMariadb > 0 ? "" : "; mariadbd não encontrado (-1)");
    std::printf("itens/s: itens com o ticket já impresso, por segundo; gravados/s: só gravados\n"
                "sem esperar CPU: Gravar menos o tempo em que a thread da estação esperou por um núcleo livre\n"
                "Tempos sem os %d primeiros itens de cada estação (eles iniciam as threads das suas impressoras)\n",
                kDescartados);

    for (const double ritmo : ritmos)
        tabelaNoRitmo(*loja, pidMariadb, ritmo, repeticoes);

    // The same with the store not waiting for the disk at each commit (the
    // log written at once, flushed once a second): what is left is the
    // program and the CPU. Diagnosis only; a store keeps the default.
    Consulta(loja->loja(), QStringLiteral("set global innodb_flush_log_at_trx_commit = 2")).executar();
    std::printf("\nDiagnóstico: o mesmo com a loja sem esperar o disco a cada commit (innodb_flush_log_at_trx_commit = 2)");
    tabelaNoRitmo(*loja, pidMariadb, ritmos.constFirst(), repeticoes);
    Consulta(loja->loja(), QStringLiteral("set global innodb_flush_log_at_trx_commit = 1")).executar();

    std::printf("\nSem pausa: cada estação grava o próximo item assim que o anterior volta (capacidade)\n");
    cabecalho();
    for (const int n : {1, 2, 4, 8, 16, 32}) {
        PlanoCarga plano;
        plano.estacoes = n;
        plano.itens = 1000;
        plano.itensPorMesa = 3;
        imprimir(rodar(*loja, pidMariadb, plano, repeticoes), base);
    }

    std::printf("\nSem pausa, tickets entregues sem desenhar o PDF (cada estação imprime na sua própria máquina;\n"
                "aqui só o que as estações dividem: a loja e a gravação)\n");
    cabecalho();
    for (const int n : {1, 2, 4, 8, 16, 32}) {
        PlanoCarga plano;
        plano.estacoes = n;
        plano.itens = 2000;
        plano.itensPorMesa = 3;
        plano.escritor = [](const DocumentoImpresso &documento, const DestinoImpressao &) {
            return documento.paginas.isEmpty() ? ResultadoImpressao{ResultadoImpressao::Estado::Falhou, QStringLiteral("sem páginas"), {}}
                                               : ResultadoImpressao{ResultadoImpressao::Estado::Impresso, {}, {}};
        };
        imprimir(rodar(*loja, pidMariadb, plano, repeticoes), base);
    }
    return 0;
}
