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
//
// --matar-no (galera): one run of 4 stations for the seconds given (20),
// node 1 killed 6 s in and started again at the end; prints how long each
// station stood still across the failure, where it was and where it went on,
// with the cluster's evs.* settings in force (scripts/servers.sh takes
// others from VUVAVIR_GALERA_OPCOES). --pausar-no S freezes node 1 for S
// seconds instead (a machine that hangs a moment): whether the cluster
// dropped it is in its view changes.
//
//   VUVAVIR_SERVERS_ONLY=1 scripts/test build-test/bench/bench_misto galera --matar-no [seconds]
//   VUVAVIR_SERVERS_ONLY=1 scripts/test build-test/bench/bench_misto galera --pausar-no 3
// with, say, VUVAVIR_GALERA_OPCOES='evs.suspect_timeout=PT2S;evs.inactive_timeout=PT4S;evs.keepalive_period=PT0.5S'
// (the keep-alive below a third of the suspect time, or the nodes do not start).
#include "consulta.h"
#include "erros.h"
#include "estacoes_carga.h"
#include "loja_bench.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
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

bool galeraNo(const QStringList &argumentos)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(qEnvironmentVariable("VUVAVIR_TEST_GALERA_NO"), QStringList{qEnvironmentVariable("VUVAVIR_TEST_GALERA_DIR")} + argumentos);
    return p.waitForFinished(180000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The group-communication time-outs the node runs with.
QString opcoesEvs(ConexaoBanco &loja)
{
    Consulta q(loja, QStringLiteral("show variables like 'wsrep_provider_options'"));
    q.executar();
    const QString opcoes = q.proxima() ? q.valor(1).toString() : QString();
    QStringList evs;
    static const QRegularExpression opcao(QStringLiteral("(evs\\.(?:suspect_timeout|inactive_timeout|inactive_check_period|keepalive_period|install_timeout)) = ([^;]*)"));
    for (auto m = opcao.globalMatch(opcoes); m.hasNext();) {
        const QRegularExpressionMatch a = m.next();
        evs << a.captured(1) + QLatin1Char('=') + a.captured(2).trimmed();
    }
    return evs.join(QStringLiteral(", "));
}

QString statusWsrep(ConexaoBanco &loja, const QString &nome)
{
    Consulta q(loja, QStringLiteral("show status like '%1'").arg(nome));
    q.executar();
    return q.proxima() ? q.valor(1).toString() : QString();
}

// Node 1 killed (pausa 0) or frozen for pausa seconds in the middle of the
// run; the stations carry on through it.
int falharNo(LojaBench &loja, double segundos, double pausa)
{
    if (qEnvironmentVariableIsEmpty("VUVAVIR_TEST_GALERA_NO")) {
        std::fprintf(stderr, "VUVAVIR_TEST_GALERA_NO não definido: rode com VUVAVIR_SERVERS_ONLY=1 scripts/test\n");
        return 2;
    }
    constexpr double kAteFalhar = 6;
    const QStringList nos = nosDoServidor(loja.loja().Server());
    const QString falha = pausa > 0 ? QStringLiteral("congelado por %1 s").arg(pausa) : QStringLiteral("morto");
    std::printf("Nó 1 (%s) %s %.0f s depois da largada de 4 estações espalhadas pelos 3 nós, %.0f s ao todo\n"
                "  %s\n",
                qPrintable(nos.value(0)), qPrintable(falha), kAteFalhar, segundos, qPrintable(opcoesEvs(loja.loja())));
    const int visao0 = statusWsrep(loja.loja(), QStringLiteral("wsrep_cluster_conf_id")).toInt();
    QTemporaryDir pasta;
    PlanoMisto plano;
    plano.loja = loja.loja().config();
    plano.lojasPorEstacao = espalharPelosNos(plano.loja);
    plano.pasta = pasta.path();
    plano.estacoes = 4;
    plano.mesas = kMesas;
    plano.segundos = std::max(segundos, kAteFalhar + pausa + 8);
    plano.atravessarQuedas = true;
    bool feito = false;
    plano.evento = [&feito, pausa] {
        feito = pausa > 0 ? galeraNo({QStringLiteral("pausar"), QStringLiteral("1"), QString::number(pausa)})
                          : galeraNo({QStringLiteral("matar"), QStringLiteral("1")});
    };
    plano.segundosAteEvento = kAteFalhar;
    const ResultadoMisto r = executarMisto(plano);
    const bool voltou = pausa > 0 || galeraNo({QStringLiteral("iniciar"), QStringLiteral("1")});
    const Contas c = conferir(loja.loja(), r);
    const int visoes = statusWsrep(loja.loja(), QStringLiteral("wsrep_cluster_conf_id")).toInt() - visao0;
    const double evento = double(r.nsEvento) / 1e9;
    std::printf("  %s em %.2f s (comando de volta em %.0f ms); %d operações em %.1f s; mudanças de visão do cluster %d\n",
                qPrintable(falha), evento, double(r.nsFimEvento - r.nsEvento) / 1e6, r.operacoes(), double(r.nsDuracao) / 1e9,
                visoes);
    bool falhou = !feito || !voltou || c.repetidos || c.orfaos || c.diferenca || c.perdidos || c.duasVezes;
    double pior = 0, piorRetomada = 0, maiorForaDaFalha = 0;
    for (const RelatorioMisto &e : r.estacoes) {
        const ParadaMisto p = paradaEm(e, r.nsEvento);
        const double parada = double(p.ns()) / 1e9, fim = double(p.nsFim) / 1e9;
        pior = std::max(pior, parada);
        piorRetomada = std::max(piorRetomada, fim - evento);
        // Elsewhere in the run: what conflicts alone cost.
        qint64 anterior = 0;
        for (qint64 f : e.nsFins) {
            if (anterior != p.nsInicio)
                maiorForaDaFalha = std::max(maiorForaDaFalha, double(f - anterior) / 1e9);
            anterior = f;
        }
        std::printf("  estação %d (%s): parada na falha %5.2f s, de %5.2f a %5.2f s (retomou %5.2f s depois da falha); "
                    "segue em %s; quedas %d (incertas %d), desfeitas %d, gravações %d (achadas pela marca %d, reenviadas %d)\n",
                    e.estacao, e.noInicial == nos.value(0) ? "no nó 1" : "em outro", parada, fim - parada, fim, fim - evento,
                    qPrintable(e.noFinal), e.quedas, e.incertas, e.desfeitas, e.gravacoes, e.gravadosPelaMarca, e.reenviados);
        if (!e.erro.isEmpty()) {
            falhou = true;
            std::printf("    erro: %s\n", qPrintable(e.erro));
        }
    }
    std::printf("  maior parada na falha %.2f s, última estação de volta %.2f s depois da falha (fora da falha, maior parada %.2f s); "
                "conferência: números com duas linhas %d, itens vivos sem mesa %d, diferença %lld centavos, itens perdidos %d, "
                "cancelados duas vezes %d; nó 1 de volta: %s -> %s\n",
                pior, piorRetomada, maiorForaDaFalha, c.repetidos, c.orfaos, static_cast<long long>(c.diferenca), c.perdidos, c.duasVezes,
                voltou ? "sim" : "não", falhou ? "FALHOU" : "ok");
    return falhou ? 1 : 0;
}

int medir(const char *programa, const QString &motor, double segundos, bool matar, double pausa);

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool matar = args.removeAll(QStringLiteral("--matar-no")) > 0;
    double pausa = 0;
    if (const qsizetype i = args.indexOf(QStringLiteral("--pausar-no")); i >= 0 && i + 1 < args.size()) {
        pausa = args.at(i + 1).toDouble();
        args.remove(i, 2);
    }
    const bool falhar = matar || pausa > 0;
    const QString motor = !args.isEmpty() && !args.first().at(0).isDigit() ? args.takeFirst() : QStringLiteral("mariadb");
    if ((motor != QLatin1String("mariadb") && motor != QLatin1String("firebird") && motor != QLatin1String("galera"))
        || (falhar && motor != QLatin1String("galera"))) {
        std::fprintf(stderr, "uso: %s [mariadb|firebird|galera] [segundos]\n     %s galera --matar-no|--pausar-no S [segundos]\n",
                     argv[0], argv[0]);
        return 2;
    }
    const double segundos = !args.isEmpty() ? std::max(1.0, args.first().toDouble()) : 20.0;
    try {
        return medir(argv[0], motor, segundos, matar, pausa);
    } catch (const ErroVuvavir &e) {
        // A store that does not answer (a cluster left without its primary component).
        std::fprintf(stderr, "erro: %s\n", e.what());
        return 1;
    }
}

