/*
 * Turns Qt messages into log lines written on a worker thread. tratarMensagem, installed by
 * instalar, passes each message to the active log under g_mutexAtivo and then to the previous
 * handler. escrever queues an Entrada in the shared Estado and posts a gravarLote turn only when
 * the queue was empty. That turn swaps out the whole queue, formats each entry, opens the file
 * lazily, rotates it by size and writes. The enfileiradas and gravadas counters, kept under
 * Estado's mutex, let esvaziar wait until a snapshot of queued lines is accounted for.
 */
#include "arquivo_registro.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <utility>

namespace {

// More than this waiting (a disk that hangs) and new lines are dropped
// rather than kept in memory.
constexpr std::size_t kFilaMaxima = 20000;
// A folder that could not be written is tried again after this long.
constexpr auto kNovaTentativa = std::chrono::seconds(30);

// These three are read and changed only under g_mutexAtivo, so the destructor cannot clear g_ativo
// while the handler is writing through it.
ArquivoRegistro *g_ativo = nullptr;
QtMessageHandler g_anterior = nullptr;
std::mutex g_mutexAtivo;

void tratarMensagem(QtMsgType tipo, const QMessageLogContext &contexto, const QString &texto)
{
    {
        // The lock also covers the fatal flush, so a fatal message holds it for up to 2 s while
        // queued lines reach the disk.
        const std::lock_guard trava(g_mutexAtivo);
        if (g_ativo) {
            // A null category is logged as "default".
            g_ativo->escrever(QDateTime::currentMSecsSinceEpoch(), tipo, contexto.category ? contexto.category : "default",
                              texto);
            if (tipo == QtFatalMsg)
                g_ativo->esvaziar(2000); // the program ends right after this
        }
    }
    // The previous handler runs after the lock is released, so it is called even when no log is
    // active.
    if (g_anterior)
        g_anterior(tipo, contexto, texto);
}

const char *nomeDoTipo(QtMsgType tipo)
{
    switch (tipo) {
    case QtDebugMsg: return "debug";
    case QtInfoMsg: return "info";
    case QtWarningMsg: return "warning";
    case QtCriticalMsg: return "critical";
    case QtFatalMsg: return "fatal";
    }
    // Reached only for a value outside the listed cases.
    return "?";
}

} // namespace

// A disk that hangs holds the program's exit no longer than this.
constexpr int kPrazoParadaMs = 5000;

struct ArquivoRegistro::Estado
{
    struct Entrada
    {
        // Entries with ms at or above 0 are formatted by the writer thread, not by the thread that
        // logged them.
        qint64 ms = -1; // -1: texto is a finished line
        QtMsgType tipo = QtInfoMsg;
        QByteArray categoria;
        QString texto;
    };

    Estado(QString caminho, qint64 tamanhoMaximo, int arquivos)
        : caminho(std::move(caminho)), tamanhoMaximo(tamanhoMaximo), arquivos(arquivos)
    {
    }

    // True when the writer must be woken (it found the queue empty).
    bool enfileirar(Entrada entrada);
    // The writer's turn: everything queued so far, in one batch.
    void gravarLote();
    // Example: with caminho "x.log", n 0 gives "x.log" and n 2 gives "x.log.2".
    QString nomeRodado(int n) const { return n == 0 ? caminho : caminho + QLatin1Char('.') + QString::number(n); }

    const QString caminho;
    const qint64 tamanhoMaximo;
    const int arquivos;

    std::mutex mutex;
    std::condition_variable escrito;
    std::deque<Entrada> fila;
    // enfileiradas counts accepted entries only; those dropped by a full queue go to descartadas
    // instead.
    quint64 enfileiradas = 0; // under mutex
    quint64 gravadas = 0;     // under mutex: written or dropped
    quint64 descartadas = 0;  // under mutex: lost to a full queue, reported later

    // Writer only.
    QFile arquivo;
    bool falhando = false; // reported once on stderr until it works again
    std::chrono::steady_clock::time_point ultimaFalha;
    quint64 perdidas = 0; // dropped while failing

private:
    bool abrir();
    void rodar();
    void falhou(const QString &motivo);
};

// arquivos is clamped to at least 1. With 1, rotation removes the main file itself and the next
// line starts a new one.
ArquivoRegistro::ArquivoRegistro(QString caminho, qint64 tamanhoMaximo, int arquivos)
    : m_caminho(std::move(caminho)), m_estado(std::make_shared<Estado>(m_caminho, tamanhoMaximo, std::max(1, arquivos))),
      m_escritor(QStringLiteral("registro"))
{
}

