// The consumption review on MariaDB over loopback, each against the bare
// statements measured in the same run:
// - opening the review of a 300-item table (statement, grid filled, dialog
//   shown with the grid painted) against the bare statement read to the
//   end, and against a bare Qt dialog holding a table of the same 300 rows
//   (the same statement, the table filled, shown and painted);
// - a transfer of 100 items (both numbers held, destination looked up and
//   opened, 100 updates of items still live on the source, the source
//   listed again and closed, one transaction) against the same statements
//   run bare in one transaction;
// - "Imprimir Parcial" on 300 items with a pdf: printer: the time until the
//   review has control back (statement, layout, hand-off), and until the PDF
//   is on disk.
//   VUVAVIR_SERVERS_ONLY=1 scripts/test build/bench/bench_consumo [runs]
#include "canal_banco.h"
#include "loja.h"
#include "consulta.h"
#include "consumo_store.h"
#include "itens_store.h"
#include "loja_bench.h"
#include "mesa_consumo.h"
#include "modelo_consumo.h"
#include "servico_impressao.h"
#include "valores_compartilhados.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>
#include <cstdio>

namespace {

double ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// Worst value of a sample, or 0 for an empty one.
double maximo(const QList<double> &v) { return v.isEmpty() ? 0 : *std::max_element(v.begin(), v.end()); }

// Counts the paints of a widget: the review is shown once its grid has been
// painted.
class ContaPinturas : public QObject
{
public:
    int pinturas = 0;

protected:
    // Counts Paint events and hands every event on through the base filter, so the widget still
    // paints normally.
    bool eventFilter(QObject *alvo, QEvent *evento) override
    {
        if (evento->type() == QEvent::Paint)
            ++pinturas;
        return QObject::eventFilter(alvo, evento);
    }
};

// On failure, prints the statement with the driver's error and ends the process with status 2,
// without returning to the caller.
void executar(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql)) {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(sql), qUtf8Printable(q.lastError().text()));
        std::exit(2);
    }
}

