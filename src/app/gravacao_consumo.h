#pragma once

#include "destino_impressao.h"
#include "documento_impresso.h"
#include "itens_store.h"
#include "loja.h"
#include "relogio.h"
#include "servico_impressao.h"

#include <QString>
#include <QVariant>
#include <functional>

class ReenvioPedidos;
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
    // Never through the station's journal (the load tests' stations).
    QVariant gravar(const ItemNovo &item);
    // The same, with antesDoCommit run on the calling thread while the store
    // works; the commit waits for it to return. It must not throw.
    QVariant gravar(const ItemNovo &item, const std::function<void()> &antesDoCommit);

    struct Ticket
    {
        DocumentoImpresso documento;
        DestinoImpressao destino;
    };
    // Everything the item's kitchen ticket needs, settled before the item
    // is stored (so nothing is read between the commit and the outbox): the
    // printer the parameters choose and the ticket made from the item as it
    // is written. A database error here leaves nothing stored.
    Ticket prepararTicket(const QString &mesa, const ItemNovo &item);

    // The item with its kitchen ticket, in the order that loses neither:
    // the item kept in the station's journal (when on), the ticket made and
    // kept in the outbox while the store takes the item, the item committed
    // once the ticket is on disk, then the ticket sent (retorno as
    // ServicoImpressao::imprimir). With the store out of reach, or its
    // answer lost, the item stays in the journal (sent later, exactly once)
    // and its ticket goes at once. Throws, with no ticket left, when the
    // item was not recorded. guardado: false when the outbox could not keep
    // the ticket (nothing sent, listed from memory).
    struct Resultado
    {
        Loja::Destino destino = Loja::Destino::NaLoja;
        bool guardado = true;
    };
    Resultado gravarComTicket(const QString &mesa, const ItemNovo &item, ReenvioPedidos &reenvio, QObject *contexto,
                              ServicoImpressao::Retorno retorno);

    // The printer of a product's ticket; empty: the default printer.
    QString impressoraDoTicket(const QString &codProduto);

private:
    TfrmModulo &m_modulo;
    ServicoImpressao &m_impressao;
    Relogio m_relogio;
};
