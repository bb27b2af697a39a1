/*
 * Product searches on the c000025 catalogue. Each public look-up supplies a condition with one
 * placeholder and its value to listar. listar builds the statement from colunas(), binds the value
 * and reads each row by position through daLinha. buscar maps the lookup window's mode to one of
 * these look-ups, always sorted by name.
 */
#include "produtos_store.h"

#include "consulta.h"
#include "conversoes.h"
#include "erros.h"

QString ProdutosStore::escaparLike(const QString &texto, bool sqlServer)
{
    // Firebird refuses an escape character before anything but a wildcard
    // or itself, so '[' (a wildcard only on SQL Server) is escaped there only.
    QString r;
    r.reserve(texto.size() + 4);
    // Example: 50%_OFF! becomes 50!%!_OFF!!, and with sqlServer, [A] becomes ![A].
    for (QChar c : texto) {
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_') || (sqlServer && c == QLatin1Char('[')))
            r += QLatin1Char('!');
        r += c;
    }
    return r;
}

QList<Produto> ProdutosStore::listar(const QString &condicao, const QString &valor, Ordem ordem)
{
    // The columns by position: the grid of a large catalogue is filled from
    // thousands of rows.
    QString sql = QStringLiteral("select ") + colunas() + QStringLiteral(" from c000025 where ") + condicao;
    // DoBanco adds no order by, so rows come in whatever order the engine returns them.
    if (ordem == Ordem::PorNome)
        sql += QStringLiteral(" order by produto");
    Consulta q(m_loja, sql);
    (q << valor).executar();
    QList<Produto> lista;
    while (q.proxima())
        lista.append(daLinha(q));
    return lista;
}

// Positions must match the column order in colunas(); a price that does not convert to a number
// becomes 0.0.
Produto ProdutosStore::daLinha(const Consulta &q)
{
    Produto p;
    p.codigo = q.valor(0).toString();
    p.codbarra = q.valor(1).toString();
    p.produto = q.valor(2).toString();
    p.unidade = q.valor(3).toString();
    p.precovenda = q.valor(4).toDouble();
    return p;
}

QList<Produto> ProdutosStore::porNome(const QString &inicio, Ordem ordem)
{
    // The driver decides whether '[' is escaped. The '%' appended after escaping is the only live
    // wildcard, which makes this a prefix match: typing x_ searches for the pattern X!_%, that is,
    // names starting with X_.
    const bool sqlServer = m_loja.DriverID().compare(QStringLiteral("MSSQL"), Qt::CaseInsensitive) == 0;
    return listar(QStringLiteral("upper(produto) like ? escape '!'"), escaparLike(inicio.toUpper(), sqlServer) + QLatin1Char('%'),
                  ordem);
}

QList<Produto> ProdutosStore::porCodigo(const QString &codigo, Ordem ordem)
{
    return listar(QStringLiteral("codigo = ?"), codigo, ordem);
}

QList<Produto> ProdutosStore::porCodBarra(const QString &codbarra, Ordem ordem)
{
    return listar(QStringLiteral("codbarra = ?"), codbarra, ordem);
}

QList<Produto> ProdutosStore::buscar(int modo, const QString &texto)
{
    switch (modo) {
    case ModoNome:
        return porNome(texto, Ordem::PorNome);
    case ModoCodigo:
        // Only the code mode pads the typed text; names and barcodes are searched exactly as
        // typed.
        return porCodigo(zerarcodigo(texto, 6), Ordem::PorNome);
    case ModoCodBarra:
        return porCodBarra(texto, Ordem::PorNome);
    }
    // Reached only for a mode outside the three cases, since each case returns.
    throw ErroVuvavir(QStringLiteral("Modo de localização inválido: %1").arg(modo));
}
