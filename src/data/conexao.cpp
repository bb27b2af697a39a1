#include "conexao.h"

#include "canal_banco.h"
#include "erros.h"
#include "registro.h"
#include "sqlite_unicode.h"
#include "socket_firebird.h"
#include "sqlserver_browser.h"

#include <QLibrary>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <utility>

namespace {

QString sim(const QString &v) { return v.compare(QStringLiteral("Yes"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Yes") : QString(); }

// "host:port" selects a port; a bare host keeps the driver's default.
void separarPorta(const QString &server, QString &host, int &porta)
{
    host = server;
    porta = -1;
    const qsizetype doisPontos = server.lastIndexOf(QLatin1Char(':'));
    if (doisPontos > 0) {
        bool ok = false;
        const int p = server.mid(doisPontos + 1).toInt(&ok);
        if (ok && p > 0) {
            host = server.left(doisPontos);
            porta = p;
        }
    }
}

QString textoDoNo(const QSqlDatabase &db)
{
    return db.port() > 0 ? QStringLiteral("%1:%2").arg(db.hostName()).arg(db.port()) : db.hostName();
}

// Whether a MariaDB server takes work: a Galera node outside the cluster's
// primary component answers, but refuses statements (1047) and commits
// (1180). A server that is not a cluster's node has wsrep_on off (or no such
// variable at all).
void verificarNoUtil(QSqlDatabase &db)
{
    QSqlQuery q(db);
    const auto valor = [&](const QString &sql) {
        if (!q.exec(sql))
            throw ErroBanco::doDriver(db.driverName(), q.lastError());
        return q.next() ? q.value(1).toString() : QString();
    };
    if (valor(QStringLiteral("show variables like 'wsrep_on'")).compare(QLatin1String("ON"), Qt::CaseInsensitive) != 0)
        return;
    const QString pronto = valor(QStringLiteral("show status like 'wsrep_ready'"));
    if (pronto.compare(QLatin1String("ON"), Qt::CaseInsensitive) != 0)
        throw ErroBanco(QStringLiteral("O nó %1 não está no componente primário do cluster (wsrep_ready %2).").arg(textoDoNo(db), pronto),
                        ErroBanco::Tipo::ConexaoPerdida);
    // Reads, updates and deletes first wait until this node has applied
    // what the cluster committed before them: a transaction run again after
    // losing to another node's then sees the winner's rows.
    if (!q.exec(QStringLiteral("set session wsrep_sync_wait = 3")))
        throw ErroBanco::doDriver(db.driverName(), q.lastError());
}

QSqlDatabase abrirMysql(const ConfigConexao &c, const QString &nome, const QString &no)
{
    QString host;
    int porta = -1;
    separarPorta(no, host, porta);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), nome);
    if (!db.isValid())
        throw ErroBanco(QStringLiteral("O driver %1 não está instalado nesta estação").arg(db.driverName()));
    db.setHostName(host);
    if (porta > 0)
        db.setPort(porta);
    db.setDatabaseName(c.valor(QStringLiteral("Database")));
    // No automatic reconnect by the client library: it would carry on
    // silently outside a transaction that the lost session rolled back.
    // ConexaoBanco opens the connection again itself, where that is safe.
    // A silent network gives up after the statement time-limit instead
    // of waiting for TCP (hours).
    db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=3;MYSQL_OPT_READ_TIMEOUT=%1;MYSQL_OPT_WRITE_TIMEOUT=%1")
                             .arg(TempoLimiteBanco::segundos()));
    db.setUserName(c.valor(QStringLiteral("User_Name")));
    db.setPassword(c.valor(QStringLiteral("Password")));
    if (!db.open())
        throw ErroBanco::doDriver(db.driverName(), db.lastError());
    try {
        verificarNoUtil(db);
    } catch (...) {
        db.close();
        throw;
    }
    return db;
}

// The nodes one by one, in the order given: the first that answers and
// takes work stays. The client library's own failover cannot pass over a
// node that answers outside the cluster's primary component.
QSqlDatabase abrirMysqlNoCluster(const ConfigConexao &c, const QString &nome)
{
    const QStringList nos = nosDoServidor(c.valor(QStringLiteral("Server")));
    if (nos.size() <= 1)
        return abrirMysql(c, nome, nos.value(0));
    QStringList falhas;
    for (const QString &no : nos) {
        try {
            return abrirMysql(c, nome, no);
        } catch (const ErroBanco &e) {
            QSqlDatabase::removeDatabase(nome);
            qCWarning(lcConexao).noquote() << QStringLiteral("nó %1 do banco \"%2\" inutilizável: %3")
                                                  .arg(no, c.valor(QStringLiteral("Database")), e.texto());
            falhas.append(QStringLiteral("%1: %2").arg(no, e.texto()));
        }
    }
    throw ErroBanco(QStringLiteral("Nenhum nó do cluster responde:\n%1").arg(falhas.join(QLatin1Char('\n'))), ErroBanco::Tipo::ConexaoPerdida);
}

QSqlDatabase prepararSqlServer(const ConfigConexao &c, const QString &nome)
{
    QString host;
    int porta = -1;
    separarPorta(c.valor(QStringLiteral("Server")), host, porta);
    const qsizetype barra = host.indexOf(QLatin1Char('\\'));
    QString instancia;
    if (barra >= 0) {
        instancia = host.mid(barra + 1);
        host = host.left(barra);
    }
    QString cs;
#ifdef Q_OS_WIN
    cs = QStringLiteral("DRIVER={ODBC Driver 17 for SQL Server};SERVER=%1").arg(c.valor(QStringLiteral("Server")));
    if (!sim(c.valor(QStringLiteral("MARS"))).isEmpty())
        cs += QStringLiteral(";MARS_Connection=Yes");
    if (!sim(c.valor(QStringLiteral("OSAuthent"))).isEmpty())
        cs += QStringLiteral(";Trusted_Connection=Yes");
#else
    // FreeTDS asks the SQL Browser for a named instance sixteen times, a
    // second each; ask it once ourselves with a short wait and connect to the
    // port it gives.
    if (!instancia.isEmpty())
        porta = portaDaInstanciaSqlServer(host, instancia, 150);
    cs = QStringLiteral("DRIVER={FreeTDS};SERVER=%1;PORT=%2;TDS_Version=7.4;ClientCharset=UTF-8")
             .arg(host == QLatin1String("localhost") ? QStringLiteral("127.0.0.1") : host)
             .arg(porta > 0 ? porta : 1433);
    if (!sim(c.valor(QStringLiteral("MARS"))).isEmpty())
        cs += QStringLiteral(";MARS_Connection=Yes");
#endif
    if (!c.valor(QStringLiteral("Database")).isEmpty())
        cs += QStringLiteral(";DATABASE=") + c.valor(QStringLiteral("Database"));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), nome);
    db.setDatabaseName(cs);
    db.setConnectOptions(opcoesSqlServer(TempoLimiteBanco::segundos()));
    return db;
}

