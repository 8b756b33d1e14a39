// The heap while some work runs: the largest single block asked of operator
// new (the engine_tests program replaces the global operator new to watch
// for it), and how many blocks SDL's allocator hands out.
#pragma once

#include <cstddef>
#include <functional>

namespace alloc_probe {

size_t largestAllocation(const std::function<void()>& work);
// Blocks SDL_malloc, SDL_calloc and SDL_realloc hand out during `work`.
size_t sdlAllocations(const std::function<void()>& work);

}  // namespace alloc_probe
