// The station's copy of the catalogue and staff, filled from a store on
// every engine: written only when the store's rows changed, searched by the
// same stores as the store itself (accents and all), and left as it was when
// the store fails in the middle.
#include "apoio/bancos_teste.h"
#include "catalogo_memoria.h"
#include "consulta.h"
#include "copia_catalogo.h"
#include "endereco_banco.h"
#include "erros.h"
#include "funcionarios_store.h"
#include "produtos_store.h"

#include <QTemporaryDir>
#include <QtTest>

// Registers Motor with Qt's meta-type system so that QTest::addColumn<Motor> and QFETCH can carry
// engine values through the data rows.
Q_DECLARE_METATYPE(Motor)

namespace {

// Seeds three products and two staff rows. Product 000040 has a null barcode, and only ANA PAULA
// has f_vendedor = 1. The accented names CAFÉ and JOÃO let the searches and the copied text check
// how accents are handled.
void semear(BancoTeste &loja)
{
    const QString produto = QStringLiteral("insert into c000025 (codigo, codbarra, produto, unidade, precovenda) values (?, ?, ?, ?, ?)");
    loja.exec(produto, {QStringLiteral("000012"), QStringLiteral("7891000000012"), QStringLiteral("CAFÉ COM LEITE"), QStringLiteral("UN"), 7.5});
    loja.exec(produto, {QStringLiteral("000040"), QVariant(), QStringLiteral("PICANHA"), QStringLiteral("KG"), 149.9});
    loja.exec(produto, {QStringLiteral("000020"), QStringLiteral("555"), QStringLiteral("CHOPP 300ML"), QStringLiteral("UN"), 9.9});
    const QString funci = QStringLiteral("insert into c000008 (codigo, nome, f_vendedor) values (?, ?, ?)");
    loja.exec(funci, {QStringLiteral("000001"), QStringLiteral("ANA PAULA"), 1});
    loja.exec(funci, {QStringLiteral("000002"), QStringLiteral("JOÃO"), 0});
}

// Reduces a product list to its names, keeping list order, so a failed QCOMPARE shows which
// products differ.
QStringList nomes(const QList<Produto> &lista)
{
    QStringList r;
    for (const Produto &p : lista)
        r << p.produto;
    return r;
}

} // namespace

// Each test gets a new copy from novaCopia, in the one temporary folder that lives as long as the
// test object.
class TstCopiaCatalogo : public QObject
{
    Q_OBJECT

    QTemporaryDir m_pasta;
    // Owns the current copy connection; each novaCopia call replaces it, which destroys the
    // previous one.
    std::unique_ptr<ConexaoBanco> m_copia;
    // Counter that gives each copy its own connection name and file: the second call yields
    // connection copia_2 on catalogo_2.db.
    int m_n = 0;

    ConexaoBanco &novaCopia()
    {
        // Incremented before use, so the first copy is number 1 and no two copies share a name.
        m_copia = std::make_unique<ConexaoBanco>(QStringLiteral("copia_%1").arg(++m_n));
        // The copy is always an SQLite file, whatever engine the store uses.
        m_copia->definirConfig(configDeEndereco(QStringLiteral("sqlite:") + m_pasta.filePath(QStringLiteral("catalogo_%1.db").arg(m_n))));
        // preparar runs before the copy is handed out, so callers can go straight to preenchida or
        // atualizar.
        CopiaCatalogo::preparar(*m_copia);
        return *m_copia;
    }

