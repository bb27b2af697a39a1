#include "gravacao_consumo.h"

#include "loja.h"
#include "modulo.h"
#include "parametros_store.h"
#include "reenvio_pedidos.h"
#include "servico_impressao.h"
#include "ticket_cozinha.h"

QVariant GravacaoConsumo::gravar(const ItemNovo &item)
{
    return gravar(item, {});
}

QVariant GravacaoConsumo::gravar(const ItemNovo &item, const std::function<void()> &antesDoCommit)
{
    Lancamento l;
    l.item = item;
    // No id: nothing goes through the journal.
    Loja semDiario(m_modulo.Conexao(), m_modulo.Conexao_PDV());
    return semDiario.gravar(l, antesDoCommit).codigo;
}

QString GravacaoConsumo::impressoraDoTicket(const QString &codProduto)
{
    const ParametrosCozinha &p = m_modulo.parametrosCozinha();
    if (p.habilitaImpCoz != 0)
        return QString(); // every ticket to the default printer
    if (m_modulo.loja().impressoraAlvo(codProduto) == QLatin1String("1"))
        return p.impressoraCozinha;
    return QString();
}

GravacaoConsumo::Ticket GravacaoConsumo::prepararTicket(const QString &mesa, const ItemNovo &item)
{
    Ticket t;
    t.destino = m_impressao.resolver(DestinoImpressao::deNome(impressoraDoTicket(item.codProduto)));
    t.documento = ticketCozinha(PedidoCozinha{mesa, item.produto, item.qtde, item.observacao});
    t.documento.momento = m_relogio.agora();
    return t;
}

GravacaoConsumo::Resultado GravacaoConsumo::gravarComTicket(const QString &mesa, const ItemNovo &item, ReenvioPedidos &reenvio,
                                                            QObject *contexto, ServicoImpressao::Retorno retorno)
{
    // Nothing is read after the commit that could fail, and a crash at any
    // point finds the item in the journal and the ticket in the outbox at
    // the next start.
    Ticket ticket = prepararTicket(mesa, item);
    Lancamento l;
    l.item = item;
    l.rotulo = mesa;
    l.momento = ticket.documento.momento;
    PedidoPendente pedido;
    pedido.mesa = mesa;
    pedido.produto = item.produto;
    pedido.qtde = item.qtde;
    pedido.observacao = item.observacao;
    pedido.momento = ticket.documento.momento;
    pedido.documento = std::move(ticket.documento);
    Resultado r;
    bool preparado = false;
    try {
        // The ticket goes to the outbox while the store takes the item.
        r.destino = m_modulo.loja()
                        .gravar(l,
                                [&] {
                                    preparado = true;
                                    r.guardado = reenvio.preparar(pedido, ticket.destino);
                                })
                        .destino;
    } catch (const ErroBanco &e) {
        if (e.incerto())
            reenvio.reter(pedido, preparado && r.guardado,
                          QStringLiteral("o banco não confirmou o item: confira a mesa e reimprima ou descarte"));
        else
            reenvio.desistir(pedido, preparado && r.guardado); // not stored: no ticket
        throw;
    } catch (...) {
        reenvio.desistir(pedido, preparado && r.guardado);
        throw;
    }
    reenvio.enviar(std::move(pedido), r.guardado, ticket.destino, contexto, std::move(retorno));
    return r;
}
