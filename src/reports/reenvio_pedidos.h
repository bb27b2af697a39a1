#pragma once

#include "pedidos_pendentes.h"
#include "servico_impressao.h"

#include <QObject>
#include <QSet>
#include <QTimer>

class QFileSystemWatcher;

// Sends kitchen tickets through the outbox: each ticket is kept on disk
// before it is sent and leaves only once its printer has taken it; one
// that fails waits in the outbox and is tried again by itself, 5 s after
// the failure and then with a pause that doubles up to a minute, or at
// once when the waiter asks.
class ReenvioPedidos : public QObject
{
    Q_OBJECT

public:
    ReenvioPedidos(PedidosPendentes &pendentes, ServicoImpressao &servico, QObject *pai = nullptr);

    // The pause after the (tentativas + 1)th failure: 5, 10, 20, 40, 60, 60... s.
    static int pausaSegundos(int tentativas);

    // First attempt of a new ticket to destino (resolved). retorno as
    // ServicoImpressao::imprimir; the outbox follows the device's result
    // even when retorno was told there was no answer.
    void enviar(PedidoPendente pedido, const DestinoImpressao &destino, QObject *contexto, ServicoImpressao::Retorno retorno);

    // Sends every waiting ticket whose time has come by agoraUtc.
    void tentarVencidos(const QDateTime &agoraUtc);
    // At once, whatever its time; false when it is no longer waiting.
    bool reimprimir(const QString &id);
    void reimprimirTodos();
    bool descartar(const QString &id);

    QList<PedidoPendente> listar() { return m_pendentes.listar(); }
    // Waiting, plus those this station is sending again right now.
    int quantidade() const { return m_quantidade; }
    // Checks the clock every intervaloMs (and the folder, for other
    // instances' changes).
    void iniciar(int intervaloMs = 1000);
    void atualizar();

Q_SIGNALS:
    void mudou(int quantidade);
    // The waiting tickets or their reasons changed (a retry that failed
    // again leaves the count as it was).
    void listaMudou();
    // A waiting ticket reached its printer.
    void impresso(const QString &id);

private:
    void tentar(const PedidoPendente &pedido);
    static QString motivoCurto(const QString &erro, const QString &descricaoImpressora);
    ServicoImpressao::Retorno registrarNoDisco(const QString &id, int tentativas, const QString &descricao);

    PedidosPendentes &m_pendentes;
    ServicoImpressao &m_servico;
    QTimer m_relogio;
    QFileSystemWatcher *m_observador = nullptr;
    QSet<QString> m_emVoo;
    int m_quantidade = -1;
    QStringList m_assinatura; // what the list showed last time
};