    // Returns the first column of the first row, or an invalid QVariant when the query returns no
    // row.
    static QVariant valor(ConexaoBanco &c, const QString &sql)
    {
        Consulta q(c, sql);
        q.executar();
        return q.proxima() ? q.valor(0) : QVariant();
    }

private slots:
    void porMotor_data()
    {
        QTest::addColumn<Motor>("motor");
        QTest::newRow("sqlite") << Motor::SQLite;
        QTest::newRow("mariadb") << Motor::MariaDB;
        QTest::newRow("firebird") << Motor::Firebird;
    }
    void porMotor()
    {
        QFETCH(Motor, motor);
        CRIAR_BANCO_OU_PULAR(loja, motor, BaseEsquema::Loja);
        semear(*loja);
        ConexaoBanco &copia = novaCopia();
        // A newly prepared copy must not count as filled before the first atualizar.
        QVERIFY(!CopiaCatalogo::preenchida(copia));

        CopiaCatalogo::Resultado r = CopiaCatalogo::atualizar(loja->conexao(), copia);
        QVERIFY(r.mudou);
        QCOMPARE(r.produtos, 3);
        QCOMPARE(r.funcionarios, 2);
        QVERIFY(CopiaCatalogo::preenchida(copia));

        // Found in the copy as in the store: by name (accents upper-cased),
        // code and barcode, with price and unit.
        ProdutosStore produtos(copia);
        // Searching with lower-case "café" must find "CAFÉ COM LEITE", so the name search on the
        // copy folds case for the accented É as well.
        QCOMPARE(nomes(produtos.porNome(QStringLiteral("café"))), QStringList{QStringLiteral("CAFÉ COM LEITE")});
        const QList<Produto> picanha = produtos.porCodigo(QStringLiteral("000040"));
        QCOMPARE(picanha.size(), 1);
        QCOMPARE(picanha[0].unidade, QStringLiteral("KG"));
        QCOMPARE(picanha[0].precovenda, 149.9);
        QCOMPARE(nomes(produtos.porCodBarra(QStringLiteral("555"))), QStringList{QStringLiteral("CHOPP 300ML")});
        FuncionariosStore funcionarios(copia);
        QCOMPARE(funcionarios.nome(QStringLiteral("000002")), QStringLiteral("JOÃO"));
        // Only ANA PAULA was seeded with f_vendedor = 1.
        QCOMPARE(funcionarios.atendentes().size(), 1);

        // Unchanged store: nothing is written.
        const int escritas = valor(copia, QStringLiteral("select total_changes()")).toInt();
        // total_changes() counts the rows changed on the copy's SQLite connection. If it has the
        // same value after this call, the unchanged store caused no writes, even though r.produtos
        // still reports 3.
        r = CopiaCatalogo::atualizar(loja->conexao(), copia);
        QVERIFY(!r.mudou);
        QCOMPARE(r.produtos, 3);
        QCOMPARE(valor(copia, QStringLiteral("select total_changes()")).toInt(), escritas);

        // A price, a name and a product gone: the copy follows.
        loja->exec(QStringLiteral("update c000025 set precovenda = 8.25 where codigo = '000012'"));
        loja->exec(QStringLiteral("delete from c000025 where codigo = '000020'"));
        loja->exec(QStringLiteral("update c000008 set nome = 'JOÃO PEDRO' where codigo = '000002'"));
        // One atualizar must carry a price change, a delete and a rename together. The product
        // count drops to 2, and barcode 555 now finds nothing because 000020 is gone.
        r = CopiaCatalogo::atualizar(loja->conexao(), copia);
        QVERIFY(r.mudou);
        QCOMPARE(r.produtos, 2);
        // value(0) gives a default Produto when the list is empty, so a missing product fails the
        // comparison instead of crashing.
        QCOMPARE(produtos.porCodigo(QStringLiteral("000012")).value(0).precovenda, 8.25);
        QVERIFY(produtos.porCodBarra(QStringLiteral("555")).isEmpty());
        QCOMPARE(funcionarios.nome(QStringLiteral("000002")), QStringLiteral("JOÃO PEDRO"));
    }