// fb_cancel_operation of Firebird's client library, which QIBASE has
// loaded already; null where it is missing.
using FbCancelarOperacao = qintptr (*)(qintptr *status, void *attachment, unsigned short opcao);
constexpr unsigned short kFbCancelarAbortar = 4; // fb_cancel_abort: close the client's side

FbCancelarOperacao fbCancelarOperacao()
{
    static const FbCancelarOperacao funcao = [] {
        QLibrary cliente(QStringLiteral("fbclient"), 2);
        return reinterpret_cast<FbCancelarOperacao>(cliente.resolve("fb_cancel_operation"));
    }();
    return funcao;
}

constexpr int kPortaFirebird = 3050;

} // namespace

QStringList nosDoServidor(const QString &server)
{
    QStringList nos;
    for (const QString &no : server.split(QLatin1Char(','))) {
        if (!no.trimmed().isEmpty())
            nos.append(no.trimmed());
    }
    if (nos.isEmpty())
        nos.append(QString()); // no server: the driver's default
    return nos;
}

QString opcoesSqlServer(int segundosPorComando)
{
    // The login gives up after 3 s; a statement (any request once
    // connected) after the statement time-limit.
    return QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=3;SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(segundosPorComando);
}

QSqlDatabase abrirConexaoQt(const ConfigConexao &c, const QString &nome)
{
    const QString driver = c.valor(QStringLiteral("DriverID")).toUpper();
    QSqlDatabase db;
    QString host;
    int porta = -1;
    separarPorta(c.valor(QStringLiteral("Server")), host, porta);
    if (driver == QLatin1String("MSSQL")) {
        db = prepararSqlServer(c, nome);
    } else if (driver == QLatin1String("MYSQL")) {
        return abrirMysqlNoCluster(c, nome);
    } else if (driver == QLatin1String("FB")) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), nome);
        db.setHostName(host);
        if (porta > 0)
            db.setPort(porta);
        db.setDatabaseName(c.valor(QStringLiteral("Database")));
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    } else if (driver == QLatin1String("SQLITE")) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        db.setDatabaseName(c.valor(QStringLiteral("Database")));
    } else {
        throw ErroBanco(QStringLiteral("Driver de banco desconhecido: '%1'").arg(c.valor(QStringLiteral("DriverID"))));
    }
    if (!db.isValid())
        throw ErroBanco(QStringLiteral("O driver %1 não está instalado nesta estação").arg(db.driverName()));
    if (driver != QLatin1String("MSSQL") || sim(c.valor(QStringLiteral("OSAuthent"))).isEmpty()) {
        db.setUserName(c.valor(QStringLiteral("User_Name")));
        db.setPassword(c.valor(QStringLiteral("Password")));
    }
    if (!db.open())
        throw ErroBanco::doDriver(db.driverName(), db.lastError());
    if (driver == QLatin1String("SQLITE"))
        instalarUpperUnicode(db);
    return db;
}

