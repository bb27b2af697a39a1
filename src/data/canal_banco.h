#pragma once

#include "conexao.h"
#include "erros.h"
#include "espera_chamada.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

// Seconds a statement may go without an answer before the caller gives up
// ([Banco] Timeout of cfg.ini); the connect time-out stays 3 s.
inline constexpr int kTimeoutBancoPadrao = 10;
namespace TempoLimiteBanco {
int segundos();
void definir(int segundos);
} // namespace TempoLimiteBanco

class ThreadTrabalho;

namespace detalhe_canal {
struct Conectado;
struct Chamada;
} // namespace detalhe_canal

// One database connection owned by a worker thread of its own: every
// connect, statement and transaction runs there, so a store that stops
// answering never holds the window. A call is a whole store operation (a
// closure given the connection) and its caller waits for the answer up to
// the time limit, the way its EsperaChamada says (blocked, unless the
// windows gave theirs).
//
// The channel knows whether its database is reachable. A call that finds
// the connection gone (lost, refused, or silent past the time limit) puts
// it out of reach: calls then fail at once, and a probe tries to connect
// every 2 s until it succeeds. A worker stuck in a driver call is left
// behind, never joined, and logged; a new one takes over. At most one is
// left behind at a time: while it is stuck, no probe starts another.
class CanalBanco : public QObject
{
    Q_OBJECT

public:
    using Lado = ErroConexao::Lado;

    CanalBanco(Lado lado, QString nomeConexao, AbridorConexao abridor = abrirConexaoQt, QObject *parent = nullptr);
    ~CanalBanco() override;

    // How the calling thread waits for the answers (not owned; nullptr:
    // blocked). The windows give theirs at start-up.
    void definirEspera(EsperaChamada *espera) { m_espera = espera; }

    // Runs trabalho(conexao) on the worker and returns its result or throws
    // its error. The closure may outlive the call (a worker left behind
    // finishes it later): it must hold its data by value, never refer to
    // the caller's locals or widgets.
    template <typename F>
    auto executar(F trabalho) -> std::invoke_result_t<F &, ConexaoBanco &>;
    // As executar, with enquanto run on the calling thread once the work is
    // on its way to the worker and before the wait: what the caller does
    // meanwhile overlaps the store's round trips. enquanto must not throw,
    // and is not run when the call is refused at once (busy, out of reach).
    template <typename F>
    auto executarEnquanto(F trabalho, const std::function<void()> &enquanto) -> std::invoke_result_t<F &, ConexaoBanco &>;

    // Runs a fallback chain on the worker: each attempt from its own
    // settings, the first that opens stays. The error of the last attempt
    // comes back as the driver gave it (start-up shows it as it is).
    void conectar(const QList<ConfigConexao> &tentativas);
    // Closes the connection; the next call opens it again.
    void fechar();

    // Settings as the last call left them (the title shows Server and
    // Database); the next connect uses config() as set with definirConfig.
    ConfigConexao config() const { return m_config; }
    void definirConfig(const ConfigConexao &config);
    QString Server() const { return m_config.valor(QStringLiteral("Server")); }
    QString Database() const { return m_config.valor(QStringLiteral("Database")); }
    QString DriverID() const { return m_config.valor(QStringLiteral("DriverID")); }
    // The node the connection reached at the last call (the title shows
    // it): one of Server's when that lists a cluster's nodes.
    QString noEmUso() const { return m_noEmUso.isEmpty() ? Server() : m_noEmUso; }
    // Asks the worker whether its connection is open (opens nothing).
    bool aberta();

    Lado lado() const { return m_lado; }
    bool ocupado() const { return m_ocupado; }     // a call is out: timers skip their tick
    bool disponivel() const { return !m_perdidaDesde.isValid(); }
    QDateTime perdidaDesde() const { return m_perdidaDesde; } // UTC; invalid while reachable

    // A worker left behind in a call that never returned, still running.
    bool temTrabalhadorPreso();

    // Intervals, shortened by tests.
    void definirIntervaloSonda(int ms) { m_sonda.setInterval(ms); }

Q_SIGNALS:
    void perdida();
    void restabelecida();
    void noEmUsoMudou();

private:
    using Trabalho = std::function<void(ConexaoBanco &)>;
    enum class Modo { Normal, Cadeia };
    void executarTrabalho(Trabalho trabalho, Modo modo = Modo::Normal, int limiteMs = -1,
                          const std::function<void()> &enquanto = {});
    // trabalho(Conectado &, Chamada &), queued as it is.
    template <typename F>
    std::shared_ptr<detalhe_canal::Chamada> enviar(F trabalho);
    void abandonarTrabalhador(const QString &motivo);
    void encerrarTrabalhador();
    void marcarPerdida();
    void sondar();
    void concluirSonda();
    [[noreturn]] void lancarSemConexao(bool incerto, const QString &detalhe);

    Lado m_lado;
    QString m_nomeConexao;
    AbridorConexao m_abridor;
    ConfigConexao m_config;
    QString m_noEmUso;
    EsperaChamada *m_espera = nullptr;
    std::unique_ptr<ThreadTrabalho> m_trabalhador;
    std::shared_ptr<detalhe_canal::Conectado> m_conectado; // lives and dies on m_trabalhador
    std::unique_ptr<ThreadTrabalho> m_preso;                // left behind in a call that never returned
    int m_geracaoTrabalhador = 0;
    bool m_ocupado = false;
    QDateTime m_perdidaDesde;
    QTimer m_sonda;
    std::shared_ptr<detalhe_canal::Chamada> m_sondaEmCurso;
    QDateTime m_sondaDesde;
};

template <typename F>
auto CanalBanco::executar(F trabalho) -> std::invoke_result_t<F &, ConexaoBanco &>
{
    return executarEnquanto(std::move(trabalho), {});
}

template <typename F>
auto CanalBanco::executarEnquanto(F trabalho, const std::function<void()> &enquanto) -> std::invoke_result_t<F &, ConexaoBanco &>
{
    using R = std::invoke_result_t<F &, ConexaoBanco &>;
    if constexpr (std::is_void_v<R>) {
        executarTrabalho([trabalho = std::move(trabalho)](ConexaoBanco &c) mutable { trabalho(c); }, Modo::Normal, -1, enquanto);
    } else {
        // On the heap: a worker left behind may still write it.
        auto saida = std::make_shared<std::optional<R>>();
        executarTrabalho([trabalho = std::move(trabalho), saida](ConexaoBanco &c) mutable { saida->emplace(trabalho(c)); },
                         Modo::Normal, -1, enquanto);
        return std::move(**saida);
    }
}
