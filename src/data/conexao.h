#pragma once

#include <QHash>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// Named settings of one connection, as the station's configuration knows
// them: DriverID ("MSSQL", "MYSQL", "FB", or "SQLITE" for the embedded
// demo), Server, Database, OSAuthent, MARS, User_Name, Password.
class ConfigConexao
{
public:
    QString valor(const QString &nome) const { return m_valores.value(nome); }
    void definir(const QString &nome, const QString &valor) { m_valores.insert(nome, valor); }
    // A copy with one value set.
    ConfigConexao com(const QString &nome, const QString &valor) const
    {
        ConfigConexao c = *this;
        c.definir(nome, valor);
        return c;
    }
    void limpar() { m_valores.clear(); }
    const QMap<QString, QString> &valores() const { return m_valores; }
    bool operator==(const ConfigConexao &) const = default;

private:
    QMap<QString, QString> m_valores;
};

// Turns settings into an open Qt connection named nomeConexao, or throws
// ErroBanco with the driver's text. Replaceable so that tests can record each
// attempt of the fallback chains.
// MariaDB: Server may name the nodes of a cluster, "host[:port],host[:port]…",
// tried in that order; the first that answers and takes work (a Galera
// node in the cluster's primary component) stays.
using AbridorConexao = std::function<QSqlDatabase(const ConfigConexao &, const QString &nomeConexao)>;
QSqlDatabase abrirConexaoQt(const ConfigConexao &config, const QString &nomeConexao);
// The nodes of Server, in order: one for a single host.
QStringList nosDoServidor(const QString &server);
// QODBC's options for SQL Server: the login's 3 s and the statements' limit.
QString opcoesSqlServer(int segundosPorComando);

struct SocketDaConexao;

// One database connection. It opens itself, with its current settings, the
// first time a statement needs it while closed. A connection found lost is
// opened again by the next statement, except inside a transaction: there
// every further statement and the commit fail, so that the writes that
// belong together never go on half outside it.
class ConexaoBanco
{
public:
    ConexaoBanco(QString nomeConexao, AbridorConexao abridor = abrirConexaoQt);
    ~ConexaoBanco();
    ConexaoBanco(const ConexaoBanco &) = delete;
    ConexaoBanco &operator=(const ConexaoBanco &) = delete;

    const ConfigConexao &config() const { return m_config; }
    // Taken at the next opening: an open connection keeps the settings it
    // was opened with until it is closed.
    void definirConfig(ConfigConexao config) { m_config = std::move(config); }
    QString Server() const { return m_config.valor(QStringLiteral("Server")); }
    QString Database() const { return m_config.valor(QStringLiteral("Database")); }
    QString DriverID() const { return m_config.valor(QStringLiteral("DriverID")); }

    void abrir();   // nothing when open already; throws ErroBanco
    void fechar();
    bool aberta() const;
    QSqlDatabase banco(); // opens when closed
    void commit();        // auto-commit mode: succeeds when nothing is pending
    QString driverQt() const { return m_driverQt; } // "QMYSQL", "QIBASE"... once opened
    QString rotulo() const; // "Conexao", "Conexao_PDV": as the log names it
    // The node the open connection reached ("host:port"), one of Server's
    // when it lists a cluster's nodes; empty while closed.
    QString noEmUso() const { return m_noEmUso; }

    // A statement found the connection gone: the next one opens it again
    // (outside a transaction).
    void marcarPerdida(const QString &motivo = {});
    // Gives up, from any thread, the statement this connection is waiting
    // on: Firebird has no statement time-limit of its own, so the
    // attachment's socket is shut down on the client's side (the server
    // then rolls its transaction back) and the waiting call returns with an
    // error. Empty where the driver needs none (MariaDB's read time-out) or
    // allows none.
    std::function<void()> cancelamento() const;
    // Changes every time the connection is opened.
    quint64 geracao() const { return m_geracao; }
    // Once *deixada is true (set from any thread: the channel gave up on
    // the worker that owns this connection), the connection is never opened
    // again: an opening there has nobody to give it up, and on a silent
    // network it would hold that worker, and the channel's probe, forever.
    void definirDeixada(std::shared_ptr<const std::atomic<bool>> deixada) { m_deixada = std::move(deixada); }

    // Used by Transacao.
    void iniciarTransacao();
    void confirmarTransacao(quint64 geracao);
    void desfazerTransacao(quint64 geracao) noexcept;
    bool emTransacao() const { return m_emTransacao; }

    // Whether the store has one of the terminal's own tables, as learnt
    // since the connection was last opened (it may open on another node).
    std::optional<bool> tabelaConhecida(const QString &nome) const;
    void conhecerTabela(const QString &nome, bool existe) { m_tabelas.insert(nome.toLower(), existe); }

private:
    QString m_nome;
    AbridorConexao m_abridor;
    ConfigConexao m_config;
    QSqlDatabase m_banco;
    QString m_driverQt;
    quint64 m_geracao = 0;
    bool m_perdida = false;
    bool m_perdaRegistrada = false; // logged as lost, not yet open again
    bool m_emTransacao = false;
    QHash<QString, bool> m_tabelas;
    QString m_noEmUso;
    QString m_ultimoNo; // of the last opening, to log a move to another node
    std::shared_ptr<const std::atomic<bool>> m_deixada;
    std::shared_ptr<SocketDaConexao> m_socket; // Firebird's, for cancelamento()
};

// Writes that belong together: begins a transaction on the connection,
// commit() makes them stick, and leaving the scope without commit() rolls
// them back. Errors carry the driver's text like every other statement.
class Transacao
{
public:
    explicit Transacao(ConexaoBanco &conexao);
    ~Transacao();
    Transacao(const Transacao &) = delete;
    Transacao &operator=(const Transacao &) = delete;

    void commit();

private:
    ConexaoBanco &m_conexao;
    quint64 m_geracao;
    bool m_ativa = true;
};
