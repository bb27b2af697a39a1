/*
 * XvfbTeste owns one Xvfb process. iniciar() looks for a free display number, starts the server
 * and waits for its socket. It then sets DISPLAY and QT_QPA_PLATFORM, so a QApplication made
 * afterwards, and each xdotool run, use that display. The destructor stops the server.
 */
#include "xvfb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

XvfbTeste::~XvfbTeste()
{
    // A graceful terminate first, with a kill only when Xvfb has not gone within 3 s.
    if (m_processo.state() != QProcess::NotRunning) {
        m_processo.terminate();
        if (!m_processo.waitForFinished(3000))
            m_processo.kill();
        m_processo.waitForFinished(1000);
    }
}

bool XvfbTeste::iniciar(QString *motivo)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        *motivo = QStringLiteral("Xvfb ou xdotool não instalado");
        return false;
    }
    // A display number nobody uses: no lock file and no socket.
    for (int tentativa = 0; tentativa < 50; ++tentativa) {
        // n stays in 200..899. Starting from the pid spreads test processes that run side by side,
        // and each retry steps by 7.
        const int n = 200 + (int(QCoreApplication::applicationPid()) + tentativa * 7) % 700;
        if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))
            || QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
            continue;
        m_processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_processo.start(xvfb, {QStringLiteral(":%1").arg(n), QStringLiteral("-screen"), QStringLiteral("0"),
                                QStringLiteral("1391x894x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        // A start that fails moves on to the next number.
        if (!m_processo.waitForStarted(3000))
            continue;
        const QString soquete = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
        // Up to 100 × 50 ms = 5 s for the socket to appear. The loop stops early if Xvfb exits,
        // for example because another server took the display first.
        for (int i = 0; i < 100 && m_processo.state() == QProcess::Running; ++i) {
            if (QFileInfo::exists(soquete)) {
                qputenv("DISPLAY", QStringLiteral(":%1").arg(n).toLatin1());
                qputenv("QT_QPA_PLATFORM", "xcb");
                return true;
            }
            QThread::msleep(50);
        }
        m_processo.kill();
        m_processo.waitForFinished(1000);
    }
    *motivo = QStringLiteral("Xvfb não iniciou");
    return false;
}

bool XvfbTeste::xdotool(const QStringList &argumentos, QString *saida)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), argumentos);
    if (!p.waitForFinished(10000))
        return false;
    if (saida)
        *saida = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    // A timeout or a crash gives false as well as a non-zero exit code.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString XvfbTeste::janelaComFoco()
{
    QString nome;
    if (!xdotool({QStringLiteral("getwindowfocus"), QStringLiteral("getwindowname")}, &nome))
        return QString();
    return nome;
}
