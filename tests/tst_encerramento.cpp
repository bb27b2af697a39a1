// A station shut down (SIGTERM) while the terminal waits for a store that
// no longer answers: the program ends within the call's time limit plus the
// few seconds given to tickets on their way, without burning the processor
// meanwhile, and with the signal's exit code; during start-up too. The
// program runs as a station runs it, its store behind a relay that goes
// silent.
#include "apoio/bancos_teste.h"
#include "apoio/retransmissor.h"
#include "apoio/semente.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

quint16 portaDe(const QString &server) { return quint16(server.section(QLatin1Char(':'), -1).toUInt()); }

// Processor time of a running process, from /proc (user + system).
double segundosDeCpu(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray linha = f.readAll();
    // Fields after the command's closing parenthesis; utime and stime are
    // the 14th and 15th of the line.
    const QList<QByteArray> campos = linha.mid(linha.lastIndexOf(')') + 2).split(' ');
    return (campos.value(11).toDouble() + campos.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

double segundosDeCpuDosFilhos()
{
    rusage r{};
    getrusage(RUSAGE_CHILDREN, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

} // namespace

class TstEncerramento : public QObject
{
    Q_OBJECT

    std::unique_ptr<BancoTeste> m_pdv;
    std::unique_ptr<BancoTeste> m_loja;
    std::unique_ptr<Retransmissor> m_rede;
    QTemporaryDir m_pasta;
    QProcess m_programa;

    QString registro() const
    {
        QFile f(m_pasta.filePath(QStringLiteral("estado/vuvavir/vuvavir.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    void iniciar()
    {
        QFile cfg(m_pasta.filePath(QStringLiteral("cfg.ini")));
        QVERIFY(cfg.open(QIODevice::WriteOnly));
        cfg.write("[Banco]\nTimeout=3\n");
        cfg.close();
        const ConfigConexao &c = m_loja->config();
        const QString loja = QStringLiteral("mysql://%1:%2@%3/%4")
                                 .arg(c.valor(QStringLiteral("User_Name")), c.valor(QStringLiteral("Password")), m_rede->endereco(),
                                      m_loja->database());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_STATE_HOME"), m_pasta.filePath(QStringLiteral("estado")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_pasta.filePath(QStringLiteral("dados")));
        m_programa.setProcessEnvironment(env);
        m_programa.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_programa.start(QStringLiteral(VUVAVIR_PROGRAMA),
                         {QStringLiteral("--pdv"), QStringLiteral("sqlite:") + m_pdv->database(), QStringLiteral("--loja"), loja,
                          QStringLiteral("--cfg"), cfg.fileName(), QStringLiteral("--impressora-padrao"),
                          QStringLiteral("pdf:") + m_pasta.filePath(QStringLiteral("impressoes"))});
        QVERIFY(m_programa.waitForStarted());
    }

    // Sends SIGTERM and waits for the end; the seconds it took.
    double terminar(int limiteMs)
    {
        QElapsedTimer relogio;
        relogio.start();
        if (::kill(pid_t(m_programa.processId()), SIGTERM) != 0)
            return -1;
        if (!m_programa.waitForFinished(limiteMs))
            return -1;
        return double(relogio.elapsed()) / 1000.0;
    }

private slots:
    void init()
    {
        QString motivo;
        m_pdv = BancoTeste::criar(Motor::SQLite, BaseEsquema::Pdv, &motivo);
        m_loja = BancoTeste::criar(Motor::MariaDB, BaseEsquema::Loja, &motivo);
        if (!m_pdv || !m_loja) {
            if (qEnvironmentVariable("VUVAVIR_TEST_SERVERS") == QLatin1String("1"))
                QFAIL(qPrintable(motivo));
            QSKIP(qPrintable(motivo));
        }
        Semente::lojaPadrao(*m_loja, *m_pdv);
        m_pdv->exec(QStringLiteral("insert into parametros (QT_MESA, HABILITA_IMP_COZ) values (40, 0)"));
        m_rede = std::make_unique<Retransmissor>(QStringLiteral("127.0.0.1"), portaDe(m_loja->server()));
    }

    void cleanup()
    {
        if (m_programa.state() != QProcess::NotRunning) {
            m_programa.kill();
            m_programa.waitForFinished();
        }
        m_rede.reset();
    }

    // The map's tick waits for the silent store (3 s limit) when the
    // signal comes.
    void sinalDuranteChamadaSemResposta()
    {
        iniciar();
        QTRY_VERIFY_WITH_TIMEOUT(registro().contains(QStringLiteral("Conexao, tentativa 1 de 1 (MYSQL")), 20000);
        QTest::qWait(1500); // the rest of start-up (the map read once)
        m_rede->silenciar();
        QTRY_VERIFY_WITH_TIMEOUT(m_rede->retidas() > 0, 15000); // the next tick is waiting
        const double cpuAntes = segundosDeCpu(m_programa.processId());
        QVERIFY(cpuAntes >= 0);
        const double cpuDosFilhosAntes = segundosDeCpuDosFilhos();
        const double segundos = terminar(20000);
        QVERIFY2(segundos >= 0, "o programa não terminou");
        QVERIFY2(segundos < 3.25 + 5 + 1, qPrintable(QString::number(segundos)));
        QCOMPARE(m_programa.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_programa.exitCode(), 143);
        // What it used from the signal to its end: far less than the time
        // it took (a wait that spins takes all of it).
        const double cpuNoFim = (segundosDeCpuDosFilhos() - cpuDosFilhosAntes) - cpuAntes;
        QVERIFY2(cpuNoFim < 0.3 * segundos + 0.5, qPrintable(QStringLiteral("%1 s de CPU em %2 s").arg(cpuNoFim).arg(segundos)));
        QVERIFY(registro().contains(QStringLiteral("encerrado pelo sinal 15")));
    }

    // The store's connection chain waits for a silent server inside
    // start-up (before the event loop starts) when the signal comes.
    void sinalDuranteOInicio()
    {
        m_rede->silenciar();
        iniciar();
        QTRY_VERIFY_WITH_TIMEOUT(m_rede->conexoes() > 0, 20000); // the chain is connecting
        QTest::qWait(200);
        const double segundos = terminar(30000);
        QVERIFY2(segundos >= 0, "o programa não terminou");
        QCOMPARE(m_programa.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_programa.exitCode(), 143);
        QVERIFY(registro().contains(QStringLiteral("encerrado pelo sinal 15")));
    }
};

QTEST_GUILESS_MAIN(TstEncerramento)
#include "tst_encerramento.moc"
