// The program's answers before any window: --version (the package's
// version), --help, and a clear message when there is no display; and the
// exit code that tells the kiosk session how the terminal ended.
#include "versao.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// Takes the caller's environment and drops the three variables that can point Qt at an X11
// display, a Wayland display or a platform plugin. The child process then starts with no screen at
// all.
QProcessEnvironment ambienteSemTela()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(v));
    return env;
}

} // namespace

class TstPrograma : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the arguments, the exit code, the expected stdout and the expected stderr. An
    // empty stderr column accepts any stderr, because every string starts with the empty string.
    void semTela_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("saida");
        QTest::addColumn<QString>("erro");
        QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << 0
                                   << QStringLiteral("vuvavir " VUVAVIR_VERSAO "\n") << QString();
        // --version must win even when another option comes first: the output is the same single
        // line and the exit code is 0.
        QTest::newRow("--version com outras") << QStringList{QStringLiteral("--demo"), QStringLiteral("--version")} << 0
                                              << QStringLiteral("vuvavir " VUVAVIR_VERSAO "\n") << QString();
        // The expected help text has no trailing newline, so semTela only checks that stdout
        // starts with it.
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0 << QStringLiteral("Uso: vuvavir [opções]")
                                << QString();
        // Without a display the program must exit on its own with code 1 and print nothing on
        // stdout. The diagnostic goes to stderr only.
        QTest::newRow("sem tela") << QStringList{QStringLiteral("--demo")} << 1 << QString()
                                  << QStringLiteral("vuvavir: nenhuma tela: DISPLAY (X11) e WAYLAND_DISPLAY estão vazios.");
    }
    void semTela()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(int, codigo);
        QFETCH(QString, saida);
        QFETCH(QString, erro);
        QProcess p;
        p.setProcessEnvironment(ambienteSemTela());
        p.start(QStringLiteral(VUVAVIR_PROGRAMA), argumentos);
        // Waits up to 10 s, so a program that hangs without a display fails the row instead of
        // blocking the whole run.
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), codigo);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // An expected stdout ending in '\n' is compared whole, as for --version. Any other
        // expected stdout is only a prefix, as for --help.
        if (saida.endsWith(QLatin1Char('\n')))
            QCOMPARE(out, saida);
        else
            QVERIFY2(out.startsWith(saida), qPrintable(out));
        QVERIFY2(err.startsWith(erro), qPrintable(err));
        // Whenever an error is expected, stderr must also name scripts/run somewhere after the
        // checked prefix.
        if (!erro.isEmpty())
            QVERIFY(err.contains(QStringLiteral("scripts/run")));
    }

    // --help needs no display, and it must print the log path built from XDG_STATE_HOME plus
    // "vuvavir/vuvavir.log".
    void ajudaDizOndeFicaORegistro()
    {
        QProcess p;
        QProcessEnvironment env = ambienteSemTela();
        env.insert(QStringLiteral("XDG_STATE_HOME"), QStringLiteral("/tmp/estado-da-estacao"));
        // VUVAVIR_REGISTRO is removed so that only XDG_STATE_HOME decides the path this test
        // expects.
        env.remove(QStringLiteral("VUVAVIR_REGISTRO"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VUVAVIR_PROGRAMA), {QStringLiteral("--help")});
        QVERIFY(p.waitForFinished(10000));
        QVERIFY(p.readAllStandardOutput().contains("/tmp/estado-da-estacao/vuvavir/vuvavir.log"));
    }

    // How the terminal ended, as the kiosk session reads it.
    void codigoDeSaida_data()
    {
        QTest::addColumn<int>("sinal");
        QTest::addColumn<int>("codigo");
        // The expected code is 128 plus the signal number: 128 + 15 = 143 for SIGTERM, and 128 + 2
        // = 130 for SIGINT.
        QTest::newRow("SIGTERM: encerrado como ao fechar, código 143") << 15 << 143;
        QTest::newRow("SIGINT") << 2 << 130;
    }
    // Runs the real program offscreen on demo data in a temporary folder. It waits for the log to
    // show the main store connected, then signals the process and checks how it ended.
    void codigoDeSaida()
    {
        QFETCH(int, sinal);
        QFETCH(int, codigo);
        QTemporaryDir pasta;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Both XDG folders point into the temporary folder, so the log and the data never touch
        // the user's own.
        env.insert(QStringLiteral("XDG_STATE_HOME"), pasta.filePath(QStringLiteral("estado")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), pasta.filePath(QStringLiteral("dados")));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VUVAVIR_PROGRAMA), {QStringLiteral("--demo"), pasta.filePath(QStringLiteral("demo"))});
        QVERIFY(p.waitForStarted());
        const QString log = pasta.filePath(QStringLiteral("estado/vuvavir/vuvavir.log"));
        // Reads the whole log again on each call, and returns an empty string until the file
        // exists. The polling macros below can therefore simply retry.
        auto registro = [&] {
            QFile f(log);
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };
        // Up once the main store is connected.
        QTRY_VERIFY_WITH_TIMEOUT(registro().contains(QStringLiteral("Conexao, tentativa 1 de 1 (SQLITE")), 20000);
        QTest::qWait(300);
        // kill() returns 0 only when the signal was delivered, so a process that already ended
        // fails here.
        QVERIFY(::kill(pid_t(p.processId()), sinal) == 0);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit); // its own clean end, not killed
        QCOMPARE(p.exitCode(), codigo);
        // The log must name the signal received; with 15 the text is "encerrado pelo sinal 15".
        QTRY_VERIFY(registro().contains(QStringLiteral("info vuvavir.inicio: encerrado pelo sinal %1").arg(sinal)));
    }
};

QTEST_GUILESS_MAIN(TstPrograma)
#include "tst_programa.moc"
