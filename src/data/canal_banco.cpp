#include "canal_banco.h"

#include "registro.h"
#include "thread_trabalho.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <atomic>
#include <mutex>

namespace TempoLimiteBanco {
namespace {
std::atomic<int> g_segundos{kTimeoutBancoPadrao};
}
int segundos() { return g_segundos.load(std::memory_order_relaxed); }
void definir(int s) { g_segundos.store(s > 0 ? s : kTimeoutBancoPadrao, std::memory_order_relaxed); }
} // namespace TempoLimiteBanco

namespace detalhe_canal {

// The connection of one worker thread: created, used and destroyed there.
struct Conectado
{
    QString nomeConexao;
    AbridorConexao abridor;
    // Set by the channel when it leaves this worker behind.
    std::shared_ptr<std::atomic<bool>> deixado = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<ConexaoBanco> conexao;
    // Gives up the connection's statement from the waiting thread.
    std::mutex mutexCancelamento;
    std::function<void()> cancelamento;

    void definirCancelamento(std::function<void()> c)
    {
        const std::lock_guard trava(mutexCancelamento);
        cancelamento = std::move(c);
    }
    void cancelar()
    {
        const std::lock_guard trava(mutexCancelamento);
        if (cancelamento)
            cancelamento();
    }

    ConexaoBanco &conexaoCom(const ConfigConexao &config)
    {
        if (!conexao) {
            conexao = std::make_unique<ConexaoBanco>(nomeConexao, abridor);
            conexao->definirDeixada(deixado);
        }
        if (!(conexao->config() == config)) {
            conexao->fechar();
            conexao->definirConfig(config);
        }
        return *conexao;
    }
};

// One call handed to a worker: written there, read by the caller once its
// answer has come.
struct Chamada
{
    RespostaChamada resposta;
    std::exception_ptr erro;
    bool falhouAoConectar = false;
    ConfigConexao config;
    QString no; // the node the connection reached
};

} // namespace detalhe_canal

using detalhe_canal::Chamada;
using detalhe_canal::Conectado;

namespace {

// The window's calls come in runs (a recording, then the map's refresh): the
// worker looks for the next one a little before it sleeps.
constexpr std::chrono::microseconds kOlharFila{300};

QString descreverTentativa(const QString &conexao, qsizetype numero, qsizetype total, const ConfigConexao &c)
{
    // Never the password.
    return QStringLiteral("%1, tentativa %2 de %3 (%4, servidor \"%5\", banco \"%6\", usuário \"%7\")")
        .arg(conexao)
        .arg(numero)
        .arg(total)
        .arg(c.valor(QStringLiteral("DriverID")), c.valor(QStringLiteral("Server")), c.valor(QStringLiteral("Database")),
             c.valor(QStringLiteral("User_Name")));
}

// Closes the worker's connection on its own thread, after whatever it is
// still doing.
void fecharNaThread(ThreadTrabalho &thread, std::shared_ptr<Conectado> conectado)
{
    thread.enfileirar([c = std::move(conectado)] { c->conexao.reset(); });
}

} // namespace

CanalBanco::CanalBanco(Lado lado, QString nomeConexao, AbridorConexao abridor, QObject *parent)
    : QObject(parent), m_lado(lado), m_nomeConexao(std::move(nomeConexao)), m_abridor(std::move(abridor))
{
    m_sonda.setInterval(2000);
    connect(&m_sonda, &QTimer::timeout, this, &CanalBanco::sondar);
}

CanalBanco::~CanalBanco()
{
    m_sonda.stop();
    if (m_sondaEmCurso)
        m_sondaEmCurso->resposta.naoAvisar();
    // A worker that answers closes its connection before we go; one stuck
    // in a driver call is left to end on its own, and so is one left
    // behind earlier.
    encerrarTrabalhador();
}

void CanalBanco::definirConfig(const ConfigConexao &config) { m_config = config; }

void CanalBanco::encerrarTrabalhador()
{
    if (!m_trabalhador)
        return;
    fecharNaThread(*m_trabalhador, std::exchange(m_conectado, nullptr));
    m_trabalhador->parar(1000);
    m_trabalhador.reset();
}

bool CanalBanco::temTrabalhadorPreso()
{
    if (m_preso && m_preso->terminou())
        m_preso.reset();
    return m_preso != nullptr;
}

