#include "canal_banco.h"

#include "registro.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QScopeGuard>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace TempoLimiteBanco {
namespace {
std::atomic<int> g_segundos{kTimeoutBancoPadrao};
}
int segundos() { return g_segundos.load(std::memory_order_relaxed); }
void definir(int s) { g_segundos.store(s > 0 ? s : kTimeoutBancoPadrao, std::memory_order_relaxed); }
} // namespace TempoLimiteBanco

namespace detalhe_canal {

// A worker thread and the connection that lives on it.
struct Trabalhador
{
    QThread *thread = nullptr;
    QObject *contexto = nullptr; // lives on thread: work is posted to it
    QString nomeConexao;
    AbridorConexao abridor;
    std::unique_ptr<ConexaoBanco> conexao; // created, used and destroyed on thread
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
        if (!conexao)
            conexao = std::make_unique<ConexaoBanco>(nomeConexao, abridor);
        if (!(conexao->config() == config)) {
            conexao->fechar();
            conexao->config() = config;
        }
        return *conexao;
    }
};

// One call handed to a worker. The worker fills it and then runs
// aoConcluir on the interface thread (when there is one).
struct Chamada : std::enable_shared_from_this<Chamada>
{
    std::mutex mutex;
    std::condition_variable pronta;
    bool concluida = false;
    std::atomic<bool> feita{false}; // concluida, readable without the mutex
    std::exception_ptr erro;
    bool falhouAoConectar = false;
    ConfigConexao config;
    QString no;
    // Interface thread only.
    std::function<void()> aoConcluir;

    void concluir()
    {
        {
            const std::lock_guard trava(mutex);
            concluida = true;
        }
        feita.store(true, std::memory_order_release);
        pronta.notify_all();
        if (QCoreApplication *app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app,
                [self = shared_from_this()] {
                    if (self->aoConcluir)
                        self->aoConcluir();
                },
                Qt::QueuedConnection);
        }
    }
    bool terminou()
    {
        const std::lock_guard trava(mutex);
        return concluida;
    }
};

} // namespace detalhe_canal

using detalhe_canal::Chamada;
using detalhe_canal::Trabalhador;

namespace {

int g_esperasNaJanela = 0;
QList<std::function<void()>> &adiadas()
{
    static QList<std::function<void()>> lista;
    return lista;
}

void soltarAdiadas()
{
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        while (g_esperasNaJanela == 0 && !adiadas().isEmpty())
            adiadas().takeFirst()();
    });
}

bool naThreadDaJanela()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Input that waited behind a call that failed: a queued Enter must neither
// dismiss the message unread nor record the line again.
class DescartaEntrada : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *evento) override
    {
        switch (evento->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::Wheel:
            return true;
        default:
            return false;
        }
    }
};

void descartarEntradaPendente()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    DescartaEntrada filtro;
    app->installEventFilter(&filtro);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    app->removeEventFilter(&filtro);
}

constexpr std::chrono::microseconds kOlhando{200};
constexpr std::chrono::milliseconds kEsperaCurta{3};

// Waits for the worker's answer for at most ms. On the interface thread the
// window goes on painting and answering the window system meanwhile; user
// input stays queued.
bool esperar(Chamada &chamada, int ms)
{
    const auto pronta = [&] { return chamada.concluida; };
    if (!naThreadDaJanela()) {
        std::unique_lock trava(chamada.mutex);
        return chamada.pronta.wait_for(trava, std::chrono::milliseconds(ms), pronta);
    }
    // Most answers come within a millisecond or two: those are waited for
    // right here, unseen by the waiter (a fraction of a frame), without a
    // nested loop and a cursor change on every call. The first moments are
    // spent looking rather than sleeping: waking a sleeping thread costs
    // about as much as a short statement.
    const auto olharAte = std::chrono::steady_clock::now() + kOlhando;
    do {
        if (chamada.feita.load(std::memory_order_acquire))
            return true;
        std::this_thread::yield();
    } while (std::chrono::steady_clock::now() < olharAte);
    {
        std::unique_lock trava(chamada.mutex);
        if (chamada.pronta.wait_for(trava, std::min(kEsperaCurta, std::chrono::milliseconds(ms)), pronta))
            return true;
    }
    const EsperaBanco::Escopo cursor;
    ++g_esperasNaJanela;
    const auto contar = qScopeGuard([] {
        if (--g_esperasNaJanela == 0 && !adiadas().isEmpty())
            soltarAdiadas();
    });
    QEventLoop laco;
    QTimer limite;
    limite.setSingleShot(true);
    QObject::connect(&limite, &QTimer::timeout, &laco, &QEventLoop::quit);
    chamada.aoConcluir = [&laco] { laco.quit(); };
    const auto soltar = qScopeGuard([&] { chamada.aoConcluir = nullptr; });
    limite.start(ms);
    while (!chamada.terminou() && limite.isActive())
        laco.exec(QEventLoop::ExcludeUserInputEvents);
    return chamada.terminou();
}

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

