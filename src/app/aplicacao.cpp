#include "aplicacao.h"

#include "convencoes.h"
#include "principal.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QSocketNotifier>
#include <QTranslator>

#include <csignal>
#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <unistd.h>
#else
#include <QTimer>
#endif

void configurarAplicacao(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("vuvavir"));
    QApplication::setQuitOnLastWindowClosed(true);

    auto *traducaoQt = new QTranslator(&app);
    if (traducaoQt->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(traducaoQt);

    ConvencoesJanela::instalar();
}

namespace {

// The first signal that ended the program (its exit code is 128 + it).
int g_sinalRecebido = 0;

// What the loop does once a signal came.
void encerrar(QWidget *alvo, int sinal)
{
    if (g_sinalRecebido == 0)
        g_sinalRecebido = sinal;
    if (auto *principal = qobject_cast<TfrmPrincipal *>(alvo))
        principal->encerrarSemConfirmar();
    else
        QCoreApplication::exit(0);
}

#ifdef Q_OS_UNIX

int g_sinais[2] = {-1, -1};

void aoSinal(int sinal)
{
    const char c = static_cast<char>(sinal);
    // Only async-signal-safe work here: the loop does the rest.
    [[maybe_unused]] const ssize_t n = ::write(g_sinais[1], &c, 1);
}

} // namespace

void encerrarComSinais(QWidget *janela)
{
    if (g_sinais[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_sinais) != 0)
        return;
    auto *aviso = new QSocketNotifier(g_sinais[0], QSocketNotifier::Read, janela);
    QPointer<QWidget> alvo(janela);
    QObject::connect(aviso, &QSocketNotifier::activated, janela, [alvo] {
        char c = 0;
        [[maybe_unused]] const ssize_t n = ::read(g_sinais[0], &c, 1);
        encerrar(alvo.data(), c);
    });
    struct sigaction acao = {};
    acao.sa_handler = aoSinal;
    sigemptyset(&acao.sa_mask);
    acao.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &acao, nullptr);
    sigaction(SIGINT, &acao, nullptr);
}

#else

// Without socket pairs: the handler only raises a flag, which the loop
// looks at several times a second.
volatile std::sig_atomic_t g_sinal = 0;

void aoSinal(int sinal)
{
    g_sinal = sinal;
}

} // namespace

void encerrarComSinais(QWidget *janela)
{
    auto *relogio = new QTimer(janela);
    QPointer<QWidget> alvo(janela);
    QObject::connect(relogio, &QTimer::timeout, janela, [alvo] {
        if (g_sinal) {
            const int sinal = g_sinal;
            g_sinal = 0;
            encerrar(alvo.data(), sinal);
        }
    });
    relogio->start(200);
    std::signal(SIGTERM, aoSinal);
    std::signal(SIGINT, aoSinal);
}

#endif

int sinalDeEncerramento() { return g_sinalRecebido; }