template <typename F>
std::shared_ptr<Chamada> CanalBanco::enviar(F trabalho)
{
    if (!m_trabalhador) {
        const QString nome = QStringLiteral("%1_t%2").arg(m_nomeConexao).arg(++m_geracaoTrabalhador);
        m_trabalhador = std::make_unique<ThreadTrabalho>(nome, ThreadTrabalho::Prioridade::Normal, kOlharFila);
        m_conectado = std::make_shared<Conectado>();
        m_conectado->nomeConexao = nome;
        m_conectado->abridor = m_abridor;
    }
    auto chamada = std::make_shared<Chamada>();
    m_trabalhador->enfileirar([c = m_conectado, chamada, trabalho = std::move(trabalho)] {
        try {
            trabalho(*c, *chamada);
        } catch (...) {
            chamada->erro = std::current_exception();
        }
        chamada->resposta.chegar();
    });
    return chamada;
}

void CanalBanco::abandonarTrabalhador(const QString &motivo)
{
    if (!m_trabalhador)
        return;
    // Whatever the stuck call does once it returns, it opens no connection
    // of its own: nobody would give that one up.
    if (m_conectado)
        m_conectado->deixado->store(true);
    fecharNaThread(*m_trabalhador, std::exchange(m_conectado, nullptr));
    m_trabalhador->abandonar(motivo);
    // The one left behind before has ended by now (calls fail at once and
    // no probe starts while one is stuck); if not, it goes on unwatched.
    m_preso = std::move(m_trabalhador);
}

void CanalBanco::marcarPerdida()
{
    if (m_perdidaDesde.isValid())
        return;
    m_perdidaDesde = QDateTime::currentDateTimeUtc();
    qCWarning(lcConexao).noquote() << QStringLiteral("Sem conexão com o %1; nova tentativa a cada %2 s")
                                          .arg(ErroConexao::nomeDoBanco(m_lado))
                                          .arg(m_sonda.interval() / 1000.0);
    m_sonda.start();
    emit perdida();
}

void CanalBanco::lancarSemConexao(bool incerto, const QString &detalhe)
{
    throw ErroConexao(m_lado, incerto, detalhe);
}

void CanalBanco::conectar(const QList<ConfigConexao> &tentativas)
{
    // Every attempt may take the connect time-out and a first statement.
    const int limite = int(qMax<qsizetype>(1, tentativas.size())) * (TempoLimiteBanco::segundos() * 1000 + 3000);
    const QString nome = m_lado == Lado::Loja ? QStringLiteral("Conexao") : QStringLiteral("Conexao_PDV");
    executarTrabalho(
        [tentativas, nome](ConexaoBanco &conexao) {
            for (qsizetype i = 0; i < tentativas.size(); ++i) {
                conexao.fechar();
                conexao.definirConfig(tentativas.at(i));
                const QString tentativa = descreverTentativa(nome, i + 1, tentativas.size(), tentativas.at(i));
                try {
                    conexao.abrir();
                    qCInfo(lcConexao).noquote() << tentativa + QStringLiteral(": conectada");
                    return;
                } catch (const ErroBanco &e) {
                    qCWarning(lcConexao).noquote() << tentativa + QStringLiteral(": falhou: ") + e.texto();
                    if (i == tentativas.size() - 1)
                        throw;
                }
            }
        },
        Modo::Cadeia, limite);
}

bool CanalBanco::aberta()
{
    auto resposta = std::make_shared<bool>(false);
    executarTrabalho([resposta](ConexaoBanco &conexao) { *resposta = conexao.aberta(); }, Modo::Cadeia);
    return *resposta;
}

void CanalBanco::fechar()
{
    executarTrabalho([](ConexaoBanco &conexao) { conexao.fechar(); }, Modo::Cadeia);
}

