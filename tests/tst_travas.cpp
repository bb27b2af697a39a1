// Number locks on every engine. One station holds a number inside its
// transaction (recording an item on it, opening it) while a second station,
// on a connection of its own, closes it, opens it or moves its items away:
// the second must wait for the first (or be undone and run again), never
// decide on what it cannot see yet. Afterwards the store tells one truth:
// each number open once, no live item under a closed number. Also: the
// terminal's own table is created when missing, and a store where it cannot
// be created keeps working with one line in the log.
#include "apoio/bancos_teste.h"
#include "apoio/semente.h"
#include "consulta.h"
#include "consumo_store.h"
#include "erros.h"
#include "itens_store.h"
#include "mesas_store.h"
#include "tabelas_terminal.h"

#include <QAtomicInt>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <functional>

Q_DECLARE_METATYPE(Motor)

namespace {

const QDateTime kMomento{QDate(2026, 12, 12), QTime(21, 30, 5)};

QString nomeUnico(const char *base)
{
    static QAtomicInt n;
    return QStringLiteral("%1_%2").arg(QLatin1String(base)).arg(n.fetchAndAddRelaxed(1));
}

ItemNovo item(int mesa, const QString &produto)
{
    ItemNovo i;
    i.codMesa = mesa;
    i.codProduto = QStringLiteral("000020");
    i.qtde = 1;
    i.unitario = 9.9;
    i.total = 9.9;
    i.produto = produto;
    return i;
}

// The second station: its action on a connection of its own, on a thread
// of its own (it may have to wait for the first station's commit).
class OutraEstacao
{
public:
    using Acao = std::function<QString(ConexaoBanco &)>;
    OutraEstacao(ConfigConexao config, Acao acao) : m_config(std::move(config)), m_acao(std::move(acao)) {}
    ~OutraEstacao()
    {
        if (m_thread)
            m_thread->wait();
    }

    void iniciar()
    {
        m_thread.reset(QThread::create([this] {
            try {
                ConexaoBanco c(nomeUnico("outra"));
                c.definirConfig(m_config);
                m_resultado = m_acao(c);
            } catch (const std::exception &e) {
                m_erro = QString::fromUtf8(e.what());
            }
            m_terminou.store(true);
        }));
        m_thread->start();
    }
    bool terminou() const { return m_terminou.load(); }
    void esperar() { m_thread->wait(); }
    const QString &resultado() const { return m_resultado; }
    const QString &erro() const { return m_erro; }

private:
    ConfigConexao m_config;
    Acao m_acao;
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_terminou{false};
    QString m_resultado, m_erro;
};

// Whether some session of the server waits for a row another holds.
bool alguemEsperaTrava(ConexaoBanco &observador, Motor motor)
{
    // A statement still running in another session: the first station's
    // are all done, so it is the second's, waiting. (Not innodb_trx: it is
    // a copy that polling more often than every 100 ms never renews.)
    const QString sql = motor == Motor::MariaDB
                            ? QStringLiteral("select count(*) from information_schema.processlist "
                                             "where id <> connection_id() and command in ('Query', 'Execute') "
                                             "and (info like '%vuvavir_trava%' or info like '%for update%' or info like '%share mode%')")
                            : QStringLiteral("select count(*) from mon$statements where mon$state = 1 "
                                             "and mon$attachment_id <> current_connection and mon$sql_text containing 'vuvavir_trava'");
    Consulta q(observador, sql);
    q.executar();
    return q.proxima() && q.valor(0).toInt() > 0;
}

using Segurar = std::function<void(ConexaoBanco &)>;

} // namespace

class TstTravas : public QObject
{
    Q_OBJECT

private slots:
    void numeroSeguroContraOutraEstacao_data()
    {
        QTest::addColumn<Motor>("motor");
        QTest::addColumn<QString>("caso");
        QTest::addColumn<bool>("semChave");
        for (Motor m : {Motor::MariaDB, Motor::Firebird}) {
            for (const char *caso : {"gravar x encerrar", "abrir x abrir", "gravar x transferir"}) {
                for (bool semChave : {false, true})
                    QTest::addRow("%s, %s, %s", nomeMotor(m), caso, semChave ? "sem chave" : "com chave")
                        << m << QString::fromLatin1(caso) << semChave;
            }
        }
    }

