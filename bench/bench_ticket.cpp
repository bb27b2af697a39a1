// What a recorded item costs the UI thread for its kitchen ticket: laying it
// out, and handing it to the print service; plus the device work that runs
// on the worker (drawing an image, writing the PDF). Baseline: a bare
// QPdfWriter page with one drawText into memory, measured in the same run.
//   build/bench/bench_ticket [runs]
#include "servico_impressao.h"
#include "ticket_cozinha.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

double mediana(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

double ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

QList<double> medir(int rodadas, const std::function<void()> &trabalho)
{
    QList<double> tempos;
    for (int r = 0; r < rodadas; ++r) {
        QElapsedTimer t;
        t.start();
        trabalho();
        tempos.append(ms(t));
    }
    return tempos;
}

PedidoCozinha pedido(int r)
{
    return {QStringLiteral("%1").arg(r % 40 + 1, 3, 10, QLatin1Char('0')), QStringLiteral("FILÉ À PARMEGIANA COM FRITAS"), 1.5};
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int rodadas = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    QTemporaryDir tmp;
    const DestinoImpressao pasta = DestinoImpressao::deNome(QStringLiteral("pdf:") + tmp.path());

    // The first ticket loads the fonts: what the first click of the day costs.
    QElapsedTimer frio;
    frio.start();
    const DocumentoImpresso primeiro = ticketCozinha(pedido(0));
    const double primeiroMs = ms(frio);

    const QList<double> base = medir(rodadas, [] {
        QBuffer destino;
        destino.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&destino);
        QPainter p(&pdf);
        p.drawText(100, 100, QStringLiteral("PEDIDO MESA - 7"));
    });
    int r = 0;
    const QList<double> montar = medir(rodadas, [&] { ticketCozinha(pedido(++r)); });
    const QList<double> imagem = medir(rodadas, [&] { paginaEmImagem(primeiro.paginas.first(), 203); });
    const QList<double> pdf = medir(rodadas, [&] { imprimirNoDestino(primeiro, pasta); });

    // Handing over: the call the UI thread makes, with the ticket already
    // laid out; each job is let finish before the next, so the queue stays short.
    ServicoImpressao servico;
    QList<double> entrega, ateConcluir;
    for (int i = 0; i < rodadas; ++i) {
        bool pronto = false;
        const DocumentoImpresso doc = ticketCozinha(pedido(i));
        QElapsedTimer t;
        t.start();
        servico.imprimir(doc, pasta, [&](const ResultadoImpressao &) { pronto = true; });
        entrega.append(ms(t));
        while (!pronto)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ateConcluir.append(ms(t));
    }

    const double mb = mediana(base);
    auto linha = [&](const char *oque, const QList<double> &v) {
        const double m = mediana(v);
        std::printf("%s mediana %7.3f ms  (máx %7.3f ms)  razão %6.2fx\n", qUtf8Printable(QString::fromUtf8(oque).leftJustified(44)),
                    m, *std::max_element(v.begin(), v.end()), mb > 0 ? m / mb : 0.0);
    };
    std::printf("%d rodadas; base: QPdfWriter em memória com um drawText\n", rodadas);
    linha("base", base);
    linha("montar o ticket (UI)", montar);
    linha("entregar ao serviço (UI, chamada imprimir)", entrega);
    linha("desenhar em QImage 203 dpi (worker)", imagem);
    linha("gravar PDF na pasta (worker)", pdf);
    linha("imprimir até o retorno na UI (pdf:)", ateConcluir);
    std::printf("primeiro ticket (carrega as fontes): %.1f ms\n", primeiroMs);
    const double mm = mediana(montar);
    std::printf("alvo: montar < 10 ms -> %s\n", mm < 10 ? "ok" : "ACIMA");
    return mm < 10 ? 0 : 1;
}