void encerrar(const std::shared_ptr<Trabalhador> &t)
{
    // After whatever the worker is still doing: the connection is closed on
    // its own thread, then the thread ends. Nobody waits for it.
    QMetaObject::invokeMethod(
        t->contexto,
        [t] {
            t->conexao.reset();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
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
        m_sondaEmCurso->aoConcluir = nullptr;
    if (std::shared_ptr<Trabalhador> t = std::exchange(m_trabalhador, nullptr)) {
        encerrar(t);
        // A worker that answers closes its connection before we go; one stuck
        // in a driver call is left to end on its own.
        if (!t->thread->wait(QDeadlineTimer(1000)))
            QObject::connect(t->thread, &QThread::finished, t->thread, &QObject::deleteLater);
        else
            delete t->thread;
    }
}

void CanalBanco::quandoLivre(std::function<void()> acao)
{
    if (g_esperasNaJanela == 0) {
        acao();
        return;
    }
    adiadas().append(std::move(acao));
}

void CanalBanco::definirConfig(const ConfigConexao &config) { m_config = config; }

std::shared_ptr<Trabalhador> CanalBanco::trabalhador()
{
    if (m_trabalhador)
        return m_trabalhador;
    auto t = std::make_shared<Trabalhador>();
    t->nomeConexao = QStringLiteral("%1_t%2").arg(m_nomeConexao).arg(++m_geracaoTrabalhador);
    t->abridor = m_abridor;
    t->thread = new QThread;
    t->thread->setObjectName(t->nomeConexao);
    t->contexto = new QObject;
    t->contexto->moveToThread(t->thread);
    QObject *contexto = t->contexto;
    // Emitted on the worker itself, where the context lives.
    QObject::connect(t->thread, &QThread::finished, contexto, [contexto] { delete contexto; }, Qt::DirectConnection);
    t->thread->start();
    m_trabalhador = t;
    return t;
}

void CanalBanco::abandonarTrabalhador()
{
    if (std::shared_ptr<Trabalhador> t = std::exchange(m_trabalhador, nullptr)) {
        QObject::connect(t->thread, &QThread::finished, t->thread, &QObject::deleteLater);
        qCWarning(lcConexao).noquote() << QStringLiteral("%1: trabalhador %2 sem resposta do driver, deixado para trás")
                                              .arg(ErroConexao::nomeDoBanco(m_lado), t->nomeConexao);
        m_trabalhadorPreso = t->thread;
        encerrar(t);
    }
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
                conexao.config() = tentativas.at(i);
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

    std::shared_ptr<Trabalhador> t = trabalhador();
    auto chamada = std::make_shared<Chamada>();
    QMetaObject::invokeMethod(
        t->contexto,
        [t, chamada, config = m_config, modo, trabalho = std::move(trabalho)] {
            ConexaoBanco *conexao = nullptr;
            try {
                conexao = &t->conexaoCom(config);
                if (modo == Modo::Normal) {
                    try {
                        conexao->abrir();
                    } catch (...) {
                        chamada->falhouAoConectar = true;
                        throw;
                    }
                    t->definirCancelamento(conexao->cancelamento());
                }
                trabalho(*conexao);
            } catch (...) {
                chamada->erro = std::current_exception();
            }
            if (conexao) {
                chamada->config = conexao->config();
                chamada->no = conexao->noEmUso();
            } else {
                chamada->config = config;
            }
            chamada->concluir();
        },
        Qt::QueuedConnection);

    if (enquanto)
        enquanto();
    const bool respondeu = esperar(*chamada, limiteMs > 0 ? limiteMs : TempoLimiteBanco::segundos() * 1000 + 250);
    if (!respondeu) {
        t->cancelar();
        abandonarTrabalhador();
        marcarPerdida();
        if (naThreadDaJanela())
            descartarEntradaPendente();
        lancarSemConexao(true, QStringLiteral("Sem resposta em %1 s.").arg(TempoLimiteBanco::segundos()));
    }
    m_config = chamada->config;
    if (!chamada->no.isEmpty() && chamada->no != m_noEmUso) {
        m_noEmUso = chamada->no;
        emit noEmUsoMudou();
    }
    if (!chamada->erro)
        return;
    if (naThreadDaJanela())
        descartarEntradaPendente();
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
    if (m_sondaEmCurso) {
        // A probe that never answers (a driver without its own time-out on a
        // silent network): its worker is left behind.
        if (m_sondaDesde.msecsTo(QDateTime::currentDateTimeUtc()) > TempoLimiteBanco::segundos() * 1000) {
            m_sondaEmCurso->aoConcluir = nullptr;
            m_sondaEmCurso.reset();
            abandonarTrabalhador();
        }
        return;
    }
    // At most one worker stuck in a driver per channel: no new probe
    // while the last one left behind has not come back.
    if (m_trabalhadorPreso && m_trabalhadorPreso->isRunning())
        return;
    std::shared_ptr<Trabalhador> t = trabalhador();
    auto chamada = std::make_shared<Chamada>();
    m_sondaEmCurso = chamada;
    m_sondaDesde = QDateTime::currentDateTimeUtc();
    const QPointer<CanalBanco> eu(this);
    chamada->aoConcluir = [eu, chamada] {
        if (!eu || eu->m_sondaEmCurso != chamada)
            return;
        eu->m_sondaEmCurso.reset();
        if (chamada->erro || !eu->m_perdidaDesde.isValid())
            return;
        qCInfo(lcConexao).noquote() << QStringLiteral("Conexão com o %1 de volta após %2 s")
                                           .arg(ErroConexao::nomeDoBanco(eu->m_lado))
                                           .arg(eu->m_perdidaDesde.secsTo(QDateTime::currentDateTimeUtc()));
        eu->m_perdidaDesde = QDateTime();
        eu->m_sonda.stop();
        emit eu->restabelecida();
    };
    QMetaObject::invokeMethod(
        t->contexto,
        [t, chamada, config = m_config] {
            try {
                ConexaoBanco &c = t->conexaoCom(config);
                c.fechar();
                c.abrir();
            } catch (...) {
                chamada->erro = std::current_exception();
            }
            chamada->concluir();
        },
        Qt::QueuedConnection);
}
