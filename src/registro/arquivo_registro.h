#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "thread_trabalho.h"

#include <memory>

// The station's support log: every Qt message that its category lets
// through becomes one line in a file, also passed on to the handler that
// was there before (standard error). Lines are queued and written by a
// thread of their own, so the window never waits for the disk. The file is
// kept small by rotation: at tamanhoMaximo it becomes NAME.1, NAME.1 becomes
// NAME.2 and so on, up to arquivos files in all. A folder that cannot be
// written (read-only, full disk) is reported once on standard error and the
// lines are dropped; writing is tried again now and then. At the end what
// is queued is written, unless the disk hangs past a few seconds: the
// writer is then left behind rather than hold the program's exit.
class ArquivoRegistro
{
public:
    static constexpr qint64 kTamanhoPadrao = 1024 * 1024;
    static constexpr int kArquivosPadrao = 5;

    explicit ArquivoRegistro(QString caminho, qint64 tamanhoMaximo = kTamanhoPadrao, int arquivos = kArquivosPadrao);
    ~ArquivoRegistro(); // writes what is queued, uninstalls itself
    ArquivoRegistro(const ArquivoRegistro &) = delete;
    ArquivoRegistro &operator=(const ArquivoRegistro &) = delete;

    // Where a station keeps its log: the XDG state folder on Linux
    // ($XDG_STATE_HOME, ~/.local/state), the local application data folder
    // on Windows; "vuvavir/vuvavir.log" in it.
    static QString caminhoPadrao();

    // Becomes Qt's message handler (one at a time per process).
    void instalar();
    // Queues one line (already formatted); never waits for the disk.
    void escrever(const QString &linha);
    // Queues one message, formatted later by the writer thread, so that the
    // thread that logs pays only for the copy.
    void escrever(qint64 msDesdeEpoca, QtMsgType tipo, const char *categoria, const QString &texto);
    // Waits until every line queued so far is on disk (or dropped), at most
    // esperaMs.
    bool esvaziar(int esperaMs = 5000);

    const QString &caminho() const { return m_caminho; }
    // The file names, newest first (those that exist).
    QStringList arquivosExistentes() const;

    // "2026-12-13 21:40:05.123 warning vuvavir.pedidos: texto" - one line,
    // line breaks of the text shown as " | ".
    static QString formatar(const QDateTime &quando, QtMsgType tipo, const char *categoria, const QString &texto);

private:
    // The queue and the file, shared with the writer's work so that a
    // writer left behind never reaches a log that is gone.
    struct Estado;

    const QString m_caminho;
    const std::shared_ptr<Estado> m_estado;
    ThreadTrabalho m_escritor;
    bool m_instalado = false;
};
