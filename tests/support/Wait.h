// Waiting on work whose pace the machine sets (another thread or process, a
// server, a timeout of the network's): the wait polls for the thing itself.
// Its bound only ends a test that would otherwise hang, far beyond what a
// loaded 2-core machine needs.
#pragma once

#include <chrono>
#include <thread>

namespace harness {

constexpr std::chrono::seconds kHangBound{120};

// Runs `step` (a frame, a short sleep) until `done()` holds, at most for
// kHangBound; whether it held.
template <typename Done, typename Step>
bool waitUntil(Done done, Step step) {
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
        if (std::chrono::steady_clock::now() - start > kHangBound) return false;
        step();
    }
    return true;
}

template <typename Done>
bool waitUntil(Done done) {
    return waitUntil(done, [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); });
}

}  // namespace harness
