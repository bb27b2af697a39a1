#include "ambiente.h"
#include "convencoes.h"
#include "erros.h"
#include "loja_demo.h"
#include "mensagens.h"
#include "principal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>
#include <cstdio>

int main(int argc, char *argv[])
{
    QElapsedTimer relogio;
    relogio.start();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vuvavir"));
    QApplication::setApplicationDisplayName(Mensagens::kTituloAplicacao);
    QApplication::setQuitOnLastWindowClosed(true);

    QTranslator traducaoQt;
    if (traducaoQt.load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&traducaoQt);

    OpcoesLinhaComando opcoes = lerLinhaComando(QApplication::arguments(), QApplication::applicationDirPath(),
                                                QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                                    + QStringLiteral("/vuvavir"));
    if (opcoes.mostrarAjuda) {
        std::fputs(textoAjuda().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (!opcoes.erro.isEmpty()) {
        std::fprintf(stderr, "vuvavir: %s\n\n%s", opcoes.erro.toLocal8Bit().constData(), textoAjuda().toLocal8Bit().constData());
        return 2;
    }
    if (!opcoes.pastaDemo.isEmpty()) {
        try {
            garantirLojaDemo(LojaDemo{opcoes.pastaDemo});
        } catch (const ErroVuvavir &e) {
            std::fprintf(stderr, "vuvavir: %s\n", e.what());
            return 1;
        }
    }

    ConvencoesJanela::instalar();
    TfrmPrincipal janela(opcoes.ambiente);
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
    return QApplication::exec();
}
