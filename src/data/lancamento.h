#pragma once

#include "itens_store.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

class ConexaoBanco;

// An item on its way to the store, as the station's journal keeps it from
// the moment "Gravar" is pressed until its mark is seen in the store.
struct Lancamento
{
    QString id;     // made by the station (a UUID) before anything is sent
    qint64 ordem = 0; // the order the station recorded in
    QString rotulo; // the number as the panel showed it ("007")
    ItemNovo item;
    // The attendant of a number this station opened while the store was out
    // (nullopt: the number was open already, or none was asked).
    std::optional<QString> funcionario;
    bool abertaAqui = false;
    QDateTime abertura; // when it was opened here
    QDateTime momento; // when "Gravar" was pressed (the station's clock)
    QString estacao;
};

// What sending an item to the store did.
struct ResultadoLancamento
{
    enum class Estado {
        Gravado,  // recorded now
        JaEstava, // its mark was there: recorded before (an answer that was lost)
        Reaberta, // recorded, and its number, closed meanwhile, opened again for it
    };
    Estado estado = Estado::Gravado;
    QVariant codigo; // r000002.codigo, when the engine told it
};

// The store's side of an item: r000002 plus its mark in vuvavir_lancamento,
// in one transaction, so that the mark says for sure whether the item is in.
class LancamentosStore
{
public:
    explicit LancamentosStore(ConexaoBanco &loja) : m_loja(loja) {}

    // Whether the store has vuvavir_lancamento; without it items carry no
    // mark and nobody can tell a lost answer from a refusal.
    bool marcasDisponiveis();
    bool marcado(const QString &id);
    // The r000002.codigo the item's mark keeps (null when the engine did
    // not tell it); nullopt when there is no mark: the item is not in.
    std::optional<QVariant> itemMarcado(const QString &id);

    // What to do with a number no longer open when its item arrives.
    enum class SeEncerrada {
        Recusar, // the waiter is at the table now: ErroVuvavir says it was closed
        Reabrir, // recorded while the store was out: the number opens again for it
    };
    // Inside a transaction: the mark looked up first (an item already in is
    // not recorded again), the number held (MesasStore::travar) and opened
    // when it must, the item appended and marked.
    ResultadoLancamento lancar(const Lancamento &l, SeEncerrada seEncerrada);

    // The refusal's words when the number was closed at another station.
    static QString textoEncerrada(int numero);

private:
    ConexaoBanco &m_loja;
};