// Table `mesa` with `itens` items of the catalogue's products, pads of ten.
void semear(ConexaoBanco &loja, int mesa, int itens)
{
    (Consulta(loja, QStringLiteral("delete from r000002 where cod_mesa = ?")) << mesa).executar();
    (Consulta(loja, QStringLiteral("insert into r000001 (codigo, data, hora, cod_funcionario) values (?, ?, '20:00:00', '000001')"))
     << mesa << QDate(2026, 12, 12))
        .executar();
    // All items of the table go in under one transaction, committed after the loop.
    Transacao tx(loja);
    Consulta q(loja, QStringLiteral("insert into r000002 (cod_mesa, cod_produto, produto, qtde, unitario, total, cancelado, COD_VUVAVIR) "
                                    "values (?, ?, ?, ?, ?, ?, 0, ?)"));
    for (int i = 0; i < itens; ++i) {
        // Product codes cycle from 000001 to 000170, the 170 products main inserts: item 170 gets
        // 000001 again. The last bound value is 118 + i / 10, so items 0 to 9 share 118, and 300
        // items span 118 to 147.
        const QString codigo = QStringLiteral("%1").arg(i % 170 + 1, 6, 10, QLatin1Char('0'));
        (q << mesa << codigo << QStringLiteral("FILÉ À PARMEGIANA COM FRITAS %1").arg(i) << 1.5 << 31.9 << 47.85 << 118 + i / 10)
            .executar();
    }
    tx.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    // Always offscreen here, so windows are created and painted without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Brazilian Portuguese as the default locale, so numbers and dates in the windows are
    // formatted as the review expects.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    auto banco = LojaBench::criar(argv[0], QStringLiteral("vuvavir_bench_consumo"));
    // Exits 2 when the benchmark database could not be prepared.
    if (!banco)
        return 2;
    ConexaoBanco &loja = banco->loja();
    {
        Transacao tx(loja);
        // Products 000001 to 000170, at the same unit price the seeded items carry.
        Consulta q(loja, QStringLiteral("insert into c000025 (codigo, produto, unidade, precovenda) values (?, ?, 'UN', 31.9)"));
        for (int i = 1; i <= 170; ++i)
            (q << QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')) << QStringLiteral("PRODUTO %1").arg(i)).executar();
        tx.commit();
    }
    semear(loja, 7, 300);
    // At least 5 runs, default 30; each section adds 3 warm-up runs that are not recorded.
    const int rodadas = argc > 1 ? std::max(5, atoi(argv[1])) : 30;

    ValoresCompartilhados valores;
    const QString pastaPdf = banco->pasta(QStringLiteral("contas"));
    // PDFs land in pastaPdf; the printing section watches that folder's *.pdf count.
    ServicoImpressao impressao(QStringLiteral("pdf:") + pastaPdf);
    // The live total of table 7, passed in the context as the review's total.
    const double total = ItensStore(loja).totalVivo(7);
    // The review reaches the databases through their channels, as in the window.
    CanalBanco canalLoja(CanalBanco::Lado::Loja, QStringLiteral("bench_consumo_loja"));
    canalLoja.definirConfig(loja.config());
    CanalBanco canalPdv(CanalBanco::Lado::Caixa, QStringLiteral("bench_consumo_pdv"));
    canalPdv.definirConfig(banco->pdv().config());
    Loja fachada(canalLoja, canalPdv);
    const ContextoConsumo contexto{fachada,       valores,  impressao, Relogio(), QStringLiteral("007"),
                                   QStringLiteral("12/12/2026"), QStringLiteral("20:00:00"), total, {}, {}, {}};
    // Built for table 7; every other table is queried by textually replacing "cod_mesa = 7", so
    // the string must keep exactly that text.
    const QString juncao = QStringLiteral("select codigo, cod_produto, produto, qtde, unitario, total, complemento, cancelado "
                                          "from r000002 where cod_mesa = 7 order by codigo");

    // 1. Opening the review; the same for an open table without items
    // tells the dialog's own cost from what the 300 items add.
    struct Abertura
    {
        // Per-run samples: leitura is the store's read, montagem the dialog's construction,
        // exibicao until the first grid paint, and total their sum from the clock's restart.
        QList<double> total, leitura, montagem, exibicao;
        int linhas = 0;
    };
    // Each run first reads the bare statement to the end (the base, kept only when base is given),
    // then times the review. The review's clock restarts, so the two never overlap.
    const auto medirAbertura = [&](int mesa, QList<double> *base) {
        Abertura a;
        const QString sql = QString(juncao).replace(QStringLiteral("cod_mesa = 7"), QStringLiteral("cod_mesa = %1").arg(mesa));
        for (int r = 0; r < rodadas + 3; ++r) {
            QElapsedTimer t;
            t.start();
            {
                QSqlQuery q(loja.banco());
                q.setForwardOnly(true);
                executar(q, sql);
                // Every value of every row is fetched, so the base pays the same conversions as
                // the review.
                const int colunas = q.record().count();
                while (q.next())
                    for (int c = 0; c < colunas; ++c)
                        q.value(c);
            }
            const double b = ms(t);

            t.restart();
            // Read through the store on the direct connection; the items are moved into the
            // dialog.
            QList<ItemConsumo> itens = ConsumoStore(loja).itens(mesa);
            const double l = ms(t);
            ContextoConsumo c = contexto;
            c.mesa = QStringLiteral("%1").arg(mesa, 3, 10, QLatin1Char('0'));
            TfrmMesa_consumo d(c, mesa, std::move(itens));
            const double m = ms(t);
            ContaPinturas contador;
            // The filter sits on the viewport because the grid's rows are painted there, not on
            // the grid widget itself.
            d.grid_consumo->viewport()->installEventFilter(&contador);
            d.show();
            // Waits for the first paint, capped at 5 s; a run that hits the cap records about 5 s
            // instead of failing.
            while (contador.pinturas == 0 && t.elapsed() < 5000)
                QCoreApplication::processEvents();
            const double e = ms(t);
            a.linhas = d.modelo()->linhas();
            // The first three runs are dropped, while fonts, styles and prepared statements warm
            // up.
            if (r < 3)
                continue; // fonts, styles and prepared statements warm up
            if (base)
                base->append(b);
            a.leitura.append(l);
            a.montagem.append(m - l);
            a.exibicao.append(e - m);
            a.total.append(e);
        }
        return a;
    };
    // The screen's baseline: a bare Qt dialog of the same size holding a
    // table of the same rows read by the same statement, shown and painted.
    const auto medirDialogoPuro = [&](int mesa) {
        QList<double> v;
        const QString sql = QString(juncao).replace(QStringLiteral("cod_mesa = 7"), QStringLiteral("cod_mesa = %1").arg(mesa));
        for (int r = 0; r < rodadas + 3; ++r) {
            QElapsedTimer t;
            t.start();
            QDialog d;
            d.resize(934, 465);
            // The table is a child of the dialog and is destroyed with it at the end of the run.
            auto *tabela = new QTableWidget(0, 8, &d);
            tabela->setGeometry(8, 94, 746, 323);
            {
                QSqlQuery q(loja.banco());
                q.setForwardOnly(true);
                executar(q, sql);
                while (q.next()) {
                    const int linha = tabela->rowCount();
                    tabela->insertRow(linha);
                    for (int c = 0; c < 8; ++c)
                        tabela->setItem(linha, c, new QTableWidgetItem(q.value(c).toString()));
                }
            }
            ContaPinturas contador;
            tabela->viewport()->installEventFilter(&contador);
            d.show();
            while (contador.pinturas == 0 && t.elapsed() < 5000)
                QCoreApplication::processEvents();
            if (r >= 3)
                v.append(ms(t));
        }
        return v;
    };
    (Consulta(loja, QStringLiteral("insert into r000001 (codigo, hora) values (8, '20:00:00')"))).executar();
    QList<double> base;
    const Abertura cheia = medirAbertura(7, &base);
    // Table 8 was opened just above with no items, so this run measures the dialog's own cost; it
    // passes no base list.
    const Abertura vazia = medirAbertura(8, nullptr);
    const double mb = mediana(base);
    const double puro = mediana(medirDialogoPuro(7));
    std::printf("%d rodadas, MariaDB em loopback\n\n", rodadas);
    std::printf("Abrir a revisão (instrução, grade preenchida, janela exibida com a grade pintada):\n");
    std::printf("  junção pura de %d itens lida até o fim (base): mediana %6.2f ms\n", cheia.linhas, mb);
    std::printf("  %-28s %10s %10s %10s %10s\n", "", "total", "instrução", "montagem", "exibição");
    const auto linha = [](const char *nome, const Abertura &a) {
        std::printf("  %-28s %7.2f ms %7.2f ms %7.2f ms %7.2f ms\n", nome, mediana(a.total), mediana(a.leitura), mediana(a.montagem),
                    mediana(a.exibicao));
    };
    linha("mesa com 300 itens", cheia);
    linha("mesa aberta sem itens", vazia);
    std::printf("  diálogo Qt puro com a mesma tabela de %d linhas, exibido e pintado (base de tela): mediana %6.2f ms\n",
                cheia.linhas, puro);
    // The review is compared with the bare dialog and also with one 16 ms frame; both are only
    // printed.
    std::printf("  revisão de 300 itens / diálogo Qt puro:       %.2fx (alvo <= 1,5x); %.2f ms %s um quadro (16 ms)\n",
                mediana(cheia.total) / puro, mediana(cheia.total), mediana(cheia.total) <= 16 ? "dentro de" : "ACIMA de");
    std::printf("  revisão de 300 itens / instrução pura:        %.2fx\n", mediana(cheia.total) / mb);
    // Full minus empty total, divided by the bare statement, gives what the 300 items alone cost.
    std::printf("  o que os 300 itens acrescentam / base:        %.2fx\n",
                (mediana(cheia.total) - mediana(vazia.total)) / mb);
    std::printf("  instrução e leitura da revisão / base:        %.2fx\n\n", mediana(cheia.leitura) / mb);

    // 2. Transfer of 100 items, against the bare statements.
    semear(loja, 20, 100);
    // The keys of table 20's 100 items in order; both transfer sides move exactly these rows.
    QList<qint64> chaves;
    {
        Consulta q(loja, QStringLiteral("select codigo from r000002 where cod_mesa = 20 order by codigo"));
        q.executar();
        while (q.proxima())
            chaves.append(q.valor(0).toLongLong());
    }
    // Moves the items back to table 20 with complemento and transf_mesa cleared, deletes the
    // destination's opening row, and recreates table 20's opening row. This makes every run start
    // from the same state.
    const auto desfazer = [&](int destino) {
        (Consulta(loja, QStringLiteral("update r000002 set cod_mesa = 20, complemento = null, transf_mesa = null where cod_mesa = ?"))
         << destino)
            .executar();
        (Consulta(loja, QStringLiteral("delete from r000001 where codigo = ?")) << destino).executar();
        Consulta(loja, QStringLiteral("delete from r000001 where codigo = 20")).executar();
        Consulta(loja, QStringLiteral("insert into r000001 (codigo, hora) values (20, '20:00:00')")).executar();
    };
    QList<double> transf, transfBase;
    for (int r = 0; r < rodadas + 3; ++r) {
        // The store transfers to table 30 and the bare side to 31; each is undone before the next
        // one runs.
        desfazer(30);
        QElapsedTimer t;
        t.start();
        const ResultadoTransferencia feito = ConsumoStore(loja).transferir({20, 30, chaves, QDateTime::currentDateTime()});
        const double nosso = ms(t);
        // Both flags must be set or the process exits 2, so a transfer that did less is never
        // timed as a success.
        if (!feito.origemEncerrada || !feito.destinoAberto) {
            std::fprintf(stderr, "a transferência não fez o esperado\n");
            return 2;
        }
        desfazer(31);
        t.restart();
        {
            QSqlDatabase db = loja.banco();
            db.transaction();
            QSqlQuery q(db);
            q.setForwardOnly(true);
            // Locks the source and destination opening rows first, the same order each run, before
            // anything is written.
            executar(q, QStringLiteral("select codigo from r000001 where codigo = 20 for update"));
            executar(q, QStringLiteral("select codigo from r000001 where codigo = 31 for update"));
            executar(q, QStringLiteral("insert into r000001 (codigo, data, hora) values (31, '2026-12-12', '21:30:05')"));
            QSqlQuery u(db);
            u.prepare(QStringLiteral("update r000002 set cod_mesa = ?, complemento = ?, transf_mesa = ? "
                                     "where codigo = ? and cod_mesa = ? and cancelado = 0"));
            for (qint64 c : chaves) {
                u.bindValue(0, 31);
                u.bindValue(1, QStringLiteral("Transf. da Mesa 020"));
                u.bindValue(2, 20);
                u.bindValue(3, c);
                u.bindValue(4, 20);
                if (!u.exec())
                    return 2;
            }
            executar(q, QString(juncao).replace(QStringLiteral("cod_mesa = 7"), QStringLiteral("cod_mesa = 20")));
            // Drains the relisted source without reading values.
            while (q.next()) {
            }
            executar(q, QStringLiteral("delete from r000001 where codigo = 20"));
            db.commit();
        }
        const double puro = ms(t);
        if (r < 3)
            continue;
        transf.append(nosso);
        transfBase.append(puro);
    }
    // Leaves the items back on table 20 with table 31 removed.
    desfazer(31);
    std::printf("Transferência de %lld itens (uma transação):\n", qint64(chaves.size()));
    std::printf("  as mesmas instruções puras (base):  mediana %7.2f ms\n", mediana(transfBase));
    std::printf("  ConsumoStore::transferir:           mediana %7.2f ms  = %.2fx a base (alvos < 100 ms e <= 3x); pior %.2f ms\n\n",
                mediana(transf), mediana(transf) / mediana(transfBase), maximo(transf));

    // 3. The partial bill of 300 items to a pdf: target.
    QList<double> volta, pdf;
    {
        // One dialog serves all runs; each click prints the same 300 items.
        TfrmMesa_consumo d(contexto, 7, ConsumoStore(loja).itens(7));
        d.show();
        QCoreApplication::processEvents();
        for (int r = 0; r < rodadas + 3; ++r) {
            // The wait below ends only when the *.pdf count grows, so each print must add a new
            // file to the folder.
            const int antes = int(QDir(pastaPdf).entryList({QStringLiteral("*.pdf")}, QDir::Files).size());
            QElapsedTimer t;
            t.start();
            d.bt_imprimeClick();
            // v stops when bt_imprimeClick returns control to the review; the PDF may still be
            // written afterwards.
            const double v = ms(t);
            // Polls in 5 ms event slices, with a cap of 10 s. p is measured from the same start,
            // so it always includes v.
            while (QDir(pastaPdf).entryList({QStringLiteral("*.pdf")}, QDir::Files).size() <= antes && t.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const double p = ms(t);
            if (r < 3)
                continue;
            volta.append(v);
            pdf.append(p);
        }
    }
    std::printf("Imprimir Parcial de 300 itens num destino pdf:\n");
    std::printf("  até a revisão ter o controle de volta: mediana %6.2f ms, pior %.2f ms (alvo < 20 ms)\n", mediana(volta),
                maximo(volta));
    std::printf("  até o PDF no disco:                    mediana %6.2f ms\n", mediana(pdf));
    return 0;
}
