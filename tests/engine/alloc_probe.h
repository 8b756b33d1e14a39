// The largest single block asked of operator new while some work runs: the
// engine_tests program replaces the global operator new to watch for it.
#pragma once

#include <cstddef>
#include <functional>

namespace alloc_probe {

size_t largestAllocation(const std::function<void()>& work);

}  // namespace alloc_probe
