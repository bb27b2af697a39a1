#include "conexao.h"
#include "consulta.h"

#include "erros.h"
#include "sqlite_unicode.h"
#include "sqlserver_browser.h"

#include <QSqlDriver>
#include <QSqlError>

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
    db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=3;SQL_ATTR_CONNECTION_TIMEOUT=3"));
    return db;
}

} // namespace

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
        db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), nome);
        db.setHostName(host);
        if (porta > 0)
            db.setPort(porta);
        db.setDatabaseName(c.valor(QStringLiteral("Database")));
        // A server restarted under a running station is reconnected on the
        // next statement instead of failing for good.
        db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=3;MYSQL_OPT_RECONNECT=1"));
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
        throw ErroBanco(textoDoErroSql(db.lastError()));
    if (driver == QLatin1String("SQLITE"))
        instalarUpperUnicode(db);
    return db;
}

ConexaoBanco::ConexaoBanco(QString nomeConexao, AbridorConexao abridor)
    : m_nome(std::move(nomeConexao)), m_abridor(std::move(abridor))
{
}

ConexaoBanco::~ConexaoBanco() { fechar(); }

bool ConexaoBanco::aberta() const { return m_banco.isValid() && m_banco.isOpen(); }

void ConexaoBanco::abrir()
{
    if (aberta())
        return;
    fechar();
    try {
        m_banco = m_abridor(m_config, m_nome);
    } catch (...) {
        fechar();
        throw;
    }
}

void ConexaoBanco::fechar()
{
    if (m_banco.isValid())
        m_banco.close();
    m_banco = QSqlDatabase();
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
