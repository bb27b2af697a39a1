// Product look-ups (ProdutosStore) on every engine, and the lookup window
// driven offscreen as the operator uses it.
#include "apoio/bancos_teste.h"
#include "convencoes.h"
#include "erros.h"
#include "loc_produto.h"
#include "mensagens.h"
#include "produtos_store.h"
#include "teclado.h"
#include "valores_compartilhados.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <map>

// Tests product look-ups in ProdutosStore on SQLite, MariaDB and Firebird, and drives the
// TfrmLoc_produto lookup window with QtTest key and mouse events, checking what the window shows
// and what it writes back. popular fills the product table with rows chosen so that ordering,
// accents, wildcard characters and a shared barcode all show in the results. Janela opens the
// window on a ValoresCompartilhados preset with sentinel values, so a test can tell whether a pick
// was written. The buscar rows share one cached catalogue per engine in m_lojas, while every other
// test builds and fills its own database through LOJA_OU_PULAR. Q_DECLARE_METATYPE lets Motor
// serve as a QTest data column and be read back by QFETCH.
Q_DECLARE_METATYPE(Motor)

namespace {

// Inserted neither in code nor in name order, so that "order by" shows.
void popular(BancoTeste &loja)
{
    // The five placeholders are bound by position, in the order of the Linha fields below.
    const QString sql = QStringLiteral("insert into c000025 (codigo, codbarra, produto, unidade, precovenda) values (?, ?, ?, ?, ?)");
    struct Linha
    {
        // A null codbarra gives a product with no barcode; 000003 is the one camposDoProduto later
        // reads back.
        const char16_t *codigo, *codbarra, *produto, *unidade;
        double preco;
    };
    // 000001 and 000007 share barcode 200, to check ordering by name. 000070 checks that code 7 is
    // not read as a prefix. The %, _ and ! names check that these characters match literally. The
    // lowercase açaí row checks case folding of accented letters.
    const Linha linhas[] = {
        {u"000005", u"7891000100103", u"CAFÉ EXPRESSO", u"UN", 6.5},
        {u"000002", u"7891000100202", u"CAFÉ PINGADO", u"UN", 5.0},
        {u"000009", u"7891000100301", u"CAFÉ COM LEITE", u"XC", 1234.5},
        {u"000003", nullptr, u"X CAFÉ", u"UN", 9.0},
        {u"000007", u"200", u"PÃO D'ÁGUA", u"KG", 12.9},
        {u"000001", u"200", u"ABACATE", u"KG", 8.0},
        {u"000011", nullptr, u"100% INTEGRAL", u"UN", 4.0},
        {u"000012", nullptr, u"1000 FOLHAS", u"UN", 15.0},
        {u"000013", nullptr, u"X_TUDO", u"UN", 20.0},
        {u"000014", nullptr, u"OBA! SUCO", u"UN", 3.0},
        {u"000015", nullptr, u"açaí na tigela", u"UN", 18.0},
        {u"000070", u"7000", u"SUCO", u"UN", 7.0},
    };
    // A null pointer becomes a null QVariant, so the column is bound as NULL rather than as an
    // empty string.
    auto texto = [](const char16_t *t) { return t ? QVariant(QString::fromUtf16(t)) : QVariant(); };
    for (const Linha &l : linhas)
        loja.exec(sql, {texto(l.codigo), texto(l.codbarra), texto(l.produto), texto(l.unidade), l.preco});
}

// Keeps the list's order, so comparing the result against an expected list also checks ordering.
QStringList codigos(const QList<Produto> &lista)
{
    QStringList r;
    for (const Produto &p : lista)
        r << p.codigo;
    return r;
}

// Reads the code column of every grid row. Each row must have an item in that column, because
// item() returns null for an empty cell.
QStringList codigosDaLista(const QTableWidget *grid)
{
    QStringList r;
    for (int i = 0; i < grid->rowCount(); ++i)
        r << grid->item(i, TfrmLoc_produto::ColCodigo)->text();
    return r;
}

QStringList lista(const char16_t *codigos)
{
    const QString t = QString::fromUtf16(codigos);
    // The empty case is handled apart because splitting an empty QString gives one empty element,
    // not an empty list.
    return t.isEmpty() ? QStringList() : t.split(QLatin1Char(' '));
}

Produto produto(const char16_t *codigo, const char16_t *nome, double preco)
{
    // Caller-side product for preencher: the second field is empty and the unit is always UN; only
    // the code, name and price vary.
    return {QString::fromUtf16(codigo), QString(), QString::fromUtf16(nome), QStringLiteral("UN"), preco};
}

// The window on a database, shown and active; caller's list optional.
struct Janela
{
    // Handed to the window, which writes the picked code and quantity here.
    ValoresCompartilhados valores;
    std::unique_ptr<TfrmLoc_produto> d;

