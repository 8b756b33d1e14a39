// The global operator new of engine_tests: the ordinary allocator, noting
// the largest request while alloc_probe::largestAllocation runs. Kept in a
// file of its own so no caller sees through it.
#include "alloc_probe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> measuring{false};
std::atomic<size_t> largest{0};
}  // namespace

size_t alloc_probe::largestAllocation(const std::function<void()>& work) {
    largest = 0;
    measuring = true;
    work();
    measuring = false;
    return largest;
}

void* operator new(size_t bytes) {
    if (measuring) {
        size_t seen = largest;
        while (bytes > seen && !largest.compare_exchange_weak(seen, bytes)) {
        }
    }
    if (void* block = std::malloc(bytes != 0 ? bytes : 1)) return block;
    throw std::bad_alloc();
}

void* operator new(size_t bytes, const std::nothrow_t&) noexcept {
    try {
        return operator new(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* block) noexcept { std::free(block); }

void operator delete(void* block, size_t) noexcept { std::free(block); }

void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
