#pragma once

#include "documento_impresso.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// A kitchen ticket that has not reached its printer.
struct PedidoPendente
{
    QString id; // unique, the name of its file
    QString mesa;
    QString produto;
    double qtde = 0;
    QString observacao;         // the kitchen's note; empty: none (the document prints it)
    QDateTime momento;          // when the item was recorded
    QString impressora;         // the target's name (DestinoImpressao::paraNome); "" the system's default
    QString descricaoImpressora; // as the operator reads it
    QString motivo;             // why the last attempt failed, in Portuguese
    int tentativas = 0;
    QDateTime proximaTentativa; // UTC; invalid: at once
    DocumentoImpresso documento; // printed again exactly as it was made
};

// The outbox of a station: one JSON file per ticket in a folder of its own
// (the station's data folder, never the store databases), so it survives a
// restart or a crash. Several instances on one station share it: every
// change is made under a lock file, and a ticket being sent is taken out
// of the list by renaming its file to a name that marks its sender, so no
// two senders (a retry and the first attempt, two instances) ever send the
// same ticket. A ticket marked by a process that is no longer running goes
// back to the list. The lock file is the folder's name with ".trava"
// added, beside it. Every method may be called from any thread.
class PedidosPendentes
{
public:
    explicit PedidosPendentes(QString pasta);

    // The station's outbox: "pedidos_nao_impressos" in the user's data
    // folder of the program (QStandardPaths::AppDataLocation).
    static QString pastaPadrao();
    const QString &pasta() const { return m_pasta; }

    // Keeps a ticket that is about to be sent, already marked as being sent
    // by this process: if the program dies before the printer answers it is
    // found on the next start. Sets pedido.id when empty. False (and erro)
    // when the folder cannot be written.
    bool guardarEnviando(PedidoPendente &pedido, QString *erro = nullptr);
    // The ticket is taken from the list to be sent; nullopt when it is not
    // there any more (sent by someone else, discarded).
    std::optional<PedidoPendente> reservar(const QString &id);
    // Sent: its file goes.
    void concluir(const QString &id);
    // Not sent: back to the list with the reason and the time of its next
    // attempt.
    void devolver(const QString &id, const QString &motivo, const QDateTime &proximaTentativaUtc);
    // Waiting in the list, oldest first (tickets being sent are not).
    QList<PedidoPendente> listar();
    int quantidade();
    // Removed from the list; false when it is being sent or is gone.
    bool descartar(const QString &id);

    static QByteArray paraJson(const PedidoPendente &p);
    static std::optional<PedidoPendente> deJson(const QByteArray &json);

private:
    QStringList arquivosEsperando();
    QString arquivo(const QString &id) const;
    QString arquivoEnviando(const QString &id, qint64 pid) const;
    QStringList abandonados() const;
    void recuperarAbandonados();

    QString m_pasta;
};
