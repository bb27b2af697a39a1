#pragma once

#include <QList>
#include <QString>

class ConexaoBanco;
class Consulta;

// A product of the main store's catalogue (table c000025).
struct Produto
{
    QString codigo;
    QString codbarra;
    QString produto;
    QString unidade;
    double precovenda = 0.0;
};

// Product look-ups on the main store connection. Every typed text is bound,
// never part of the statement.
class ProdutosStore
{
public:
    // The look-up modes, in the order of the lookup window's choice list.
    enum Modo { ModoNome = 0, ModoCodigo = 1, ModoCodBarra = 2 };
    // DoBanco keeps the database's order (the main window's item entry
    // relies on it); PorNome sorts by product name.
    enum class Ordem { DoBanco, PorNome };

    explicit ProdutosStore(ConexaoBanco &loja) : m_loja(loja) {}

    // Products whose upper-cased name starts with inicio, upper-cased; "%"
    // and "_" in inicio match themselves.
    QList<Produto> porNome(const QString &inicio, Ordem ordem = Ordem::DoBanco);
    // Exact code: the caller pads it (zerarcodigo) when it must.
    QList<Produto> porCodigo(const QString &codigo, Ordem ordem = Ordem::DoBanco);
    // Exact barcode.
    QList<Produto> porCodBarra(const QString &codbarra, Ordem ordem = Ordem::DoBanco);

    // The lookup window's search, sorted by name: ModoNome by name start,
    // ModoCodigo by the text padded with zeros to six characters,
    // ModoCodBarra by exact barcode. Throws ErroVuvavir for another mode.
    QList<Produto> buscar(int modo, const QString &texto);

    // texto as a LIKE pattern that matches it literally, with escape
    // character '!' (for "like ? escape '!'"). sqlServer also escapes '['.
    static QString escaparLike(const QString &texto, bool sqlServer = false);

    // The columns a product is read from, and one row of them read.
    static QString colunas() { return QStringLiteral("codigo, codbarra, produto, unidade, precovenda"); }
    static Produto daLinha(const Consulta &q);

private:
    QList<Produto> listar(const QString &condicao, const QString &valor, Ordem ordem);

    ConexaoBanco &m_loja;
};
