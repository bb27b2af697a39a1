/*
 * Runs a chaos test of point-of-sale stations against a store database. The parent side (Rodada)
 * creates the store database on the chosen engine and a SQLite PDV database, seeds them, and
 * starts several copies of this same executable as stations, each reaching the store through its
 * own Retransmissor relay. Each station records items on a timer and reports every event as one
 * stdout line; the parent feeds those lines through ler and linha while its phases spin the event
 * loop. The phases are online, silence, cut, a cashier close, return, a station killed mid-send
 * and restarted, a second cut, and drain. Afterwards conferir checks the store tables, the
 * journals and the fake printer's captures against what the stations reported.
 */
#include "caos_loja.h"

#include "apoio/retransmissor.h"
#include "apoio/semente.h"
#include "canal_banco.h"
#include "endereco_banco.h"
#include "envio_lancamentos.h"
#include "erros.h"
#include "escpos.h"
#include "gravacao_consumo.h"
#include "loja.h"
#include "modulo.h"
#include "pedidos_pendentes.h"
#include "reenvio_pedidos.h"
#include "tst_escpos_impressora_falsa.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSocketNotifier>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

// Names of the variables the parent puts in each station's environment; the mere presence of
// kPasta is what makes a process run as a station.
const char *const kPasta = "VUVAVIR_CAOS_LOJA_PASTA";
const char *const kPdvVar = "VUVAVIR_CAOS_LOJA_PDV";
const char *const kLojaVar = "VUVAVIR_CAOS_LOJA_LOJA";
const char *const kEstacaoVar = "VUVAVIR_CAOS_LOJA_ESTACAO";
const char *const kPrimeiroVar = "VUVAVIR_CAOS_LOJA_PRIMEIRO";
const char *const kSementeVar = "VUVAVIR_CAOS_LOJA_SEMENTE";
const char *const kMesasVar = "VUVAVIR_CAOS_LOJA_MESAS";
const char *const kIntervaloVar = "VUVAVIR_CAOS_LOJA_INTERVALO";

// Product and attendant codes that fases seeds in the store and that every station records and
// opens numbers with.
const QString kProduto = QStringLiteral("000001");
const QString kFuncionario = QStringLiteral("000001");
// The reprint marker as the printer receives it, in CP860, and the four bytes searched for in each
// capture to tell that a ticket reached its cut.
const QByteArray kReimpressao = EscPos::paraCp860(QStringLiteral("REIMPRESSÃO"));
const QByteArray kCorte("\x1dV\x42\x00", 4);

// The numbers opened at the stations while the store is out: the first at
// two stations, the second at one.
constexpr int kAbertaEmDuas = 21;
constexpr int kAbertaEmUma = 22;

// Runs a nested event loop for ms milliseconds, so process output, timers and socket notifiers are
// delivered while the caller waits; this is how linha gets fed during the phases.
void girar(int ms)
{
    QEventLoop laco;
    QTimer::singleShot(ms, &laco, &QEventLoop::quit);
    laco.exec();
}

// The condition is tested before any spinning, so a condition that already holds returns true at
// once; otherwise it is polled every 10 ms, and false comes back only after more than ms have
// elapsed.
bool esperarAte(const std::function<bool()> &condicao, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!condicao()) {
        if (t.elapsed() > ms)
            return false;
        girar(10);
    }
    return true;
}

// Newlines become spaces so each message is exactly one line for the parent's splitter, and stdout
// is flushed because it is a pipe the parent reads as the lines arrive.
void dizer(const QString &linha)
{
    QString umaLinha = linha;
    umaLinha.replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::printf("%s\n", qUtf8Printable(umaLinha));
    std::fflush(stdout);
}

// Three digits with zero padding, e.g. 7 gives "007"; it is the label passed to the recording and
// the one expected in the reopen warning.
QString rotulo(int mesa) { return QStringLiteral("%1").arg(mesa, 3, 10, QLatin1Char('0')); }

// Journal items are *.json files, so counting them gives how many items a station still holds
// unsent.
int arquivosCom(const QString &pasta, const QString &filtro)
{
    return int(QDir(pasta).entryList({filtro}, QDir::Files).size());
}

} // namespace

bool ehEstacaoCaosLoja() { return qEnvironmentVariableIsSet(kPasta); }

