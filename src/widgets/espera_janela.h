#pragma once

#include "espera_chamada.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <functional>

// How the interface thread waits for a store's answer. The windows go on
// painting and answering the window system, the wait cursor shows, and the
// user's input stays queued: delivered after a call that succeeded (a fast
// waiter's type-ahead), dropped after one that failed (a queued Enter must
// neither dismiss the message unread nor record the line again). Stale
// input is told apart by its timestamp against the moment the failure was
// known, as it comes, so nothing else is held back: a box or a dialog that
// opens at any moment answers the keyboard and the mouse. The wait ends at
// the answer or at the time limit, also when the application is quitting.
//
// One per application (the channels and the windows share it), owned by
// it. Waits on other threads simply block.
class EsperaJanela : public QObject, public EsperaChamada
{
    Q_OBJECT

public:
    static EsperaJanela &daAplicacao();

    bool esperar(RespostaChamada &resposta, int ms) override;
    void chamadaFalhou() override;

    // A store call is being waited for on the interface thread.
    bool esperando() const { return m_esperas > 0; }
    // Runs acao once no call is being waited for (at once when none is): a
    // message raised by something else meanwhile (a ticket that failed to
    // print) must not open a box inside the wait.
    void quandoLivre(std::function<void()> acao);

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override;

private:
    explicit EsperaJanela(QObject *aplicacao);
    void soltarAdiadas();

    int m_esperas = 0;
    QList<std::function<void()>> m_adiadas;
    // The input events' clock (the window system's milliseconds, 32 bits on
    // X11 and Windows) against ours, from the last event seen.
    QElapsedTimer m_relogio;
    bool m_desvioConhecido = false;
    quint32 m_desvio = 0;
    bool m_descartar = false;
    quint32 m_descartarAte = 0; // on the input events' clock
};
