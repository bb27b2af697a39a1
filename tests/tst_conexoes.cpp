// The two fallback chains, attempt by attempt, and real connections through
// the MySQL and Firebird attempts.
#include "apoio/bancos_teste.h"
#include "consulta.h"
#include "erros.h"
#include "modulo.h"
#include "parametros_store.h"

#include <QDir>
#include <QtTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace {

// Records the settings of every attempt; an attempt succeeds when destino()
// names a database for it (opened as SQLite), and fails otherwise.
struct GravadorTentativas
{
    // Settings of each attempt in call order, appended before the outcome is decided, so attempts
    // that fail are recorded as well as the one that succeeds.
    QList<ConfigConexao> tentativas;
    // Chooses, per attempt, the file that stands in as the database; by default it returns an
    // empty string, so every attempt fails until a test replaces it.
    std::function<QString(const ConfigConexao &)> destino = [](const ConfigConexao &) { return QString(); };

    // The opener handed to TfrmModulo captures this, so the recorder must outlive any module that
    // still uses the opener.
    AbridorConexao abridor()
    {
        return [this](const ConfigConexao &c, const QString &nome) {
            tentativas.append(c);
            const QString arquivo = destino(c);
            // An empty name means failure; the error text carries the attempt's DriverID and
            // Server, which is how pdvFalhaEmTodas can tell which attempt threw last (for example
            // "falhou FB localhost").
            if (arquivo.isEmpty())
                throw ErroBanco(QStringLiteral("falhou %1 %2").arg(c.valor(QStringLiteral("DriverID")), c.valor(QStringLiteral("Server"))));
            // Whatever driver the attempt named, success really opens SQLite on the chosen file,
            // so none of the chain tests needs a running MSSQL, MySQL or Firebird server.
            ConfigConexao sqlite;
            sqlite.definir(QStringLiteral("DriverID"), QStringLiteral("SQLITE"));
            sqlite.definir(QStringLiteral("Database"), arquivo);
            return abrirConexaoQt(sqlite, nome);
        };
    }
};

// Keys are read as Latin-1 and values as UTF-8, so accented values in the expected settings
// compare equal to what the module builds.
QMap<QString, QString> mapa(std::initializer_list<std::pair<const char *, const char *>> pares)
{
    QMap<QString, QString> m;
    for (const auto &[k, v] : pares)
        m.insert(QString::fromLatin1(k), QString::fromUtf8(v));
    return m;
}

// Settings the point-of-sale chain is expected to try, in this order; they are compared as whole
// maps, so any key added or missing in the module fails the comparison.
const auto kPdv1 = mapa({{"DriverID", "MSSQL"}, {"Server", "localhost\\REVAZID"}, {"Database", "DATPDV"}, {"OSAuthent", "Yes"}, {"MARS", "Yes"}});
const auto kPdv2 = mapa({{"DriverID", "MSSQL"}, {"Server", "localhost\\SQLEXPRESS"}, {"Database", "DATPDV"}, {"OSAuthent", "Yes"}, {"User_Name", "sa"}});
const auto kPdv3 = mapa({{"DriverID", "FB"}, {"Server", "localhost"}, {"Database", "C:\\Razedidude\\PDV\\BD\\DATPDV.FDB"}, {"User_Name", "SYSDBA"}, {"Password", "quillnest"}});

// The main connection's MySQL attempt as expected for the host and base read from parametros, with
// the built-in user.
QMap<QString, QString> lojaMysql(const char *host, const char *base)
{
    return mapa({{"DriverID", "MYSQL"}, {"Server", host}, {"Database", base}, {"User_Name", "ziowctf_qiz"}, {"Password", "Zaca#09805033"}});
}
// The Firebird attempt tried after MySQL, with the same host and base taken from parametros.
QMap<QString, QString> lojaFb(const char *host, const char *base)
{
    return mapa({{"DriverID", "FB"}, {"Server", host}, {"Database", base}, {"User_Name", "SYSDBA"}, {"Password", "quillnest"}});
}

