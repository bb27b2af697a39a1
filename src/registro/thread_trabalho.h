#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

// A thread of its own that runs the work queued to it, one piece at a time
// and in order. Its one owner starts it, queues work and stops it: parar()
// lets the work already queued finish and joins the thread. A thread still
// busy when the time given is up (a call stuck in a driver or a device) is
// abandoned on purpose, with a line in the log: it runs what was queued and
// ends by itself once the stuck call returns. Nothing waits for it again.
class ThreadTrabalho
{
public:
    enum class Prioridade {
        Normal,
        // Long work (drawing a ticket) that must never take the processor
        // from the window when it is woken.
        Fundo
    };

    // olharFila: once its queue is empty, the thread keeps looking at it
    // this long (yielding the processor) before it sleeps. For a caller that
    // waits for each answer and sends the next piece soon after: waking a
    // sleeping thread costs as much as a short statement. Zero: sleeps at
    // once.
    explicit ThreadTrabalho(QString nome, Prioridade prioridade = Prioridade::Normal,
                            std::chrono::microseconds olharFila = std::chrono::microseconds::zero());
    // parar() with the time given by definirPrazoParada (1 s by default).
    ~ThreadTrabalho();
    ThreadTrabalho(const ThreadTrabalho &) = delete;
    ThreadTrabalho &operator=(const ThreadTrabalho &) = delete;

    const QString &nome() const { return m_nome; }

    // Queued after everything queued before; ignored once parar() ran.
    void enfileirar(std::function<void()> trabalho);

    // Ends the thread once its queue is empty and waits up to prazoMs for
    // it. True when it ended (joined); false when it was abandoned. Only
    // the first call waits.
    bool parar(int prazoMs);
    // Stops without waiting: the thread is left to end by itself.
    void abandonar(const QString &motivo);
    void definirPrazoParada(int ms) { m_prazoParada = ms; }

    // The thread has ended (its last piece of work returned).
    bool terminou() const;

private:
    struct Estado;
    static void rodar(const std::shared_ptr<Estado> &e, const QString &nome, Prioridade prioridade,
                      std::chrono::microseconds olharFila);

    QString m_nome;
    std::shared_ptr<Estado> m_estado;
    int m_prazoParada = 1000;
    bool m_parada = false;
};
