// "Gravar" on MariaDB over loopback: append, commit, printer choice, ticket
// laid out and handed to a pdf: target, all on the UI thread; then the time
// until the PDF is on disk. Baseline: the bare insert of the same row.
//   VUVAVIR_SERVERS_ONLY=1 scripts/test build/bench/bench_gravar [runs]
#include "consulta.h"
#include "edit_numerico.h"
#include "loja_bench.h"
#include "botao_glow.h"
#include "mapa_mesas.h"
#include "ticket_cozinha.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cstdio>

int main(int argc, char *argv[])
{
    // The offscreen platform must be set before QApplication is constructed, so the window's
    // widgets can be created without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A null result ends the run with exit code 2 before anything is seeded.
    auto loja = LojaBench::criar(argv[0], QStringLiteral("vuvavir_bench_gravar"));
    if (!loja)
        return 2;
    // Seeds table 7 and product 000001, the codes that the click below and each round's fields
    // use.
    Consulta(loja->loja(), QStringLiteral("insert into r000001 (codigo, hora) values (7, '20:00:00')")).executar();
    Consulta(loja->loja(), QStringLiteral("insert into c000025 (codigo, codbarra, produto, unidade, precovenda) "
                                          "values ('000001', '789', 'CHOPP BRAHMA 300ML', 'UN', 9.9)"))
        .executar();
    const QString pastaPdf = loja->pasta(QStringLiteral("tickets"));
    // The "pdf:" printer name followed by the folder path is what sends each ticket to a PDF in
    // that folder.
    auto janela = loja->abrirJanela(QStringLiteral("pdf:") + pastaPdf);
    janela->mapa().botao(7)->click();

    // A given count is raised to at least 5 (so "3" gives 5 runs); with no argument there are 100
    // runs.
    const int rodadas = argc > 1 ? std::max(5, atoi(argv[1])) : 100;
    QList<double> gravar, ateArquivo, render, bruto;
    for (int r = 0; r < rodadas; ++r) {
        janela->ed_produto_codigo->setText(QStringLiteral("000001"));
        janela->ed_produto_nome->setText(QStringLiteral("CHOPP BRAHMA 300ML"));
        janela->ed_qtde->setValor(2);
        janela->ed_unitario->setValor(9.9);
        QElapsedTimer t;
        t.start();
        janela->bt_gravar_consumoClick();
        gravar.append(double(t.nsecsElapsed()) / 1e6);
        // Each Gravar adds one PDF, so after round r the folder should hold r + 1 files, counting
        // from an empty folder.
        const int esperado = r + 1;
        // Spins the event loop with qWait(0) until the file appears or 10 s pass since t started,
        // so ateArquivo includes the Gravar time.
        while (QDir(pastaPdf).entryList({QStringLiteral("*.pdf")}, QDir::Files).size() < esperado && t.elapsed() < 10000)
            QTest::qWait(0);
        ateArquivo.append(double(t.nsecsElapsed()) / 1e6);

        // Times only the ticket layout, with no printer or file involved.
        t.restart();
        const DocumentoImpresso doc = ticketCozinha({QStringLiteral("007"), QStringLiteral("CHOPP BRAHMA 300ML"), 2});
        render.append(double(t.nsecsElapsed()) / 1e6);
        Q_UNUSED(doc);

        // The baseline writes the same item values straight to r000002 under table 8, with no
        // window code.
        t.restart();
        (Consulta(loja->loja(), QStringLiteral("insert into r000002 (cod_mesa, cod_produto, qtde, unitario, total, produto, cancelado) "
                                               "values (?, ?, ?, ?, ?, ?, 0)"))
         << 8 << QStringLiteral("000001") << 2.0 << 9.9 << 19.8 << QStringLiteral("CHOPP BRAHMA 300ML"))
            .executar();
        bruto.append(double(t.nsecsElapsed()) / 1e6);
    }
    // Medians are used for the report; the ratio divides the Gravar median by the bare insert's
    // median.
    const double mg = mediana(gravar), ma = mediana(ateArquivo), mr = mediana(render), mb = mediana(bruto);
    std::printf("Gravar (thread da interface, até devolver o controle): mediana %.2f ms (alvo < 30 ms)\n", mg);
    std::printf("  montagem do ticket:                                  mediana %.3f ms (alvo < 10 ms)\n", mr);
    std::printf("  até o PDF gravado na pasta:                          mediana %.2f ms\n", ma);
    std::printf("insert simples da mesma linha (base):                  mediana %.2f ms; razão Gravar/base %.1fx\n", mb,
                mg / mb);
    // The exit code is 0 even when a target is missed.
    return 0;
}
