#pragma once
// Waiting for a condition in tests without an event loop: checked every 20 ms until it holds or the
// time runs out.
#include <chrono>
#include <functional>
#include <thread>

namespace pedivia::teste {

// The condition's last answer.
inline bool EsperarQue(const std::function<bool()>& condicao, std::chrono::milliseconds limite) {
    const auto fim = std::chrono::steady_clock::now() + limite;
    while (!condicao()) {
        if (std::chrono::steady_clock::now() >= fim) return condicao();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace pedivia::teste