    // The copy in memory answers every search as the stores answer it on
    // the copy's file: same products, same order.
    void naMemoriaComoNoArquivo_data()
    {
        QTest::addColumn<int>("modo");
        QTest::addColumn<QString>("texto");
        // Each row targets one case. "100%" and "X_" check that % and _ are matched literally:
        // with both X_TUDO and XATUDO seeded, a wildcard _ would also match XATUDO.
        QTest::newRow("nome") << int(ProdutosStore::ModoNome) << "CAF";
        QTest::newRow("nome em minúsculas com acento") << int(ProdutosStore::ModoNome) << "açaí";
        QTest::newRow("nome: % literal") << int(ProdutosStore::ModoNome) << "100%";
        QTest::newRow("nome: _ literal") << int(ProdutosStore::ModoNome) << "X_";
        // An empty name returns every product.
        QTest::newRow("nome vazio: todos") << int(ProdutosStore::ModoNome) << "";
        QTest::newRow("nada") << int(ProdutosStore::ModoNome) << "ZZZ";
        QTest::newRow("código completado") << int(ProdutosStore::ModoCodigo) << "12";
        // Barcode 200 is shared by 000007 and 000001, so both must come back.
        QTest::newRow("código de barras repetido") << int(ProdutosStore::ModoCodBarra) << "200";
    }
    void naMemoriaComoNoArquivo()
    {
        QFETCH(int, modo);
        QFETCH(QString, texto);
        CRIAR_BANCO_OU_PULAR(loja, Motor::SQLite, BaseEsquema::Loja);
        semear(*loja);
        const QString produto = QStringLiteral("insert into c000025 (codigo, codbarra, produto, unidade, precovenda) values (?, ?, ?, ?, ?)");
        loja->exec(produto, {QStringLiteral("000011"), QVariant(), QStringLiteral("100% INTEGRAL"), QStringLiteral("UN"), 4.0});
        loja->exec(produto, {QStringLiteral("000013"), QVariant(), QStringLiteral("X_TUDO"), QStringLiteral("UN"), 20.0});
        loja->exec(produto, {QStringLiteral("000014"), QVariant(), QStringLiteral("XATUDO"), QStringLiteral("UN"), 21.0});
        loja->exec(produto, {QStringLiteral("000015"), QVariant(), QStringLiteral("açaí na tigela"), QStringLiteral("UN"), 18.0});
        loja->exec(produto, {QStringLiteral("000007"), QStringLiteral("200"), QStringLiteral("PÃO D'ÁGUA"), QStringLiteral("KG"), 12.9});
        loja->exec(produto, {QStringLiteral("000001"), QStringLiteral("200"), QStringLiteral("ABACATE"), QStringLiteral("KG"), 8.0});
        loja->exec(produto, {QStringLiteral("000005"), QVariant(), QStringLiteral("CAFÉ EXPRESSO"), QStringLiteral("UN"), 6.5});
        ConexaoBanco &copia = novaCopia();
        CopiaCatalogo::atualizar(loja->conexao(), copia);
        const CatalogoNaMemoria memoria = CatalogoNaMemoria::carregar(copia);
        // 3 seeded rows plus 7 inserted here give 10.
        QCOMPARE(memoria.tamanho(), 10);

        const auto codigos = [](const QList<Produto> &lista) {
            QStringList r;
            for (const Produto &p : lista)
                r << p.codigo + QLatin1Char(' ') + p.produto + QLatin1Char(' ') + QString::number(p.precovenda);
            return r;
        };
        // The store's own buscar on the copy's file is the reference; the in-memory buscar must
        // return the same products in the same order.
        const QStringList esperado = codigos(ProdutosStore(copia).buscar(modo, texto));
        QCOMPARE(codigos(memoria.buscar(modo, texto)), esperado);
        // In the store's own order the same products (the order is the engine's).
        ProdutosStore arquivo(copia);
        // In code mode the typed text is not used: both sides are asked for "000012".
        QStringList doArquivo = codigos(modo == ProdutosStore::ModoNome     ? arquivo.porNome(texto)
                                        : modo == ProdutosStore::ModoCodigo ? arquivo.porCodigo(QStringLiteral("000012"))
                                                                            : arquivo.porCodBarra(texto));
        QStringList daMemoria = codigos(modo == ProdutosStore::ModoNome     ? memoria.porNome(texto)
                                        : modo == ProdutosStore::ModoCodigo ? memoria.porCodigo(QStringLiteral("000012"))
                                                                            : memoria.porCodBarra(texto));
        // Both lists are sorted before comparing, so only the set of products has to match, since
        // these lookups return rows in the engine's order.
        doArquivo.sort();
        daMemoria.sort();
        QCOMPARE(daMemoria, doArquivo);
    }

    // The store fails while being read: the copy keeps what it had.
    void lojaQueFalhaNaoApagaACopia()
    {
        CRIAR_BANCO_OU_PULAR(loja, Motor::SQLite, BaseEsquema::Loja);
        semear(*loja);
        ConexaoBanco &copia = novaCopia();
        QVERIFY(CopiaCatalogo::atualizar(loja->conexao(), copia).mudou);
        // Dropping the staff table makes the next atualizar fail part-way, and it must throw
        // ErroBanco.
        loja->exec(QStringLiteral("drop table c000008"));
        QVERIFY_THROWS_EXCEPTION(ErroBanco, CopiaCatalogo::atualizar(loja->conexao(), copia));
        // An empty name search still returns the 3 products and the staff name is unchanged, so
        // the failed refresh left the copy as it was.
        QCOMPARE(ProdutosStore(copia).porNome(QString()).size(), 3);
        QCOMPARE(FuncionariosStore(copia).nome(QStringLiteral("000001")), QStringLiteral("ANA PAULA"));
    }
};

// Builds main around a QCoreApplication with no GUI and runs the test object's slots.
QTEST_GUILESS_MAIN(TstCopiaCatalogo)
#include "tst_copia_catalogo.moc"
