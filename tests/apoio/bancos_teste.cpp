/*
 * Creates a throwaway database for a test on one of four engines and hands out a connection, a
 * channel and a facade over it. criar picks a config per engine: a temporary SQLite file, a new
 * uniquely named MariaDB or Galera database, or the shared Firebird database with its tables
 * dropped. It then creates the schema tables. A missing environment variable or any ErroVuvavir
 * becomes a reason text and a null result. The destructor releases the facade and channel, then
 * drops the database it created. exec and valor run SQL with positional values on the setup
 * connection.
 */
#include "bancos_teste.h"

#include "consulta.h"
#include "endereco_banco.h"
#include "erros.h"
#include "tabelas_terminal.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QLockFile>

namespace {

QString nomeUnico(const char *prefixo)
{
    // A static atomic counter plus the process id keeps names apart across processes and within
    // one, e.g. "vt_4321_0", then "vt_4321_1".
    static QAtomicInt n;
    return QStringLiteral("%1_%2_%3").arg(QLatin1String(prefixo)).arg(QCoreApplication::applicationPid()).arg(n.fetchAndAddRelaxed(1));
}

// The Firebird server of scripts/test has one database, and each test drops
// and makes its tables again: ctest runs its tests in turn (RESOURCE_LOCK
// firebird in tests/CMakeLists.txt). One missing from that list fails here
// when it meets another, plainly, instead of now and then on a table that
// vanished. Held until the process ends.
bool firebirdSoDesteTeste(QString *motivo)
{
    const QString pasta = qEnvironmentVariable("VUVAVIR_TEST_FIREBIRD_DIR");
    if (pasta.isEmpty())
        return true;
    // The lock is static, so it lives until the process ends. A second call finds it already held
    // through isLocked and passes.
    static QLockFile trava(pasta + QStringLiteral("/.em_uso_por_um_teste"));
    trava.setStaleLockTime(0); // held for the test's whole run; stale only when its process is gone
    // tryLock(0) does not wait: another holder fails at once.
    if (trava.isLocked() || trava.tryLock(0))
        return true;
    // Only a lock held elsewhere refuses the test; any other failure to lock lets it run.
    if (trava.error() != QLockFile::LockFailedError)
        return true; // nowhere to say it: the list alone keeps them apart
    *motivo = QStringLiteral("Outro teste está usando o banco do Firebird ao mesmo tempo; ponha este em RESOURCE_LOCK firebird "
                             "(tests/CMakeLists.txt)");
    return false;
}

const char *tabelas(BaseEsquema base)
{
    // Space-separated so criar can split the list into table names.
    return base == BaseEsquema::Pdv ? "parametros estoque adm" : "r000001 r000002 r000003 c000025 c000008 vuvavir_trava vuvavir_lancamento";
}

} // namespace

