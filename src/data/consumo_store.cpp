#include "consumo_store.h"

#include "conexao.h"
#include "consulta.h"
#include "conversoes.h"
#include "erros.h"
#include "mesas_store.h"
#include "repeticao.h"

#include <algorithm>

namespace {

// Columns read by position: a table of 300 items is listed on every review.
// No join with the catalogue: an item whose product left it is still on
// the table, in its total and on its bill.
const QString kSelecaoItens = QStringLiteral(
    "select codigo, cod_produto, produto, qtde, unitario, total, complemento, cancelado "
    "from r000002 where cod_mesa = ? order by codigo");

// The same order at every station: two of them holding the same rows wait
// for each other instead of deadlocking.
QList<qint64> ordenados(QList<qint64> codigos)
{
    std::sort(codigos.begin(), codigos.end());
    return codigos;
}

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

QList<qint64> ConsumoStore::cancelar(int codMesa, const QList<qint64> &codigos)
{
    if (codigos.isEmpty())
        return {};
    return repetirEmConflito(m_loja, [&] {
        QList<qint64> feitos;
        Transacao tx(m_loja);
        // Only a row still as the review listed it: live, on this table.
        Consulta q(m_loja, QStringLiteral("update r000002 set cancelado = 1 where codigo = ? and cod_mesa = ? and cancelado = 0"));
        for (qint64 codigo : ordenados(codigos)) {
            (q << codigo << codMesa).executar();
            if (q.linhasAfetadas() > 0)
                feitos.append(codigo);
        }
        tx.commit();
        return feitos;
    });
}

QString ConsumoStore::complementoTransferencia(int origem)
{
    return QStringLiteral("Transf. da Mesa ") + zerarcodigo(QString::number(origem), 3);
}

ResultadoTransferencia ConsumoStore::transferir(const Transferencia &t)
{
    return repetirEmConflito(m_loja, [&] {
        ResultadoTransferencia r;
        Transacao tx(m_loja);
        MesasStore mesas(m_loja);
        // Both numbers are held until the commit, the lower one first: no
        // station records on, moves into or closes either meanwhile.
        bool origemAberta = false;
        if (t.origem < t.destino)
            origemAberta = mesas.travar(t.origem, MesasStore::Trava::Exclusiva);
        r.destinoAberto = mesas.abrirSeLivre(t.destino, t.momento, std::nullopt);
        if (t.origem >= t.destino)
            origemAberta = mesas.travar(t.origem, MesasStore::Trava::Exclusiva);
        // Only a row still as the review listed it: live, on the source.
        Consulta mover(m_loja, QStringLiteral("update r000002 set cod_mesa = ?, complemento = ?, transf_mesa = ? "
                                              "where codigo = ? and cod_mesa = ? and cancelado = 0"));
        const QString complemento = complementoTransferencia(t.origem);
        for (qint64 codigo : ordenados(t.itens)) {
            (mover << t.destino << complemento << t.origem << codigo << t.origem).executar();
            if (mover.linhasAfetadas() > 0)
                r.movidos.append(codigo);
        }
        // Closed only when nothing at all is left under the number: live or
        // cancelled, in the catalogue or not.
        r.restantes = itens(t.origem);
        if (r.restantes.isEmpty()) {
            if (origemAberta)
                mesas.excluir(t.origem);
            r.origemEncerrada = true;
        }
        tx.commit();
        return r;
    });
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
