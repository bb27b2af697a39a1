#include "arquivo_registro.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

namespace {

// More than this waiting (a disk that hangs) and new lines are dropped
// rather than kept in memory.
constexpr std::size_t kFilaMaxima = 20000;
// A folder that could not be written is tried again after this long.
constexpr auto kNovaTentativa = std::chrono::seconds(30);

ArquivoRegistro *g_ativo = nullptr;
QtMessageHandler g_anterior = nullptr;
std::mutex g_mutexAtivo;

void tratarMensagem(QtMsgType tipo, const QMessageLogContext &contexto, const QString &texto)
{
    {
        const std::lock_guard trava(g_mutexAtivo);
        if (g_ativo) {
            g_ativo->escrever(QDateTime::currentMSecsSinceEpoch(), tipo, contexto.category ? contexto.category : "default",
                              texto);
            if (tipo == QtFatalMsg)
                g_ativo->esvaziar(2000); // the program ends right after this
        }
    }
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
    return "?";
}

} // namespace

struct ArquivoRegistro::Estado
{
    QFile arquivo;
    bool falhando = false; // reported once on stderr until it works again
    std::chrono::steady_clock::time_point ultimaFalha;
    quint64 perdidas = 0; // dropped while failing
};

ArquivoRegistro::ArquivoRegistro(QString caminho, qint64 tamanhoMaximo, int arquivos)
    : m_caminho(std::move(caminho)), m_tamanhoMaximo(tamanhoMaximo), m_arquivos(std::max(1, arquivos)),
      m_estado(new Estado)
{
    m_escritor = std::thread([this] { trabalhar(); });
}

ArquivoRegistro::~ArquivoRegistro()
{
    if (m_instalado) {
        const std::lock_guard trava(g_mutexAtivo);
        if (g_ativo == this) {
            qInstallMessageHandler(g_anterior);
            g_ativo = nullptr;
            g_anterior = nullptr;
        }
    }
    {
        const std::lock_guard trava(m_mutex);
        m_parar = true;
    }
    m_temTrabalho.notify_all();
    m_escritor.join();
    delete m_estado;
}

QString ArquivoRegistro::caminhoPadrao()
{
    QString pasta;
#ifdef Q_OS_WIN
    pasta = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/vuvavir");
#else
    pasta = qEnvironmentVariable("XDG_STATE_HOME");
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
    t.replace(QLatin1String("\r\n"), QLatin1String(" | "));
    t.replace(QLatin1Char('\n'), QLatin1String(" | "));
    t.replace(QLatin1Char('\r'), QLatin1String(" | "));
    return QStringLiteral("%1 %2 %3: %4\n")
        .arg(quando.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")), QLatin1String(nomeDoTipo(tipo)),
             QLatin1String(categoria), t);
}

void ArquivoRegistro::escrever(const QString &linha)
{
    Entrada e;
    e.texto = linha;
    enfileirar(std::move(e));
}

void ArquivoRegistro::escrever(qint64 msDesdeEpoca, QtMsgType tipo, const char *categoria, const QString &texto)
{
    enfileirar(Entrada{msDesdeEpoca, tipo, QByteArray(categoria), texto});
}

void ArquivoRegistro::enfileirar(Entrada entrada)
{
    bool acordar = false;
    {
        const std::lock_guard trava(m_mutex);
        if (m_fila.size() >= kFilaMaxima) {
            ++m_descartadas;
            return;
        }
        // The writer empties the whole queue at each turn: it needs waking
        // only when it found it empty.
        acordar = m_fila.empty();
        m_fila.push_back(std::move(entrada));
        ++m_enfileiradas;
    }
    if (acordar)
        m_temTrabalho.notify_one();
}

bool ArquivoRegistro::esvaziar(int esperaMs)
{
    std::unique_lock trava(m_mutex);
    const quint64 alvo = m_enfileiradas;
    return m_escrito.wait_for(trava, std::chrono::milliseconds(esperaMs), [&] { return m_gravadas >= alvo; });
}

QString ArquivoRegistro::nomeRodado(int n) const
{
    return n == 0 ? m_caminho : m_caminho + QLatin1Char('.') + QString::number(n);
}

