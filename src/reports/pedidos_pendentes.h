#pragma once

#include "documento_impresso.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <map>
#include <memory>
#include <optional>

class TravaArquivo;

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
    // An attempt ended without knowing whether the printer printed it (the
    // line dropped after the first bytes, the program died while sending):
    // the next copy is marked as a reprint.
    bool talvezImpresso = false;
    QDateTime proximaTentativa; // UTC; invalid: at once
    DocumentoImpresso documento; // printed again exactly as it was made
};

// The outbox of a station: one JSON file per ticket in a folder of its own
// (the station's data folder, never the store databases), so it survives a
// restart, a crash or a power cut (the folder is synced after every file
// made, renamed or removed). Several instances on one station share it:
// every change is made under a lock file, and a ticket being sent is taken
// out of the list by renaming its file to a name that marks its sender (an
// id of that run of the program, never reused), so no two senders (a retry
// and the first attempt, two instances) ever send the same ticket. A run
// is alive while it holds a system lock on its file in the folder's name
// plus ".instancias", which the system lets go of when it dies; a ticket
// marked by a run that is not alive goes back to the list, marked "maybe
// printed". The folder's lock file is its name with ".trava" added, beside
// it. Bookkeeping that fails (the folder not writable for a moment) is done
// again at the next look. Every method may be called from any thread.
// Copies share that bookkeeping left to redo (a copy goes with a ticket to
// the print worker, which may answer after the outbox's owner is gone).
class PedidosPendentes
{
public:
    explicit PedidosPendentes(QString pasta);

    // The station's outbox: "pedidos_nao_impressos" in the user's data
    // folder of the program (QStandardPaths::AppDataLocation).
    static QString pastaPadrao();
    const QString &pasta() const { return m_pasta; }

    // Keeps a ticket that is about to be sent, already claimed by this
    // process: if the program dies before the printer answers it is found
    // on the next start. Until comecar(id), nothing of it has gone to the
    // printer, and a run that dies then leaves it unmarked (no first copy
    // can have come out). Sets pedido.id when empty. False (and erro) when
    // the folder cannot be written.
    bool guardarEnviando(PedidoPendente &pedido, QString *erro = nullptr);
    // Its first bytes are about to go to the printer: from now on a run
    // that dies leaves it "maybe printed". Best effort: a claim left as it
    // was prints unmarked, as it would have anyway.
    void comecar(const QString &id);
    // Keeps a ticket in the list, waiting (one that could not be kept
    // before); the same results.
    bool guardarEsperando(PedidoPendente &pedido, QString *erro = nullptr);
    // The ticket is taken from the list to be sent; nullopt when it is not
    // there any more (sent by someone else, discarded).
    std::optional<PedidoPendente> reservar(const QString &id);
    // Sent: its file goes (or, failing that, stays claimed by this run and
    // goes at a later look).
    void concluir(const QString &id);
    // Not sent: back to the list with the reason and the time of its next
    // attempt; talvezImpresso when some of it may have come out.
    void devolver(const QString &id, const QString &motivo, const QDateTime &proximaTentativaUtc,
                  bool talvezImpresso = false);
    // Waiting in the list, oldest first (tickets being sent are not).
    QList<PedidoPendente> listar();
    int quantidade();
    // Removed from the list; false when it is being sent or is gone.
    bool descartar(const QString &id);

    static QByteArray paraJson(const PedidoPendente &p);
    static std::optional<PedidoPendente> deJson(const QByteArray &json);

private:
    struct Pendencias;

    bool guardarNovo(PedidoPendente &pedido, bool enviando, QString *erro);
    QStringList arquivosEsperando();
    QString arquivo(const QString &id) const;
    QString arquivoEnviando(const QString &id, const QString &remetente) const;
    QString arquivoMeu(const QString &id) const;
    QString arquivoMeuAntes(const QString &id) const;
    // The claim's file as it is now: before or after comecar().
    QString arquivoMeuAtual(const QString &id) const;
    bool semArquivo(const QString &id) const;
    bool concluirAgora(const QString &id);
    bool devolverAgora(const QString &id, const QString &motivo, const QDateTime &proximaTentativaUtc, bool talvezImpresso);
    void refazerPendencias();
    void sincronizar() const;
    QStringList abandonados(std::map<QString, std::unique_ptr<TravaArquivo>> &livres) const;
    void recuperarAbandonados();

    QString m_pasta;
    std::shared_ptr<Pendencias> m_pendencias;
};
