#include "espera_chamada.h"

#include "olhar.h"

#include <algorithm>

namespace {
// Most answers come within a millisecond or two. The first moments are
// spent looking rather than sleeping: waking a sleeping thread costs about
// as much as a short statement.
constexpr std::chrono::microseconds kOlhando{200};
} // namespace

void RespostaChamada::chegar()
{
    const std::lock_guard trava(m_mutex);
    m_chegou.store(true, std::memory_order_release);
    m_pronta.notify_all();
    if (m_avisar)
        m_avisar();
}

bool RespostaChamada::aguardar(std::chrono::milliseconds ms)
{
    // The limit counts from here, the looking included.
    const auto limite = std::chrono::steady_clock::now() + ms;
    if (olharPor(std::min<std::chrono::microseconds>(kOlhando, ms), [this] { return chegou(); }))
        return true;
    std::unique_lock trava(m_mutex);
    return m_pronta.wait_until(trava, limite, [this] { return chegou(); });
}

void RespostaChamada::avisarAoChegar(std::function<void()> avisar)
{
    const std::lock_guard trava(m_mutex);
    if (chegou())
        avisar();
    else
        m_avisar = std::move(avisar);
}

void RespostaChamada::naoAvisar()
{
    const std::lock_guard trava(m_mutex);
    m_avisar = nullptr;
}

EsperaBloqueante &EsperaBloqueante::padrao()
{
    static EsperaBloqueante espera;
    return espera;
}