ArquivoRegistro::~ArquivoRegistro()
{
    // The handler is removed before the writer stops, so no message queues into a log that is
    // shutting down. The check against g_ativo keeps a different, later-installed log from being
    // uninstalled.
    if (m_instalado) {
        const std::lock_guard trava(g_mutexAtivo);
        if (g_ativo == this) {
            qInstallMessageHandler(g_anterior);
            g_ativo = nullptr;
            g_anterior = nullptr;
        }
    }
    // Queued turns still run. If the disk hangs past the limit, the thread keeps Estado alive
    // through the shared_ptr each turn captured.
    m_escritor.parar(kPrazoParadaMs);
}

QString ArquivoRegistro::caminhoPadrao()
{
    QString pasta;
#ifdef Q_OS_WIN
    pasta = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/vuvavir");
#else
    pasta = qEnvironmentVariable("XDG_STATE_HOME");
    // An empty value is not an absolute path either, so an unset variable also falls back to the
    // default.
    if (!QDir::isAbsolutePath(pasta)) // unset or relative: the XDG default
        pasta = QDir::homePath() + QStringLiteral("/.local/state");
    pasta += QStringLiteral("/vuvavir");
#endif
    return pasta + QStringLiteral("/vuvavir.log");
}

void ArquivoRegistro::instalar()
{
    const std::lock_guard trava(g_mutexAtivo);
    g_ativo = this;
    g_anterior = qInstallMessageHandler(tratarMensagem);
    m_instalado = true;
}

QString ArquivoRegistro::formatar(const QDateTime &quando, QtMsgType tipo, const char *categoria, const QString &texto)
{
    QString t = texto;
    // The pair is replaced first; otherwise "a\r\nb" would become "a |  | b" rather than "a | b".
    t.replace(QLatin1String("\r\n"), QLatin1String(" | "));
    t.replace(QLatin1Char('\n'), QLatin1String(" | "));
    t.replace(QLatin1Char('\r'), QLatin1String(" | "));
    return QStringLiteral("%1 %2 %3: %4\n")
        .arg(quando.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")), QLatin1String(nomeDoTipo(tipo)),
             QLatin1String(categoria), t);
}

void ArquivoRegistro::escrever(const QString &linha)
{
    Estado::Entrada e;
    e.texto = linha;
    // A full queue also returns false, so a dropped line never posts a turn.
    if (m_estado->enfileirar(std::move(e)))
        m_escritor.enfileirar([e = m_estado] { e->gravarLote(); });
}

void ArquivoRegistro::escrever(qint64 msDesdeEpoca, QtMsgType tipo, const char *categoria, const QString &texto)
{
    if (m_estado->enfileirar(Estado::Entrada{msDesdeEpoca, tipo, QByteArray(categoria), texto}))
        m_escritor.enfileirar([e = m_estado] { e->gravarLote(); });
}

bool ArquivoRegistro::Estado::enfileirar(Entrada entrada)
{
    const std::lock_guard trava(mutex);
    // Dropped lines are only counted here; the next turn reports the total as one warning.
    if (fila.size() >= kFilaMaxima) {
        ++descartadas;
        return false;
    }
    // A turn of the writer empties the whole queue: it needs a new turn
    // only when it found it empty.
    const bool acordar = fila.empty();
    fila.push_back(std::move(entrada));
    ++enfileiradas;
    return acordar;
}

bool ArquivoRegistro::esvaziar(int esperaMs)
{
    Estado &e = *m_estado;
    std::unique_lock trava(e.mutex);
    // alvo is a snapshot: lines queued after this call are not waited for. gravadas counts lost
    // lines as well, so this can return true even when the disk failed.
    const quint64 alvo = e.enfileiradas;
    // wait_for with a predicate returns the predicate's value, so a timeout gives false.
    return e.escrito.wait_for(trava, std::chrono::milliseconds(esperaMs), [&] { return e.gravadas >= alvo; });
}

QStringList ArquivoRegistro::arquivosExistentes() const
{
    QStringList r;
    // Numbers are checked in order from 0 up, which lists the newest file first.
    for (int n = 0; n < m_estado->arquivos; ++n) {
        if (QFileInfo::exists(m_estado->nomeRodado(n)))
            r.append(m_estado->nomeRodado(n));
    }
    return r;
}