// The station: the window's "Gravar" on a random table every 30-60 ms;
// while the store is out, also on the last shared table and on the numbers
// it opened. Tells the parent, one line each, what the waiter would see.
// Reads "abrir N" and "drenar" on its input.
int estacaoCaosLoja()
{
    // Everything comes from the parent's environment. intervalo is "min,max" and max is never
    // below min, e.g. "30,60" gives 30..60 ms, while "50,20" gives 50..50.
    const QString pasta = qEnvironmentVariable(kPasta);
    const int estacao = qEnvironmentVariableIntValue(kEstacaoVar);
    int proximo = qEnvironmentVariableIntValue(kPrimeiroVar);
    const int mesas = qEnvironmentVariableIntValue(kMesasVar);
    const QStringList intervalo = qEnvironmentVariable(kIntervaloVar).split(QLatin1Char(','));
    const int intervaloMin = intervalo.value(0).toInt();
    const int intervaloMax = std::max(intervaloMin, intervalo.value(1).toInt());
    // Seeded from the environment, so a given station life makes the same choice of tables on
    // every run with the same seed.
    QRandomGenerator sorte(static_cast<quint32>(qEnvironmentVariable(kSementeVar).toUInt()));

    // Short limits: a silent store is given up on in 2 s, and looked for
    // again every 300 ms.
    TempoLimiteBanco::definir(2);
    OpcoesBanco opcoes;
    // The PDV database is a SQLite file path, while the store address has already been rewritten
    // by the parent to go through this station's relay.
    opcoes.pdv = configDeEndereco(QStringLiteral("sqlite:") + qEnvironmentVariable(kPdvVar));
    opcoes.loja = configDeEndereco(qEnvironmentVariable(kLojaVar));
    TfrmModulo modulo(opcoes);
    // Probes for the store every 300 ms, so a return after a cut is noticed quickly.
    modulo.Conexao().definirIntervaloSonda(300);
    Loja &loja = modulo.loja();
    // The journal and the product copy live in the station's folder, where the parent counts
    // journal files through Estacao::diario.
    loja.usarDiario(pasta + QStringLiteral("/diario"));
    loja.definirCopia(pasta + QStringLiteral("/copia.db"));
    // Channel loss and return become "fora" and "dentro" lines, which set Estacao::fora in the
    // parent.
    QObject::connect(&modulo.Conexao(), &CanalBanco::perdida, &modulo, [] { dizer(QStringLiteral("fora")); });
    QObject::connect(&modulo.Conexao(), &CanalBanco::restabelecida, &modulo, [] { dizer(QStringLiteral("dentro")); });
    EnvioLancamentos &envio = loja.envio();
    QObject::connect(&envio, &EnvioLancamentos::progresso, &modulo,
                     [](int e, int t) { dizer(QStringLiteral("progresso %1 %2").arg(e).arg(t)); });
    QObject::connect(&envio, &EnvioLancamentos::concluido, &modulo, [](int n) { dizer(QStringLiteral("concluido %1").arg(n)); });
    QObject::connect(&envio, &EnvioLancamentos::mesaReaberta, &modulo, [](const QString &t) { dizer(QStringLiteral("reaberta ") + t); });
    QObject::connect(&envio, &EnvioLancamentos::recusado, &modulo, [](const QString &t) { dizer(QStringLiteral("recusado ") + t); });
    // On a restart after SIGKILL this reports how many items survived in the journal.
    dizer(QStringLiteral("guardados %1").arg(loja.itensGuardados()));

    // Started as a waiter starts the program again: until the store answers.
    QElapsedTimer inicio;
    inicio.start();
    bool conectado = false;
    QString ultimoErro;
    // Connects once, then calls iniciar only when the channel reports the store available. Errors
    // are reported only when their text changes, to avoid flooding the parent. The loop gives up
    // with exit code 3 after 60 s.
    while (true) {
        try {
            if (!conectado) {
                modulo.DataModuleCreate();
                conectado = true;
            }
            if (modulo.Conexao().disponivel()) {
                loja.iniciar();
                break;
            }
        } catch (const ErroVuvavir &e) {
            if (e.texto() != ultimoErro)
                dizer(QStringLiteral("semloja %1").arg(e.texto()));
            ultimoErro = e.texto();
        }
        if (inicio.elapsed() > 60000)
            return 3;
        girar(200);
    }
    // Without a journal nothing could be kept while the store is out, so the station stops with
    // exit code 4.
    if (!loja.guardaItens()) {
        dizer(QStringLiteral("sem diário"));
        return 4;
    }

    // Connection and state deadlines of 1000 are given to each print, so the fake printer's drops
    // fail quickly and go to the retry path.
    ServicoImpressao servico(QString(), [](const DocumentoImpresso &d, const DestinoImpressao &destino) {
        PrazosEscPos p;
        p.conexao = 1000;
        p.estado = 1000;
        return imprimirComPrazos(d, destino, p);
    });
    // The outbox of pending orders lives in the station folder too, so a killed station finds them
    // again on restart.
    PedidosPendentes pendentes(pasta + QStringLiteral("/pedidos"));
    ReenvioPedidos reenvio(pendentes, servico);
    reenvio.iniciar(200);
    GravacaoConsumo gravacao(modulo, servico, Relogio());
    QObject contexto;
    QList<int> abertasAqui;
    bool drenando = false;
    // The parent waits for this line from every station before starting the phases.
    dizer(QStringLiteral("pronta"));

    // Records one item as the window's "Gravar" would. The print result arrives later through the
    // callback as an "impresso" or "falhou" line.
    const auto gravarUm = [&] {
        // Retries that are due go at once (the pauses are for real kitchens).
        reenvio.tentarVencidos(QDateTime::currentDateTimeUtc().addSecs(3600));
        const bool fora = loja.foraDoAr();
        // bounded(mesas - 1) yields 0..mesas-2, so online items go to tables 1..mesas-1; e.g.
        // mesas 10 gives tables 1..9. The last table, the one closed at the cashier, is chosen
        // only while out. Choice 0 of 4 picks it, and choice 1 picks a number this station opened
        // while out.
        int mesa = 1 + int(sorte.bounded(mesas - 1));
        if (fora) {
            const int escolha = int(sorte.bounded(4));
            if (escolha == 0)
                mesa = mesas;
            else if (escolha == 1 && !abertasAqui.isEmpty())
                mesa = abertasAqui.at(int(sorte.bounded(int(abertasAqui.size()))));
        }
        // Name is S<station>-<six digits>. The counter starts at vidas*100000+1, so lives never
        // share names; e.g. station 2's second life begins at "S2-100001". The pattern matches the
        // regexes in conferir.
        const QString nome = QStringLiteral("S%1-%2").arg(estacao).arg(proximo++, 6, 10, QLatin1Char('0'));
        ItemNovo novo;
        novo.codMesa = mesa;
        novo.codProduto = kProduto;
        novo.produto = nome;
        novo.qtde = 1;
        novo.unitario = 9.9;
        try {
            if (fora) {
                // With the store out the product comes from the copy.
                const QList<Produto> achados = loja.produtosPorCodigo(kProduto);
                if (achados.isEmpty()) {
                    dizer(QStringLiteral("semcopia %1").arg(nome));
                    return;
                }
                novo.unitario = achados.constFirst().precovenda;
            }
            novo.total = novo.qtde * novo.unitario;
            QElapsedTimer tempo;
            tempo.start();
            const GravacaoConsumo::Resultado r =
                gravacao.gravarComTicket(rotulo(mesa), novo, reenvio, &contexto, [nome](const ResultadoImpressao &ri) {
                    dizer(QStringLiteral("%1 %2").arg(ri.ok() ? QStringLiteral("impresso") : QStringLiteral("falhou"), nome));
                });
            // Fields are name, table, "diario" or "loja", and milliseconds to two decimals; linha
            // reads them by position 1 to 4.
            dizer(QStringLiteral("gravado %1 %2 %3 %4")
                      .arg(nome)
                      .arg(mesa)
                      .arg(r.destino == Loja::Destino::NoDiario ? QStringLiteral("diario") : QStringLiteral("loja"))
                      .arg(tempo.nsecsElapsed() / 1e6, 0, 'f', 2));
            if (!r.guardado)
                dizer(QStringLiteral("naoguardado %1").arg(nome));
        } catch (const std::exception &e) {
            dizer(QStringLiteral("erro %1 %2 %3").arg(nome).arg(mesa).arg(QString::fromUtf8(e.what())));
        }
    };

    // Each firing records one item and then re-arms itself with a delay in [min,max] inclusive;
    // e.g. 30,60 gives bounded(31), so 30..60 ms. Once drenando is set, the chain stops.
    std::function<void()> agendar;
    agendar = [&] {
        QTimer::singleShot(intervaloMin + int(sorte.bounded(intervaloMax - intervaloMin + 1)), &contexto, [&] {
            if (drenando)
                return;
            gravarUm();
            agendar();
        });
    };
    agendar();

    // Draining: nothing new; the journal and the outbox sent, then out.
    QTimer drenagem;
    // Every 100 ms it pushes the retries and the journal, and it exits 0 only when the store is
    // up, the journal is empty, nothing is being sent and both outbox views are empty.
    QObject::connect(&drenagem, &QTimer::timeout, &contexto, [&] {
        reenvio.tentarVencidos(QDateTime::currentDateTimeUtc().addSecs(3600));
        loja.envio().enviar();
        if (!loja.foraDoAr() && loja.itensGuardados() == 0 && !loja.envio().enviando() && reenvio.quantidade() == 0
            && reenvio.listar().isEmpty() && pendentes.listar().isEmpty()) {
            dizer(QStringLiteral("drenada"));
            QCoreApplication::exit(0);
        }
    });

    QByteArray entrada;
    // Commands arrive on stdin from the parent's mandar. End of input or a read error disables the
    // notifier, so it does not fire again.
    QSocketNotifier leitor(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&leitor, &QSocketNotifier::activated, &contexto, [&] {
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            leitor.setEnabled(false);
            return;
        }
        entrada.append(buf, n);
        qsizetype fim;
        // Handles only complete lines, leaving any partial command in entrada for the next read.
        while ((fim = entrada.indexOf('\n')) >= 0) {
            const QStringList partes = QString::fromUtf8(entrada.left(fim)).split(QLatin1Char(' '));
            entrada.remove(0, fim + 1);
            if (partes.value(0) == QLatin1String("abrir")) {
                const int n = partes.value(1).toInt();
                try {
                    // Only numbers opened while out go to abertasAqui, which gravarUm may then
                    // choose; the reply carries 1 or 0 for whether it opened.
                    const bool abriu = loja.abrirNumero(n, QDateTime::currentDateTime(), kFuncionario, QStringLiteral("ANA"));
                    if (abriu && loja.foraDoAr())
                        abertasAqui.append(n);
                    dizer(QStringLiteral("aberto %1 %2").arg(n).arg(abriu ? 1 : 0));
                } catch (const ErroVuvavir &e) {
                    dizer(QStringLiteral("naoaberto %1 %2").arg(n).arg(e.texto()));
                }
            } else if (partes.value(0) == QLatin1String("drenar")) {
                // Stops new recordings and starts the drain timer; the process then ends through
                // QCoreApplication::exit(0) in that timer.
                drenando = true;
                drenagem.start(100);
            }
        }
    });
    return QCoreApplication::exec();
}

