#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// The station's support log: every Qt message that its category lets
// through becomes one line in a file, also passed on to the handler that
// was there before (standard error). Lines are queued and written by a
// thread of their own, so the window never waits for the disk. The file is
// kept small by rotation: at tamanhoMaximo it becomes NAME.1, NAME.1 becomes
// NAME.2 and so on, up to arquivos files in all. A folder that cannot be
// written (read-only, full disk) is reported once on standard error and the
// lines are dropped; writing is tried again now and then.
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
    struct Entrada
    {
        qint64 ms = -1; // -1: texto is a finished line
        QtMsgType tipo = QtInfoMsg;
        QByteArray categoria;
        QString texto;
    };
    void enfileirar(Entrada entrada);
    void trabalhar();
    bool abrir();
    void rodar();
    void falhou(const QString &motivo);
    QString nomeRodado(int n) const;

    const QString m_caminho;
    const qint64 m_tamanhoMaximo;
    const int m_arquivos;

    std::mutex m_mutex;
    std::condition_variable m_temTrabalho;
    std::condition_variable m_escrito;
    std::deque<Entrada> m_fila;
    quint64 m_enfileiradas = 0; // under m_mutex
    quint64 m_gravadas = 0;     // under m_mutex: written or dropped
    quint64 m_descartadas = 0;  // lines lost to a full queue, reported later
    bool m_parar = false;
    std::thread m_escritor;

    // Writer thread only.
    struct Estado;
    Estado *m_estado;
    bool m_instalado = false;
};