QStringList ArquivoRegistro::arquivosExistentes() const
{
    QStringList r;
    for (int n = 0; n < m_arquivos; ++n) {
        if (QFileInfo::exists(nomeRodado(n)))
            r.append(nomeRodado(n));
    }
    return r;
}

void ArquivoRegistro::falhou(const QString &motivo)
{
    Estado &e = *m_estado;
    e.arquivo.close();
    e.ultimaFalha = std::chrono::steady_clock::now();
    if (!e.falhando) {
        e.falhando = true;
        // Not through qWarning: that would come back here.
        std::fprintf(stderr, "vuvavir: o registro %s não pode ser gravado (%s); o sistema continua sem ele.\n",
                     QFile::encodeName(m_caminho).constData(), motivo.toLocal8Bit().constData());
        std::fflush(stderr);
    }
}

bool ArquivoRegistro::abrir()
{
    Estado &e = *m_estado;
    if (e.arquivo.isOpen())
        return true;
    if (e.falhando && std::chrono::steady_clock::now() - e.ultimaFalha < kNovaTentativa)
        return false;
    if (!QDir().mkpath(QFileInfo(m_caminho).absolutePath())) {
        falhou(QStringLiteral("a pasta não pôde ser criada"));
        return false;
    }
    e.arquivo.setFileName(m_caminho);
    if (!e.arquivo.open(QIODevice::WriteOnly | QIODevice::Append)) {
        falhou(e.arquivo.errorString());
        return false;
    }
    if (e.falhando) {
        e.falhando = false;
        const QString retomado = formatar(QDateTime::currentDateTime(), QtWarningMsg, "vuvavir.registro",
                                          QStringLiteral("registro retomado; %1 linhas perdidas enquanto não podia ser gravado")
                                              .arg(e.perdidas));
        e.perdidas = 0;
        e.arquivo.write(retomado.toUtf8());
    }
    return true;
}

void ArquivoRegistro::rodar()
{
    Estado &e = *m_estado;
    e.arquivo.close();
    QFile::remove(nomeRodado(m_arquivos - 1));
    for (int n = m_arquivos - 2; n >= 0; --n) {
        if (QFileInfo::exists(nomeRodado(n)))
            QFile::rename(nomeRodado(n), nomeRodado(n + 1));
    }
}

void ArquivoRegistro::trabalhar()
{
    Estado &e = *m_estado;
    std::unique_lock trava(m_mutex);
    for (;;) {
        m_temTrabalho.wait(trava, [this] { return m_parar || !m_fila.empty(); });
        if (m_fila.empty() && m_parar)
            break;
        std::deque<Entrada> lote;
        lote.swap(m_fila);
        const quint64 descartadas = std::exchange(m_descartadas, 0);
        // The disk is written without the lock: a message raised meanwhile
        // (by QFile itself, say) only queues.
        trava.unlock();
        if (descartadas > 0)
            lote.push_front(Entrada{QDateTime::currentMSecsSinceEpoch(), QtWarningMsg, QByteArrayLiteral("vuvavir.registro"),
                                    QStringLiteral("%1 linhas perdidas: o disco não acompanhou").arg(descartadas)});
        for (const Entrada &entrada : lote) {
            const QByteArray bytes =
                (entrada.ms < 0 ? entrada.texto
                                : formatar(QDateTime::fromMSecsSinceEpoch(entrada.ms), entrada.tipo, entrada.categoria.constData(),
                                           entrada.texto))
                    .toUtf8();
            if (!abrir()) {
                ++e.perdidas;
                continue;
            }
            if (e.arquivo.size() > 0 && e.arquivo.size() + bytes.size() > m_tamanhoMaximo) {
                rodar();
                if (!abrir()) {
                    ++e.perdidas;
                    continue;
                }
            }
            if (e.arquivo.write(bytes) != bytes.size())
                falhou(e.arquivo.errorString());
        }
        if (e.arquivo.isOpen() && !e.arquivo.flush())
            falhou(e.arquivo.errorString());
        trava.lock();
        m_gravadas += lote.size() - (descartadas > 0 ? 1 : 0);
        m_escrito.notify_all();
    }
    e.arquivo.close();
}