// The arguments fill the lowest remaining placeholder in turn, so the last one fills %19, the
// emptying rate. noDiario*1000/esvaziarMs, e.g. 50 items emptied in 2500 ms gives 20 items/s. When
// the emptying time is unknown, "?" is shown instead.
QString ResultadoCaosLoja::resumo() const
{
    return QStringLiteral("%1 itens gravados (%2 no diário, %3 recusados na hora), %4 pagos no caixa, %5 sem confirmação "
                          "(estação morta), %6 itens de estação no banco; %7 tickets, %8 reimpressões; %9 no diário da estação "
                          "morta; fora %10 s, diários vazios %11 s após a volta (%19 itens/s), drenagem %12 s; %13 itens/s online; %14 s no "
                          "total; \"Gravar\" no banco %15 / %16 ms, no diário %17 / %18 ms (mediana / p99)")
        .arg(gravados)
        .arg(noDiario)
        .arg(recusadosNaHora)
        .arg(pagos)
        .arg(semConfirmacao)
        .arg(linhasLoja)
        .arg(tickets)
        .arg(reimpressoes)
        .arg(guardadosNaMorte)
        .arg(foraMs / 1000.0, 0, 'f', 1)
        .arg(esvaziarMs < 0 ? QStringLiteral("?") : QString::number(esvaziarMs / 1000.0, 'f', 1))
        .arg(drenagemMs / 1000.0, 0, 'f', 1)
        .arg(porSegundoOnline, 0, 'f', 1)
        .arg(duracaoMs / 1000.0, 0, 'f', 1)
        .arg(gravarLojaMs.first, 0, 'f', 1)
        .arg(gravarLojaMs.second, 0, 'f', 1)
        .arg(gravarDiarioMs.first, 0, 'f', 1)
        .arg(gravarDiarioMs.second, 0, 'f', 1)
        .arg(esvaziarMs > 0 ? QString::number(noDiario * 1000.0 / double(esvaziarMs), 'f', 0) : QStringLiteral("?"));
}

namespace {

// One station program as the parent sees it.
struct Estacao
{
    // resto holds a partial stdout line. vidas counts how often the station was started, feeding
    // its name counter and seed. pronta, fora, drenada and progressos describe the current life
    // only.
    int numero = 0;
    QString pasta;
    std::unique_ptr<QProcess> processo;
    QByteArray resto;
    bool pronta = false;
    bool fora = false;
    bool drenada = false;
    int progressos = 0;
    int vidas = 0;
    // Must match the folder the station passes to usarDiario.
    QString diario() const { return pasta + QStringLiteral("/diario"); }
};

// One chaos run. rodar wraps fases, fases drives the phases and ends by calling conferir, and
// linha fills the "what the stations said" fields as their output arrives during the waits.
class Rodada
{
public:
    // The run's own generator, from the same seed, picks the killed station and the pauses around
    // it, so a seed replays the run.
    explicit Rodada(const OpcoesCaosLoja &o) : m_o(o), m_sorte(o.semente) {}
    ResultadoCaosLoja rodar();

private:
    // Failures accumulate and the run goes on; rodar reacts to a non-empty list.
    void falhar(const QString &texto) { m_r.falhas.append(texto); }
    void anotar(const QString &texto)
    {
        // Timestamps each note in seconds since rodar started the clock.
        m_r.registro.append(QStringLiteral("%1 s: %2").arg(m_relogio.elapsed() / 1000.0, 0, 'f', 1).arg(texto));
    }
    bool iniciarEstacao(Estacao &e);
    void ler(Estacao &e);
    void linha(Estacao &e, const QString &l);
    void mandar(Estacao &e, const QByteArray &comando) { e.processo->write(comando + '\n'); }
    // Applies one relay action, such as silence, cut or return, to every station's relay at once.
    void todos(void (Retransmissor::*modo)())
    {
        for (auto &r : m_redes)
            (r.get()->*modo)();
    }
    // True when every station last reported "fora"; with no stations it is true.
    bool todasFora()
    {
        for (const Estacao &e : m_estacoes)
            if (!e.fora)
                return false;
        return true;
    }
    // Sums journal items over all stations; the watcher in fases takes zero as "journals emptied".
    int guardadosAgora() const
    {
        int n = 0;
        for (const Estacao &e : m_estacoes)
            n += arquivosCom(e.diario(), QStringLiteral("*.json"));
        return n;
    }
    void fases();
    void fecharNoCaixa();
    void conferir();

    OpcoesCaosLoja m_o;
    QRandomGenerator m_sorte;
    ResultadoCaosLoja m_r;
    QElapsedTimer m_relogio;
    QTemporaryDir m_dir;
    std::unique_ptr<BancoTeste> m_loja;
    std::unique_ptr<BancoTeste> m_pdv;
    std::unique_ptr<ImpressoraFalsa> m_impressora;
    // One relay per station, at index numero - 1, which iniciarEstacao uses to rewrite that
    // station's store address.
    std::vector<std::unique_ptr<Retransmissor>> m_redes;
    // Resized once before any station starts and never afterwards, because iniciarEstacao's output
    // handler keeps a reference to its element.
    std::vector<Estacao> m_estacoes;
    // Base environment shared by all stations; iniciarEstacao adds the per-station values to a
    // copy of it.
    QProcessEnvironment m_ambiente;

    // What the stations said.
    QHash<QString, int> m_gravados; // name -> table told
    QSet<QString> m_recusadosNaHora;
    QStringList m_motivosRecusa; // the first few
    QSet<QString> m_naoGuardados;
    QStringList m_ditoImpressoSemCopia;
    QStringList m_reabertas;
    QStringList m_recusados;
    QStringList m_estranhos;
    // Filled only from "aberto N 1" replies.
    QHash<int, QList<int>> m_abertos; // number -> stations that opened it here
    QSet<QString> m_gravadosNaMesaFechada; // on the closed table once it was closed
    bool m_mesaFechada = false;
    // Items recorded straight to the store during the two online windows; with m_msOnline it gives
    // the online rate.
    int m_naLojaOnline = 0;
    QList<double> m_tempoLoja, m_tempoDiario; // "Gravar", ms
    qint64 m_msOnline = 0;