// Reduces the recorded attempts to plain maps so QCOMPARE can check them against the expected
// lists in one comparison.
QList<QMap<QString, QString>> valores(const QList<ConfigConexao> &tentativas)
{
    QList<QMap<QString, QString>> r;
    for (const auto &c : tentativas)
        r.append(c.valores());
    return r;
}

} // namespace

class TstConexoes : public QObject
{
    Q_OBJECT

private slots:
    // With the default destino every attempt fails: the chain must try all three point-of-sale
    // settings and then give up without ever trying the main connection.
    void pdvFalhaEmTodas()
    {
        GravadorTentativas g;
        TfrmModulo modulo({}, g.abridor());
        try {
            modulo.DataModuleCreate();
            QFAIL("a cadeia deveria falhar");
        } catch (const ErroBanco &e) {
            QCOMPARE(e.texto(), QStringLiteral("falhou FB localhost")); // the last attempt's error
        }
        // Exactly three attempts: when no point-of-sale setting works, no main-connection attempt
        // is made.
        QCOMPARE(valores(g.tentativas), (QList<QMap<QString, QString>>{kPdv1, kPdv2, kPdv3}));
        QVERIFY(!modulo.Conexao_PDV().aberta());
        QVERIFY(!modulo.Conexao().aberta());
        // The main connection keeps its built-in settings: no server, no database.
        QCOMPARE(modulo.Conexao().config().valores(), mapa({{"DriverID", "MYSQL"}, {"User_Name", "ziowctf_qiz"}, {"Password", "Zaca#09805033"}}));
    }

    // The point-of-sale connection opens on its second setting, and its parametros row sends the
    // main connection to srv-loja, where only the Firebird attempt succeeds.
    void segundaTentativaELojaPeloFirebird()
    {
        QString motivo;
        auto pdv = BancoTeste::criar(Motor::SQLite, BaseEsquema::Pdv, &motivo);
        auto loja = BancoTeste::criar(Motor::SQLite, BaseEsquema::Loja, &motivo);
        QVERIFY2(pdv && loja, qPrintable(motivo));
        // The main attempts take Server and Database from this row; QT_MESA 25 is read back at the
        // end to prove the point-of-sale connection was opened again.
        pdv->exec(QStringLiteral("insert into parametros (BANCO_HOST, BANCO_CAMINHO_BASE, QT_MESA) values ('srv-loja', 'dados_loja', 25)"));

        GravadorTentativas g;
        // Only the second point-of-sale setting and the Firebird attempt at srv-loja get a file;
        // every other attempt throws.
        g.destino = [&](const ConfigConexao &c) {
            if (c.valor(QStringLiteral("Server")) == QLatin1String("localhost\\SQLEXPRESS"))
                return pdv->database();
            if (c.valor(QStringLiteral("DriverID")) == QLatin1String("FB") && c.valor(QStringLiteral("Server")) == QLatin1String("srv-loja"))
                return loja->database();
            return QString();
        };
        TfrmModulo modulo({}, g.abridor());
        modulo.DataModuleCreate();
        QCOMPARE(valores(g.tentativas),
                 (QList<QMap<QString, QString>>{kPdv1, kPdv2, lojaMysql("srv-loja", "dados_loja"), lojaFb("srv-loja", "dados_loja")}));
        QVERIFY(modulo.Conexao().aberta());
        QVERIFY(!modulo.Conexao_PDV().aberta());

        // The next statement on the closed point-of-sale connection opens it
        // again with the settings that worked.
        QCOMPARE(modulo.Conexao_PDV().executar([](ConexaoBanco &c) { return ParametrosStore(c).qtMesa(); }), 25);
        // One attempt more than the four above: reopening takes a single attempt with the setting
        // that worked, not the whole chain again.
        QCOMPARE(g.tentativas.size(), 5);
        QCOMPARE(g.tentativas.last().valores(), kPdv2);
    }

