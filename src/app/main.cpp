#include "ambiente.h"
#include "aplicacao.h"
#include "arquivo_registro.h"
#include "convencoes.h"
#include "erros.h"
#include "loja_demo.h"
#include "principal.h"
#include "registro.h"
#include "versao.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>

namespace {

// The arguments as given, for what must be answered before Qt opens a
// display (--version, --help, the missing display itself).
QStringList argumentosBrutos(int argc, char *argv[])
{
    QStringList r;
    for (int i = 0; i < argc; ++i)
        r.append(QString::fromLocal8Bit(argv[i]));
    return r;
}

// Without a display Qt's X11 platform aborts with a text that does not say
// what to do; say it in the station's language instead.
bool faltaTela(const QStringList &argumentos)
{
#if defined(Q_OS_LINUX)
    if (argumentos.contains(QLatin1String("-platform")))
        return false;
    return qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
           && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
    Q_UNUSED(argumentos);
    return false;
#endif
}

// Passwords in database addresses stay out of the log.
QString semSenhas(const QStringList &argumentos)
{
    static const QRegularExpression senha(QStringLiteral("(://[^:/@]*:)[^@]*@"));
    QString r = argumentos.mid(1).join(QLatin1Char(' '));
    r.replace(senha, QStringLiteral("\\1***@"));
    return r;
}

} // namespace

int main(int argc, char *argv[])
{
    QElapsedTimer relogio;
    relogio.start();

    const QStringList brutos = argumentosBrutos(argc, argv);
    if (brutos.contains(QLatin1String("--version"))) {
        std::printf("vuvavir %s\n", VUVAVIR_VERSAO);
        return 0;
    }
    if (brutos.contains(QLatin1String("--help")) || brutos.contains(QLatin1String("-h"))) {
        std::fputs(textoAjuda().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (faltaTela(brutos)) {
        // scripts/run is only where the program was built from its sources.
        const bool doCodigoFonte =
            argc > 0 && QFileInfo::exists(QFileInfo(QFileInfo(QString::fromLocal8Bit(argv[0])).canonicalFilePath()).dir().filePath(
                            QStringLiteral("CMakeCache.txt")));
        std::fputs("vuvavir: nenhuma tela: DISPLAY (X11) e WAYLAND_DISPLAY estão vazios.\n", stderr);
        std::fputs(doCodigoFonte ? "Rode numa sessão gráfica, use scripts/run (que abre uma tela virtual) ou\n"
                                 : "Rode numa sessão gráfica (numa estação, a sessão \"Vuvavir (quiosque)\") ou\n",
                   stderr);
        std::fputs("defina QT_QPA_PLATFORM=offscreen para rodar sem mostrar a janela.\n", stderr);
        return 1;
    }

    QApplication::setApplicationName(QStringLiteral("vuvavir"));
    ArquivoRegistro registro(caminhoRegistro());
    registro.instalar();

    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(VUVAVIR_VERSAO));
    configurarAplicacao(app);

    OpcoesLinhaComando opcoes = lerLinhaComando(QApplication::arguments(), QApplication::applicationDirPath(),
                                                QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                                    + QStringLiteral("/vuvavir"));
    if (!opcoes.erro.isEmpty()) {
        std::fprintf(stderr, "vuvavir: %s\n\n%s", opcoes.erro.toLocal8Bit().constData(), textoAjuda().toLocal8Bit().constData());
        return 2;
    }
    qCInfo(lcInicio).noquote() << QStringLiteral("Vuvavir %1 iniciado (Qt %2, plataforma %3, pid %4); argumentos: %5")
                                      .arg(QStringLiteral(VUVAVIR_VERSAO), QString::fromLatin1(qVersion()),
                                           QGuiApplication::platformName())
                                      .arg(QCoreApplication::applicationPid())
                                      .arg(semSenhas(QApplication::arguments()));
    // Set by the kiosk session when it starts the terminal again.
    const QString reinicio = qEnvironmentVariable("VUVAVIR_REINICIO");
    if (!reinicio.isEmpty()) {
        qCWarning(lcSessao).noquote() << QStringLiteral("iniciado de novo pela sessão de quiosque: %1").arg(reinicio);
        qunsetenv("VUVAVIR_REINICIO");
    }
    if (!opcoes.pastaDemo.isEmpty()) {
        try {
            garantirLojaDemo(LojaDemo{opcoes.pastaDemo});
        } catch (const ErroVuvavir &e) {
            qCCritical(lcInicio).noquote() << QStringLiteral("loja de demonstração em %1: %2").arg(opcoes.pastaDemo, e.texto());
            return 1;
        }
    }

    TfrmPrincipal janela(opcoes.ambiente);
    encerrarComSinais(&janela);
    ocuparTela(&janela);
    janela.setWindowState(Qt::WindowMaximized);
    janela.show();
    // Without a window manager the window gets the keyboard only once it
    // is exposed.
    QTimer::singleShot(50, &janela, [&janela] { janela.activateWindow(); });
    if (opcoes.medirInicio) {
        // For the start-up benchmark: report the time to the first painted
        // main window and leave.
        QObject::connect(&janela, &TfrmPrincipal::primeiraPintura, &janela, [&] {
            std::printf("primeira_pintura_ms %.1f\n", double(relogio.nsecsElapsed()) / 1e6);
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        });
    }
    // An end asked for during start-up (a signal while FormShow, inside
    // show(), waited for the store): exec() would start by forgetting it.
    int codigo = janela.encerrando() ? 0 : QApplication::exec();
    // The exit code tells the kiosk session whether to start it again: 0
    // only when the operator closed it.
    if (const int sinal = sinalDeEncerramento()) {
        codigo = 128 + sinal;
        qCInfo(lcInicio).noquote() << QStringLiteral("encerrado pelo sinal %1").arg(sinal);
    } else if (opcoes.medirInicio) {
        qCInfo(lcInicio) << "encerrado depois da medição do início";
    } else if (janela.fechadaPeloOperador()) {
        qCInfo(lcInicio) << "encerrado pelo operador";
    } else if (codigo == 0) {
        codigo = 1;
        qCWarning(lcInicio) << "encerrado sem que o operador o fechasse (falha no início)";
    }
    return codigo;
}
