// One pdf: folder written by the print workers of several stations at once
// (a kitchen printer shared on the network): every ticket is a file of its
// own, whatever the timing; no ticket is written over another's.
#include "servico_impressao.h"
#include "ticket_cozinha.h"

#include <QDir>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <vector>

namespace {

QString textoDoPdf(const QString &arquivo)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TstPastaPdfEstacoes : public QObject
{
    Q_OBJECT

private slots:
    // Eight stations, each its own printing service, queue their tickets
    // for the same folder, all in the same second: the workers race for
    // the same file names. A name found free may be taken by another
    // station before the rename; the ticket must then go to the next name,
    // never over the other station's file.
    void cadaTicketEmArquivoProprio()
    {
        constexpr int kEstacoes = 8;
        constexpr int kPorEstacao = 100;
        QTemporaryDir pasta;
        const DestinoImpressao destino = DestinoImpressao::deNome(QStringLiteral("pdf:") + pasta.path());
        const QDateTime momento(QDate(2026, 12, 12), QTime(21, 0));
        std::vector<std::unique_ptr<ServicoImpressao>> estacoes;
        for (int e = 0; e < kEstacoes; ++e)
            estacoes.push_back(std::make_unique<ServicoImpressao>());

        QHash<QString, QStringList> itensDoArquivo;
        int respostas = 0;
        for (int k = 0; k < kPorEstacao; ++k) {
            for (int e = 0; e < kEstacoes; ++e) {
                const QString item = QStringLiteral("E%1-%2").arg(e + 1, 2, 10, QLatin1Char('0')).arg(k, 4, 10, QLatin1Char('0'));
                DocumentoImpresso d = ticketCozinha({QStringLiteral("007"), item + QStringLiteral(" CHOPP"), 1});
                d.momento = momento;
                estacoes[e]->imprimir(std::move(d), destino, [&, item](const ResultadoImpressao &r) {
                    ++respostas;
                    if (r.ok())
                        itensDoArquivo[r.arquivo].append(item);
                    else
                        qWarning("%s", qUtf8Printable(r.erro));
                });
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(respostas, kEstacoes * kPorEstacao, 90000);

        for (auto a = itensDoArquivo.cbegin(); a != itensDoArquivo.cend(); ++a) {
            QVERIFY2(a.value().size() == 1,
                     qPrintable(QStringLiteral("%1 foram dados como impressos em %2, que mostra só:\n%3")
                                    .arg(a.value().join(QStringLiteral(" e ")), a.key(), textoDoPdf(a.key()).trimmed())));
        }
        QCOMPARE(itensDoArquivo.size(), kEstacoes * kPorEstacao);
        QCOMPARE(QDir(pasta.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files).size(), kEstacoes * kPorEstacao);
    }
};

QTEST_MAIN(TstPastaPdfEstacoes)
#include "tst_pasta_pdf_estacoes.moc"