    // Point-of-sale opens on its first setting, but its parametros table is empty, so both main
    // attempts run with blank host and base and fail.
    void lojaFalhaNasDuas()
    {
        QString motivo;
        auto pdv = BancoTeste::criar(Motor::SQLite, BaseEsquema::Pdv, &motivo);
        QVERIFY2(pdv, qPrintable(motivo));
        GravadorTentativas g;
        g.destino = [&](const ConfigConexao &c) {
            // Only MSSQL attempts succeed, so the first point-of-sale setting wins and both main
            // attempts throw.
            return c.valor(QStringLiteral("DriverID")) == QLatin1String("MSSQL") ? pdv->database() : QString();
        };
        TfrmModulo modulo({}, g.abridor());
        QVERIFY_THROWS_EXCEPTION(ErroBanco, modulo.DataModuleCreate());
        // Empty parametros: the main attempts run with empty host and base.
        QCOMPARE(valores(g.tentativas), (QList<QMap<QString, QString>>{kPdv1, lojaMysql("", ""), lojaFb("", "")}));
        QVERIFY(!modulo.Conexao().aberta());
        // After a failed main chain the connection is left with the settings of its last attempt,
        // whereas in pdvFalhaEmTodas, where no main attempt ran, it keeps its built-in settings.
        QCOMPARE(modulo.Conexao().config().valores(), lojaFb("", ""));
    }

    // Settings given in OpcoesBanco are tried once each, exactly as given: no fallback chain and
    // no lookup in parametros.
    void lojaPorEnderecoPulaParametros()
    {
        QString motivo;
        auto pdv = BancoTeste::criar(Motor::SQLite, BaseEsquema::Pdv, &motivo);
        auto loja = BancoTeste::criar(Motor::SQLite, BaseEsquema::Loja, &motivo);
        QVERIFY2(pdv && loja, qPrintable(motivo));
        OpcoesBanco opcoes{pdv->config(), loja->config()};
        GravadorTentativas g;
        // Each attempt succeeds on its own Database value, which is the file of the matching test
        // database.
        g.destino = [](const ConfigConexao &c) { return c.valor(QStringLiteral("Database")); };
        TfrmModulo modulo(opcoes, g.abridor());
        modulo.DataModuleCreate();
        // Two attempts only, one per connection, with the settings passed in.
        QCOMPARE(valores(g.tentativas), (QList<QMap<QString, QString>>{pdv->config().valores(), loja->config().valores()}));
    }

    void mysqlDeVerdade()
    {
        // The store database is created on a MariaDB server through CRIAR_BANCO_OU_PULAR; the
        // point-of-sale side stays SQLite.
        CRIAR_BANCO_OU_PULAR(loja, Motor::MariaDB, BaseEsquema::Loja);
        QString motivo;
        auto pdv = BancoTeste::criar(Motor::SQLite, BaseEsquema::Pdv, &motivo);
        QVERIFY2(pdv, qPrintable(motivo));
        // parametros points the main chain at the server and database just created, so its first
        // (MySQL) attempt reaches a real server.
        pdv->exec(QStringLiteral("insert into parametros (BANCO_HOST, BANCO_CAMINHO_BASE, QT_MESA) values (?, ?, 40)"),
                  {loja->server(), loja->database()});
        // An accented product name checks that the text comes back unchanged through the real
        // driver.
        loja->exec(QStringLiteral("insert into C000025 (codigo, produto) values ('000001', 'CAFÉ')"));

        // No opener is passed, so real connections are made; the point-of-sale settings are
        // explicit and the main connection is left to the chain (nullopt).
        TfrmModulo modulo(OpcoesBanco{pdv->config(), std::nullopt});
        modulo.DataModuleCreate();
        QCOMPARE(modulo.Conexao().DriverID(), QStringLiteral("MYSQL"));
        // The connection was made with the chain's built-in MySQL user, not with the test server's
        // own settings.
        QCOMPARE(modulo.Conexao().config().valor(QStringLiteral("User_Name")), QStringLiteral("ziowctf_qiz"));
        const QString produto = modulo.Conexao().executar([](ConexaoBanco &c) {
            Consulta q(c, QStringLiteral("select produto from c000025 where codigo = ?"));
            (q << QStringLiteral("000001")).executar();
            // The column is asked for in upper case though the query named it in lower case.
            return q.proxima() ? q.texto(QStringLiteral("PRODUTO")) : QString();
        });
        QCOMPARE(produto, QStringLiteral("CAFÉ"));
    }

