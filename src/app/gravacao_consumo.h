#pragma once

#include "destino_impressao.h"
#include "documento_impresso.h"
#include "itens_store.h"
#include "relogio.h"

#include <QString>
#include <QVariant>

class ServicoImpressao;
class TfrmModulo;

// What "Gravar" does once the entry line is read: stores the item for its
// table and makes its kitchen ticket for the printer the parameters choose.
// No widgets: each station of the load test runs the same code as the
// window.
class GravacaoConsumo
{
public:
    GravacaoConsumo(TfrmModulo &modulo, ServicoImpressao &impressao, Relogio relogio)
        : m_modulo(modulo), m_impressao(impressao), m_relogio(std::move(relogio))
    {
    }

    // Appends the item and commits; its key as the store assigned it
    // (invalid when the store does not say). Once this returns the item is
    // recorded, whatever happens to its ticket. A number that is no longer
    // open (closed at another station) takes no item: ErroVuvavir says so.
    QVariant gravar(const ItemNovo &item);

    struct Ticket
    {
        DocumentoImpresso documento;
        DestinoImpressao destino;
    };
    // The ticket of the row just recorded, read back by its key (another
    // station's row never gets printed here); throws ErroVuvavir with the
    // reason when there is none to print.
    Ticket ticket(const QString &mesa, const QString &codProduto, const QVariant &codigoItem);

    // The printer of a product's ticket; empty: the default printer.
    QString impressoraDoTicket(const QString &codProduto);

private:
    TfrmModulo &m_modulo;
    ServicoImpressao &m_impressao;
    Relogio m_relogio;
};
