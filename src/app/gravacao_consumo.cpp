#include "gravacao_consumo.h"

#include "erros.h"
#include "estoque_store.h"
#include "mesas_store.h"
#include "modulo.h"
#include "parametros_store.h"
#include "repeticao.h"
#include "servico_impressao.h"
#include "ticket_cozinha.h"

QVariant GravacaoConsumo::gravar(const ItemNovo &item)
{
    return repetirEmConflito(m_modulo.Conexao, [&] {
        Transacao tx(m_modulo.Conexao);
        // The number stays open until the item is in: a number another
        // station closed meanwhile would hold an item nobody sees or bills.
        if (!MesasStore(m_modulo.Conexao).travar(item.codMesa, MesasStore::Trava::Compartilhada))
            throw ErroVuvavir(QStringLiteral("A Mesa/Vuvavir %1 foi encerrada em outra estação: o item não foi gravado.\n"
                                             "Selecione a mesa de novo.")
                                  .arg(item.codMesa, 3, 10, QLatin1Char('0')));
        const QVariant codigo = ItensStore(m_modulo.Conexao).gravar(item);
        tx.commit();
        return codigo;
    });
}

QString GravacaoConsumo::impressoraDoTicket(const QString &codProduto)
{
    const ParametrosCozinha &p = m_modulo.parametrosCozinha();
    if (p.habilitaImpCoz != 0)
        return QString(); // every ticket to the default printer
    if (EstoqueStore(m_modulo.Conexao_PDV).impAlvo(codProduto) == QLatin1String("1"))
        return p.impressoraCozinha;
    return QString();
}

GravacaoConsumo::Ticket GravacaoConsumo::ticket(const QString &mesa, const QString &codProduto, const QVariant &codigoItem)
{
    if (!codigoItem.isValid())
        throw ErroVuvavir(QStringLiteral("O banco não informou o código do item gravado."));
    const std::optional<ItensStore::LinhaTicket> linha = ItensStore(m_modulo.Conexao).linhaTicket(codigoItem);
    if (!linha)
        throw ErroVuvavir(QStringLiteral("O item gravado não foi encontrado para imprimir."));
    Ticket t;
    t.documento = ticketCozinha(PedidoCozinha{mesa, linha->produto, linha->qtde});
    t.documento.momento = m_relogio.agora();
    t.destino = m_impressao.resolver(DestinoImpressao::deNome(impressoraDoTicket(codProduto)));
    return t;
}
