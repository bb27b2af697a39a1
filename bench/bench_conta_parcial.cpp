// What printing a 300-item partial bill costs the review: laying it out and
// handing it to the print service (the review has control back then), and
// how long until its PDF exists. Baseline: the same two steps for a kitchen
// ticket, measured in the same run.
//   build/bench/bench_conta_parcial [runs]
#include "conta_parcial.h"
#include "servico_impressao.h"
#include "ticket_cozinha.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

double ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

double mediana(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

double maximo(const QList<double> &v) { return v.isEmpty() ? 0 : *std::max_element(v.begin(), v.end()); }

ContaParcial conta(int itens)
{
    ContaParcial c{QStringLiteral("007"), QStringLiteral("1.234,50"), {}};
    for (int i = 0; i < itens; ++i)
        c.itens.append({QStringLiteral("FILÉ À PARMEGIANA COM FRITAS %1").arg(i), 1.5, 47.85, 118 + i / 20});
    return c;
}

struct Tempos
{
    QList<double> montar;   // layout (UI thread)
    QList<double> entregar; // the imprimir call alone (UI thread)
    QList<double> devolver; // layout + imprimir: until the caller has control back
    QList<double> pdf;      // until the result is back with the PDF on disk
};

// Each job finishes before the next starts, so the queue stays short.
Tempos medir(int rodadas, ServicoImpressao &servico, const DestinoImpressao &pasta, const std::function<DocumentoImpresso()> &montar)
{
    Tempos t;
    for (int i = 0; i < rodadas; ++i) {
        bool pronto = false;
        bool existe = false;
        QElapsedTimer relogio;
        relogio.start();
        DocumentoImpresso doc = montar();
        t.montar.append(ms(relogio));
        servico.imprimir(std::move(doc), pasta, [&](const ResultadoImpressao &r) {
            pronto = true;
            existe = r.ok() && QFileInfo::exists(r.arquivo);
        });
        t.devolver.append(ms(relogio));
        t.entregar.append(t.devolver.last() - t.montar.last());
        while (!pronto)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        t.pdf.append(ms(relogio));
        if (!existe) {
            std::fprintf(stderr, "o PDF não foi gravado\n");
            std::exit(2);
        }
    }
    return t;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int rodadas = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    QTemporaryDir tmp;
    const DestinoImpressao pasta = DestinoImpressao::deNome(QStringLiteral("pdf:") + tmp.path());
    const QLocale ptBR(QLocale::Portuguese, QLocale::Brazil);
    const ContaParcial c300 = conta(300);
    const PedidoCozinha pedido{QStringLiteral("007"), QStringLiteral("FILÉ À PARMEGIANA COM FRITAS"), 1.5};

    // The first document of the day loads the fonts.
    QElapsedTimer frio;
    frio.start();
    contaParcial(c300, ptBR);
    const double primeiraMs = ms(frio);

    ServicoImpressao servico;
    const Tempos ticket = medir(rodadas, servico, pasta, [&] { return ticketCozinha(pedido, ptBR); });
    const Tempos contaT = medir(rodadas, servico, pasta, [&] { return contaParcial(c300, ptBR); });

    std::printf("%d rodadas; base: ticket de cozinha (1 item) pelo mesmo caminho\n", rodadas);
    std::printf("%-46s %12s %12s %12s\n", "", "ticket", "conta 300", "razão");
    auto linha = [](const char *oque, const QList<double> &base, const QList<double> &v) {
        const double mb = mediana(base), m = mediana(v);
        std::printf("%s %9.2f ms %9.2f ms %11.1fx   (máx conta %.2f ms)\n", qUtf8Printable(QString::fromUtf8(oque).leftJustified(46)), mb, m,
                    mb > 0 ? m / mb : 0.0, maximo(v));
    };
    linha("montar (UI)", ticket.montar, contaT.montar);
    linha("chamada imprimir (UI)", ticket.entregar, contaT.entregar);
    linha("montar + imprimir: controle de volta (UI)", ticket.devolver, contaT.devolver);
    linha("até o PDF gravado e o retorno na UI", ticket.pdf, contaT.pdf);
    std::printf("primeira conta (carrega as fontes): %.1f ms\n", primeiraMs);
    const double volta = maximo(contaT.devolver);
    std::printf("alvo: controle de volta < 20 ms em todas as rodadas -> %s (pior %.2f ms)\n", volta < 20 ? "ok" : "ACIMA", volta);
    return volta < 20 ? 0 : 1;
}
