#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

// The answer to one call handed to a worker thread: the worker says it has
// come, the caller waits for it.
class RespostaChamada
{
public:
    RespostaChamada() = default;
    RespostaChamada(const RespostaChamada &) = delete;
    RespostaChamada &operator=(const RespostaChamada &) = delete;

    // Worker: the answer is written; wakes whoever waits.
    void chegar();
    bool chegou() const { return m_chegou.load(std::memory_order_acquire); }
    // Blocks the calling thread until the answer has come or ms passed.
    bool aguardar(std::chrono::milliseconds ms);
    // avisar runs on the worker the moment the answer comes (at once, here,
    // when it has come already). It never runs once naoAvisar() returned.
    void avisarAoChegar(std::function<void()> avisar);
    void naoAvisar();

private:
    std::mutex m_mutex;
    std::condition_variable m_pronta;
    std::atomic<bool> m_chegou{false};
    std::function<void()> m_avisar;
};

// How the calling thread waits for the answer of a store call. The data
// layer only blocks; the windows give the channels their own way of waiting
// (painting meanwhile, input held) at start-up.
class EsperaChamada
{
public:
    virtual ~EsperaChamada() = default;
    // True once resposta came, false after ms without it.
    virtual bool esperar(RespostaChamada &resposta, int ms) = 0;
    // The call just waited for failed (no answer in time, or an error):
    // whatever the user did meanwhile was meant for a result that never came.
    virtual void chamadaFalhou() {}
};

// Blocks the calling thread: worker threads, tests, programs without windows.
class EsperaBloqueante final : public EsperaChamada
{
public:
    bool esperar(RespostaChamada &resposta, int ms) override { return resposta.aguardar(std::chrono::milliseconds(ms)); }
    static EsperaBloqueante &padrao();
};
