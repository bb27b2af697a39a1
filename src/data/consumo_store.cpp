#include "consumo_store.h"

#include "conexao.h"
#include "consulta.h"
#include "conversoes.h"
#include "erros.h"
#include "mesas_store.h"

namespace {

// Columns read by position: a table of 300 items is listed on every review.
const QString kSelecaoItens = QStringLiteral(
    "select r000002.codigo, r000002.cod_produto, r000002.produto, r000002.qtde, r000002.unitario, "
    "r000002.total, r000002.complemento, r000002.cancelado "
    "from r000002, c000025 "
    "where r000002.cod_produto = c000025.codigo "
    "and r000002.cod_mesa = ? "
    "order by r000002.codigo");

} // namespace

QList<ItemConsumo> ConsumoStore::itens(int codMesa)
{
    Consulta q(m_loja, kSelecaoItens);
    (q << codMesa).executar();
    QList<ItemConsumo> itens;
    while (q.proxima()) {
        ItemConsumo i;
        i.codigo = q.valor(0).toLongLong();
        i.codProduto = q.valor(1).toString();
        i.produto = q.valor(2).toString();
        i.qtde = q.valor(3).toDouble();
        i.unitario = q.valor(4).toDouble();
        i.total = q.valor(5).toDouble();
        i.complemento = q.valor(6).toString();
        i.cancelado = q.valor(7).toInt();
        itens.append(i);
    }
    return itens;
}

void ConsumoStore::cancelar(const QList<qint64> &codigos)
{
    if (codigos.isEmpty())
        return;
    Transacao tx(m_loja);
    Consulta q(m_loja, QStringLiteral("update r000002 set cancelado = 1 where codigo = ?"));
    for (qint64 codigo : codigos)
        (q << codigo).executar();
    tx.commit();
}

QString ConsumoStore::complementoTransferencia(int origem)
{
    return QStringLiteral("Transf. da Mesa ") + zerarcodigo(QString::number(origem), 3);
}

ResultadoTransferencia ConsumoStore::transferir(const Transferencia &t)
{
    ResultadoTransferencia r;
    Transacao tx(m_loja);
    MesasStore mesas(m_loja);
    // The key decides: a destination that is open, or that another station
    // opens at this moment, refuses the row and the items simply join it.
    try {
        mesas.abrirEm(t.destino, t.momento, std::nullopt);
        r.destinoAberto = true;
    } catch (const ErroBanco &e) {
        if (!e.chaveDuplicada())
            throw;
    }
    Consulta mover(m_loja, QStringLiteral("update r000002 set cod_mesa = ?, complemento = ?, transf_mesa = ? where codigo = ?"));
    const QString complemento = complementoTransferencia(t.origem);
    for (qint64 codigo : t.itens)
        (mover << t.destino << complemento << t.origem << codigo).executar();
    r.restantes = itens(t.origem);
    if (r.restantes.isEmpty()) {
        mesas.excluir(t.origem);
        r.origemEncerrada = true;
    }
    tx.commit();
    return r;
}

QList<ItemParcial> ConsumoStore::contaParcial(int codMesa)
{
    Consulta q(m_loja, QStringLiteral("select produto, qtde, total, COD_VUVAVIR from r000002 "
                                      "where cod_mesa = ? and cancelado = 0 "
                                      "order by COD_VUVAVIR, codigo"));
    (q << codMesa).executar();
    QList<ItemParcial> linhas;
    while (q.proxima()) {
        ItemParcial l;
        l.produto = q.valor(0).toString();
        l.qtde = q.valor(1).toDouble();
        l.total = q.valor(2).toDouble();
        const QVariant pad = q.valor(3);
        bool ok = false;
        const int numero = pad.isNull() ? 0 : pad.toInt(&ok);
        if (ok)
            l.codVuvavir = numero;
        linhas.append(l);
    }
    return linhas;
}
