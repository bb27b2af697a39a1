#include "ambiente.h"
#include "aplicacao.h"
#include "convencoes.h"
#include "erros.h"
#include "loja_demo.h"
#include "principal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>

int main(int argc, char *argv[])
{
    QElapsedTimer relogio;
    relogio.start();
    QApplication app(argc, argv);
    configurarAplicacao(app);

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
    return QApplication::exec();
}