std::unique_ptr<BancoTeste> BancoTeste::criar(Motor motor, BaseEsquema base, QString *motivo)
{
    std::unique_ptr<BancoTeste> b(new BancoTeste);
    b->m_motor = motor;
    try {
        if (motor == Motor::SQLite) {
            b->m_pasta = std::make_unique<QTemporaryDir>();
            // The QTemporaryDir removes itself, and the database file with it, when the BancoTeste
            // is destroyed.
            b->m_config = configDeEndereco(QStringLiteral("sqlite:") + b->m_pasta->filePath(QStringLiteral("banco.db")));
        } else if (motor == Motor::MariaDB || motor == Motor::Galera) {
            const char *variavel = motor == Motor::MariaDB ? "VUVAVIR_TEST_MYSQL" : "VUVAVIR_TEST_GALERA";
            const QString url = qEnvironmentVariable(variavel);
            if (url.isEmpty()) {
                *motivo = QStringLiteral("%1 não definido (rode scripts/test)").arg(QLatin1String(variavel));
                return nullptr;
            }
            const ConfigConexao admin = configDeEndereco(url);
            const QString nome = nomeUnico("vt").toLower();
            {
                // The admin connection lives only in this block, for the drop and create.
                ConexaoBanco c(nomeUnico("admin"));
                c.definirConfig(admin);
                // Dropping first clears any database already under this name.
                Consulta(c, QStringLiteral("drop database if exists %1").arg(nome)).executar();
                Consulta(c, QStringLiteral("create database %1 character set utf8mb4").arg(nome)).executar();
            }
            b->m_config = admin;
            // The same server and credentials as the admin address, pointed at the new database.
            b->m_config.definir(QStringLiteral("Database"), nome);
        } else {
            const QString url = qEnvironmentVariable("VUVAVIR_TEST_FIREBIRD");
            if (url.isEmpty()) {
                *motivo = QStringLiteral("VUVAVIR_TEST_FIREBIRD não definido (rode scripts/test)");
                return nullptr;
            }
            // firebirdSoDesteTeste has already filled motivo.
            if (!firebirdSoDesteTeste(motivo))
                return nullptr;
            b->m_config = configDeEndereco(url);
        }
        b->m_conexao = std::make_unique<ConexaoBanco>(nomeUnico("teste"));
        b->m_conexao->definirConfig(b->m_config);
        if (motor == Motor::Firebird) {
            // One shared database file: start from no tables.
            for (const QString &t : QString::fromLatin1(tabelas(base)).split(QLatin1Char(' '))) {
                // Each drop has its own catch: a table that does not exist yet fails its drop, and
                // the remaining tables are still dropped.
                try {
                    Consulta(*b->m_conexao, QStringLiteral("drop table ") + t).executar();
                } catch (const ErroBanco &) {
                }
            }
        }
        criarTabelas(*b->m_conexao, base);
        // As the terminal finds the store once it has started.
        if (base == BaseEsquema::Loja)
            TabelasDoTerminal::garantir(*b->m_conexao);
    } catch (const ErroVuvavir &e) {
        *motivo = e.texto();
        // Any setup failure on any engine returns null with the error's text as the reason.
        return nullptr;
    }
    return b;
}

CanalBanco &BancoTeste::canal(CanalBanco::Lado lado)
{
    // The first call's lado decides; later calls return the same channel whatever side they pass.
    if (!m_canal) {
        // The counter is shared by all instances, so channel names differ within one process.
        static int contador = 0;
        m_canal = std::make_unique<CanalBanco>(lado, QStringLiteral("canal_teste_%1").arg(++contador));
        m_canal->definirConfig(m_config);
    }
    return *m_canal;
}

Loja &BancoTeste::fachada(CanalBanco::Lado lado)
{
    if (!m_fachada)
        m_fachada = std::make_unique<Loja>(canal(lado), canal(lado));
    return *m_fachada;
}

BancoTeste::~BancoTeste()
{
    // Released explicitly so they are gone before the drop below, rather than destroyed after the
    // body runs.
    m_fachada.reset();
    m_canal.reset();
    // Only the server engines get a database of their own to drop: the SQLite file goes with the
    // temporary folder, and the shared Firebird database is kept.
    if ((m_motor == Motor::MariaDB || m_motor == Motor::Galera) && m_conexao) {
        try {
            // A failed drop is ignored, so the destructor never throws.
            Consulta(*m_conexao, QStringLiteral("drop database %1").arg(database())).executar();
        } catch (const ErroVuvavir &) {
        }
    }
}

QString BancoTeste::endereco() const
{
    const auto &c = m_config;
    switch (m_motor) {
    case Motor::SQLite:
        // The address carries the config's user name and password for the server engines.
        return QStringLiteral("sqlite:") + c.valor(QStringLiteral("Database"));
    case Motor::MariaDB:
    case Motor::Galera:
        return QStringLiteral("mysql://%1:%2@%3/%4")
            .arg(c.valor(QStringLiteral("User_Name")), c.valor(QStringLiteral("Password")), server(), database());
    case Motor::Firebird:
        return QStringLiteral("firebird://%1:%2@%3/%4")
            .arg(c.valor(QStringLiteral("User_Name")), c.valor(QStringLiteral("Password")), server(), database());
    }
    // Reached only by a Motor value outside the four cases.
    return {};
}

void BancoTeste::exec(const QString &sql, const QVariantList &valores)
{
    Consulta q(*m_conexao, sql);
    // The values are streamed into the query in list order, one per placeholder.
    for (const QVariant &v : valores)
        q << v;
    q.executar();
}

QVariant BancoTeste::valor(const QString &sql, const QVariantList &valores)
{
    Consulta q(*m_conexao, sql);
    for (const QVariant &v : valores)
        q << v;
    q.executar();
    // The first column of the first row, or a null QVariant when there are no rows.
    return q.proxima() ? q.valor(0) : QVariant();
}
