#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A private X server without a window manager, as a kiosk station runs, for
// the tests that need real X input focus (the offscreen platform has none).
// Start it before the QApplication exists; the application then runs on it.
class XvfbTeste
{
public:
    XvfbTeste() = default;
    ~XvfbTeste();
    XvfbTeste(const XvfbTeste &) = delete;
    XvfbTeste &operator=(const XvfbTeste &) = delete;

    // Starts Xvfb and points DISPLAY and QT_QPA_PLATFORM at it; false (with
    // the reason) when there is no Xvfb or no xdotool here.
    bool iniciar(QString *motivo);
    bool ativo() const { return m_processo.state() == QProcess::Running; }

    // Runs xdotool on this display and waits for it; its output in saida.
    static bool xdotool(const QStringList &argumentos, QString *saida = nullptr);
    // The name of the window that has the X input focus ("" for none).
    static QString janelaComFoco();

private:
    QProcess m_processo;
};
