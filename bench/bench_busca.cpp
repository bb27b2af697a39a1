// Product lookup on a 100,000-product catalogue in MariaDB: the lookup
// window's search (Enter in its field: query, list filled, first row
// selected), then the same plus one paint of the list, against the bare
// statement (same SQL and value, every row fetched with a plain QSqlQuery)
// measured in the same run on the same connection.
//   VUVAVIR_SERVERS_ONLY=1 scripts/test build/bench/bench_busca [rounds]
// Needs VUVAVIR_TEST_MYSQL (scripts/test sets it); skips without it.
#include "canal_banco.h"
#include "loja.h"
#include "conexao.h"
#include "consulta.h"
#include "conversoes.h"
#include "endereco_banco.h"
#include "erros.h"
#include "esquema.h"
#include "loc_produto.h"
#include "mensagens.h"
#include "produtos_store.h"
#include "valores_compartilhados.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <algorithm>
#include <cstdio>

namespace {

// The catalogue is inserted in batches of 500 rows, so this count takes 200 executions. Because it
// is a multiple of 500, the last batch ends exactly at product 100,000.
constexpr int kProdutos = 100000;
// Group 0 is named "CAFÉ", and groups 1 to 49 become "ITEM01" to "ITEM49". With about 2,000 names
// per group, the name search below returns a list of that size.
constexpr int kGrupos = 50; // first words; one of them is "CAFÉ": ~2,000 names

// Takes a copy, sorts it and returns the upper middle element; an empty list gives 0. For example,
// {3, 1, 2, 4} sorts to 1, 2, 3, 4, and index 4 / 2 = 2 gives 3.
double mediana(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

// Converts elapsed nanoseconds to milliseconds and keeps the fraction, so sub-millisecond
// statements still show up.
double ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// Turns a failed exec into an ErroBanco carrying the driver's text, so population and the bare
// statement stop the run instead of timing an error.
void executar(QSqlQuery &q)
{
    if (!q.exec())
        throw ErroBanco(q.lastError().text());
}

// Fills c000025 inside one transaction with a fixed seed, so every run builds the same catalogue,
// the same names and the same prices.
void popular(ConexaoBanco &loja)
{
    // Fourteen words; every bounded(14) draw below picks indexes 0 to 13 of this array, so its
    // size and that bound must change together.
    static const char *const palavras[] = {"TORRADO", "MOIDO", "ESPECIAL", "PREMIUM", "LIGHT",  "INTEGRAL", "GELADO",
                                           "QUENTE",  "MÉDIO", "GRANDE",   "PEQUENO", "DUPLO",  "SIMPLES",  "TRADICIONAL"};
    QRandomGenerator aleatorio(20240611);
    QSqlDatabase db = loja.banco();
    db.transaction();
    // One statement carries 500 row tuples (2,500 placeholders). It is prepared once and
    // re-executed per batch with positional binds.
    constexpr int kLote = 500;
    QString sql = QStringLiteral("insert into c000025 (codigo, codbarra, produto, unidade, precovenda) values ");
    for (int i = 0; i < kLote; ++i)
        sql += i ? QStringLiteral(", (?, ?, ?, ?, ?)") : QStringLiteral("(?, ?, ?, ?, ?)");
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw ErroBanco(q.lastError().text());
    // base takes the values 1, 501, …, 99501, and each batch binds products base to base + 499,
    // matching the 500 tuples of the statement.
    for (int base = 1; base <= kProdutos; base += kLote) {
        for (int n = base; n < base + kLote; ++n) {
            const int grupo = int(aleatorio.bounded(kGrupos));
            // For example, grupo 7 gives "ITEM07", and grupo 0 gives "CAFÉ".
            const QString inicio = grupo == 0 ? QStringLiteral("CAFÉ") : QStringLiteral("ITEM%1").arg(grupo, 2, 10, QLatin1Char('0'));
            // Yields names such as "CAFÉ TORRADO GELADO 123". The product number at the end makes
            // every name distinct even when the words repeat.
            const QString nome = QStringLiteral("%1 %2 %3 %4")
                                     .arg(inicio, QString::fromUtf8(palavras[aleatorio.bounded(14)]),
                                          QString::fromUtf8(palavras[aleatorio.bounded(14)]))
                                     .arg(n);
            // Product 4711 here is what the code case below finds by binding "004711".
            q.addBindValue(zerarcodigo(QString::number(n), 6));
            // "789" plus n padded to ten digits: n = 4711 gives "7890000004711", the exact value
            // the barcode case looks up.
            q.addBindValue(QStringLiteral("789%1").arg(n, 10, 10, QLatin1Char('0')));
            q.addBindValue(nome);
            q.addBindValue(QStringLiteral("UN"));
            // Price from 0.00 to 999.99, in cents divided by 100.
            q.addBindValue(double(aleatorio.bounded(100000)) / 100.0);
        }
        executar(q);
    }
    // A single commit after all 200 batches, so the load is not slowed by a commit per batch.
    db.commit();
    // Refreshes the table's statistics so the timed queries are planned for the 100,000 loaded
    // rows.
    Consulta(loja, QStringLiteral("analyze table c000025")).executar();
}

// One search to time: modo and digitado drive the window, and sql with valor reproduce by hand
// what it runs.
struct Caso
{
    const char *nome;
    int modo;
    QString digitado;
    QString sql;   // what ProdutosStore runs for it
    QString valor; // the value it binds
};

// The bare statement: prepare, bind, execute, fetch every value.
int bare(QSqlDatabase db, const Caso &c)
{
    // Forward-only, so the driver does not keep fetched rows for scrolling back. This matches a
    // one-pass read of the result.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(c.sql))
        throw ErroBanco(q.lastError().text());
    q.addBindValue(c.valor);
    executar(q);
    int linhas = 0;
    while (q.next()) {
        // Five is the number of columns in the select list built in main; each value is fetched so
        // the bare side also pays the conversion.
        for (int i = 0; i < 5; ++i)
            (void)q.value(i);
        ++linhas;
    }
    // The row count is compared with the window's grid below, so both sides must have read the
    // same result.
    return linhas;
}

} // namespace

int main(int argc, char *argv[])
{
    // Runs without a display unless the caller already chose a platform.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A rounds argument below 3, or one that is not a number (atoi gives 0), becomes 3; the
    // default is 15.
    const int rodadas = argc > 1 ? std::max(3, atoi(argv[1])) : 15;
    const QString url = qEnvironmentVariable("VUVAVIR_TEST_MYSQL");
    // Without a server address the benchmark skips and exits 0, so a run without servers does not
    // count as a failure.
    if (url.isEmpty()) {
        std::printf("bench_busca: VUVAVIR_TEST_MYSQL não definido; pulado (rode sob VUVAVIR_SERVERS_ONLY=1 scripts/test)\n");
        return 0;
    }
    Mensagens::Teste::ativar(); // an error must end the run, not wait for a click

    const ConfigConexao admin = configDeEndereco(url);
    // A database per process id keeps concurrent runs apart; the drop just below clears one left
    // by an earlier process with the same id.
    const QString banco = QStringLiteral("vuvavir_bench_%1").arg(QCoreApplication::applicationPid());
    ConexaoBanco adm(QStringLiteral("bench_admin"));
    adm.definirConfig(admin);
    int status = 0;
    try {
        Consulta(adm, QStringLiteral("drop database if exists %1").arg(banco)).executar();
        Consulta(adm, QStringLiteral("create database %1 character set utf8mb4").arg(banco)).executar();
        ConexaoBanco loja(QStringLiteral("bench_loja"));
        // Same server and credentials as the admin connection, only the Database key changed to
        // the scratch database.
        loja.definirConfig(admin.com(QStringLiteral("Database"), banco));
        criarTabelas(loja, BaseEsquema::Loja);
        QElapsedTimer carga;
        carga.start();
        popular(loja);
        std::printf("catálogo: %d produtos em %.1f s\n", kProdutos, ms(carga) / 1000);

        const QString colunas = QStringLiteral("select codigo, codbarra, produto, unidade, precovenda from c000025 where ");
        const Caso casos[] = {
            {"nome \"CAFÉ\"", ProdutosStore::ModoNome, QStringLiteral("CAFÉ"),
             colunas + QStringLiteral("upper(produto) like ? escape '!' order by produto"), QStringLiteral("CAFÉ%")},
            {"código \"4711\"", ProdutosStore::ModoCodigo, QStringLiteral("4711"), colunas + QStringLiteral("codigo = ? order by produto"),
             QStringLiteral("004711")},
            {"cód.barras", ProdutosStore::ModoCodBarra, QStringLiteral("7890000004711"),
             colunas + QStringLiteral("codbarra = ? order by produto"), QStringLiteral("7890000004711")},
        };

        // The window reaches the store through its channel (a worker thread).
        CanalBanco canalLoja(CanalBanco::Lado::Loja, QStringLiteral("bench_canal"));
        canalLoja.definirConfig(loja.config());
        // Both sides of the facade get the store channel, so every call the window makes goes
        // through the worker thread.
        Loja fachada(canalLoja, canalLoja);
        std::printf("%d rodadas, medianas em ms; razão = janela / comando puro\n", rodadas);
        std::printf("%-16s %6s %10s %12s %8s %14s %8s\n", "busca", "linhas", "puro", "janela", "razão", "janela+pintura", "razão");
        for (const Caso &c : casos) {
            QList<double> tPuro, tJanela, tPintada;
            int linhasPuro = 0, linhasJanela = 0;
            // Two warm-up rounds, then alternate which one runs first.
            for (int r = -2; r < rodadas; ++r) {
                // A new window and values object each round, so no result from the previous round
                // is reused. Showing it and processing events finish layout before timing starts.
                ValoresCompartilhados valores;
                TfrmLoc_produto d(fachada, valores);
                d.definirModo(c.modo);
                d.show();
                QCoreApplication::processEvents();
                // setText alone does not search; the Enter sent inside medirJanela triggers the
                // search.
                d.ed_loc->setText(c.digitado);

                // preenchida covers the synchronous key event (query, list filled, first row
                // selected). pintada adds a forced repaint of the grid and is cumulative, so it
                // always includes preenchida.
                auto medirJanela = [&] {
                    QElapsedTimer t;
                    t.start();
                    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
                    QCoreApplication::sendEvent(d.ed_loc, &enter);
                    const double preenchida = ms(t);
                    d.grid->viewport()->repaint();
                    const double pintada = ms(t);
                    if (r >= 0) {
                        tJanela.append(preenchida);
                        tPintada.append(pintada);
                    }
                    // Recorded even in warm-up rounds, because every round checks it against the
                    // bare count.
                    linhasJanela = d.grid->rowCount();
                };
                auto medirPuro = [&] {
                    QElapsedTimer t;
                    t.start();
                    // Goes straight to the store connection, not through the channel, so the ratio
                    // includes the thread hop.
                    linhasPuro = bare(loja.banco(), c);
                    if (r >= 0)
                        tPuro.append(ms(t));
                };
                // r starts at -2, so r % 2 is 0 for even rounds and -1 or 1 for odd ones. Even
                // rounds run the window first, odd rounds the bare statement, which spreads cache
                // effects over both.
                if (r % 2) {
                    medirPuro();
                    medirJanela();
                } else {
                    medirJanela();
                    medirPuro();
                }
                // In test mode messages are recorded instead of shown. Any message the window
                // produced ends the run with its text rather than timing an error path.
                if (!Mensagens::Teste::registro().isEmpty())
                    throw ErroVuvavir(Mensagens::Teste::registro().constFirst().texto);
                if (linhasJanela != linhasPuro)
                    throw ErroVuvavir(QStringLiteral("%1: a janela mostrou %2 linhas, o comando trouxe %3")
                                          .arg(QString::fromUtf8(c.nome))
                                          .arg(linhasJanela)
                                          .arg(linhasPuro));
            }
            // The ratios printed below divide by p, the bare median.
            const double p = mediana(tPuro), j = mediana(tJanela), jp = mediana(tPintada);
            std::printf("%-16s %6d %10.3f %12.3f %7.2fx %14.3f %7.2fx\n", c.nome, linhasPuro, p, j, j / p, jp, jp / p);
        }
        // Printed only: the exit status does not depend on meeting this target.
        std::printf("alvo: janela dentro de 1,3x do comando puro\n");
    } catch (const ErroVuvavir &e) {
        std::printf("bench_busca: erro: %s\n", e.what());
        status = 1;
    }
    // The scratch database is dropped whether or not the measurements failed. An error while
    // dropping is ignored and leaves status as it was.
    try {
        Consulta(adm, QStringLiteral("drop database if exists %1").arg(banco)).executar();
    } catch (const ErroVuvavir &) {
    }
    return status;
}
