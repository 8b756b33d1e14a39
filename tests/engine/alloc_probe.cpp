// The global operator new of engine_tests: the ordinary allocator, noting
// the largest request while alloc_probe::largestAllocation runs. Kept in a
// file of its own so no caller sees through it.
#include "alloc_probe.h"

#include <SDL.h>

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

namespace {
SDL_malloc_func sdlMalloc;
SDL_calloc_func sdlCalloc;
SDL_realloc_func sdlRealloc;
SDL_free_func sdlFree;
std::atomic<size_t> sdlBlocks{0};

void* countedMalloc(size_t bytes) {
    ++sdlBlocks;
    return sdlMalloc(bytes);
}
void* countedCalloc(size_t count, size_t bytes) {
    ++sdlBlocks;
    return sdlCalloc(count, bytes);
}
void* countedRealloc(void* block, size_t bytes) {
    ++sdlBlocks;
    return sdlRealloc(block, bytes);
}
}  // namespace

// The counting functions pass every call on to the ones SDL had, so blocks
// from before and after are freed by the allocator that made them.
size_t alloc_probe::sdlAllocations(const std::function<void()>& work) {
    SDL_GetMemoryFunctions(&sdlMalloc, &sdlCalloc, &sdlRealloc, &sdlFree);
    sdlBlocks = 0;
    SDL_SetMemoryFunctions(&countedMalloc, &countedCalloc, &countedRealloc, sdlFree);
    work();
    SDL_SetMemoryFunctions(sdlMalloc, sdlCalloc, sdlRealloc, sdlFree);
    return sdlBlocks;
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
