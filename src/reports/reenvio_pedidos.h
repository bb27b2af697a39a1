#pragma once

#include "pedidos_pendentes.h"
#include "servico_impressao.h"

#include <QObject>
#include <QHash>
#include <QTimer>

#include <memory>

class QFileSystemWatcher;

// Sends kitchen tickets through the outbox: each ticket is kept on disk
// before it is sent and leaves only once its printer has taken it; one
// that fails waits in the outbox and is tried again by itself, 5 s after
// the failure and then with a pause that doubles up to a minute, or at
// once when the waiter asks. A ticket the outbox could not keep is neither
// sent nor lost: it is listed from memory while the program runs and goes
// to the outbox at the next look that finds the folder writable. A copy
// sent after an attempt that may have printed, or by hand from the list,
// carries "REIMPRESSÃO" under its title.
class ReenvioPedidos : public QObject
{
    Q_OBJECT

public:
    ReenvioPedidos(PedidosPendentes &pendentes, ServicoImpressao &servico, QObject *pai = nullptr);
    ~ReenvioPedidos() override;

    // The pause after the (tentativas + 1)th failure: 5, 10, 20, 40, 60, 60... s.
    static int pausaSegundos(int tentativas);

    // A new ticket in two steps around the storing of its item, so that a
    // crash at any point finds it in the outbox: preparar keeps it on disk,
    // claimed by this run, before the item is stored (false, with erro,
    // when the outbox cannot keep it); desistir drops it when the item was
    // not stored; enviar sends it once the item is, or lists it from
    // memory when it was not kept (guardado: what preparar said).
    bool preparar(PedidoPendente &pedido, const DestinoImpressao &destino, QString *erro = nullptr);
    void desistir(const PedidoPendente &pedido, bool guardado);
    // Nobody can know whether the item was stored (its answer was lost):
    // the ticket waits in the list with the reason, never printed by
    // itself, until someone checks the table and prints or discards it.
    void reter(const PedidoPendente &pedido, bool guardado, const QString &motivo);
    void enviar(PedidoPendente pedido, bool guardado, const DestinoImpressao &destino, QObject *contexto,
                ServicoImpressao::Retorno retorno);
    // Both steps at once: first attempt of a new ticket to destino (resolved). retorno as
    // ServicoImpressao::imprimir; the outbox follows the device's result
    // even when retorno was told there was no answer. False, with nothing
    // sent and retorno never called, when the outbox could not keep it (it
    // is then listed from memory).
    bool enviar(PedidoPendente pedido, const DestinoImpressao &destino, QObject *contexto, ServicoImpressao::Retorno retorno);

    // Sends every waiting ticket whose time has come by agoraUtc.
    void tentarVencidos(const QDateTime &agoraUtc);
    // At once, whatever its time; false when it is no longer waiting.
    bool reimprimir(const QString &id);
    void reimprimirTodos();
    bool descartar(const QString &id);

    // Waiting (on disk and in memory), oldest first.
    QList<PedidoPendente> listar();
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
    struct Volta;

    void tentar(const PedidoPendente &pedido);
    // The ticket's own result, once its printer answered (late or not).
    void respondido(const PedidoPendente &pedido, bool naMemoria, const ResultadoImpressao &r);
    static ServicoImpressao::Retorno semRespostaNoPrazo(const QString &id);
    ServicoImpressao::Retorno aoResponder(const PedidoPendente &pedido, bool naMemoria, ServicoImpressao::Retorno noDisco);
    void guardarDaMemoria();
    qsizetype naMemoria(const QString &id) const;
    static QString motivoCurto(const QString &erro, const QString &descricaoImpressora);
    ServicoImpressao::Retorno registrarNoDisco(const QString &id, int tentativas, const QString &descricao);

    PedidosPendentes &m_pendentes;
    ServicoImpressao &m_servico;
    QTimer m_relogio;
    QFileSystemWatcher *m_observador = nullptr;
    // Sent again and not answered by their printer yet, even past the
    // service's answer time: still counted. By attempts, as one attempt's
    // answer may arrive after the next one left.
    QHash<QString, int> m_emVoo;
    std::shared_ptr<Volta> m_volta;
    QList<PedidoPendente> m_naMemoria; // the outbox could not keep them
    int m_quantidade = -1;
    QStringList m_assinatura; // what the list showed last time
};
