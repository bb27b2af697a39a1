#include "gravacao_consumo.h"

#include "erros.h"
#include "estoque_store.h"
#include "modulo.h"
#include "parametros_store.h"
#include "servico_impressao.h"
#include "ticket_cozinha.h"

QVariant GravacaoConsumo::gravar(const ItemNovo &item)
{
    return m_modulo.Conexao.executar([item](ConexaoBanco &c) {
        const QVariant codigo = ItensStore(c).gravar(item);
        c.commit();
        return codigo;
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

GravacaoConsumo::Ticket GravacaoConsumo::ticket(const QString &mesa, const QString &codProduto, const QVariant &codigoItem,
                                                const QString &observacao)
{
    if (!codigoItem.isValid())
        throw ErroVuvavir(QStringLiteral("O banco não informou o código do item gravado."));
    const std::optional<ItensStore::LinhaTicket> linha =
        m_modulo.Conexao.executar([codigoItem](ConexaoBanco &c) { return ItensStore(c).linhaTicket(codigoItem); });
    if (!linha)
        throw ErroVuvavir(QStringLiteral("O item gravado não foi encontrado para imprimir."));
    Ticket t;
    t.documento = ticketCozinha(PedidoCozinha{mesa, linha->produto, linha->qtde, observacao});
    t.documento.momento = m_relogio.agora();
    t.destino = m_impressao.resolver(DestinoImpressao::deNome(impressoraDoTicket(codProduto)));
    return t;
}