ConexaoBanco::ConexaoBanco(QString nomeConexao, AbridorConexao abridor)
    : m_nome(std::move(nomeConexao)), m_abridor(std::move(abridor)), m_socket(std::make_shared<SocketDaConexao>())
{
}

ConexaoBanco::~ConexaoBanco() { fechar(); }

bool ConexaoBanco::aberta() const { return !m_perdida && m_banco.isValid() && m_banco.isOpen(); }

void ConexaoBanco::abrir()
{
    if (aberta())
        return;
    if (m_emTransacao) {
        // Opening again here would run the rest of the transaction's
        // statements on their own.
        throw ErroBanco(QStringLiteral("A conexão com o banco de dados caiu durante a operação; nada dela foi gravado."),
                        ErroBanco::Tipo::ConexaoPerdida);
    }
    fechar();
    if (m_deixada && m_deixada->load())
        throw ErroBanco(QStringLiteral("A conexão com o banco de dados caiu durante uma operação que já tinha sido abandonada; "
                                       "ela não é aberta de novo."),
                        ErroBanco::Tipo::ConexaoPerdida);
    // Firebird: the attachment's socket is the one to the server's port
    // that the opening made.
    const bool firebird = DriverID().compare(QLatin1String("FB"), Qt::CaseInsensitive) == 0;
    int porta = -1;
    QList<std::pair<int, quint64>> antes;
    if (firebird) {
        QString host;
        separarPorta(Server(), host, porta);
        if (porta <= 0)
            porta = kPortaFirebird;
        antes = socketsParaPorta(porta);
    }
    try {
        m_banco = m_abridor(m_config, m_nome);
        m_driverQt = m_banco.driverName();
        if (firebird) {
            QList<std::pair<int, quint64>> novos;
            for (const auto &s : socketsParaPorta(porta)) {
                if (std::none_of(antes.cbegin(), antes.cend(), [&s](const auto &a) { return a.second == s.second; }))
                    novos.append(s);
            }
            // Another connection opened at the same moment: not told apart.
            if (novos.size() == 1)
                m_socket->definir(novos.constFirst().first, novos.constFirst().second);
        }
        m_tabelas.clear();
        ++m_geracao;
    } catch (...) {
        fechar();
        throw;
    }
    m_noEmUso = m_banco.hostName().isEmpty() ? Server() : textoDoNo(m_banco);
    if (nosDoServidor(Server()).size() > 1) {
        // A cluster: which node, and whether the station moved to another.
        if (m_ultimoNo.isEmpty() || m_ultimoNo == m_noEmUso)
            qCInfo(lcConexao).noquote() << QStringLiteral("%1 no nó %2 (nós \"%3\", banco \"%4\")").arg(rotulo(), m_noEmUso, Server(), Database());
        else
            qCWarning(lcConexao).noquote() << QStringLiteral("%1 passou do nó %2 para o nó %3 (banco \"%4\")")
                                                  .arg(rotulo(), m_ultimoNo, m_noEmUso, Database());
    }
    m_ultimoNo = m_noEmUso;
    if (std::exchange(m_perdaRegistrada, false))
        qCInfo(lcConexao).noquote() << QStringLiteral("%1 restabelecida (servidor \"%2\", banco \"%3\")").arg(rotulo(), Server(), Database());
}