    // Closed at the cashier: their names and r000002.codigo.
    QSet<QString> m_pagos;
    // Codes of the items deleted at the cashier, so their leftover marks are not counted as marks
    // without a row.
    QSet<qint64> m_codigosPagos;
};

// The seed mixes run, station and life, e.g. semente 5, station 2, first life: 155 + 14 + 0 = 169.
// The store address has "@<server>/" replaced by "@<relay>/", so all the station's traffic passes
// its relay. Per-life state is reset before the new process starts.
bool Rodada::iniciarEstacao(Estacao &e)
{
    QProcessEnvironment a = m_ambiente;
    a.insert(QString::fromLatin1(kPasta), e.pasta);
    a.insert(QString::fromLatin1(kEstacaoVar), QString::number(e.numero));
    a.insert(QString::fromLatin1(kPrimeiroVar), QString::number(e.vidas * 100000 + 1));
    a.insert(QString::fromLatin1(kSementeVar), QString::number(m_o.semente * 31u + quint32(e.numero) * 7u + quint32(e.vidas)));
    a.insert(QString::fromLatin1(kLojaVar), m_ambiente.value(QString::fromLatin1(kLojaVar)).replace(QStringLiteral("@%1/").arg(m_loja->server()),
                                                           QStringLiteral("@%1/").arg(m_redes.at(size_t(e.numero - 1))->endereco())));
    ++e.vidas;
    e.pronta = false;
    e.fora = false;
    e.drenada = false;
    e.progressos = 0;
    e.resto.clear();
    e.processo = std::make_unique<QProcess>();
    QProcess &p = *e.processo;
    p.setProcessEnvironment(a);
    p.setProgram(QCoreApplication::applicationFilePath());
    // Appended, so all lives of a station share one stderr file, which rodar quotes on failure.
    p.setStandardErrorFile(e.pasta + QStringLiteral("/stderr.txt"), QIODevice::Append);
    // The handler's context is the process object, so it goes away with the process on the next
    // restart.
    QObject::connect(&p, &QProcess::readyReadStandardOutput, &p, [this, &e] { ler(e); });
    p.start();
    return p.waitForStarted(5000);
}

// Also called after a kill or exit to collect the lines written before the end; only complete
// lines are handed to linha.
void Rodada::ler(Estacao &e)
{
    if (!e.processo)
        return;
    e.resto.append(e.processo->readAllStandardOutput());
    qsizetype fim;
    while ((fim = e.resto.indexOf('\n')) >= 0) {
        const QString l = QString::fromUtf8(e.resto.left(fim));
        e.resto.remove(0, fim + 1);
        linha(e, l);
    }
}

// Lines are split on spaces with the type first and a name second. "falhou" is accepted silently,
// and anything unknown is kept as strange, which fails the run.
void Rodada::linha(Estacao &e, const QString &l)
{
    const QString tipo = l.section(QLatin1Char(' '), 0, 0);
    const QString nome = l.section(QLatin1Char(' '), 1, 1);
    if (tipo == QLatin1String("gravado")) {
        const int mesa = l.section(QLatin1Char(' '), 2, 2).toInt();
        const bool noDiario = l.section(QLatin1Char(' '), 3, 3) == QLatin1String("diario");
        if (m_gravados.contains(nome))
            falhar(QStringLiteral("%1 dito gravado duas vezes").arg(nome));
        m_gravados.insert(nome, mesa);
        m_r.noDiario += noDiario;
        (noDiario ? m_tempoDiario : m_tempoLoja).append(l.section(QLatin1Char(' '), 4, 4).toDouble());
        // The last table after the cashier close: such items prove the journals reopened it.
        if (mesa == m_o.mesas && m_mesaFechada)
            m_gravadosNaMesaFechada.insert(nome);
    } else if (tipo == QLatin1String("erro")) {
        m_recusadosNaHora.insert(nome);
        if (m_motivosRecusa.size() < 3)
            m_motivosRecusa.append(QStringLiteral("S%1: %2").arg(e.numero).arg(l));
    } else if (tipo == QLatin1String("naoguardado")) {
        m_naoGuardados.insert(nome);
    } else if (tipo == QLatin1String("impresso")) {
        // The station heard the printer confirm it: it is there now.
        const QByteArray bytes = EscPos::paraCp860(nome);
        bool achou = false;
        // Confirmed only if some captured connection holds both the name and the cut bytes.
        for (const QByteArray &c : m_impressora->porConexao())
            achou = achou || (c.contains(bytes) && c.contains(kCorte));
        if (!achou)
            m_ditoImpressoSemCopia.append(nome);
    } else if (tipo == QLatin1String("fora")) {
        e.fora = true;
        anotar(QStringLiteral("S%1 fora do ar").arg(e.numero));
    } else if (tipo == QLatin1String("dentro")) {
        e.fora = false;
        anotar(QStringLiteral("S%1 de volta").arg(e.numero));
    } else if (tipo == QLatin1String("pronta")) {
        e.pronta = true;
        anotar(QStringLiteral("S%1 pronta").arg(e.numero));
    } else if (tipo == QLatin1String("progresso")) {
        ++e.progressos;
        if (e.progressos == 1)
            anotar(QStringLiteral("S%1 enviando o diário: %2").arg(e.numero).arg(l));
    } else if (tipo == QLatin1String("concluido") || tipo == QLatin1String("guardados") || tipo == QLatin1String("semloja")) {
        anotar(QStringLiteral("S%1: %2").arg(e.numero).arg(l));
    } else if (tipo == QLatin1String("reaberta")) {
        m_reabertas.append(l.mid(tipo.size() + 1));
        anotar(QStringLiteral("S%1: %2").arg(e.numero).arg(l));
    } else if (tipo == QLatin1String("recusado")) {
        m_recusados.append(QStringLiteral("S%1: %2").arg(e.numero).arg(l));
    } else if (tipo == QLatin1String("aberto")) {
        if (l.section(QLatin1Char(' '), 2, 2) == QLatin1String("1"))
            m_abertos[nome.toInt()].append(e.numero);
        anotar(QStringLiteral("S%1: %2").arg(e.numero).arg(l));
    } else if (tipo == QLatin1String("drenada")) {
        e.drenada = true;
        anotar(QStringLiteral("S%1 drenada").arg(e.numero));
    } else if (tipo != QLatin1String("falhou")) {
        m_estranhos.append(QStringLiteral("S%1: %2").arg(e.numero).arg(l));
    }
}

// The table's items and its opening row are deleted, but its vuvavir_lancamento marks are left.
// The codes and names read first become the paid set that conferir allows for.
void Rodada::fecharNoCaixa()
{
    // As the point-of-sale system does: the table's items and its opening
    // go; the marks stay.
    const int mesa = m_o.mesas;
    QSqlQuery q(m_loja->conexao().banco());
    q.prepare(QStringLiteral("select codigo, produto from r000002 where cod_mesa = ?"));
    q.addBindValue(mesa);
    if (!q.exec()) {
        falhar(QStringLiteral("fechamento no caixa: ") + q.lastError().text());
        return;
    }
    while (q.next()) {
        m_codigosPagos.insert(q.value(0).toLongLong());
        m_pagos.insert(q.value(1).toString());
    }
    m_loja->exec(QStringLiteral("delete from r000002 where cod_mesa = ?"), {mesa});
    m_loja->exec(QStringLiteral("delete from r000001 where codigo = ?"), {mesa});
    m_mesaFechada = true;
    anotar(QStringLiteral("mesa %1 fechada no caixa (%2 itens)").arg(mesa).arg(m_pagos.size()));
}

// Runs every phase in order and returns early after a fatal failure. Stations are killed with
// encerrar on those paths once they exist.
void Rodada::fases()
{
    QString motivo;
    m_loja = BancoTeste::criar(m_o.motor, BaseEsquema::Loja, &motivo);
    m_pdv = BancoTeste::criar(Motor::SQLite, BaseEsquema::Pdv, &motivo);
    if (!m_loja || !m_pdv) {
        falhar(motivo);
        return;
    }
    if (m_o.semChave)
        Semente::tirarChaveUnica(*m_loja);
    // Every table is opened in the store, and the last one also gets the single item ANTES-1, so
    // that table is the one closed later.
    Semente::produto(*m_loja, kProduto, QStringLiteral("CHOPP"), 9.9);
    Semente::funcionario(*m_loja, kFuncionario, QStringLiteral("ANA"));
    for (int m = 1; m <= m_o.mesas; ++m)
        Semente::mesaAberta(*m_loja, m);
    // The table closed at the cashier has only this item of before.
    Semente::item(*m_loja, Semente::Item{m_o.mesas, kProduto, QStringLiteral("ANTES-1"), 1, 9.9});
    m_impressora = std::make_unique<ImpressoraFalsa>();
    // The PDV's parameters point the kitchen printer port at the fake printer, and the product is
    // sent to printer '1'.
    m_pdv->exec(QStringLiteral("insert into parametros (QT_MESA, HABILITA_IMP_COZ, IMPRESSORA_COZINHA_PORTA) values (40, 0, ?)"),
                {m_impressora->nome()});
    m_pdv->exec(QStringLiteral("insert into estoque (codigo, IMP_ALVO) values (?, '1')"), {kProduto});

    const QString server = m_loja->server();
    // Uses the server's port when given, otherwise 3050 for Firebird and 3306 for the rest; an
    // empty host falls back to 127.0.0.1.
    const quint16 porta = quint16(server.contains(QLatin1Char(':')) ? server.section(QLatin1Char(':'), -1).toUInt()
                                                                    : (m_o.motor == Motor::Firebird ? 3050 : 3306));
    const QString host = server.section(QLatin1Char(':'), 0, 0);
    m_ambiente = QProcessEnvironment::systemEnvironment();
    m_ambiente.insert(QString::fromLatin1(kPdvVar), m_pdv->database());
    m_ambiente.insert(QString::fromLatin1(kLojaVar), m_loja->endereco());
    m_ambiente.insert(QString::fromLatin1(kMesasVar), QString::number(m_o.mesas));
    m_ambiente.insert(QString::fromLatin1(kIntervaloVar), QStringLiteral("%1,%2").arg(m_o.intervaloMinMs).arg(m_o.intervaloMaxMs));
    // Offscreen platform and XDG folders inside the run's temporary folder, so the stations keep
    // their data and settings there.
    m_ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_ambiente.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("dados")));
    m_ambiente.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));

    m_estacoes.resize(size_t(m_o.estacoes));
    for (int i = 0; i < m_o.estacoes; ++i) {
        m_redes.push_back(std::make_unique<Retransmissor>(host.isEmpty() ? QStringLiteral("127.0.0.1") : host, porta));
        Estacao &e = m_estacoes.at(size_t(i));
        e.numero = i + 1;
        e.pasta = m_dir.filePath(QStringLiteral("estacao%1").arg(e.numero));
        QDir().mkpath(e.pasta);
    }
    for (Estacao &e : m_estacoes) {
        if (!iniciarEstacao(e)) {
            falhar(QStringLiteral("a estação %1 não iniciou").arg(e.numero));
            return;
        }
    }
    const auto todasProntas = [this] {
        for (const Estacao &e : m_estacoes)
            if (!e.pronta)
                return false;
        return true;
    };
    // Kills any still-running station with SIGKILL and waits up to 5 s for each.
    const auto encerrar = [this] {
        for (Estacao &e : m_estacoes) {
            if (e.processo && e.processo->state() != QProcess::NotRunning) {
                ::kill(static_cast<pid_t>(e.processo->processId()), SIGKILL);
                e.processo->waitForFinished(5000);
            }
        }
    };
    if (!esperarAte(todasProntas, 60000)) {
        falhar(QStringLiteral("as estações não ficaram prontas em 60 s"));
        encerrar();
        return;
    }

    // Online.
    anotar(QStringLiteral("online"));
    // Items told as recorded minus journal ones equals store recordings. The difference across the
    // window is the online count, e.g. 120−20=100 before and 320−20=300 after adds 200.
    int gravadosAntes = int(m_gravados.size()) - m_r.noDiario;
    QElapsedTimer online;
    online.start();
    girar(m_o.antesMs);
    m_msOnline += online.elapsed();
    m_naLojaOnline += int(m_gravados.size()) - m_r.noDiario - gravadosAntes;

    // The store goes: silent (calls wait until their limit), then cut.
    QElapsedTimer fora;
    fora.start();
    anotar(QStringLiteral("silêncio"));
    // Silence first, so calls hang until the 2 s limit; that wait may time out unfailed, and only
    // after the cut must every station report "fora" within 8 s.
    todos(&Retransmissor::silenciar);
    esperarAte([this] { return todasFora(); }, 8000);
    anotar(QStringLiteral("corte"));
    todos(&Retransmissor::cortar);
    if (!esperarAte([this] { return todasFora(); }, 8000)) {
        falhar(QStringLiteral("uma estação não viu o banco cair"));
        encerrar();
        return;
    }
    // The kitchen printer resets twice right after a ticket's cut: those
    // go again, marked.
    m_impressora->derrubar(ImpressoraFalsa::Queda::DepoisDoFim, 2);
    // Numbers opened here (one at two stations), a table closed at the cashier.
    const int a = 0, b = 1, c = m_o.estacoes > 2 ? 2 : 1;
    mandar(m_estacoes.at(a), "abrir " + QByteArray::number(kAbertaEmDuas));
    mandar(m_estacoes.at(b), "abrir " + QByteArray::number(kAbertaEmDuas));
    mandar(m_estacoes.at(size_t(c)), "abrir " + QByteArray::number(kAbertaEmUma));
    // Closed while the store is out for the stations, so their journals will bring the table back
    // and a reopen warning is expected.
    fecharNoCaixa();
    girar(m_o.foraMs);

    // Back; the station chosen is killed once it is sending its journal.
    anotar(QStringLiteral("volta"));
    todos(&Retransmissor::voltar);
    // A second pair of printer drops, this time before a ticket's end, just as the journals start
    // sending; conferir expects at least four drops in all.
    m_impressora->derrubar(ImpressoraFalsa::Queda::AntesDoFim, 2);
    QElapsedTimer volta;
    volta.start();
    m_r.foraMs = fora.elapsed();
    // Every 50 ms notes the first moment since the return when all journals are empty.
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, &vigia, [&] {
        if (m_r.esvaziarMs < 0 && guardadosAgora() == 0)
            m_r.esvaziarMs = volta.elapsed();
    });
    vigia.start(50);
    // A random station is killed 0..399 ms after its first "progresso" line, i.e. at some point in
    // its journal sending.
    Estacao &vitima = m_estacoes.at(size_t(m_sorte.bounded(m_o.estacoes)));
    if (!esperarAte([&] { return vitima.progressos > 0; }, 15000)) {
        falhar(QStringLiteral("a estação %1 não começou a enviar o diário em 15 s").arg(vitima.numero));
        encerrar();
        return;
    }
    // Anywhere in its sending: in a batch, between two, or in a "Gravar".
    girar(int(m_sorte.bounded(400)));
    ::kill(static_cast<pid_t>(vitima.processo->processId()), SIGKILL);
    vitima.processo->waitForFinished(5000);
    // Collects what the victim wrote before dying, so its last "gravado" lines are not lost.
    ler(vitima);
    m_r.guardadosNaMorte = arquivosCom(vitima.diario(), QStringLiteral("*.json"));
    anotar(QStringLiteral("S%1 morta (SIGKILL) com %2 itens no diário").arg(vitima.numero).arg(m_r.guardadosNaMorte));
    // An empty journal at death would leave the restart nothing to send, so the case would not be
    // exercised.
    if (m_r.guardadosNaMorte == 0)
        falhar(QStringLiteral("a estação %1 morreu com o diário vazio: nada a enviar depois").arg(vitima.numero));
    girar(300);
    // The restart increments vidas, so the new life uses a fresh name range and seed.
    if (!iniciarEstacao(vitima)) {
        falhar(QStringLiteral("a estação %1 não reiniciou").arg(vitima.numero));
        encerrar();
        return;
    }
    girar(int(m_sorte.bounded(400)));
    anotar(QStringLiteral("segundo corte"));
    // A second cut while the restarted victim may still be sending its leftover journal; the wait
    // that follows needs every station ready again.
    todos(&Retransmissor::cortar);
    girar(m_o.corteMs);
    anotar(QStringLiteral("volta"));
    todos(&Retransmissor::voltar);
    if (!esperarAte(todasProntas, 60000)) {
        falhar(QStringLiteral("a estação %1 não voltou em 60 s").arg(vitima.numero));
        encerrar();
        return;
    }
    gravadosAntes = int(m_gravados.size()) - m_r.noDiario;
    online.restart();
    girar(m_o.depoisMs);
    m_msOnline += online.elapsed();
    m_naLojaOnline += int(m_gravados.size()) - m_r.noDiario - gravadosAntes;

    // The last sending.
    anotar(QStringLiteral("drenagem"));
    QElapsedTimer drenagem;
    drenagem.start();
    // All stations drain at once; success is every process exiting within drenagemMs.
    for (Estacao &e : m_estacoes)
        mandar(e, "drenar");
    const bool drenou = esperarAte(
        [this] {
            for (const Estacao &e : m_estacoes)
                if (e.processo->state() != QProcess::NotRunning)
                    return false;
            return true;
        },
        m_o.drenagemMs);
    m_r.drenagemMs = drenagem.elapsed();
    vigia.stop();
    for (Estacao &e : m_estacoes) {
        ler(e);
        // With TST_CAOS_LOJA_PILHAS set, a station stuck at drain gets gdb backtraces and a socket
        // and file-descriptor listing written into its folder.
        if (!drenou && e.processo->state() != QProcess::NotRunning && qEnvironmentVariableIsSet("TST_CAOS_LOJA_PILHAS")) {
            const QString pid = QString::number(e.processo->processId());
            QStringList args{QStringLiteral("-p"), pid, QStringLiteral("-batch"), QStringLiteral("-ex"), QStringLiteral("thread apply all bt")};
            for (int t = 1; t <= 12; ++t)
                args << QStringLiteral("-ex") << QStringLiteral("thread %1").arg(t) << QStringLiteral("-ex") << QStringLiteral("frame 0")
                     << QStringLiteral("-ex") << QStringLiteral("p *fds");
            QProcess gdb;
            gdb.setStandardOutputFile(e.pasta + QStringLiteral("/pilhas.txt"));
            gdb.setStandardErrorFile(e.pasta + QStringLiteral("/pilhas.txt"), QIODevice::Append);
            gdb.start(QStringLiteral("gdb"), args);
            gdb.waitForFinished(60000);
            QProcess ls;
            ls.setStandardOutputFile(e.pasta + QStringLiteral("/fds.txt"));
            ls.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("ls -l /proc/%1/fd; ss -tanpe | grep pid=%1,").arg(pid)});
            ls.waitForFinished(10000);
        }
        // A station still running failed to drain, and one that exited must have said "drenada"
        // and exited with code 0.
        if (!drenou && e.processo->state() != QProcess::NotRunning)
            falhar(QStringLiteral("a estação %1 não esvaziou o diário e os pedidos em %2 s (%3 no diário)")
                       .arg(e.numero)
                       .arg(m_o.drenagemMs / 1000)
                       .arg(arquivosCom(e.diario(), QStringLiteral("*.json"))));
        else if (!e.drenada || e.processo->exitCode() != 0)
            falhar(QStringLiteral("a estação %1 terminou com %2").arg(e.numero).arg(e.processo->exitCode()));
    }
    encerrar();
    // Catches an emptying the 50 ms watcher did not see before it stopped.
    if (m_r.esvaziarMs < 0 && guardadosAgora() == 0)
        m_r.esvaziarMs = volta.elapsed();
    conferir();
}

