#include "reenvio_pedidos.h"

#include "registro.h"
#include "ticket_cozinha.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

#include <algorithm>
#include <mutex>

// The way back from the print worker; dono is cleared when the object
// goes, so a printer that answers after it posts nothing.
struct ReenvioPedidos::Volta
{
    std::mutex mutex;
    ReenvioPedidos *dono = nullptr;
};

ReenvioPedidos::ReenvioPedidos(PedidosPendentes &pendentes, ServicoImpressao &servico, QObject *pai)
    : QObject(pai), m_pendentes(pendentes), m_servico(servico), m_volta(std::make_shared<Volta>())
{
    m_volta->dono = this;
    connect(&m_relogio, &QTimer::timeout, this, [this] { tentarVencidos(QDateTime::currentDateTimeUtc()); });
}

ReenvioPedidos::~ReenvioPedidos()
{
    const std::lock_guard trava(m_volta->mutex);
    m_volta->dono = nullptr;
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
    // holds a copy of the outbox, not this object).
    return [pendentes = m_pendentes, id, tentativas, descricao](const ResultadoImpressao &r) mutable {
        if (r.ok() && tentativas > 0) qCInfo(lcPedidos).noquote() << QStringLiteral("pedido %1 impresso na tentativa %2").arg(id).arg(tentativas + 1);
        if (r.ok())
            pendentes.concluir(id);
        else
            pendentes.devolver(id, motivoCurto(r.erro, descricao),
                               QDateTime::currentDateTimeUtc().addSecs(pausaSegundos(tentativas)), r.talvezImpresso);
    };
}

bool ReenvioPedidos::preparar(PedidoPendente &pedido, const DestinoImpressao &destino, QString *erro)
{
    pedido.impressora = destino.paraNome();
    pedido.descricaoImpressora = destino.descricao();
    QString motivo;
    if (m_pendentes.guardarEnviando(pedido, &motivo))
        return true;
    qCWarning(lcPedidos, "Pedido da mesa %s não guardado: %s", qUtf8Printable(pedido.mesa), qUtf8Printable(motivo));
    pedido.motivo = QStringLiteral("não pôde ser guardado no disco (%1).").arg(motivo);
    if (erro)
        *erro = motivo;
    return false;
}

void ReenvioPedidos::desistir(const PedidoPendente &pedido, bool guardado)
{
    if (guardado)
        m_pendentes.concluir(pedido.id);
}

void ReenvioPedidos::reter(const PedidoPendente &pedido, bool guardado, const QString &motivo)
{
    if (!guardado) {
        PedidoPendente p = pedido;
        p.motivo = motivo;
        p.proximaTentativa = QDateTime::currentDateTimeUtc().addYears(100);
        m_naMemoria.append(std::move(p));
    } else {
        m_pendentes.devolver(pedido.id, motivo, QDateTime::currentDateTimeUtc().addYears(100));
    }
    qCWarning(lcPedidos).noquote() << QStringLiteral("pedido da mesa %1 (%2 x %3) retido: %4")
                                          .arg(pedido.mesa, QString::number(pedido.qtde), pedido.produto, motivo);
    atualizar();
}

void ReenvioPedidos::enviar(PedidoPendente pedido, bool guardado, const DestinoImpressao &destino, QObject *contexto,
                            ServicoImpressao::Retorno retorno)
{
    if (!guardado) {
        // Not printed either: a ticket the outbox cannot follow could be
        // lost or printed twice without a word. Kept here, listed, and put
        // in the outbox as soon as the folder takes it.
        pedido.proximaTentativa = QDateTime();
        // The waiter was told to tell the kitchen by word of mouth: when the
        // ticket finally prints, it is a copy.
        pedido.talvezImpresso = true;
        m_naMemoria.append(std::move(pedido));
        atualizar();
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
                       registrarNoDisco(id, 0, destino.descricao()), [pendentes = m_pendentes, id]() mutable { pendentes.comecar(id); });
}

bool ReenvioPedidos::enviar(PedidoPendente pedido, const DestinoImpressao &destino, QObject *contexto,
                            ServicoImpressao::Retorno retorno)
{
    const bool guardado = preparar(pedido, destino);
    enviar(std::move(pedido), guardado, destino, contexto, std::move(retorno));
    return guardado;
}

void ReenvioPedidos::tentar(const PedidoPendente &pedido)
{
    ++m_emVoo[pedido.id];
    qCInfo(lcPedidos).noquote() << QStringLiteral("pedido %1 (mesa %2, %3 x %4) enviado de novo a %5, depois de %6 falha(s)").arg(pedido.id, pedido.mesa, QString::number(pedido.qtde), pedido.produto, pedido.descricaoImpressora, QString::number(pedido.tentativas));
    const DestinoImpressao destino = DestinoImpressao::deNome(pedido.impressora);
    // The kitchen may already have a copy: this one says it may be a copy.
    DocumentoImpresso documento = pedido.talvezImpresso ? comReimpressao(pedido.documento) : pedido.documento;
    PedidoPendente semDocumento = pedido;
    semDocumento.documento = {};
    m_servico.imprimir(std::move(documento), destino, this, semRespostaNoPrazo(pedido.id),
                       aoResponder(semDocumento, false, registrarNoDisco(pedido.id, pedido.tentativas, destino.descricao())));
}

ServicoImpressao::Retorno ReenvioPedidos::semRespostaNoPrazo(const QString &id)
{
    // The printer's own answer (aoResponder) settles the ticket; this one
    // only notes, for support, that it is late.
    return [id](const ResultadoImpressao &r) {
        if (r.estado == ResultadoImpressao::Estado::SemResposta)
            qCWarning(lcPedidos).noquote() << QStringLiteral("pedido %1 sem resposta da impressora no prazo; segue na contagem até ela responder").arg(id);
    };
}

