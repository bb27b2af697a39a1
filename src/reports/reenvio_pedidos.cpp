#include "reenvio_pedidos.h"

#include "registro.h"

#include <QFileSystemWatcher>

#include <algorithm>

ReenvioPedidos::ReenvioPedidos(PedidosPendentes &pendentes, ServicoImpressao &servico, QObject *pai)
    : QObject(pai), m_pendentes(pendentes), m_servico(servico)
{
    connect(&m_relogio, &QTimer::timeout, this, [this] { tentarVencidos(QDateTime::currentDateTimeUtc()); });
}

int ReenvioPedidos::pausaSegundos(int tentativas)
{
    const int n = std::clamp(tentativas, 0, 4);
    return std::min(60, 5 << n);
}

void ReenvioPedidos::iniciar(int intervaloMs)
{
    if (!m_observador) {
        m_observador = new QFileSystemWatcher({m_pendentes.pasta()}, this);
        connect(m_observador, &QFileSystemWatcher::directoryChanged, this, &ReenvioPedidos::atualizar);
    }
    m_relogio.start(intervaloMs);
    atualizar();
}

QString ReenvioPedidos::motivoCurto(const QString &erro, const QString &descricaoImpressora)
{
    // The list has a column for the printer: the reason alone.
    const QString prefixo = QStringLiteral("Não foi possível imprimir na %1: ").arg(descricaoImpressora);
    return erro.startsWith(prefixo) ? erro.mid(prefixo.size()) : erro;
}

ServicoImpressao::Retorno ReenvioPedidos::registrarNoDisco(const QString &id, int tentativas, const QString &descricao)
{
    // Runs on the print worker, right after the device answered: the
    // outbox follows the device even when the program is closing (so it
    // holds the folder, not this object nor the outbox's).
    return [pasta = m_pendentes.pasta(), id, tentativas, descricao](const ResultadoImpressao &r) {
        PedidosPendentes pendentes(pasta);
        if (r.ok() && tentativas > 0) qCInfo(lcPedidos).noquote() << QStringLiteral("pedido %1 impresso na tentativa %2").arg(id).arg(tentativas + 1);
        if (r.ok())
            pendentes.concluir(id);
        else
            pendentes.devolver(id, motivoCurto(r.erro, descricao),
                               QDateTime::currentDateTimeUtc().addSecs(pausaSegundos(tentativas)));
    };
}

void ReenvioPedidos::enviar(PedidoPendente pedido, const DestinoImpressao &destino, QObject *contexto,
                            ServicoImpressao::Retorno retorno)
{
    pedido.impressora = destino.paraNome();
    pedido.descricaoImpressora = destino.descricao();
    QString erro;
    if (!m_pendentes.guardarEnviando(pedido, &erro)) {
        qCWarning(lcPedidos, "Pedido da mesa %s não guardado para nova tentativa: %s", qUtf8Printable(pedido.mesa), qUtf8Printable(erro));
        m_servico.imprimir(std::move(pedido.documento), destino, contexto, std::move(retorno));
        return;
    }
    const QString id = pedido.id;
    m_servico.imprimir(std::move(pedido.documento), destino, contexto,
                       [this, retorno = std::move(retorno), self = QPointer<ReenvioPedidos>(this)](const ResultadoImpressao &r) {
                           if (self)
                               atualizar();
                           if (retorno)
                               retorno(r);
                       },
                       registrarNoDisco(id, 0, destino.descricao()));
}

void ReenvioPedidos::tentar(const PedidoPendente &pedido)
{
    m_emVoo.insert(pedido.id);
    qCInfo(lcPedidos).noquote() << QStringLiteral("pedido %1 (mesa %2, %3 x %4) enviado de novo a %5, depois de %6 falha(s)").arg(pedido.id, pedido.mesa, QString::number(pedido.qtde), pedido.produto, pedido.descricaoImpressora, QString::number(pedido.tentativas));
    const QString id = pedido.id;
    const DestinoImpressao destino = DestinoImpressao::deNome(pedido.impressora);
    m_servico.imprimir(pedido.documento, destino, this,
                       [this, id](const ResultadoImpressao &r) {
                           m_emVoo.remove(id);
                           if (r.ok())
                               Q_EMIT impresso(id);
                           atualizar();
                       },
                       registrarNoDisco(id, pedido.tentativas, destino.descricao()));
}

void ReenvioPedidos::tentarVencidos(const QDateTime &agoraUtc)
{
    for (const PedidoPendente &p : m_pendentes.listar()) {
        if (p.proximaTentativa.isValid() && p.proximaTentativa > agoraUtc)
            continue;
        if (const std::optional<PedidoPendente> reservado = m_pendentes.reservar(p.id))
            tentar(*reservado);
    }
    atualizar();
}

bool ReenvioPedidos::reimprimir(const QString &id)
{
    qCInfo(lcPedidos).noquote() << QStringLiteral("reimpressão do pedido %1 pedida pelo operador").arg(id);
    const std::optional<PedidoPendente> reservado = m_pendentes.reservar(id);
    if (reservado)
        tentar(*reservado);
    atualizar();
    return reservado.has_value();
}

void ReenvioPedidos::reimprimirTodos()
{
    qCInfo(lcPedidos) << "reimpressão de todos os pedidos pedida pelo operador";
    for (const PedidoPendente &p : m_pendentes.listar()) {
        if (const std::optional<PedidoPendente> reservado = m_pendentes.reservar(p.id))
            tentar(*reservado);
    }
    atualizar();
}

bool ReenvioPedidos::descartar(const QString &id)
{
    const bool ok = m_pendentes.descartar(id);
    atualizar();
    return ok;
}

void ReenvioPedidos::atualizar()
{
    const QList<PedidoPendente> lista = m_pendentes.listar();
    QStringList assinatura;
    for (const PedidoPendente &p : lista)
        assinatura.append(p.id + QLatin1Char('/') + QString::number(p.tentativas));
    if (assinatura != m_assinatura) {
        m_assinatura = assinatura;
        Q_EMIT listaMudou();
    }
    const int n = static_cast<int>(lista.size() + m_emVoo.size());
    if (n == m_quantidade)
        return;
    m_quantidade = n;
    Q_EMIT mudou(n);
}
