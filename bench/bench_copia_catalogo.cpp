// The station's copy of a 10,000-product catalogue (and 60 staff) kept from
// a MariaDB store: the first fill, a refresh with nothing changed (read and
// compare only), a refresh after one price changed, each against the bare
// reading of the same two tables with a plain QSqlQuery in the same run; and
// a search by name start in the copy (its file, and held in memory) against
// the same search in the store.
//   VUVAVIR_SERVERS_ONLY=1 scripts/test build-test/bench/bench_copia_catalogo [rounds]
// Needs VUVAVIR_TEST_MYSQL (scripts/test sets it); skips without it.
#include "consulta.h"
#include "catalogo_memoria.h"
#include "conversoes.h"
#include "copia_catalogo.h"
#include "endereco_banco.h"
#include "erros.h"
#include "esquema.h"
#include "produtos_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

// Number of products that popular inserts, and so the size of the catalogue that every figure
// below reads and copies.
constexpr int kProdutos = 10000;

// Takes the list by value and sorts that copy, then picks index size/2: with 9 rounds that is the
// 5th value, and with an even count, say 4, it is index 2, the upper of the two middle values. An
// empty list gives 0.
double mediana(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

double ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

void popular(ConexaoBanco &loja)
{
    // Fixed seed, so each run builds the same groups, names and prices and the search finds the
    // same number of products.
    QRandomGenerator aleatorio(20261213);
    QSqlDatabase db = loja.banco();
    // All 10,060 inserts run in one transaction and commit once at the end; a failed exec throws
    // before the commit.
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("insert into c000025 (codigo, codbarra, produto, unidade, precovenda) values (?, ?, ?, ?, ?)"));
    for (int n = 1; n <= kProdutos; ++n) {
        // Group 0 to 49. Only group 0 gives a name starting with "CAFÉ", so about one product in
        // fifty matches the timed search.
        const int grupo = int(aleatorio.bounded(50));
        q.addBindValue(zerarcodigo(QString::number(n), 6));
        // The barcode is "789" followed by n zero-padded to 10 digits, e.g. n = 42 gives
        // "7890000000042".
        q.addBindValue(QStringLiteral("789%1").arg(n, 10, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("%1 PRODUTO %2").arg(grupo == 0 ? QStringLiteral("CAFÉ") : QStringLiteral("ITEM%1").arg(grupo)).arg(n));
        q.addBindValue(n % 7 == 0 ? QStringLiteral("KG") : QStringLiteral("UN"));
        // The price is bounded(100000) cents over 100, so 0.00 to 999.99.
        q.addBindValue(double(aleatorio.bounded(100000)) / 100.0);
        if (!q.exec())
            throw ErroBanco(q.lastError().text());
    }
    // The same query object is prepared again for the 60 staff rows, all with f_vendedor = 1.
    q.prepare(QStringLiteral("insert into c000008 (codigo, nome, f_vendedor) values (?, ?, 1)"));
    for (int n = 1; n <= 60; ++n) {
        q.addBindValue(zerarcodigo(QString::number(n), 6));
        q.addBindValue(QStringLiteral("GARÇOM %1").arg(n));
        if (!q.exec())
            throw ErroBanco(q.lastError().text());
    }
    db.commit();
}

// The bare reading of what a refresh reads, every value fetched.
void lerCru(ConexaoBanco &loja)
{
    QSqlQuery q(loja.banco());
    // Forward-only, and each column's value is read, so the baseline pays for moving and
    // converting every row, as a refresh that compares values would.
    q.setForwardOnly(true);
    for (const char *sql : {"select codigo, codbarra, produto, unidade, precovenda from c000025 order by codigo",
                            "select codigo, nome, f_vendedor from c000008 order by codigo"}) {
        if (!q.exec(QString::fromLatin1(sql)))
            throw ErroBanco(q.lastError().text());
        const int colunas = q.record().count();
        while (q.next())
            for (int c = 0; c < colunas; ++c)
                (void)q.value(c);
    }
}

// Runs f the given number of times and returns the median in ms, so one slow round does not move
// the figure.
template <typename F>
double medir(int rodadas, F &&f)
{
    QList<double> v;
    for (int i = 0; i < rodadas; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        v.append(ms(t));
    }
    return mediana(v);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // At least 3 rounds, 9 if none are given.
    const int rodadas = argc > 1 ? std::max(3, atoi(argv[1])) : 9;
    const QString url = qEnvironmentVariable("VUVAVIR_TEST_MYSQL");
    if (url.isEmpty()) {
        std::printf("bench_copia_catalogo: VUVAVIR_TEST_MYSQL não definido; pulado (rode sob VUVAVIR_SERVERS_ONLY=1 scripts/test)\n");
        // Without a server the benchmark reports the skip and exits with 0, so a test run without
        // servers does not fail.
        return 0;
    }
    const ConfigConexao admin = configDeEndereco(url);
    // The process id goes into the database name so that runs at the same time do not share one.
    // Any database left with that name is dropped first.
    const QString banco = QStringLiteral("vuvavir_copia_%1").arg(QCoreApplication::applicationPid());
    ConexaoBanco adm(QStringLiteral("bench_admin"));
    adm.definirConfig(admin);
    int status = 0;
    try {
        Consulta(adm, QStringLiteral("drop database if exists %1").arg(banco)).executar();
        Consulta(adm, QStringLiteral("create database %1 character set utf8mb4").arg(banco)).executar();
        ConexaoBanco loja(QStringLiteral("bench_loja"));
        // Same server and login as the admin connection, but pointed at the new database.
        loja.definirConfig(admin.com(QStringLiteral("Database"), banco));
        criarTabelas(loja, BaseEsquema::Loja);
        popular(loja);

        QTemporaryDir pasta;
        ConexaoBanco copia(QStringLiteral("bench_copia"));
        copia.definirConfig(configDeEndereco(QStringLiteral("sqlite:") + pasta.filePath(QStringLiteral("catalogo.db"))));
        CopiaCatalogo::preparar(copia);

        lerCru(loja); // the server's pages in memory, as for every figure below
        const double cru = medir(rodadas, [&] { lerCru(loja); });
        QElapsedTimer t;
        t.start();
        // Timed once: only the first call starts from an empty copy, and every later call is a
        // refresh.
        const CopiaCatalogo::Resultado primeira = CopiaCatalogo::atualizar(loja, copia);
        const double encher = ms(t);
        bool escreveu = false;
        // escreveu ORs each round's mudou. Nothing changed between these refreshes, so any true is
        // printed as an error and fails the run.
        const double igual = medir(rodadas, [&] { escreveu |= CopiaCatalogo::atualizar(loja, copia).mudou; });
        int preco = 0;
        bool todasMudaram = true;
        const double mudou = medir(rodadas, [&] {
            (Consulta(loja, QStringLiteral("update c000025 set precovenda = ? where codigo = '000042'")) << 1.0 + ++preco).executar();
            todasMudaram &= CopiaCatalogo::atualizar(loja, copia).mudou;
        });
        std::printf("cópia do catálogo: %d produtos, %d funcionários\n", primeira.produtos, primeira.funcionarios);
        std::printf("  leitura crua das duas tabelas (base):  %7.1f ms\n", cru);
        std::printf("  primeira cópia (arquivo vazio):        %7.1f ms  (%.2fx a base)\n", encher, encher / cru);
        std::printf("  atualização sem mudança (nada escrito): %6.1f ms  (%.2fx a base)%s\n", igual, igual / cru,
                    escreveu ? "  ERRO: escreveu" : "");
        std::printf("  atualização com um preço mudado:       %7.1f ms  (%.2fx a base)%s\n", mudou, mudou / cru,
                    todasMudaram ? "" : "  ERRO: não escreveu");

        // The waiter's search by name start, sorted by name (the lookup's).
        ProdutosStore naLoja(loja), naCopia(copia);
        // One untimed search on each side first, as the bare read above is done before its timing.
        naLoja.buscar(ProdutosStore::ModoNome, QStringLiteral("CAFÉ"));
        naCopia.buscar(ProdutosStore::ModoNome, QStringLiteral("CAFÉ"));
        int achados = 0;
        // Three times as many rounds, since a search is short. achados keeps the count of the last
        // round.
        const double buscaLoja = medir(rodadas * 3, [&] { achados = int(naLoja.buscar(ProdutosStore::ModoNome, QStringLiteral("CAFÉ")).size()); });
        int achadosCopia = 0;
        const double buscaCopia = medir(rodadas * 3, [&] { achadosCopia = int(naCopia.buscar(ProdutosStore::ModoNome, QStringLiteral("CAFÉ")).size()); });
        std::printf("  busca \"CAFÉ\" na loja (base):           %7.2f ms  (%d produtos)\n", buscaLoja, achados);
        std::printf("  busca \"CAFÉ\" na cópia:                 %7.2f ms  (%d produtos, %.2fx a loja)\n", buscaCopia, achadosCopia,
                    buscaCopia / buscaLoja);
        // The same search in the copy held in memory, as a station searches
        // while its store is out.
        QElapsedTimer carga;
        carga.start();
        const CatalogoNaMemoria memoria = CatalogoNaMemoria::carregar(copia);
        const double carregar = ms(carga);
        int achadosMemoria = 0;
        const double buscaMemoria =
            medir(rodadas * 3, [&] { achadosMemoria = int(memoria.buscar(ProdutosStore::ModoNome, QStringLiteral("CAFÉ")).size()); });
        std::printf("  cópia carregada na memória:            %7.1f ms\n", carregar);
        std::printf("  busca \"CAFÉ\" na memória:               %7.3f ms  (%d produtos, %.3fx a loja)\n", buscaMemoria, achadosMemoria,
                    buscaMemoria / buscaLoja);
        // The timings never fail the run. Only a write with nothing changed, a missed write, or
        // counts that differ between store, copy and memory set status 1.
        if (escreveu || !todasMudaram || achados != achadosCopia || achados != achadosMemoria)
            status = 1;
    } catch (const ErroVuvavir &e) {
        std::printf("bench_copia_catalogo: %s\n", qPrintable(e.texto()));
        status = 1;
    }
    // Kept outside the first try so that the database is dropped even after an error there. A
    // failed drop is ignored and leaves status as it is.
    try {
        Consulta(adm, QStringLiteral("drop database if exists %1").arg(banco)).executar();
    } catch (const ErroVuvavir &) {
    }
    return status;
}