ServicoImpressao::Retorno ReenvioPedidos::aoResponder(const PedidoPendente &pedido, bool naMemoria,
                                                      ServicoImpressao::Retorno noDisco)
{
    // Runs on the print worker when the printer answers, which may be long
    // after the service's answer time: until then the ticket is neither
    // printed nor back in the list, and must stay counted.
    return [volta = m_volta, pedido, naMemoria, noDisco = std::move(noDisco)](const ResultadoImpressao &r) {
        if (noDisco)
            noDisco(r);
        const std::lock_guard trava(volta->mutex);
        if (ReenvioPedidos *dono = volta->dono)
            QMetaObject::invokeMethod(dono, [dono, pedido, naMemoria, r] { dono->respondido(pedido, naMemoria, r); },
                                      Qt::QueuedConnection);
    };
}

void ReenvioPedidos::respondido(const PedidoPendente &pedido, bool naMemoria, const ResultadoImpressao &r)
{
    // A late word from an earlier attempt must not take out the one now
    // on its way.
    if (const auto i = m_emVoo.find(pedido.id); i != m_emVoo.end() && --i.value() <= 0)
        m_emVoo.erase(i);
    if (r.ok()) {
        Q_EMIT impresso(pedido.id);
    } else if (naMemoria) {
        PedidoPendente deNovo = pedido;
        deNovo.motivo = motivoCurto(r.erro, pedido.descricaoImpressora);
        m_naMemoria.append(deNovo);
    }
    atualizar();
}

void ReenvioPedidos::guardarDaMemoria()
{
    for (qsizetype i = 0; i < m_naMemoria.size();) {
        PedidoPendente &p = m_naMemoria[i];
        QString erro;
        if (m_pendentes.guardarEsperando(p, &erro)) {
            m_naMemoria.removeAt(i);
            continue;
        }
        p.motivo = QStringLiteral("não pôde ser guardado no disco (%1).").arg(erro);
        ++i;
    }
}

qsizetype ReenvioPedidos::naMemoria(const QString &id) const
{
    for (qsizetype i = 0; i < m_naMemoria.size(); ++i) {
        if (m_naMemoria.at(i).id == id)
            return i;
    }
    return -1;
}

QList<PedidoPendente> ReenvioPedidos::listar()
{
    QList<PedidoPendente> r = m_pendentes.listar();
    r.append(m_naMemoria);
    std::stable_sort(r.begin(), r.end(), [](const PedidoPendente &a, const PedidoPendente &b) { return a.momento < b.momento; });
    return r;
}

void ReenvioPedidos::tentarVencidos(const QDateTime &agoraUtc)
{
    guardarDaMemoria();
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
    guardarDaMemoria();
    if (const qsizetype i = naMemoria(id); i >= 0) {
        // The folder still takes nothing: printed from here, on request,
        // and kept here until its printer has it.
        PedidoPendente p = m_naMemoria.at(i);
        ++m_emVoo[id];
        m_naMemoria.removeAt(i);
        const DocumentoImpresso documento = comReimpressao(p.documento);
        m_servico.imprimir(documento, DestinoImpressao::deNome(p.impressora), this,
                           semRespostaNoPrazo(id), aoResponder(p, true, {}));
        atualizar();
        return true;
    }
    std::optional<PedidoPendente> reservado = m_pendentes.reservar(id);
    if (reservado) {
        // Asked for by hand: the kitchen may have it already.
        reservado->talvezImpresso = true;
        tentar(*reservado);
    }
    atualizar();
    return reservado.has_value();
}

void ReenvioPedidos::reimprimirTodos()
{
    qCInfo(lcPedidos) << "reimpressão de todos os pedidos pedida pelo operador";
    guardarDaMemoria();
    for (const PedidoPendente &p : m_pendentes.listar()) {
        if (std::optional<PedidoPendente> reservado = m_pendentes.reservar(p.id)) {
            reservado->talvezImpresso = true;
            tentar(*reservado);
        }
    }
    atualizar();
}

bool ReenvioPedidos::descartar(const QString &id)
{
    if (const qsizetype i = naMemoria(id); i >= 0) {
        m_naMemoria.removeAt(i);
        atualizar();
        return true;
    }
    const bool ok = m_pendentes.descartar(id);
    atualizar();
    return ok;
}

void ReenvioPedidos::atualizar()
{
    // A folder that was away (removed, replaced) is watched again once back.
    if (m_observador && m_observador->directories().isEmpty() && QFileInfo(m_pendentes.pasta()).isDir())
        m_observador->addPath(m_pendentes.pasta());
    const QList<PedidoPendente> lista = listar();
    QStringList assinatura;
    for (const PedidoPendente &p : lista)
        assinatura.append(p.id + QLatin1Char('/') + QString::number(p.tentativas) + QLatin1Char('/') + p.motivo);
    if (assinatura != m_assinatura) {
        m_assinatura = assinatura;
        Q_EMIT listaMudou();
    }
    // A ticket back in the list before its attempt's answer got here
    // counts once.
    qsizetype n = lista.size();
    for (auto i = m_emVoo.cbegin(); i != m_emVoo.cend(); ++i)
        n += std::none_of(lista.cbegin(), lista.cend(), [&](const PedidoPendente &p) { return p.id == i.key(); });
    if (n == m_quantidade)
        return;
    m_quantidade = static_cast<int>(n);
    Q_EMIT mudou(m_quantidade);
}
