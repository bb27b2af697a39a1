#pragma once

#include "lancamento.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QHash>
#include <QTimer>

class CanalBanco;
class DiarioLancamentos;

// Sends the journal's items to the store by itself, in the order they were
// recorded, each exactly once: its mark is looked up in the same
// transaction that records it (LancamentosStore::lancar), so an item whose
// answer was lost, or a station killed in the middle, never doubles it. A
// number closed meanwhile is opened again for its items; one another
// station opened meanwhile takes them in its opening. Runs in small batches
// on the store's channel, so the window answers between them; skips its
// turn while the store is out of reach or another call is out. Two
// programs on one station never send at once (a lock beside the journal).
class EnvioLancamentos : public QObject
{
    Q_OBJECT

public:
    EnvioLancamentos(CanalBanco &loja, DiarioLancamentos &diario, QObject *parent = nullptr);

    // Items per call to the store.
    static constexpr int kLote = 25;

    // Looks every intervaloMs (and at once when the store is back).
    void iniciar(int intervaloMs = 2000);
    // One round: sends what waits until the journal is empty, the store
    // fails, or tempoMs passed (then the rest goes at the next look).
    void enviar(int tempoMs = 200);
    bool enviando() const { return m_sessao.total > 0; }

Q_SIGNALS:
    // enviados of total of this sending, so far.
    void progresso(int enviados, int total);
    // The journal is empty again: enviados items reached the store.
    void concluido(int enviados);
    // For the waiter and the log: a number closed at the cashier while the
    // store was out was opened again by items of this station (told by the
    // next run when this one dies before its sending ends).
    void mesaReaberta(const QString &texto);
    // An item the store refused for good (kept aside in the journal's folder).
    void recusado(const QString &texto);

private:
    struct Sessao
    {
        int total = 0;
        int enviados = 0;
        QHash<int, int> reabertas; // number -> items sent to it once reopened
    };
    void terminarSessao();

    CanalBanco &m_loja;
    DiarioLancamentos &m_diario;
    QTimer m_relogio;
    Sessao m_sessao;
    // Halved after a batch that timed out with nothing in (a slow store
    // would otherwise give up the same batch for ever), grown back after
    // each one that went in whole.
    int m_tamanhoLote = kLote;
    bool m_emCurso = false;
};