    // The sentinels ANTERIOR and 9.0 are set before the window exists, so any change to them can
    // only come from the window. The return value is false if the window never becomes active, and
    // the keyboard tests need focus.
    bool abrir(Loja &loja, const QList<Produto> &inicial = {})
    {
        valores.produto_escolhido = QStringLiteral("ANTERIOR");
        valores.qtde_escolhida = 9.0;
        d = std::make_unique<TfrmLoc_produto>(loja, valores);
        // Filled before show, so the window can decide its initial focus and selection from the
        // list it was given.
        d->preencher(inicial);
        d->show();
        d->activateWindow();
        return QTest::qWaitForWindowActive(d.get());
    }
    bool nadaEscolhido() const
    {
        // True only if both sentinels are intact: neither the code nor the quantity was written.
        return valores.produto_escolhido == QStringLiteral("ANTERIOR") && valores.qtde_escolhida == 9.0;
    }
    bool tocar(const QString &legenda)
    {
        // Looks the on-screen key up by its caption. A missing caption returns false, so the
        // caller's QVERIFY2 reports which caption failed.
        TeclaToque *t = d->teclado->tecla(legenda);
        if (!t)
            return false;
        QTest::mouseClick(t, Qt::LeftButton);
        // Delivers any events the click posted before the caller checks the field's text or the
        // window's state.
        QCoreApplication::sendPostedEvents();
        return true;
    }
};

// Two rows not in name order (000009 before 000005), so tests can tell the caller's order was
// kept. The first price, 1234.5, exercises thousands grouping.
const QList<Produto> kDoChamador = {produto(u"000009", u"CAFÉ COM LEITE", 1234.5), produto(u"000005", u"CAFÉ EXPRESSO", 6.5)};

} // namespace

// Expands to more than one statement, so it must stand as a whole statement inside a block, never
// as the body of an unbraced if.
#define LOJA_OU_PULAR(var, motor)                                                                                      \
    CRIAR_BANCO_OU_PULAR(var, motor, BaseEsquema::Loja)                                                                \
    popular(*var);

class TstLocProduto : public QObject
{
    Q_OBJECT

    std::map<Motor, std::unique_ptr<BancoTeste>> m_lojas;

private slots:
    void initTestCase()
    {
        // Brazilian Portuguese makes prices show as 1.234,50 and makes the comma the decimal
        // separator the quantity tests rely on.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        ConvencoesJanela::instalar(); // as in the application
        // After this, tests read the messages raised through Mensagens::Teste::registro().
        Mensagens::Teste::ativar();
    }
    // Clears the message record before each test, so every registro() count covers only that test.
    void init() { Mensagens::Teste::limpar(); }
    void cleanupTestCase() { m_lojas.clear(); }

    // ---- ProdutosStore ----

