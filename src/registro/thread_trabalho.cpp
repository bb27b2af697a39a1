#include "thread_trabalho.h"

#include "olhar.h"
#include "registro.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#ifdef Q_OS_LINUX
#include <pthread.h>
#include <sched.h>
#endif


struct ThreadTrabalho::Estado
{
    std::mutex mutex;
    std::condition_variable sinal; // work came, parar was set, or the thread ended
    std::deque<std::function<void()>> fila;
    // Counts what was queued and the stop, for the thread that looks
    // before sleeping; written under the mutex, read without it.
    std::atomic<unsigned> novidades{0};
    bool parar = false;
    bool terminou = false;
};

ThreadTrabalho::ThreadTrabalho(QString nome, Prioridade prioridade, std::chrono::microseconds olharFila)
    : m_nome(std::move(nome)), m_estado(std::make_shared<Estado>())
{
    // Detached from the start: the owner waits through the state's signal,
    // with a time limit, which std::thread::join cannot do. The thread
    // holds the state as long as it runs.
    std::thread([e = m_estado, nome = m_nome, prioridade, olharFila] { rodar(e, nome, prioridade, olharFila); }).detach();
}

ThreadTrabalho::~ThreadTrabalho()
{
    parar(m_prazoParada);
}

void ThreadTrabalho::enfileirar(std::function<void()> trabalho)
{
    {
        const std::lock_guard trava(m_estado->mutex);
        if (m_estado->parar)
            return;
        m_estado->fila.push_back(std::move(trabalho));
        m_estado->novidades.fetch_add(1, std::memory_order_release);
    }
    m_estado->sinal.notify_all();
}

bool ThreadTrabalho::parar(int prazoMs)
{
    std::unique_lock trava(m_estado->mutex);
    m_estado->parar = true;
    m_estado->novidades.fetch_add(1, std::memory_order_release);
    m_estado->sinal.notify_all();
    if (m_parada)
        return m_estado->terminou;
    m_parada = true;
    if (m_estado->sinal.wait_for(trava, std::chrono::milliseconds(std::max(0, prazoMs)), [this] { return m_estado->terminou; }))
        return true;
    trava.unlock();
    qCWarning(lcThreads).noquote() << QStringLiteral("%1: ainda ocupada após %2 ms; deixada para terminar sozinha").arg(m_nome).arg(prazoMs);
    return false;
}

void ThreadTrabalho::abandonar(const QString &motivo)
{
    {
        const std::lock_guard trava(m_estado->mutex);
        m_estado->parar = true;
        m_estado->novidades.fetch_add(1, std::memory_order_release);
        if (m_parada || m_estado->terminou) {
            m_parada = true;
            return;
        }
        m_parada = true;
    }
    m_estado->sinal.notify_all();
    qCWarning(lcThreads).noquote() << QStringLiteral("%1: deixada para terminar sozinha (%2)").arg(m_nome, motivo);
}

bool ThreadTrabalho::terminou() const
{
    const std::lock_guard trava(m_estado->mutex);
    return m_estado->terminou;
}

void ThreadTrabalho::rodar(const std::shared_ptr<Estado> &e, const QString &nome, Prioridade prioridade,
                           std::chrono::microseconds olharFila)
{
#ifdef Q_OS_LINUX
    // The system takes 15 bytes at most, or refuses the name.
    QByteArray curto = nome.toLocal8Bit();
    for (qsizetype n = nome.size(); curto.size() > 15 && n > 0;)
        curto = nome.left(--n).toLocal8Bit();
    pthread_setname_np(pthread_self(), curto.constData());
    if (prioridade == Prioridade::Fundo) {
        // Batch threads never preempt on waking.
        const sched_param semPrioridade{};
        pthread_setschedparam(pthread_self(), SCHED_BATCH, &semPrioridade);
    }
#else
    Q_UNUSED(prioridade);
#endif
    std::unique_lock trava(e->mutex);
    for (;;) {
        if (olharFila > olharFila.zero() && e->fila.empty() && !e->parar) {
            // Bounded: after that the thread sleeps as any other.
            const unsigned visto = e->novidades.load(std::memory_order_relaxed);
            trava.unlock();
            olharPor(olharFila, [&] { return e->novidades.load(std::memory_order_acquire) != visto; });
            trava.lock();
        }
        e->sinal.wait(trava, [&] { return e->parar || !e->fila.empty(); });
        // Work queued before parar still runs.
        if (e->fila.empty())
            break;
        std::function<void()> trabalho = std::move(e->fila.front());
        e->fila.pop_front();
        trava.unlock();
        try {
            trabalho();
        } catch (const std::exception &ex) {
            qCWarning(lcThreads).noquote() << QStringLiteral("%1: erro não tratado: %2").arg(nome, QString::fromLocal8Bit(ex.what()));
        } catch (...) {
            qCWarning(lcThreads).noquote() << QStringLiteral("%1: erro não tratado").arg(nome);
        }
        // What the work held goes on this thread (a connection belongs here).
        trabalho = nullptr;
        trava.lock();
    }
    e->terminou = true;
    e->sinal.notify_all();
}
