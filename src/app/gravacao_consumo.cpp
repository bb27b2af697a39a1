#include "gravacao_consumo.h"

#include "estoque_store.h"
#include "mesas_store.h"
#include "modulo.h"
#include "parametros_store.h"
#include "reenvio_pedidos.h"
#include "repeticao.h"
#include "servico_impressao.h"
#include "ticket_cozinha.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Opened by the window's thread once the ticket is in the outbox; the
// worker commits only after that, so a crash after the commit always finds
// the ticket, while the outbox's disk writes overlap the store's round trips.
class Portao
{
public:
    void abrir()
    {
        {
            const std::lock_guard trava(m_mutex);
            m_aberto = true;
        }
        m_abriu.notify_all();
    }
    // False when nobody opened it in time (the caller is gone).
    bool esperar(std::chrono::milliseconds limite)
    {
        std::unique_lock trava(m_mutex);
        return m_abriu.wait_for(trava, limite, [this] { return m_aberto; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_abriu;
    bool m_aberto = false;
};

} // namespace

QVariant GravacaoConsumo::gravar(const ItemNovo &item)
{
    return gravar(item, {});
}

QVariant GravacaoConsumo::gravar(const ItemNovo &item, const std::function<void()> &antesDoCommit)
{
    auto portao = antesDoCommit ? std::make_shared<Portao>() : nullptr;
    const auto trabalho = [item, portao](ConexaoBanco &c) {
        return repetirEmConflito(c, [&] {
            Transacao tx(c);
            // The number stays open until the item is in: a number another
            // station closed meanwhile would hold an item nobody sees or bills.
            if (!MesasStore(c).travar(item.codMesa, MesasStore::Trava::Compartilhada))
                throw ErroVuvavir(QStringLiteral("A Mesa/Vuvavir %1 foi encerrada em outra estação: o item não foi gravado.\n"
                                                 "Selecione a mesa de novo.")
                                      .arg(item.codMesa, 3, 10, QLatin1Char('0')));
            const QVariant codigo = ItensStore(c).gravar(item);
            if (portao && !portao->esperar(std::chrono::seconds(TempoLimiteBanco::segundos())))
                throw ErroVuvavir(QStringLiteral("O pedido da cozinha não ficou pronto a tempo: o item não foi gravado."));
            tx.commit();
            return codigo;
        });
    };
    if (!portao)
        return m_modulo.Conexao.executar(trabalho);
    return m_modulo.Conexao.executarEnquanto(trabalho, [&antesDoCommit, portao] {
        antesDoCommit();
        portao->abrir();
    });
}

QString GravacaoConsumo::impressoraDoTicket(const QString &codProduto)
{
    const ParametrosCozinha &p = m_modulo.parametrosCozinha();
    if (p.habilitaImpCoz != 0)
        return QString(); // every ticket to the default printer
    if (m_modulo.Conexao_PDV.executar([codProduto](ConexaoBanco &c) { return EstoqueStore(c).impAlvo(codProduto); })
        == QLatin1String("1"))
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

bool GravacaoConsumo::gravarComTicket(const QString &mesa, const ItemNovo &item, ReenvioPedidos &reenvio, QObject *contexto,
                                      ServicoImpressao::Retorno retorno)
{
    // Nothing is read after the commit that could fail, and a crash at any
    // point finds the ticket in the outbox at the next start.
    Ticket ticket = prepararTicket(mesa, item);
    PedidoPendente pedido;
    pedido.mesa = mesa;
    pedido.produto = item.produto;
    pedido.qtde = item.qtde;
    pedido.observacao = item.observacao;
    pedido.momento = ticket.documento.momento;
    pedido.documento = std::move(ticket.documento);
    bool guardado = false;
    try {
        // The ticket goes to the outbox while the store takes the item.
        gravar(item, [&] { guardado = reenvio.preparar(pedido, ticket.destino); });
    } catch (const ErroBanco &e) {
        if (e.incerto())
            reenvio.reter(pedido, guardado, QStringLiteral("o banco não confirmou o item: confira a mesa e reimprima ou descarte"));
        else
            reenvio.desistir(pedido, guardado); // not stored: no ticket
        throw;
    } catch (...) {
        reenvio.desistir(pedido, guardado);
        throw;
    }
    reenvio.enviar(std::move(pedido), guardado, ticket.destino, contexto, std::move(retorno));
    return guardado;
}
