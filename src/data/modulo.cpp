/*
 * Builds the connection settings for the two databases and opens them in a fixed order. The
 * point-of-sale channel connects first, from the command-line option or its fallback chain. Unless
 * the store database is given on the command line, its host and base path are read through that
 * channel and fed into the store chain. The point-of-sale channel is then closed and the
 * terminal's tables are ensured on the store side. Kitchen parameters are read later, on first
 * request, and cached.
 */
#include "modulo.h"

#include "loja.h"

#include "erros.h"
#include "parametros_store.h"
#include "registro.h"
#include "tabelas_terminal.h"

#include "balanca.h"

#include <QAtomicInt>

namespace {

// Each key goes through definir in list order on a freshly constructed ConfigConexao, so one
// attempt's keys are exactly the pairs listed for it.
ConfigConexao config(std::initializer_list<std::pair<const char *, QString>> valores)
{
    ConfigConexao c;
    for (const auto &[nome, valor] : valores)
        c.definir(QString::fromLatin1(nome), valor);
    return c;
}

// Store-database login used both by the MYSQL attempt of cadeiaLoja and by the constructor's
// built-in store settings; the Firebird attempts log in as SYSDBA with the other password instead.
const QString kUsuarioLoja = QStringLiteral("ziowctf_qiz");
const QString kSenhaLoja = QStringLiteral("Zaca#09805033");
const QString kSenhaSysdba = QStringLiteral("quillnest");

QString nomeUnico(const char *base)
{
    // Several modules may live in one process (tests); Qt connection names
    // must not clash.
    static QAtomicInt contador;
    // fetchAndAddRelaxed returns the value before adding, and the counter is shared by every base
    // name: m_conexaoPdv is initialised first, so the first module gets Conexao_PDV_0 and
    // Conexao_1, and a second module gets Conexao_PDV_2 and Conexao_3.
    return QStringLiteral("%1_%2").arg(QLatin1String(base)).arg(contador.fetchAndAddRelaxed(1));
}

} // namespace

// Three attempts, tried in order: two SQL Server instances with operating-system login (only the
// first with MARS), then a local Firebird file.
QList<ConfigConexao> cadeiaPdv()
{
    return {
        config({{"DriverID", QStringLiteral("MSSQL")},
                {"Server", QStringLiteral("localhost\\REVAZID")},
                {"Database", QStringLiteral("DATPDV")},
                {"OSAuthent", QStringLiteral("Yes")},
                {"MARS", QStringLiteral("Yes")}}),
        config({{"DriverID", QStringLiteral("MSSQL")},
                {"Server", QStringLiteral("localhost\\SQLEXPRESS")},
                {"Database", QStringLiteral("DATPDV")},
                {"OSAuthent", QStringLiteral("Yes")},
                {"User_Name", QStringLiteral("sa")}}),
        config({{"DriverID", QStringLiteral("FB")},
                {"Server", QStringLiteral("localhost")},
                {"Database", QStringLiteral("C:\\Razedidude\\PDV\\BD\\DATPDV.FDB")},
                {"User_Name", QStringLiteral("SYSDBA")},
                {"Password", kSenhaSysdba}}),
    };
}

// Both attempts use the host and base path read from parametros, MYSQL first and then Firebird;
// when parametros has no row, localBancoLoja gives empty values and they are passed on unchanged.
QList<ConfigConexao> cadeiaLoja(const QString &bancoHost, const QString &bancoCaminhoBase)
{
    return {
        config({{"DriverID", QStringLiteral("MYSQL")},
                {"Server", bancoHost},
                {"Database", bancoCaminhoBase},
                {"User_Name", kUsuarioLoja},
                {"Password", kSenhaLoja}}),
        config({{"DriverID", QStringLiteral("FB")},
                {"Server", bancoHost},
                {"Database", bancoCaminhoBase},
                {"User_Name", QStringLiteral("SYSDBA")},
                {"Password", kSenhaSysdba}}),
    };
}

TfrmModulo::TfrmModulo(OpcoesBanco opcoes, AbridorConexao abridor, QObject *parent)
    : QObject(parent),
      m_conexaoPdv(CanalBanco::Lado::Caixa, nomeUnico("Conexao_PDV"), abridor),
      m_conexao(CanalBanco::Lado::Loja, nomeUnico("Conexao"), abridor),
      m_loja(std::make_unique<Loja>(m_conexao, m_conexaoPdv)),
      m_opcoes(std::move(opcoes)),
      m_balanca(new Balanca(this))
{
    // Built-in settings, in force until a chain replaces them.
    m_conexaoPdv.definirConfig(config({{"DriverID", QStringLiteral("MSSQL")},
                                      {"Server", QStringLiteral("localhost\\REVAZID")},
                                      {"Database", QStringLiteral("DATPDV")},
                                      {"OSAuthent", QStringLiteral("Yes")}}));
    m_conexao.definirConfig(config({{"DriverID", QStringLiteral("MYSQL")},
                                  {"User_Name", kUsuarioLoja},
                                  {"Password", kSenhaLoja}}));
}

TfrmModulo::~TfrmModulo() = default;

void TfrmModulo::DataModuleCreate()
{
    m_conexaoPdv.conectar(m_opcoes.pdv ? QList<ConfigConexao>{*m_opcoes.pdv} : cadeiaPdv());
    if (m_opcoes.loja) {
        m_conexao.conectar({*m_opcoes.loja});
    } else {
        // The store location is read through the point-of-sale connection just made, so the store
        // side can only connect after it.
        const LocalBancoLoja local = m_conexaoPdv.executar([](ConexaoBanco &c) { return ParametrosStore(c).localBancoLoja(); });
        m_conexao.conectar(cadeiaLoja(local.host, local.caminhoBase));
    }
    m_conexaoPdv.fechar();
    // The terminal's own tables, created once here, outside any transaction.
    m_conexao.executar([](ConexaoBanco &c) { TabelasDoTerminal::garantir(c); });
}

const ParametrosCozinha &TfrmModulo::parametrosCozinha()
{
    // Read once through the point-of-sale channel; later calls return the cached value even if
    // parametros changes, and the returned reference stays valid for the module's life.
    if (!m_parametrosCozinha)
        m_parametrosCozinha = m_conexaoPdv.executar([](ConexaoBanco &c) { return ParametrosStore(c).parametrosCozinha(); });
    return *m_parametrosCozinha;
}