    void firebirdDeVerdade()
    {
        CRIAR_BANCO_OU_PULAR(loja, Motor::Firebird, BaseEsquema::Loja);
        QString motivo;
        auto pdv = BancoTeste::criar(Motor::SQLite, BaseEsquema::Pdv, &motivo);
        QVERIFY2(pdv, qPrintable(motivo));
        pdv->exec(QStringLiteral("insert into parametros (BANCO_HOST, BANCO_CAMINHO_BASE, QT_MESA) values (?, ?, 40)"),
                  {loja->server(), loja->database()});
        // hora is stored as text and must come back as the same text through the Firebird driver.
        loja->exec(QStringLiteral("insert into r000001 (codigo, hora) values (7, '21:05:09')"));

        // The MySQL attempt reaches a Firebird server and fails; the
        // Firebird attempt connects as SYSDBA without any message.
        TfrmModulo modulo(OpcoesBanco{pdv->config(), std::nullopt});
        modulo.DataModuleCreate();
        // DriverID reports the attempt that worked, not the first one tried.
        QCOMPARE(modulo.Conexao().DriverID(), QStringLiteral("FB"));
        const QString hora = modulo.Conexao().executar([](ConexaoBanco &c) {
            Consulta q(c, QStringLiteral("select * from R000001 where codigo = ?"));
            (q << 7).executar();
            return q.proxima() ? q.texto(QStringLiteral("hora")) : QString();
        });
        QCOMPARE(hora, QStringLiteral("21:05:09"));
    }

    // Giving up a Firebird call from another thread shuts the attachment's
    // socket down and leaves the descriptor open: closed there, its number
    // could be taken by whatever the program opens next while the worker
    // still waits on it, and that worker (and the channel's probe behind
    // it) waited forever.
    void firebirdDesistenciaNaoFechaOSocket()
    {
        CRIAR_BANCO_OU_PULAR(loja, Motor::Firebird, BaseEsquema::Loja);
        // The port is the last colon-separated field of the server string; it identifies the
        // attachment's socket below.
        const int porta = loja->server().section(QLatin1Char(':'), -1).toInt();
        // Maps each descriptor of this process that is an IPv4 socket connected to that port to
        // its inode, by walking /proc/self/fd, which ties the test to Linux.
        const auto sockets = [porta] {
            QHash<int, quint64> achados;
            for (const QString &nome : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
                const int fd = nome.toInt();
                struct stat st {};
                sockaddr_in par{};
                socklen_t tamanho = sizeof par;
                // getpeername fails on sockets that are not connected, so listening and
                // unconnected sockets are left out; only IPv4 peers are matched.
                if (::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode)
                    && ::getpeername(fd, reinterpret_cast<sockaddr *>(&par), &tamanho) == 0 && par.sin_family == AF_INET
                    && ntohs(par.sin_port) == porta)
                    achados.insert(fd, quint64(st.st_ino));
            }
            return achados;
        };
        const QHash<int, quint64> antes = sockets();
        ConexaoBanco c(QStringLiteral("desistencia"));
        c.definirConfig(loja->config());
        c.abrir();
        QHash<int, quint64> novos = sockets();
        // Descriptors already open before the connection are removed, so what remains belongs to
        // the new attachment, and exactly one is expected.
        for (auto i = antes.cbegin(); i != antes.cend(); ++i)
            novos.remove(i.key());
        QCOMPARE(novos.size(), 1);
        const int fd = novos.cbegin().key();

        // The give-up callback of the open connection; it must be set for an open Firebird
        // connection before it can be called.
        const std::function<void()> desistir = c.cancelamento();
        QVERIFY(desistir);
        desistir();
        struct stat st {};
        // fstat succeeding with the same inode shows the descriptor is still open and still the
        // same socket, not a number reused by something else.
        QCOMPARE(::fstat(fd, &st), 0);
        QCOMPARE(quint64(st.st_ino), novos.cbegin().value());
        // A non-blocking peek returns -1 on a live idle socket and 0 once reading has been shut
        // down, so the result tells the two apart without consuming data.
        char byte = 0;
        QCOMPARE(::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT), ssize_t(0)); // shut down: the worker's wait ends
    }
};

QTEST_GUILESS_MAIN(TstConexoes)
#include "tst_conexoes.moc"
