#pragma once

#include <QString>
#include <QVariant>
#include <optional>

class ConexaoBanco;

// An item to record for a table.
struct ItemNovo
{
    int codMesa = 0;
    QString codProduto;
    double qtde = 0;
    double unitario = 0;
    double total = 0;
    QString produto;
    // The kitchen's note ("SEM CEBOLA"), stored in complemento; empty: no
    // note, and the row is appended without that column.
    QString observacao = {};
};

// Width of r000002.complemento when the database does not say.
inline constexpr int kLarguraComplementoPadrao = 100;

// Items consumed by open tables and pads (main store, table r000002).
class ItensStore
{
public:
    explicit ItensStore(ConexaoBanco &loja) : m_loja(loja) {}

    // Sum of the table's live (not cancelled) items; 0 without any.
    double totalVivo(int codMesa);
    // Item rows of the table, cancelled or not, whether their product is
    // in the catalogue or not.
    int contar(int codMesa);

    // Appends the item (cancelado 0) and returns its key as the database
    // assigned it: invalid when the engine does not tell it (a key filled by
    // a trigger). The row is written either way. A note goes to complemento
    // in the same insert; one longer than the column throws ErroVuvavir and
    // writes nothing (never cut).
    QVariant gravar(const ItemNovo &item);

    // How many characters complemento holds, as the database declares it;
    // kLarguraComplementoPadrao when it does not tell.
    int larguraComplemento();

    // Name and quantity of one item, by its key (the kitchen ticket).
    struct LinhaTicket
    {
        QString produto;
        double qtde = 0;
    };
    std::optional<LinhaTicket> linhaTicket(const QVariant &codigo);

private:
    ConexaoBanco &m_loja;
};