void ArquivoRegistro::Estado::falhou(const QString &motivo)
{
    // Closing forces the next abrir to reopen, and it only reopens once kNovaTentativa has passed.
    arquivo.close();
    ultimaFalha = std::chrono::steady_clock::now();
    if (!falhando) {
        falhando = true;
        // Not through qWarning: that would come back here.
        std::fprintf(stderr, "vuvavir: o registro %s não pode ser gravado (%s); o sistema continua sem ele.\n",
                     QFile::encodeName(caminho).constData(), motivo.toLocal8Bit().constData());
        std::fflush(stderr);
    }
}

bool ArquivoRegistro::Estado::abrir()
{
    if (arquivo.isOpen())
        return true;
    // Within 30 s of the last failure no attempt is made, and the caller counts the entry in
    // perdidas.
    if (falhando && std::chrono::steady_clock::now() - ultimaFalha < kNovaTentativa)
        return false;
    if (!QDir().mkpath(QFileInfo(caminho).absolutePath())) {
        falhou(QStringLiteral("a pasta não pôde ser criada"));
        return false;
    }
    arquivo.setFileName(caminho);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Append)) {
        falhou(arquivo.errorString());
        return false;
    }
    // After a recovery, the first line written reports how many lines were lost while the file
    // could not be written.
    if (falhando) {
        falhando = false;
        const QString retomado = formatar(QDateTime::currentDateTime(), QtWarningMsg, "vuvavir.registro",
                                          QStringLiteral("registro retomado; %1 linhas perdidas enquanto não podia ser gravado")
                                              .arg(perdidas));
        perdidas = 0;
        arquivo.write(retomado.toUtf8());
    }
    return true;
}

void ArquivoRegistro::Estado::rodar()
{
    // Example with arquivos 5: remove .4, then rename .3 to .4, .2 to .3, .1 to .2 and the main
    // file to .1. The next abrir then creates a fresh main file.
    arquivo.close();
    QFile::remove(nomeRodado(arquivos - 1));
    for (int n = arquivos - 2; n >= 0; --n) {
        if (QFileInfo::exists(nomeRodado(n)))
            QFile::rename(nomeRodado(n), nomeRodado(n + 1));
    }
}

void ArquivoRegistro::Estado::gravarLote()
{
    std::deque<Entrada> lote;
    quint64 perdidasNaFila = 0;
    {
        const std::lock_guard trava(mutex);
        // The swap takes every queued entry and leaves the queue empty, so the next enfileirar
        // returns true and posts a new turn.
        lote.swap(fila);
        perdidasNaFila = std::exchange(descartadas, 0);
    }
    // The disk is written without the lock: a message raised meanwhile
    // (by QFile itself, say) only queues, and gets a turn of its own.
    if (perdidasNaFila > 0)
        lote.push_front(Entrada{QDateTime::currentMSecsSinceEpoch(), QtWarningMsg, QByteArrayLiteral("vuvavir.registro"),
                                QStringLiteral("%1 linhas perdidas: o disco não acompanhou").arg(perdidasNaFila)});
    for (const Entrada &entrada : lote) {
        const QByteArray bytes =
            (entrada.ms < 0 ? entrada.texto
                            : formatar(QDateTime::fromMSecsSinceEpoch(entrada.ms), entrada.tipo, entrada.categoria.constData(),
                                       entrada.texto))
                .toUtf8();
        // abrir is called for each entry; while the file is failing, each entry is counted as lost
        // rather than retried.
        if (!abrir()) {
            ++perdidas;
            continue;
        }
        // The size check stops an oversized line from rotating an empty file again and again.
        // Example: a 1,048,500-byte file plus a 100-byte line is 1,048,600, above 1,048,576, so
        // the file rotates first.
        if (arquivo.size() > 0 && arquivo.size() + bytes.size() > tamanhoMaximo) {
            rodar();
            if (!abrir()) {
                ++perdidas;
                continue;
            }
        }
        // A short write calls falhou, which sets falhando; the rest of the batch then fails in
        // abrir and is counted in perdidas.
        if (arquivo.write(bytes) != bytes.size())
            falhou(arquivo.errorString());
    }
    if (arquivo.isOpen() && !arquivo.flush())
        falhou(arquivo.errorString());
    const std::lock_guard trava(mutex);
    // The synthetic report line is left out, so gravadas stays comparable with enfileiradas.
    gravadas += lote.size() - (perdidasNaFila > 0 ? 1 : 0);
    // Wakes any esvaziar that is waiting for its snapshot.
    escrito.notify_all();
}
