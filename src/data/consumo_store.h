#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class ConexaoBanco;

// One item of a table as the consumption review lists it (the name is the
// one stored with the item, whether its product is still in the catalogue
// or not).
struct ItemConsumo
{
    qint64 codigo = 0; // the item's key
    QString codProduto;
    QString produto;
    double qtde = 0;
    double unitario = 0;
    double total = 0;
    QString complemento;
    int cancelado = 0; // 0 live, 1 cancelled
};

// One line of the partial bill.
struct ItemParcial
{
    QString produto;
    double qtde = 0;
    double total = 0;
    std::optional<int> codVuvavir; // the item's order pad; none when null
};

// Moving items from one open number to another.
struct Transferencia
{
    int origem = 0;
    int destino = 0;
    QList<qint64> itens; // keys of the items to move
    QDateTime momento;   // when the destination is opened, if it has to be
};

struct ResultadoTransferencia
{
    bool destinoAberto = false;     // the destination was opened by this transfer
    QList<qint64> movidos;          // the items that moved: those still live on the source
    QList<ItemConsumo> restantes;   // the source's items after the move, as the review lists them
    bool origemEncerrada = false;   // no item at all was left: the source was closed
};

// Every statement of the consumption review, its cancellations, transfers
// and partial bill (main store, r000002 with r000001 and c000025).
class ConsumoStore
{
public:
    explicit ConsumoStore(ConexaoBanco &loja) : m_loja(loja) {}

    // Every item of the table, cancelled ones included, by key; also those
    // whose product has left the catalogue, so that they can be cancelled
    // or moved like any other.
    QList<ItemConsumo> itens(int codMesa);

    // One transaction: cancels those of the items that are still live on
    // the table, and returns their keys. An item another station cancelled
    // or moved away since the review listed it is left as it is.
    QList<qint64> cancelar(int codMesa, const QList<qint64> &codigos);

    // One transaction: opens the destination without attendant unless it is
    // open (looked up first; also when another station opened it a moment
    // ago), moves those of the items that are still live on the source
    // (cod_mesa, complemento "Transf. da Mesa 007", transf_mesa), closes
    // the source when no item at all is left under it and lists it again.
    // A failure leaves everything as it was.
    ResultadoTransferencia transferir(const Transferencia &t);

    // The partial bill's lines: the table's live items, catalogue or not,
    // by order pad and then by key, so that each pad is one group.
    QList<ItemParcial> contaParcial(int codMesa);

    static QString complementoTransferencia(int origem);

private:
    ConexaoBanco &m_loja;
};
