#pragma once

// A time guard for calls that once never ended: the call runs on its own thread and the test waits for it a
// generous while. A call still running then is a hang; a thread cannot be stopped, so the test process ends at
// once with the failure rather than sharing the machine with an endless loop.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

template <typename F>
auto FinisceEntro(F chiamata, std::chrono::seconds limite = std::chrono::seconds(20))
{
    using Risultato = std::invoke_result_t<F&>;
    struct Stato {
        std::mutex m;
        std::condition_variable finito;
        std::optional<Risultato> risultato;
    };
    auto stato = std::make_shared<Stato>();
    std::thread([stato, chiamata = std::move(chiamata)]() mutable {
        Risultato r = chiamata();
        const std::lock_guard<std::mutex> lock(stato->m);
        stato->risultato.emplace(std::move(r));
        stato->finito.notify_one();
    }).detach();
    std::unique_lock<std::mutex> lock(stato->m);
    if (!stato->finito.wait_for(lock, limite, [&] { return stato->risultato.has_value(); })) {
        ADD_FAILURE() << "the call did not end within " << limite.count() << " s";
        std::fflush(nullptr);
        std::_Exit(1);
    }
    return std::move(*stato->risultato);
}