// On failure the temporary folder is kept and the last 15 non-empty stderr lines of each station
// go into the log.
ResultadoCaosLoja Rodada::rodar()
{
    m_relogio.start();
    fases();
    m_r.duracaoMs = m_relogio.elapsed();
    if (!m_r.falhas.isEmpty()) {
        m_dir.setAutoRemove(false);
        m_r.registro.append(QStringLiteral("pastas das estações guardadas em %1").arg(m_dir.path()));
        // The stations' own words, for the report.
        for (const Estacao &e : m_estacoes) {
            QFile f(e.pasta + QStringLiteral("/stderr.txt"));
            if (f.open(QIODevice::ReadOnly)) {
                const QList<QByteArray> linhas = f.readAll().split('\n');
                for (qsizetype i = std::max<qsizetype>(0, linhas.size() - 15); i < linhas.size(); ++i)
                    if (!linhas.at(i).isEmpty())
                        m_r.registro.append(QStringLiteral("S%1 stderr: %2").arg(e.numero).arg(QString::fromUtf8(linhas.at(i))));
            }
        }
    }
    return m_r;
}

// Compares what the stations said with the store, the journals and the printer, turning every
// mismatch into a failure, and fills the totals for resumo.
void Rodada::conferir()
{
    m_r.gravados = int(m_gravados.size());
    m_r.recusadosNaHora = int(m_recusadosNaHora.size());
    m_r.pagos = int(m_pagos.size());
    // Sorted copy, index min(n−1, floor(q·n)); e.g. 10 values: q 0.5 takes index 5, q 0.99 takes
    // index 9.
    const auto quantil = [](QList<double> v, double q) {
        if (v.isEmpty())
            return 0.0;
        std::sort(v.begin(), v.end());
        return v.at(std::min<qsizetype>(v.size() - 1, qsizetype(q * double(v.size()))));
    };
    m_r.gravarLojaMs = {quantil(m_tempoLoja, 0.5), quantil(m_tempoLoja, 0.99)};
    m_r.gravarDiarioMs = {quantil(m_tempoDiario, 0.5), quantil(m_tempoDiario, 0.99)};
    m_r.porSegundoOnline = m_msOnline > 0 ? m_naLojaOnline * 1000.0 / double(m_msOnline) : 0;
    const QRegularExpression deEstacao(QStringLiteral("^S\\d+-\\d{6}$"));

    // The store.
    QSqlQuery q(m_loja->conexao().banco());
    QHash<QString, int> vezes;
    QHash<QString, int> mesaNaLoja;
    QHash<qint64, QString> nomeDoCodigo;
    // vezes counts rows per name, mesaNaLoja keeps a name's table, and nomeDoCodigo maps codes of
    // station-made rows to their names; no row may be cancelled.
    if (!q.exec(QStringLiteral("select codigo, cod_mesa, produto, cancelado from r000002"))) {
        falhar(q.lastError().text());
        return;
    }
    while (q.next()) {
        const QString nome = q.value(2).toString();
        ++vezes[nome];
        mesaNaLoja.insert(nome, q.value(1).toInt());
        if (deEstacao.match(nome).hasMatch())
            nomeDoCodigo.insert(q.value(0).toLongLong(), nome);
        if (q.value(3).toInt() != 0)
            falhar(QStringLiteral("%1 cancelado sem que ninguém o cancelasse").arg(nome));
    }
    m_r.linhasLoja = int(nomeDoCodigo.size());
    QStringList duplicados, perdidos, pagosDeNovo, mesaErrada;
    for (auto i = vezes.cbegin(); i != vezes.cend(); ++i) {
        if (i.value() > 1)
            duplicados.append(QStringLiteral("%1 (%2×)").arg(i.key()).arg(i.value()));
        if (m_pagos.contains(i.key()))
            pagosDeNovo.append(i.key());
    }
    // A told item must be in the store or among the paid ones, and when in the store it must be on
    // the table it was told for.
    for (auto i = m_gravados.cbegin(); i != m_gravados.cend(); ++i) {
        if (!vezes.contains(i.key()) && !m_pagos.contains(i.key()))
            perdidos.append(i.key());
        else if (vezes.contains(i.key()) && mesaNaLoja.value(i.key()) != i.value())
            mesaErrada.append(QStringLiteral("%1 (%2 em vez de %3)").arg(i.key()).arg(mesaNaLoja.value(i.key())).arg(i.value()));
    }
    for (const QString &nome : std::as_const(m_recusadosNaHora))
        if (vezes.contains(nome) || m_pagos.contains(nome))
            falhar(QStringLiteral("%1, recusado na hora, está no banco").arg(nome));
    // Every table stays open and the journal takes what the store cannot:
    // the waiter is never turned away.
    if (!m_recusadosNaHora.isEmpty())
        falhar(QStringLiteral("%1 itens recusados na hora: %2").arg(m_recusadosNaHora.size()).arg(m_motivosRecusa.join(QLatin1String(" | "))));
    // Station rows in the store that were never told, typically the victim's recordings that
    // landed before it could report them.
    for (auto i = nomeDoCodigo.cbegin(); i != nomeDoCodigo.cend(); ++i)
        m_r.semConfirmacao += !m_gravados.contains(i.value()) && !m_recusadosNaHora.contains(i.value());
    if (!duplicados.isEmpty())
        falhar(QStringLiteral("itens em dobro: ") + duplicados.join(QLatin1String(", ")));
    if (!perdidos.isEmpty())
        falhar(QStringLiteral("ditos gravados e ausentes do banco: ") + perdidos.join(QLatin1String(", ")));
    if (!pagosDeNovo.isEmpty())
        falhar(QStringLiteral("pagos no caixa e de volta no banco: ") + pagosDeNovo.join(QLatin1String(", ")));
    if (!mesaErrada.isEmpty())
        falhar(QStringLiteral("na mesa errada: ") + mesaErrada.join(QLatin1String(", ")));

    // Every mark names one row, and every station's row has one mark.
    QHash<qint64, int> marcasPorCodigo;
    int marcasNulas = 0;
    if (!q.exec(QStringLiteral("select codigo_item from vuvavir_lancamento"))) {
        falhar(q.lastError().text());
        return;
    }
    while (q.next()) {
        if (q.value(0).isNull())
            ++marcasNulas;
        else
            ++marcasPorCodigo[q.value(0).toLongLong()];
    }
    QStringList marcasSemLinha, linhasSemMarca;
    for (auto i = marcasPorCodigo.cbegin(); i != marcasPorCodigo.cend(); ++i) {
        if (i.value() > 1)
            falhar(QStringLiteral("%1 marcas para o item %2").arg(i.value()).arg(i.key()));
        // A mark may point at a paid row, deleted at the cashier with its mark left behind; any
        // other code without a row is a failure.
        if (!nomeDoCodigo.contains(i.key()) && !m_codigosPagos.contains(i.key()))
            marcasSemLinha.append(QString::number(i.key()));
    }
    for (auto i = nomeDoCodigo.cbegin(); i != nomeDoCodigo.cend(); ++i)
        if (!marcasPorCodigo.contains(i.key()))
            linhasSemMarca.append(i.value());
    if (marcasNulas > 0)
        falhar(QStringLiteral("%1 marcas sem o código do item").arg(marcasNulas));
    if (!marcasSemLinha.isEmpty())
        falhar(QStringLiteral("marcas sem item: ") + marcasSemLinha.join(QLatin1String(", ")));
    if (!linhasSemMarca.isEmpty())
        falhar(QStringLiteral("itens sem marca: ") + linhasSemMarca.join(QLatin1String(", ")));

    // The numbers: one opening each, no live item under a closed one.
    if (!q.exec(QStringLiteral("select codigo, count(*) from r000001 group by codigo having count(*) > 1")))
        falhar(q.lastError().text());
    while (q.next())
        falhar(QStringLiteral("a Mesa %1 aberta %2 vezes").arg(q.value(0).toInt()).arg(q.value(1).toInt()));
    // Live items whose number has no opening row; the cashier close deleted both together, so any
    // here came back without the opening.
    const int orfaos = m_loja->valor(QStringLiteral("select count(*) from r000002 where cancelado = 0 and cod_mesa not in "
                                                    "(select codigo from r000001)"))
                           .toInt();
    if (orfaos > 0)
        falhar(QStringLiteral("%1 itens vivos sob número sem abertura").arg(orfaos));
    for (const int n : {m_o.mesas, kAbertaEmDuas, kAbertaEmUma}) {
        if (m_loja->valor(QStringLiteral("select count(*) from r000001 where codigo = ?"), {n}).toInt() != 1)
            falhar(QStringLiteral("a Mesa %1 não está aberta no fim").arg(n));
    }
    // The numbers opened during the outage must have been created with the attendant code the
    // stations passed.
    for (const int n : {kAbertaEmDuas, kAbertaEmUma}) {
        // Opened here: its opening carries the attendant who opened it.
        if (m_loja->valor(QStringLiteral("select cod_funcionario from r000001 where codigo = ?"), {n}).toString() != kFuncionario)
            falhar(QStringLiteral("a Mesa %1 foi aberta sem a atendente").arg(n));
    }
    if (m_abertos.value(kAbertaEmDuas).size() != 2 || m_abertos.value(kAbertaEmUma).size() != 1)
        falhar(QStringLiteral("números abertos fora do ar: %1 estações abriram a %2, %3 a %4")
                   .arg(m_abertos.value(kAbertaEmDuas).size())
                   .arg(kAbertaEmDuas)
                   .arg(m_abertos.value(kAbertaEmUma).size())
                   .arg(kAbertaEmUma));
    // Station prefixes of items recorded on the number opened twice; both stations must have
    // written to it.
    QSet<QString> estacoesNaDuas;
    for (auto i = m_gravados.cbegin(); i != m_gravados.cend(); ++i)
        if (i.value() == kAbertaEmDuas)
            estacoesNaDuas.insert(i.key().section(QLatin1Char('-'), 0, 0));
    if (estacoesNaDuas.size() < 2)
        falhar(QStringLiteral("só %1 estação gravou na Mesa %2").arg(estacoesNaDuas.size()).arg(kAbertaEmDuas));

    // The table closed at the cashier, opened again by the journals: told.
    if (m_gravadosNaMesaFechada.isEmpty())
        falhar(QStringLiteral("nenhum item gravado na Mesa %1 depois de fechada no caixa").arg(m_o.mesas));
    // Every reopen notice must begin with this text for the closed table, and at least one must
    // arrive.
    const QString aviso = QStringLiteral("A Mesa %1 foi encerrada no caixa enquanto o banco estava fora: ").arg(rotulo(m_o.mesas));
    bool avisada = false;
    for (const QString &t : std::as_const(m_reabertas)) {
        avisada = avisada || t.startsWith(aviso);
        if (!t.startsWith(aviso))
            falhar(QStringLiteral("aviso de reabertura inesperado: ") + t);
    }
    if (!avisada)
        falhar(QStringLiteral("nenhuma estação avisou que a Mesa %1 foi reaberta").arg(rotulo(m_o.mesas)));
    if (!m_recusados.isEmpty())
        falhar(QStringLiteral("itens recusados no envio: ") + m_recusados.join(QLatin1String(" | ")));
    if (!m_estranhos.isEmpty())
        falhar(QStringLiteral("linhas inesperadas das estações: ") + m_estranhos.mid(0, 5).join(QLatin1String(" | ")));
    // Fewer than 20 journal recordings would mean the outage barely exercised the journal.
    if (m_r.noDiario < 20)
        falhar(QStringLiteral("só %1 itens gravados no diário").arg(m_r.noDiario));

    // Nothing left in the journals.
    for (const Estacao &e : m_estacoes) {
        // Files left as *.recusado count too: a journal set aside is not an empty one.
        const int restam = arquivosCom(e.diario(), QStringLiteral("*.json"));
        const int separados = arquivosCom(e.diario(), QStringLiteral("*.recusado"));
        if (restam + separados > 0)
            falhar(QStringLiteral("a estação %1 ficou com %2 itens no diário e %3 separados").arg(e.numero).arg(restam).arg(separados));
    }

    // The printer: every recorded item's ticket, copies marked, nothing
    // for an item that is not in.
    const QRegularExpression nomeNoTicket(QStringLiteral("S\\d+-\\d{6}"));
    QHash<QString, int> completas;
    QSet<QString> vistos;
    QStringList copiasSemMarca, semItem;
    const QList<QByteArray> conexoes = m_impressora->porConexao();
    // Captures are taken in connection order. A name seen again without the reprint marker is an
    // unmarked copy, each capture holding the cut counts as a complete ticket, and a name neither
    // in the store nor paid is a ticket without an item.
    for (const QByteArray &c : conexoes) {
        const QString texto = QString::fromLatin1(c);
        QSet<QString> nesta;
        for (auto it = nomeNoTicket.globalMatch(texto); it.hasNext();)
            nesta.insert(it.next().captured(0));
        if (nesta.isEmpty())
            continue;
        ++m_r.tickets;
        m_r.reimpressoes += c.contains(kReimpressao);
        for (const QString &nome : std::as_const(nesta)) {
            if (vistos.contains(nome) && !c.contains(kReimpressao))
                copiasSemMarca.append(nome);
            vistos.insert(nome);
            completas[nome] += c.contains(kCorte);
            if (!vezes.contains(nome) && !m_pagos.contains(nome))
                semItem.append(nome);
        }
    }
    QStringList semTicket, naLojaSemTicket;
    for (auto i = m_gravados.cbegin(); i != m_gravados.cend(); ++i)
        if (completas.value(i.key()) == 0)
            semTicket.append(i.key());
    // Store rows never told must also have been printed, which covers the victim's unconfirmed
    // recordings.
    for (const QString &nome : std::as_const(nomeDoCodigo))
        if (!m_gravados.contains(nome) && completas.value(nome) == 0)
            naLojaSemTicket.append(nome);
    if (!semTicket.isEmpty())
        falhar(QStringLiteral("gravados sem ticket na impressora: ") + semTicket.join(QLatin1String(", ")));
    if (!naLojaSemTicket.isEmpty())
        falhar(QStringLiteral("no banco, sem ticket na impressora (estação morta antes de confirmar): ")
               + naLojaSemTicket.join(QLatin1String(", ")));
    if (!copiasSemMarca.isEmpty())
        falhar(QStringLiteral("cópia sem REIMPRESSÃO: ") + copiasSemMarca.join(QLatin1String(", ")));
    if (!semItem.isEmpty())
        falhar(QStringLiteral("ticket de item que não está no banco: ") + semItem.join(QLatin1String(", ")));
    if (!m_naoGuardados.isEmpty())
        falhar(QStringLiteral("pedidos que a caixa de saída não guardou: ") + QStringList(m_naoGuardados.cbegin(), m_naoGuardados.cend()).join(QLatin1String(", ")));
    // Two drops out while out plus two on the return make at least four, and each drop must have
    // caused a marked reprint.
    if (m_impressora->quedasFeitas() < 4 || m_r.reimpressoes < m_impressora->quedasFeitas())
        falhar(QStringLiteral("%1 quedas da impressora, %2 reimpressões").arg(m_impressora->quedasFeitas()).arg(m_r.reimpressoes));
    if (!m_ditoImpressoSemCopia.isEmpty())
        falhar(QStringLiteral("dito impresso sem estar na impressora: ") + m_ditoImpressoSemCopia.join(QLatin1String(", ")));
}

} // namespace

// Entry point for the parent: one run per call, with its failures and log in the result.
ResultadoCaosLoja rodarCaosLoja(const OpcoesCaosLoja &opcoes)
{
    Rodada r(opcoes);
    return r.rodar();
}