void CanalBanco::executarTrabalho(Trabalho trabalho, Modo modo, int limiteMs, const std::function<void()> &enquanto)
{
    if (!disponivel())
        lancarSemConexao(false, QStringLiteral("Sem conexão desde %1 (UTC).").arg(m_perdidaDesde.toString(Qt::ISODate)));
    if (m_ocupado) {
        throw ErroVuvavir(QStringLiteral("O %1 ainda está atendendo outra operação desta estação; tente de novo.")
                              .arg(ErroConexao::nomeDoBanco(m_lado)));
    }
    m_ocupado = true;
    const auto livre = qScopeGuard([this] { m_ocupado = false; });

    const std::shared_ptr<Chamada> chamada =
        enviar([config = m_config, modo, trabalho = std::move(trabalho)](Conectado &c, Chamada &ch) {
            ConexaoBanco *conexao = nullptr;
            const auto anotar = qScopeGuard([&] {
                ch.config = conexao ? conexao->config() : config;
                if (conexao)
                    ch.no = conexao->noEmUso();
            });
            conexao = &c.conexaoCom(config);
            if (modo == Modo::Normal) {
                try {
                    conexao->abrir();
                } catch (...) {
                    ch.falhouAoConectar = true;
                    throw;
                }
                c.definirCancelamento(conexao->cancelamento());
            }
            trabalho(*conexao);
        });

    if (enquanto)
        enquanto();
    EsperaChamada &espera = m_espera ? *m_espera : EsperaBloqueante::padrao();
    const bool respondeu = espera.esperar(chamada->resposta, limiteMs > 0 ? limiteMs : TempoLimiteBanco::segundos() * 1000 + 250);
    if (!respondeu) {
        // Where the client library allows it, the statement is given up on
        // the server too, so its transaction does not stay open there.
        if (m_conectado)
            m_conectado->cancelar();
        abandonarTrabalhador(QStringLiteral("sem resposta do %1 em %2 s").arg(ErroConexao::nomeDoBanco(m_lado)).arg(TempoLimiteBanco::segundos()));
        marcarPerdida();
        espera.chamadaFalhou();
        lancarSemConexao(true, QStringLiteral("Sem resposta em %1 s.").arg(TempoLimiteBanco::segundos()));
    }
    m_config = chamada->config;
    if (!chamada->no.isEmpty() && chamada->no != m_noEmUso) {
        m_noEmUso = chamada->no;
        emit noEmUsoMudou();
    }
    if (!chamada->erro)
        return;
    espera.chamadaFalhou();
    try {
        std::rethrow_exception(chamada->erro);
    } catch (const ErroConexao &) {
        throw;
    } catch (const ErroBanco &e) {
        if (modo == Modo::Cadeia || (!chamada->falhouAoConectar && !e.conexaoPerdida()))
            throw;
        marcarPerdida();
        lancarSemConexao(e.incerto(), e.texto());
    }
}

void CanalBanco::sondar()
{
    if (disponivel()) {
        m_sonda.stop();
        return;
    }
    // One worker left behind at a time: the next probe waits for it.
    if (temTrabalhadorPreso())
        return;
    if (m_sondaEmCurso) {
        // A probe that never answers (a driver without its own time-out on a
        // silent network): its worker is left behind.
        if (m_sondaDesde.msecsTo(QDateTime::currentDateTimeUtc()) > TempoLimiteBanco::segundos() * 1000) {
            m_sondaEmCurso->resposta.naoAvisar();
            m_sondaEmCurso.reset();
            abandonarTrabalhador(QStringLiteral("tentativa de reconexão ao %1 sem resposta").arg(ErroConexao::nomeDoBanco(m_lado)));
        }
        return;
    }
    m_sondaDesde = QDateTime::currentDateTimeUtc();
    m_sondaEmCurso = enviar([config = m_config](Conectado &c, Chamada &) {
        ConexaoBanco &conexao = c.conexaoCom(config);
        conexao.fechar();
        conexao.abrir();
    });
    // Told on the worker; handled here, on the channel's thread. Holds
    // nothing of the call: the channel takes its probe back when it has come.
    m_sondaEmCurso->resposta.avisarAoChegar([this] { QMetaObject::invokeMethod(this, &CanalBanco::concluirSonda, Qt::QueuedConnection); });
}

void CanalBanco::concluirSonda()
{
    if (!m_sondaEmCurso || !m_sondaEmCurso->resposta.chegou())
        return;
    const std::shared_ptr<Chamada> chamada = std::exchange(m_sondaEmCurso, nullptr);
    if (chamada->erro || !m_perdidaDesde.isValid())
        return;
    qCInfo(lcConexao).noquote() << QStringLiteral("Conexão com o %1 de volta após %2 s")
                                       .arg(ErroConexao::nomeDoBanco(m_lado))
                                       .arg(m_perdidaDesde.secsTo(QDateTime::currentDateTimeUtc()));
    m_perdidaDesde = QDateTime();
    m_sonda.stop();
    emit restabelecida();
}