    void numeroSeguroContraOutraEstacao()
    {
        QFETCH(Motor, motor);
        QFETCH(QString, caso);
        QFETCH(bool, semChave);
        CRIAR_BANCO_OU_PULAR(loja, motor, BaseEsquema::Loja);
        if (semChave)
            Semente::tirarChaveUnica(*loja);
        Semente::funcionario(*loja, QStringLiteral("000001"), QStringLiteral("ANA PAULA"));
        Semente::funcionario(*loja, QStringLiteral("000002"), QStringLiteral("CARLOS EDUARDO"));
        Semente::produto(*loja, QStringLiteral("000020"), QStringLiteral("CHOPP 300ML"), 9.9);

        Segurar segurar;
        OutraEstacao::Acao acao;
        if (caso == QLatin1String("gravar x encerrar")) {
            Semente::mesaAberta(*loja, 7);
            segurar = [](ConexaoBanco &c) {
                QVERIFY(MesasStore(c).travar(7, MesasStore::Trava::Compartilhada));
                ItensStore(c).gravar(item(7, QStringLiteral("DA PRIMEIRA")));
            };
            acao = [](ConexaoBanco &c) { return MesasStore(c).encerrarSeVazia(7) ? QStringLiteral("encerrou") : QStringLiteral("tem consumo"); };
        } else if (caso == QLatin1String("abrir x abrir")) {
            segurar = [](ConexaoBanco &c) { QVERIFY(MesasStore(c).abrirSeLivre(7, kMomento, QStringLiteral("000001"))); };
            acao = [](ConexaoBanco &c) {
                return MesasStore(c).abrirSeLivreEmTransacao(7, kMomento, QStringLiteral("000002")) ? QStringLiteral("abriu")
                                                                                                    : QStringLiteral("já aberta");
            };
        } else {
            Semente::mesaAberta(*loja, 3);
            Semente::item(*loja, {3, QStringLiteral("000020"), QStringLiteral("ANTES"), 1, 9.9, 0, 0});
            const qint64 antes = loja->valor(QStringLiteral("select codigo from r000002 where produto = 'ANTES'")).toLongLong();
            segurar = [](ConexaoBanco &c) {
                QVERIFY(MesasStore(c).travar(3, MesasStore::Trava::Compartilhada));
                ItensStore(c).gravar(item(3, QStringLiteral("DA PRIMEIRA")));
            };
            acao = [antes](ConexaoBanco &c) {
                const ResultadoTransferencia r = ConsumoStore(c).transferir({3, 5, {antes}, kMomento});
                return r.origemEncerrada ? QStringLiteral("encerrou a origem") : QStringLiteral("origem com consumo");
            };
        }

        ConexaoBanco observador(nomeUnico("observador"));
        observador.definirConfig(loja->config());
        // Opened here, before the other thread opens its own: the client
        // library is not set up safely by two threads at once.
        observador.abrir();
        OutraEstacao outra(loja->config(), acao);
        {
            Transacao tx(loja->conexao());
            segurar(loja->conexao());
            if (QTest::currentTestFailed())
                return;
            outra.iniciar();
            // The second station either waits for the number or, where the
            // engine does not hold it, is done already.
            bool chegou = false; // seen once is enough: the macro asks more than once
            const auto chegouAoNumero = [&] { return chegou = chegou || outra.terminou() || alguemEsperaTrava(observador, motor); };
            QTRY_VERIFY_WITH_TIMEOUT(chegouAoNumero(), 30000);
            tx.commit();
        }
        outra.esperar();
        QVERIFY2(outra.erro().isEmpty(), qPrintable(outra.erro()));

        const auto linhas = [&](int n) {
            return loja->valor(QStringLiteral("select count(*) from r000001 where codigo = ?"), {n}).toInt();
        };
        if (caso == QLatin1String("gravar x encerrar")) {
            QCOMPARE(outra.resultado(), QStringLiteral("tem consumo"));
            QCOMPARE(linhas(7), 1);
        } else if (caso == QLatin1String("abrir x abrir")) {
            QCOMPARE(outra.resultado(), QStringLiteral("já aberta"));
            QCOMPARE(linhas(7), 1);
            QCOMPARE(loja->valor(QStringLiteral("select cod_funcionario from r000001 where codigo = 7")).toString(),
                     QStringLiteral("000001"));
        } else {
            QCOMPARE(outra.resultado(), QStringLiteral("origem com consumo"));
            QCOMPARE(linhas(3), 1);
            QCOMPARE(linhas(5), 1);
        }
        // Whatever the order, no live item is left under a closed number.
        QCOMPARE(loja->valor(QStringLiteral("select count(*) from r000002 where cancelado = 0 "
                                            "and cod_mesa not in (select codigo from r000001)"))
                     .toInt(),
                 0);
    }

