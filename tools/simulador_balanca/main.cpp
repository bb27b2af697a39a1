// Scale simulator: a pseudo-terminal that answers as a scale of one protocol
// family would. Point cfg.ini's [Balanca] Porta at the name it prints (or at
// the --link path) and type commands while it runs.
#include "simulador.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// Runs a scale simulator from the command line: options choose the protocol family and starting
// weight, SimuladorBalanca opens a pseudo-terminal and answers on it, and an optional symbolic
// link points at that terminal. Typed lines are buffered and each complete line goes to comando,
// which changes the simulated state and prints it. SIGINT and SIGTERM only write one byte to a
// pipe, and a notifier on the pipe's read end quits the event loop, after which main removes the
// link. g_sinal holds the pipe's read and write ends.
int g_sinal[2] = {-1, -1};

// Only write is called here because it may be used inside a signal handler. The byte's value is
// irrelevant; the read end becoming readable is the whole message, and this handler is installed
// only after pipe succeeded.
void aoSinal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_sinal[1], &c, 1);
}

void dizer(const QString &texto)
{
    std::fputs(texto.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString nomeEstado(const SimuladorBalanca &s)
{
    using E = SimuladorBalanca::Estado;
    switch (s.estado()) {
    case E::Instavel:
        return QStringLiteral("instável");
    case E::Negativo:
        return QStringLiteral("negativo");
    case E::Sobrecarga:
        return QStringLiteral("sobrecarga");
    case E::Mudo:
        return QStringLiteral("mudo (não responde)");
    case E::Estavel:
        break;
    }
    return QStringLiteral("estável, %1 kg").arg(s.peso(), 0, 'f', 3);
}

const char *const kAjuda = "Comandos: um peso em kg (1.234 ou 1,234) | i instável | n negativo | s sobrecarga | "
                           "m mudo | e estável | q sair";

// One typed line; false to end.
bool comando(SimuladorBalanca &s, const QString &linha)
{
    using E = SimuladorBalanca::Estado;
    // Input is trimmed and lowered, so "Q" or " i " count as commands, and an empty line returns
    // without printing the state.
    const QString c = linha.trimmed().toLower();
    if (c.isEmpty())
        return true;
    if (c == QLatin1String("q"))
        return false;
    if (c == QLatin1String("i"))
        s.setEstado(E::Instavel);
    else if (c == QLatin1String("n"))
        s.setEstado(E::Negativo);
    else if (c == QLatin1String("s"))
        s.setEstado(E::Sobrecarga);
    else if (c == QLatin1String("m"))
        s.setEstado(E::Mudo);
    else if (c == QLatin1String("e"))
        s.setEstado(E::Estavel);
    else {
        bool ok = false;
        const double kg = QString(c).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok) {
            dizer(QString::fromUtf8(kAjuda));
            return true;
        }
        s.setPeso(kg);
        s.setEstado(E::Estavel);
    }
    dizer(QStringLiteral("Balança: ") + nomeEstado(s));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("simulador_balanca"));

    QCommandLineParser opcoes;
    opcoes.setApplicationDescription(QStringLiteral("Simula uma balança serial num pseudo-terminal.\n") +
                                     QString::fromUtf8(kAjuda));
    opcoes.addHelpOption();
    const QCommandLineOption familia(QStringList{QStringLiteral("f"), QStringLiteral("familia")},
                                     QStringLiteral("Protocolo: enq (modelos 1-8, 10-15, 17-19, 21-33), continuo (20), "
                                                    "w (16), s11 (9). Padrão: enq."),
                                     QStringLiteral("familia"), QStringLiteral("enq"));
    const QCommandLineOption peso(QStringList{QStringLiteral("p"), QStringLiteral("peso")},
                                  QStringLiteral("Peso inicial em kg (padrão 1.250)."), QStringLiteral("kg"),
                                  QStringLiteral("1.250"));
    const QCommandLineOption ligacao(QStringList{QStringLiteral("l"), QStringLiteral("link")},
                                     QStringLiteral("Cria um link simbólico com este nome para o terminal (ex.: /tmp/balanca)."),
                                     QStringLiteral("caminho"));
    const QCommandLineOption verboso(QStringList{QStringLiteral("v"), QStringLiteral("verboso")},
                                     QStringLiteral("Mostra cada resposta enviada (em stderr)."));
    opcoes.addOptions({familia, peso, ligacao, verboso});
    opcoes.process(app);

    const std::optional<SimuladorBalanca::Familia> f = SimuladorBalanca::familiaPorNome(opcoes.value(familia));
    bool pesoOk = false;
    // The weight follows the same comma rule as typed weights. An unknown family name or an
    // unreadable weight prints the help to stderr and exits with 2.
    const double kg = opcoes.value(peso).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&pesoOk);
    if (!f || !pesoOk) {
        std::fputs(opcoes.helpText().toLocal8Bit().constData(), stderr);
        return 2;
    }

    SimuladorBalanca simulador(*f);
    simulador.setPeso(kg);
    QString erro;
    if (!simulador.abrir(&erro)) {
        dizer(QStringLiteral("Não foi possível abrir um pseudo-terminal: ") + erro);
        return 1;
    }
    const QString link = opcoes.value(ligacao);
    if (!link.isEmpty()) {
        // If the path is not a symbolic link, the run stops when anything exists there. If it is
        // one, the old link is removed and the run stops only if removal fails. So a leftover link
        // is replaced, but a regular file is never touched.
        if (QFile::symLinkTarget(link).isEmpty() ? QFile::exists(link) : !QFile::remove(link)) {
            dizer(QStringLiteral("%1 já existe e não é um link: escolha outro nome.").arg(link));
            return 1;
        }
        if (!QFile::link(simulador.nomeTerminal(), link)) {
            dizer(QStringLiteral("Não foi possível criar o link %1.").arg(link));
            return 1;
        }
    }

    dizer(QStringLiteral("Porta: %1%2").arg(simulador.nomeTerminal(), link.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(link)));
    dizer(QStringLiteral("Protocolo: %1; balança: %2").arg(opcoes.value(familia), nomeEstado(simulador)));
    dizer(QString::fromUtf8(kAjuda));

    // Typed commands; a closed stdin (run in the background) just stops them.
    QSocketNotifier entrada(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray linha;
    QObject::connect(&entrada, &QSocketNotifier::activated, &app, [&] {
        char bloco[256];
        // Each notification reads up to 256 bytes. On end of file or an error the notifier is
        // disabled, so a closed stdin stops waking the loop without ending the program.
        const ssize_t n = ::read(STDIN_FILENO, bloco, sizeof bloco);
        if (n <= 0) {
            entrada.setEnabled(false);
            return;
        }
        linha.append(bloco, n);
        qsizetype fim;
        // Each pass takes one line out of the buffer, so "1,5\nq\n" runs two commands. A partial
        // line stays buffered for the next read, and lines after a "q" in the same read still run.
        while ((fim = linha.indexOf('\n')) >= 0) {
            const QString texto = QString::fromLocal8Bit(linha.left(fim));
            linha.remove(0, fim + 1);
            if (!comando(simulador, texto))
                QCoreApplication::quit();
        }
    });
    if (opcoes.isSet(verboso))
        QObject::connect(&simulador, &SimuladorBalanca::respondeu, &app, [](const QByteArray &r) {
            std::fprintf(stderr, "-> %s\n", r.toPercentEncoding().constData());
        });

    // Ctrl+C and kill end cleanly, removing the link.
    if (::pipe(g_sinal) == 0) {
        std::signal(SIGINT, aoSinal);
        std::signal(SIGTERM, aoSinal);
    }
    QSocketNotifier sinal(g_sinal[0], QSocketNotifier::Read);
    QObject::connect(&sinal, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

    const int codigo = app.exec();
    if (!link.isEmpty())
        QFile::remove(link);
    return codigo;
}