namespace {

int medir(const char *programa, const QString &motor, double segundos, bool matar, double pausa)
{
    const bool falhar = matar || pausa > 0;
    auto loja = LojaBench::criar(programa, QStringLiteral("vuvavir_bench_misto"), motor);
    if (!loja)
        return 2;
    prepararLoja(loja->loja(), 4);
    if (falhar)
        return falharNo(*loja, segundos, matar ? 0 : pausa);
    const int visao0 = motor == QLatin1String("galera") ? statusWsrep(loja->loja(), QStringLiteral("wsrep_cluster_conf_id")).toInt() : 0;
    std::printf("Gravar, cancelar e transferir itens em %d mesas compartilhadas (%s, loopback%s)\n", kMesas, qPrintable(motor),
                motor == QLatin1String("galera") ? ", estações espalhadas pelos 3 nós" : "");
    const double base = rodar(*loja, 1, segundos / 2, true, "base: uma estação, sem chave única");
    const double semChave = rodar(*loja, 4, segundos, true, "r000001 sem chave única");
    const double comChave = rodar(*loja, 4, segundos, false, "r000001 com chave primária");
    std::printf("\nRazão contra uma estação sozinha: sem chave %.2fx, com chave %.2fx\n", semChave / base, comChave / base);
    if (motor == QLatin1String("galera"))
        std::printf("Mudanças de visão do cluster durante as rodadas: %d (%s)\n",
                    statusWsrep(loja->loja(), QStringLiteral("wsrep_cluster_conf_id")).toInt() - visao0, qPrintable(opcoesEvs(loja->loja())));
    return 0;
}

} // namespace