    // Each hold adds 1 to the number's row; the first one makes the row.
    void travaEscreveNaTabelaDoTerminal_data()
    {
        QTest::addColumn<Motor>("motor");
        for (Motor m : {Motor::SQLite, Motor::MariaDB, Motor::Firebird})
            QTest::newRow(nomeMotor(m)) << m;
    }

    void travaEscreveNaTabelaDoTerminal()
    {
        QFETCH(Motor, motor);
        CRIAR_BANCO_OU_PULAR(loja, motor, BaseEsquema::Loja);
        // A store as the point-of-sale system leaves it: the terminal makes
        // its table the first time.
        loja->exec(QStringLiteral("drop table vuvavir_trava"));
        ConexaoBanco c(nomeUnico("terminal"));
        c.definirConfig(loja->config());
        TabelasDoTerminal::garantir(c);
        QVERIFY(TabelasDoTerminal::existe(c, TabelasDoTerminal::travas()));
        for (int vez = 1; vez <= 3; ++vez) {
            Transacao tx(c);
            QVERIFY(!MesasStore(c).travar(12, MesasStore::Trava::Exclusiva));
            tx.commit();
            QCOMPARE(loja->valor(QStringLiteral("select versao from vuvavir_trava where mesa = 12")).toInt(), vez);
        }
        QCOMPARE(loja->valor(QStringLiteral("select count(*) from vuvavir_trava")).toInt(), 1);
        // Created already: nothing more to do, no error.
        TabelasDoTerminal::garantir(c);
    }

    // A store user that may not create tables: today's locks, and one line
    // in the log for the whole program, however often it connects.
    void semDireitoDeCriar()
    {
        CRIAR_BANCO_OU_PULAR(loja, Motor::MariaDB, BaseEsquema::Loja);
        loja->exec(QStringLiteral("drop table vuvavir_trava"));
        const QString usuario = QStringLiteral("so_dados_%1").arg(QCoreApplication::applicationPid());
        loja->exec(QStringLiteral("drop user if exists '%1'@'127.0.0.1'").arg(usuario));
        loja->exec(QStringLiteral("create user '%1'@'127.0.0.1' identified by 'x'").arg(usuario));
        loja->exec(QStringLiteral("grant select, insert, update, delete on %1.* to '%2'@'127.0.0.1'").arg(loja->database(), usuario));
        Semente::mesaAberta(*loja, 7);
        ConfigConexao config = loja->config();
        config.definir(QStringLiteral("User_Name"), usuario);
        config.definir(QStringLiteral("Password"), QStringLiteral("x"));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("a tabela vuvavir_trava não existe no banco da loja .* "
                                                                             "não pôde ser criada: .*schema/mariadb/terminal.sql")));
        QTest::failOnWarning(QRegularExpression(QStringLiteral("vuvavir_trava")));
        for (int vez = 0; vez < 2; ++vez) {
            ConexaoBanco c(nomeUnico("sem_direito"));
            c.definirConfig(config);
            TabelasDoTerminal::garantir(c);
            QVERIFY(!TabelasDoTerminal::existe(c, TabelasDoTerminal::travas()));
            Transacao tx(c);
            QVERIFY(MesasStore(c).travar(7, MesasStore::Trava::Exclusiva));
            tx.commit();
        }
        {
            ConexaoBanco c(nomeUnico("sem_direito"));
            c.definirConfig(config);
            QVERIFY(MesasStore(c).encerrarSeVazia(7));
        }
        QCOMPARE(loja->valor(QStringLiteral("select count(*) from r000001 where codigo = 7")).toInt(), 0);
        loja->exec(QStringLiteral("drop user '%1'@'127.0.0.1'").arg(usuario));
    }
};

QTEST_MAIN(TstTravas)
#include "tst_travas.moc"
