#pragma once

#include <chrono>
#include <thread>

// Looks at pronto() for up to por, yielding the processor between looks, for
// an event expected within microseconds: waking a sleeping thread costs more
// than that. Gives up early when a yield comes back late: the processor is
// wanted by other work, and a sleeper woken by the event is served sooner
// than a thread that keeps yielding to it. True once pronto().
template <typename P>
bool olharPor(std::chrono::microseconds por, P pronto)
{
    using Relogio = std::chrono::steady_clock;
    constexpr std::chrono::microseconds kYieldDemorado{50};
    if (pronto())
        return true;
    auto antes = Relogio::now();
    const auto ate = antes + por;
    while (antes < ate) {
        std::this_thread::yield();
        if (pronto())
            return true;
        const auto agora = Relogio::now();
        if (agora - antes > kYieldDemorado)
            return false;
        antes = agora;
    }
    return false;
}
