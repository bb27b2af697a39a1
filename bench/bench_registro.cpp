// What a qCInfo line of the support log costs the thread that writes it
// (the window's thread, in the program), against the same call with Qt's
// message handler doing nothing (the baseline, measured in the same run):
// to a writable file, and to a folder that cannot be written (the line is
// dropped). Median of several rounds of N lines each; then how long the
// writer thread took to put them all on disk.
//   bench_registro [N]
#include "arquivo_registro.h"
#include "registro.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void nada(QtMsgType, const QMessageLogContext &, const QString &) {}

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Microseconds per line, median of the rounds.
double medir(int n, int rodadas)
{
    std::vector<double> r;
    for (int k = 0; k < rodadas; ++k) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < n; ++i)
            qCInfo(lcPedidos, "pedido %d (mesa 007, 2 x PICANHA) não impresso em impressora da cozinha, tentativa 1: sem papel", i);
        r.push_back(double(t.nsecsElapsed()) / 1000.0 / n);
    }
    return mediana(r);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
    const int rodadas = 9;
    QTemporaryDir pasta;

    const QtMessageHandler anterior = qInstallMessageHandler(nada);
    const double base = medir(n, rodadas);
    qInstallMessageHandler(anterior);

    double arquivo = 0, esvaziar = 0;
    {
        // The program's handler chains to the one before it: nothing here,
        // so only the log's own cost is measured.
        qInstallMessageHandler(nada);
        ArquivoRegistro r(pasta.filePath(QStringLiteral("vuvavir.log")));
        r.instalar();
        arquivo = medir(n, rodadas);
        QElapsedTimer t;
        t.start();
        r.esvaziar(60000);
        esvaziar = double(t.nsecsElapsed()) / 1e6;
    }
    double semEscrita = 0;
    {
        QFile bloqueio(pasta.filePath(QStringLiteral("arquivo")));
        bloqueio.open(QIODevice::WriteOnly);
        bloqueio.close();
        ArquivoRegistro r(bloqueio.fileName() + QStringLiteral("/vuvavir.log"));
        r.instalar();
        semEscrita = medir(n, rodadas);
        r.esvaziar(60000);
    }
    qInstallMessageHandler(anterior);
    std::printf("linha do registro, %d linhas x %d rodadas (mediana por linha, na thread que registra):\n", n, rodadas);
    std::printf("  manipulador vazio (base):   %.2f us\n", base);
    std::printf("  para o arquivo:             %.2f us (%.1fx a base)\n", arquivo, arquivo / base);
    std::printf("  pasta sem escrita:          %.2f us (%.1fx a base)\n", semEscrita, semEscrita / base);
    std::printf("  escritor: a última das %d linhas no disco %.1f ms depois da última chamada\n", n * rodadas, esvaziar);
    return 0;
}
