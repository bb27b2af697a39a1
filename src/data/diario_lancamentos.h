#pragma once

#include "lancamento.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <optional>

// The station's journal of items: every "Gravar" lands here first, one
// JSON file per item in a folder of the station's own (never the store),
// written whole, synced, renamed into place and the folder synced, so a
// crash or a power cut finds it as it was. An item leaves only once its
// mark is seen in the store. Files sort in the order the station recorded.
// Every method may be called from any thread; several instances on one
// station may share the folder.
class DiarioLancamentos
{
public:
    explicit DiarioLancamentos(QString pasta);

    // "lancamentos_guardados" in the user's data folder of the program.
    static QString pastaPadrao();
    const QString &pasta() const { return m_pasta; }

    // Gives l its id (a new UUID), order and station when they are empty.
    static void identificar(Lancamento &l);
    // identificar, and keeps it. False, with erro, when the folder cannot
    // be written.
    bool guardar(Lancamento &l, QString *erro = nullptr);
    // The item's mark is in the store (or it was refused for good).
    void remover(const Lancamento &l);
    // Refused by the store for good: kept aside in the folder (".recusado"),
    // out of the list, for someone to look at.
    void separar(const Lancamento &l);
    bool contem(const Lancamento &l) const;
    // The store opened the item's number again for it: noted in the
    // journal's folder pasta before the item's commit (from the store's
    // worker), so that a station killed after the commit still tells the
    // waiter. False when it could not be written.
    static bool anotarReabertura(const QString &pasta, const Lancamento &l);
    bool reaberturaAnotada(const Lancamento &l) const;
    void esquecerReabertura(const Lancamento &l);
    // Noted reopenings whose items are no longer waiting (they are in).
    QList<Lancamento> reaberturasFeitas() const;
    // Waiting, in the order recorded; an unreadable file is skipped (and
    // kept, for someone to look at).
    QList<Lancamento> listar(int maximo = -1) const;
    // From memory (what this program wrote and found at its start): the
    // band's count and a table's total ask often.
    int quantidade() const;
    double totalDaMesa(int mesa) const;
    QSet<int> mesas() const; // numbers with items waiting

    static QByteArray paraJson(const Lancamento &l);
    static std::optional<Lancamento> deJson(const QByteArray &json);

private:
    static QString arquivo(const QString &pasta, const Lancamento &l);
    QString arquivo(const Lancamento &l) const;
    void esquecer(const Lancamento &l);

    QString m_pasta;
    mutable QMutex m_mutex;
    QHash<QString, std::pair<int, double>> m_itens; // id -> table, total
};