    void buscar_data()
    {
        QTest::addColumn<Motor>("motor");
        QTest::addColumn<int>("modo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QStringList>("esperado"); // codes, in order
        // The same search table runs once per engine, with the engine name prefixed to each row
        // name.
        for (Motor m : {Motor::SQLite, Motor::MariaDB, Motor::Firebird}) {
            auto linha = [m](const char *nome, int modo, const char16_t *texto, const char16_t *esperado) {
                QTest::addRow("%s: %s", nomeMotor(m), nome) << m << modo << QString::fromUtf16(texto) << lista(esperado);
            };
            // Worked example: in name mode, CAF matches CAFÉ COM LEITE, CAFÉ EXPRESSO and CAFÉ
            // PINGADO in that name order (000009 000005 000002). X CAFÉ does not match, because
            // the match is on the start of the name. In code mode, 7 is padded with zeros to
            // 000007, so 000070 is not found.
            const int nome = ProdutosStore::ModoNome, codigo = ProdutosStore::ModoCodigo, barras = ProdutosStore::ModoCodBarra;
            linha("início do nome, por nome", nome, u"CAF", u"000009 000005 000002");
            linha("digitado em minúsculas", nome, u"caf", u"000009 000005 000002");
            linha("com acento", nome, u"CAFÉ P", u"000002");
            linha("acento guardado em minúsculas", nome, u"AÇAÍ", u"000015");
            linha("acento digitado em minúsculas", nome, u"açaí n", u"000015");
            linha("apóstrofo", nome, u"PÃO D'", u"000007");
            linha("% é literal", nome, u"100%", u"000011");
            linha("_ é literal", nome, u"X_", u"000013");
            linha("! é literal", nome, u"OBA!", u"000014");
            linha("nome sem resultado", nome, u"ZZZ", u"");
            linha("código completado com zeros", codigo, u"7", u"000007");
            linha("código 70 não é 7", codigo, u"70", u"000070");
            linha("código inteiro", codigo, u"000009", u"000009");
            linha("código com aspas", codigo, u"1' or", u"");
            // Input longer than the column must simply find nothing on every engine, rather than
            // raise a database error.
            linha("código mais longo que a coluna", codigo, u"0000070", u"");
            linha("barras mais longo que a coluna", barras, u"789100010010378910001001037891000100103", u"");
            linha("nome mais longo que a coluna", nome, u"CAFÉ COM LEITE CAFÉ COM LEITE CAFÉ COM LEITE CAFÉ COM LEITE CAFÉ COM LEITE CAFÉ COM LEITE CAFÉ COM LEITE", u"");
            linha("barras exato", barras, u"7891000100103", u"000005");
            linha("barras não é prefixo", barras, u"789100010010", u"");
            linha("barras repetido, por nome", barras, u"200", u"000001 000007");
        }
    }
    void buscar()
    {
        QFETCH(Motor, motor);
        QFETCH(int, modo);
        QFETCH(QString, texto);
        QFETCH(QStringList, esperado);
        // operator[] inserts an empty entry on the first use for an engine, so get() returns null
        // and the catalogue is built below.
        BancoTeste *loja = m_lojas[motor].get();
        if (!loja) {
            // One catalogue per engine for all these rows: they only read.
            LOJA_OU_PULAR(nova, motor);
            // The map takes ownership, and the raw pointer stays valid for the rest of the run.
            loja = (m_lojas[motor] = std::move(nova)).get();
        }
        ProdutosStore store(loja->conexao());
        QCOMPARE(codigos(store.buscar(modo, texto)), esperado);
    }

    void camposDoProduto_data()
    {
        QTest::addColumn<Motor>("motor");
        for (Motor m : {Motor::SQLite, Motor::MariaDB, Motor::Firebird})
            QTest::newRow(nomeMotor(m)) << m;
    }
    void camposDoProduto()
    {
        QFETCH(Motor, motor);
        LOJA_OU_PULAR(loja, motor);
        ProdutosStore store(loja->conexao());
        // porCodigo is an exact match with no zero padding, unlike buscar in code mode (see the
        // check for 7 below).
        const QList<Produto> leite = store.porCodigo(QStringLiteral("000009"));
        QCOMPARE(leite.size(), 1);
        QCOMPARE(leite[0].codbarra, QStringLiteral("7891000100301"));
        QCOMPARE(leite[0].produto, QStringLiteral("CAFÉ COM LEITE"));
        QCOMPARE(leite[0].unidade, QStringLiteral("XC"));
        QCOMPARE(leite[0].precovenda, 1234.5);
        // A product without barcode.
        const QList<Produto> x = store.porNome(QStringLiteral("x caf"));
        QCOMPARE(codigos(x), QStringList{QStringLiteral("000003")});
        QCOMPARE(x[0].codbarra, QString());
        // The main window's own searches: exact, no padding, any order.
        QVERIFY(store.porCodigo(QStringLiteral("7")).isEmpty());
        QStringList mesmoBarras = codigos(store.porCodBarra(QStringLiteral("200")));
        // Sorted first, because this search's order is not fixed; only the set of codes is
        // compared.
        mesmoBarras.sort();
        QCOMPARE(mesmoBarras, lista(u"000001 000007"));
    }

    void escaparLike_data()
    {
        // SQL Server alone reads "[...]" as a wildcard; Firebird refuses an
        // escaped '[', so it is escaped for SQL Server only.
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("sqlServer");
        QTest::addColumn<QString>("padrao");
        // ! is the escape character: % becomes !%, _ becomes !_, and ! itself becomes !!.
        QTest::newRow("coringas") << QStringLiteral("10%_A") << false << QStringLiteral("10!%!_A");
        QTest::newRow("o próprio escape") << QStringLiteral("OBA!") << false << QStringLiteral("OBA!!");
        QTest::newRow("colchete fora do SQL Server") << QStringLiteral("[A]") << false << QStringLiteral("[A]");
        QTest::newRow("colchete no SQL Server") << QStringLiteral("[A]") << true << QStringLiteral("![A]");
    }
    void escaparLike()
    {
        QFETCH(QString, texto);
        QFETCH(bool, sqlServer);
        QFETCH(QString, padrao);
        QCOMPARE(ProdutosStore::escaparLike(texto, sqlServer), padrao);
    }

    void modoInvalido()
    {
        LOJA_OU_PULAR(loja, Motor::SQLite);
        ProdutosStore store(loja->conexao());
        // Only modes 0 to 2 are valid. Mode 3 must raise ErroVuvavir instead of running a query.
        QVERIFY_THROWS_EXCEPTION(ErroVuvavir, store.buscar(3, QStringLiteral("CAF")));
    }

    // ---- the lookup window ----

    void pesquisaNoCampo_data()
    {
        QTest::addColumn<Motor>("motor");
        QTest::addColumn<int>("modo");
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QStringList>("esperado");
        QTest::addColumn<QString>("preco"); // of the first row
        // The window tests run on SQLite and MariaDB only.
        for (Motor m : {Motor::SQLite, Motor::MariaDB}) {
            auto linha = [m](const char *nome) -> QTestData & { return QTest::addRow("%s: %s", nomeMotor(m), nome) << m; };
            // The mode numbers 0, 1 and 2 match the combo indices for name, code and barcode. Each
            // expected price is the first row's price as formatted in pt_BR, for example 1234.5
            // shown as 1.234,50.
            linha("nome") << 0 << QStringLiteral("caf") << lista(u"000009 000005 000002") << QStringLiteral("1.234,50");
            linha("código") << 1 << QStringLiteral("7") << lista(u"000007") << QStringLiteral("12,90");
            linha("barras") << 2 << QStringLiteral("200") << lista(u"000001 000007") << QStringLiteral("8,00");
            linha("sem resultado") << 0 << QStringLiteral("zzz") << QStringList() << QString();
        }
    }
    void pesquisaNoCampo()
    {
        QFETCH(Motor, motor);
        QFETCH(int, modo);
        QFETCH(QString, digitado);
        QFETCH(QStringList, esperado);
        QFETCH(QString, preco);
        LOJA_OU_PULAR(loja, motor);
        Janela j;
        // The starting list holds only 000070, so the test can see whether typing or Return
        // replaced it.
        QVERIFY(j.abrir(loja->fachada(), {produto(u"000070", u"SUCO", 7)}));
        j.d->definirModo(modo);
        j.d->ed_loc->setFocus();
        QTest::keyClicks(j.d->ed_loc, digitado);
        // The field upper-cases as it is typed: caf shows as CAF.
        QCOMPARE(j.d->ed_loc->text(), digitado.toUpper());
        QCOMPARE(codigosDaLista(j.d->grid), QStringList{QStringLiteral("000070")}); // typing alone does not search
        // Return in the field runs the search in the current mode.
        QTest::keyClick(j.d->ed_loc, Qt::Key_Return);

        QVERIFY(Mensagens::Teste::registro().isEmpty());
        QVERIFY(j.d->isVisible());
        QCOMPARE(codigosDaLista(j.d->grid), esperado);
        // With no result the grid is left empty and the focus stays in the field. With results,
        // the grid takes the focus with row 0 selected, ready for Enter.
        if (esperado.isEmpty()) {
            QCOMPARE(QApplication::focusWidget(), j.d->ed_loc);
            return;
        }
        QCOMPARE(QApplication::focusWidget(), j.d->grid);
        QCOMPARE(j.d->grid->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(j.d->grid->selectionModel()->selectedRows().constFirst().row(), 0);
        QCOMPARE(j.d->grid->item(0, TfrmLoc_produto::ColPreco)->text(), preco);
    }

    void enterVazioETrocaDeModoNaoPesquisam()
    {
        LOJA_OU_PULAR(loja, Motor::SQLite);
        Janela j;
        QVERIFY(j.abrir(loja->fachada(), kDoChamador));
        j.d->ed_loc->setFocus();
        // Return on an empty field must not search: the caller's two rows stay and the focus stays
        // put.
        QTest::keyClick(j.d->ed_loc, Qt::Key_Return);
        QCOMPARE(codigosDaLista(j.d->grid), lista(u"000009 000005"));
        QCOMPARE(QApplication::focusWidget(), j.d->ed_loc);

        j.d->ed_loc->setText(QStringLiteral("7"));
        // Changing the mode with text in the field must not search either.
        j.d->cb_loc->setCurrentIndex(ProdutosStore::ModoCodigo);
        QCOMPARE(codigosDaLista(j.d->grid), lista(u"000009 000005"));
        QVERIFY(j.d->isVisible());
        QVERIFY(j.nadaEscolhido());
    }

    void quantidadeSoAceitaNumero()
    {
        LOJA_OU_PULAR(loja, Motor::SQLite);
        Janela j;
        QVERIFY(j.abrir(loja->fachada()));
        QLineEdit *e = j.d->edit_qt;
        e->setFocus();
        e->setText(QString());
        // Trace: 2 is kept, a is refused, the comma is kept, 5 is kept, the point is refused
        // because a separator is already there, 1 is kept, and x is refused.
        QTest::keyClicks(e, QStringLiteral("2a,5.1x"));
        QCOMPARE(e->text(), QStringLiteral("2,51")); // letters and a second separator refused
    }

    void maiusculasAoDigitar()
    {
        LOJA_OU_PULAR(loja, Motor::SQLite);
        Janela j;
        QVERIFY(j.abrir(loja->fachada()));
        QLineEdit *e = j.d->ed_loc;
        e->setFocus();
        e->setText(QString());
        QTest::keyClicks(e, QStringLiteral("cafe"));
        QCOMPARE(e->text(), QStringLiteral("CAFE"));
        // Typing in the middle keeps the cursor there.
        e->setCursorPosition(2);
        QTest::keyClicks(e, QStringLiteral("xy"));
        QCOMPARE(e->text(), QStringLiteral("CAXYFE"));
        // Two characters inserted at position 2 leave the cursor at 4.
        QCOMPARE(e->cursorPosition(), 4);
    }

    void estadoInicial()
    {
        LOJA_OU_PULAR(loja, Motor::SQLite);
        Janela j;
        QVERIFY(j.abrir(loja->fachada()));
        QCOMPARE(j.d->cb_loc->currentIndex(), 0);
        // The quantity starts at 1, and 1 is what a pick records if left unchanged.
        QCOMPARE(j.d->edit_qt->text(), QStringLiteral("1"));
        QCOMPARE(QApplication::focusWidget(), j.d->ed_loc); // empty list
        QCOMPARE(j.d->grid->verticalHeader()->defaultSectionSize(), 30);
        QStringList cabecalhos;
        for (int c = 0; c < j.d->grid->columnCount(); ++c)
            cabecalhos << j.d->grid->horizontalHeaderItem(c)->text() + QLatin1Char(':') + QString::number(j.d->grid->columnWidth(c));
        // Column captions and widths, in column order.
        QCOMPARE(cabecalhos, QStringLiteral("Código:90 Cód.Barra:150 Produto:378 Unidade:91 Preço:73").split(QLatin1Char(' ')));
    }

    // The quantity parse takes either a comma or a point as the decimal separator (2,5 and 0.500),
    // but refuses grouping (1.234,5), infinity, NaN and empty text. Each refusal gives one message
    // with the conversion error text.
    void escolha_data()
    {
        QTest::addColumn<QString>("qtde");
        QTest::addColumn<int>("linha");     // -1: by Enter on the first row
        QTest::addColumn<QString>("codigo"); // empty: nothing picked
        QTest::addColumn<double>("escolhida");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("Enter, quantidade 1") << QStringLiteral("1") << -1 << QStringLiteral("000009") << 1.0 << QString();
        QTest::newRow("decimal com vírgula") << QStringLiteral("2,5") << -1 << QStringLiteral("000009") << 2.5 << QString();
        QTest::newRow("ponto do teclado numérico é decimal") << QStringLiteral("0.500") << -1 << QStringLiteral("000009") << 0.5 << QString();
        QTest::newRow("formato agrupado recusado") << QStringLiteral("1.234,5") << -1 << QString() << 0.0
                                                   << QStringLiteral("'1.234,5' is not a valid floating point value");
        QTest::newRow("duplo clique na segunda") << QStringLiteral("3") << 1 << QStringLiteral("000005") << 3.0 << QString();
        QTest::newRow("quantidade inválida") << QStringLiteral("ABC") << -1 << QString() << 0.0
                                             << QStringLiteral("'ABC' is not a valid floating point value");
        QTest::newRow("quantidade infinita") << QStringLiteral("INF") << -1 << QString() << 0.0
                                             << QStringLiteral("'INF' is not a valid floating point value");
        // These rows pick by double-click, which also shows that a refused quantity blocks that
        // path.
        QTest::newRow("quantidade NAN") << QStringLiteral("NAN") << 1 << QString() << 0.0 << QStringLiteral("'NAN' is not a valid floating point value");
        QTest::newRow("quantidade vazia") << QString() << 1 << QString() << 0.0 << QStringLiteral("'' is not a valid floating point value");
    }
    void escolha()
    {
        QFETCH(QString, qtde);
        QFETCH(int, linha);
        QFETCH(QString, codigo);
        QFETCH(double, escolhida);
        QFETCH(QString, mensagem);
        LOJA_OU_PULAR(loja, Motor::SQLite);
        Janela j;
        QVERIFY(j.abrir(loja->fachada(), kDoChamador));
        // The caller's list arrives with its first row selected.
        QCOMPARE(QApplication::focusWidget(), j.d->grid);
        QCOMPARE(j.d->grid->selectionModel()->selectedRows().constFirst().row(), 0);
        // setText skips the key filter that quantidadeSoAceitaNumero checks, so invalid text
        // reaches the parse at pick time.
        j.d->edit_qt->setText(qtde);
        if (linha < 0) {
            QTest::keyClick(j.d->grid, Qt::Key_Return);
        } else {
            // Clicks at the centre of the product cell, so the pick goes to that row whatever the
            // column widths are.
            const QRect r = j.d->grid->visualItemRect(j.d->grid->item(linha, TfrmLoc_produto::ColProduto));
            QTest::mouseClick(j.d->grid->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(j.d->grid->viewport(), Qt::LeftButton, {}, r.center());
        }
        const QList<Mensagens::Registro> msgs = Mensagens::Teste::registro();
        // A refused pick leaves both sentinels intact, keeps the window open and raises exactly
        // one message under the application title.
        if (codigo.isEmpty()) {
            QVERIFY(j.nadaEscolhido());
            QVERIFY(j.d->isVisible());
            QCOMPARE(msgs.size(), 1);
            QCOMPARE(msgs[0].titulo, Mensagens::kTituloAplicacao);
            QCOMPARE(msgs[0].texto, mensagem);
            return;
        }
        // A good pick raises no message and closes the window as Accepted, having written both
        // values.
        QVERIFY(msgs.isEmpty());
        QVERIFY(!j.d->isVisible());
        QCOMPARE(j.d->result(), int(QDialog::Accepted));
        QCOMPARE(j.valores.produto_escolhido, codigo);
        QCOMPARE(j.valores.qtde_escolhida, escolhida);
    }

    void enterSemLinhaSelecionada()
    {
        LOJA_OU_PULAR(loja, Motor::SQLite);
        Janela j;
        QVERIFY(j.abrir(loja->fachada(), kDoChamador));
        // With no row selected, Return must do nothing at all: no pick and no message.
        j.d->grid->clearSelection();
        QTest::keyClick(j.d->grid, Qt::Key_Return);
        QVERIFY(j.d->isVisible());
        QVERIFY(j.nadaEscolhido());
        QVERIFY(Mensagens::Teste::registro().isEmpty());
    }

    void saidasSemEscolha_data()
    {
        QTest::addColumn<bool>("voltar"); // round back button, else Esc twice
        QTest::newRow("Esc, Esc") << false;
        QTest::newRow("botão voltar") << true;
    }
    void saidasSemEscolha()
    {
        QFETCH(bool, voltar);
        LOJA_OU_PULAR(loja, Motor::SQLite);
        Janela j;
        QVERIFY(j.abrir(loja->fachada(), kDoChamador));
        if (voltar) {
            QTest::mouseClick(j.d->btn_voltar, Qt::LeftButton);
        } else {
            // Esc in the list only goes back to the search field.
            QTest::keyClick(j.d->grid, Qt::Key_Escape);
            QVERIFY(j.d->isVisible());
            QCOMPARE(QApplication::focusWidget(), j.d->ed_loc);
            QTest::keyClick(j.d->ed_loc, Qt::Key_Escape);
        }
        // Either exit closes the window as Rejected and writes nothing.
        QVERIFY(!j.d->isVisible());
        QCOMPARE(j.d->result(), int(QDialog::Rejected));
        QVERIFY(j.nadaEscolhido());
    }

    void erroDoBancoMantemALista()
    {
        LOJA_OU_PULAR(loja, Motor::SQLite);
        // Dropping the table makes the next search fail. The test expects one message naming the
        // table, with the caller's rows left as they were.
        loja->exec(QStringLiteral("drop table c000025"));
        Janela j;
        QVERIFY(j.abrir(loja->fachada(), kDoChamador));
        j.d->ed_loc->setFocus();
        QTest::keyClicks(j.d->ed_loc, QStringLiteral("CAF"));
        QTest::keyClick(j.d->ed_loc, Qt::Key_Return);
        const QList<Mensagens::Registro> msgs = Mensagens::Teste::registro();
        QCOMPARE(msgs.size(), 1);
        QCOMPARE(msgs[0].titulo, Mensagens::kTituloAplicacao);
        QVERIFY2(msgs[0].texto.contains(QStringLiteral("c000025")), qPrintable(msgs[0].texto));
        QVERIFY(j.d->isVisible());
        QCOMPARE(codigosDaLista(j.d->grid), lista(u"000009 000005"));
        QCOMPARE(j.d->grid->item(0, TfrmLoc_produto::ColProduto)->text(), QStringLiteral("CAFÉ COM LEITE"));
    }

    void novaPesquisaSubstituiALista()
    {
        // Rows of the earlier search are reused: none of their text may stay.
        LOJA_OU_PULAR(loja, Motor::SQLite);
        Janela j;
        QVERIFY(j.abrir(loja->fachada(), kDoChamador));
        j.d->ed_loc->setFocus();
        j.d->definirModo(ProdutosStore::ModoCodBarra);
        QTest::keyClicks(j.d->ed_loc, QStringLiteral("200"));
        QTest::keyClick(j.d->ed_loc, Qt::Key_Return);
        QStringList linhas;
        for (int r = 0; r < j.d->grid->rowCount(); ++r) {
            QStringList celulas;
            for (int c = 0; c < j.d->grid->columnCount(); ++c)
                celulas << j.d->grid->item(r, c)->text();
            linhas << celulas.join(QLatin1Char('|'));
        }
        // Each cell is checked, so any text left over from the earlier rows would show. Prices
        // appear in pt_BR form, for example 12.9 as 12,90.
        QCOMPARE(linhas, QStringList({QStringLiteral("000001|200|ABACATE|KG|8,00"), QStringLiteral("000007|200|PÃO D'ÁGUA|KG|12,90")}));
    }

    void tecladoNaTela()
    {
        LOJA_OU_PULAR(loja, Motor::SQLite);
        Janela j;
        QVERIFY(j.abrir(loja->fachada()));
        QCOMPARE(QApplication::focusWidget(), j.d->ed_loc);
        // The on-screen keys type into whichever field has the focus, including the accented
        // letters.
        for (const QString &legenda : QStringLiteral("A Ç A Í").split(QLatin1Char(' ')))
            QVERIFY2(j.tocar(legenda), qPrintable(legenda));
        QCOMPARE(j.d->ed_loc->text(), QStringLiteral("AÇAÍ"));
        QVERIFY(j.tocar(QStringLiteral("Enter"))); // the field's Enter: search
        QCOMPARE(codigosDaLista(j.d->grid), lista(u"000015"));
        QCOMPARE(QApplication::focusWidget(), j.d->grid);

        j.d->edit_qt->setFocus();
        // The quantity holds 1 at this point. Limpar must clear it, or the result would not be
        // 2,5.
        for (const QString &legenda : QStringLiteral("Limpar 2 , 5").split(QLatin1Char(' ')))
            QVERIFY2(j.tocar(legenda), qPrintable(legenda));
        QCOMPARE(j.d->edit_qt->text(), QStringLiteral("2,5"));
        j.d->grid->setFocus();
        QVERIFY(j.tocar(QStringLiteral("Enter"))); // the list's Enter: pick
        QVERIFY(!j.d->isVisible());
        QCOMPARE(j.valores.produto_escolhido, QStringLiteral("000015"));
        QCOMPARE(j.valores.qtde_escolhida, 2.5);
    }

    void modal()
    {
        // As the main window uses it: filled, exec(), then read.
        LOJA_OU_PULAR(loja, Motor::SQLite);
        ValoresCompartilhados v;
        TfrmLoc_produto d(loja->fachada(), v);
        d.preencher(kDoChamador);
        // exec() starts its own event loop, so the steps run from a zero-delay timer inside that
        // loop. The QTRY checks wait until the dialog is modal and the grid has the focus. Then
        // Down moves to the second row, 000005, and Return picks it with the default quantity of
        // 1.
        QTimer::singleShot(0, &d, [&] {
            QTRY_COMPARE(QApplication::activeModalWidget(), &d);
            QCOMPARE(d.windowTitle(), QStringLiteral("Localização de Produtos"));
            QVERIFY(d.windowFlags().testFlag(Qt::FramelessWindowHint));
            QTRY_COMPARE(QApplication::focusWidget(), d.grid);
            QTest::keyClick(d.grid, Qt::Key_Down);
            QTest::keyClick(d.grid, Qt::Key_Return);
        });
        QTimer::singleShot(10000, &d, &QDialog::reject); // never hang the run
        // Blocks until the dialog closes: Accepted after the pick, or Rejected if the ten-second
        // timer fires first.
        QCOMPARE(d.exec(), int(QDialog::Accepted));
        QCOMPARE(v.produto_escolhido, QStringLiteral("000005"));
        QCOMPARE(v.qtde_escolhida, 1.0);
    }
};

// Builds the application object and runs every private slot. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstLocProduto)
#include "tst_loc_produto.moc"
