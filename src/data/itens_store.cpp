#include "itens_store.h"

#include "conexao.h"
#include "consulta.h"

double ItensStore::totalVivo(int codMesa)
{
    Consulta q(m_loja, QStringLiteral("select sum(total) as soma from r000002 where cod_mesa = ? and cancelado = 0"));
    (q << codMesa).executar();
    return q.proxima() ? q.real(QStringLiteral("soma")) : 0.0;
}

int ItensStore::contar(int codMesa)
{
    // No join with the catalogue: an item whose product left it is still
    // under the number.
    Consulta q(m_loja, QStringLiteral("select count(*) from r000002 where cod_mesa = ?"));
    (q << codMesa).executar();
    return q.proxima() ? q.valor(0).toInt() : 0;
}

QVariant ItensStore::gravar(const ItemNovo &item)
{
    const bool firebird = m_loja.DriverID().compare(QLatin1String("FB"), Qt::CaseInsensitive) == 0;
    QString sql = QStringLiteral("insert into r000002 (cod_mesa, cod_produto, qtde, unitario, total, produto, cancelado) "
                                 "values (?, ?, ?, ?, ?, ?, 0)");
    // Firebird's driver reports no last insert id: ask for the key back.
    if (firebird)
        sql += QStringLiteral(" returning codigo");
    Consulta q(m_loja, sql);
    (q << item.codMesa << item.codProduto << item.qtde << item.unitario << item.total << item.produto).executar();
    return firebird ? (q.proxima() ? q.valor(0) : QVariant()) : q.ultimoId();
}

std::optional<ItensStore::LinhaTicket> ItensStore::linhaTicket(const QVariant &codigo)
{
    Consulta q(m_loja, QStringLiteral("select produto, qtde from r000002 where codigo = ?"));
    (q << codigo).executar();
    if (!q.proxima())
        return std::nullopt;
    return LinhaTicket{q.texto(QStringLiteral("produto")), q.real(QStringLiteral("qtde"))};
}