std::function<void()> ConexaoBanco::cancelamento() const
{
    if (m_driverQt != QLatin1String("QIBASE") || !m_banco.isValid() || !m_banco.isOpen())
        return {};
    // The socket shut down: the worker's wait ends at once with an error.
    // fb_cancel_abort closes it from this thread as well, and a worker that
    // polls the number again after another part of the program reused it
    // waits there forever (and the channel's probe with it); only when the
    // socket was not told apart at the opening.
    const FbCancelarOperacao cancelar = fbCancelarOperacao();
    const QVariant handle = m_banco.driver()->handle();
    // The attachment's handle as the client library knows it (a number or
    // a pointer, by platform), copied: the call needs only its value.
    QByteArray valor = handle.isValid() ? QByteArray(static_cast<const char *>(handle.constData()), handle.metaType().sizeOf())
                                        : QByteArray();
    return [socket = m_socket, cancelar, valor]() mutable {
        if (socket->desligar() || !cancelar || valor.isEmpty())
            return;
        qintptr status[20] = {};
        cancelar(status, valor.data(), kFbCancelarAbortar);
    };
}

QString ConexaoBanco::rotulo() const
{
    // The Qt connection's name without the number that keeps it unique.
    const qsizetype k = m_nome.lastIndexOf(QLatin1Char('_'));
    bool numero = false;
    if (k > 0)
        m_nome.mid(k + 1).toInt(&numero);
    return numero ? m_nome.left(k) : m_nome;
}

std::optional<bool> ConexaoBanco::tabelaConhecida(const QString &nome) const
{
    const auto i = m_tabelas.constFind(nome.toLower());
    if (i == m_tabelas.constEnd())
        return std::nullopt;
    return *i;
}

void ConexaoBanco::marcarPerdida(const QString &motivo)
{
    m_perdida = true;
    if (!std::exchange(m_perdaRegistrada, true))
        qCWarning(lcConexao).noquote() << QStringLiteral("%1 perdida (servidor \"%2\", banco \"%3\"): %4")
                                              .arg(rotulo(), Server(), Database(), motivo);
}

void ConexaoBanco::fechar()
{
    // Before the library closes it: a late give-up touches nothing then.
    m_socket->definir(-1, 0);
    if (m_banco.isValid())
        m_banco.close();
    m_banco = QSqlDatabase();
    m_perdida = false;
    m_noEmUso.clear();
    if (QSqlDatabase::contains(m_nome))
        QSqlDatabase::removeDatabase(m_nome);
}

QSqlDatabase ConexaoBanco::banco()
{
    abrir();
    return m_banco;
}

void ConexaoBanco::commit()
{
    // Both connections run in auto-commit mode: every statement is committed
    // when it completes, so a commit request only needs the connection alive.
    banco();
}

void ConexaoBanco::iniciarTransacao()
{
    for (int tentativa = 1;; ++tentativa) {
        QSqlDatabase db = banco();
        if (db.transaction())
            break;
        const ErroBanco erro = ErroBanco::doDriver(m_driverQt, db.lastError());
        if (!erro.conexaoPerdida() || tentativa > 1)
            throw erro;
        // Dropped while idle (the server's timeout, a restart): nothing of
        // the transaction has run yet, so it begins on a new connection.
        db = QSqlDatabase();
        marcarPerdida();
    }
    m_emTransacao = true;
}

void ConexaoBanco::confirmarTransacao(quint64 geracao)
{
    if (!aberta() || geracao != m_geracao) {
        m_emTransacao = false;
        throw ErroBanco(QStringLiteral("A conexão com o banco de dados caiu durante a operação; nada dela foi gravado."),
                        ErroBanco::Tipo::ConexaoPerdida);
    }
    if (!m_banco.commit()) {
        ErroBanco erro = ErroBanco::doDriver(m_driverQt, m_banco.lastError());
        if (erro.conexaoPerdida()) {
            // The commit may have reached the server before the answer was lost.
            marcarPerdida(erro.texto());
            erro.marcarIncerto();
        }
        // The engine undoes what it could not commit; say so to it as well.
        m_banco.rollback();
        m_emTransacao = false;
        throw erro;
    }
    m_emTransacao = false;
}

void ConexaoBanco::desfazerTransacao(quint64 geracao) noexcept
{
    if (m_emTransacao && !m_perdida && geracao == m_geracao && m_banco.isValid() && m_banco.isOpen()) {
        m_banco.rollback();
    }
    m_emTransacao = false;
}

Transacao::Transacao(ConexaoBanco &conexao) : m_conexao(conexao), m_geracao(0)
{
    m_conexao.iniciarTransacao();
    m_geracao = m_conexao.geracao();
}

Transacao::~Transacao()
{
    if (m_ativa)
        m_conexao.desfazerTransacao(m_geracao);
}

void Transacao::commit()
{
    m_ativa = false;
    m_conexao.confirmarTransacao(m_geracao);
}
