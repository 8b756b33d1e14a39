// Exits 0 only if the libpng linked into the fuzz targets carries the
// fuzzer's coverage instrumentation. Instrumented code hands its table of
// covered program counters to the runtime at start-up, marking the first
// one of every function; each libpng function the decoder and the
// screenshot writer call must be such a function entry. An uninstrumented
// libpng (the system's, say) registers no table, and the fuzzer then sees
// the calls into the decoder but nothing of the paths inside it.
#include <png.h>

#include <cstdint>
#include <cstdio>

namespace {

struct CoveredPc {
    uintptr_t pc;
    uintptr_t flags;
};
constexpr uintptr_t kFunctionEntry = 1;

// Filled before main by the instrumented objects' constructors, so plain
// zero-initialised storage: nothing here may need a constructor of its own.
constexpr int kMaxTables = 64;
const CoveredPc* tableBegin[kMaxTables];
const CoveredPc* tableEnd[kMaxTables];
int tableCount;

bool isFunctionEntry(const void* function) {
    const auto address = reinterpret_cast<uintptr_t>(function);
    for (int t = 0; t < tableCount; ++t) {
        for (const CoveredPc* entry = tableBegin[t]; entry != tableEnd[t]; ++entry) {
            if (entry->pc == address && (entry->flags & kFunctionEntry) != 0) return true;
        }
    }
    return false;
}

}  // namespace

// The sanitizer runtime's hook for the tables; libFuzzer defines it in the
// fuzz targets, this program takes the tables for itself.
extern "C" void __sanitizer_cov_pcs_init(const uintptr_t* begin, const uintptr_t* end) {
    const auto* first = reinterpret_cast<const CoveredPc*>(begin);
    const auto* last = reinterpret_cast<const CoveredPc*>(end);
    for (int t = 0; t < tableCount; ++t) {
        if (tableBegin[t] == first) return;
    }
    if (tableCount == kMaxTables) return;
    tableBegin[tableCount] = first;
    tableEnd[tableCount] = last;
    ++tableCount;
}

int main() {
    const struct {
        const char* name;
        const void* address;
    } used[] = {
        {"png_create_read_struct", reinterpret_cast<const void*>(&png_create_read_struct)},
        {"png_set_user_limits", reinterpret_cast<const void*>(&png_set_user_limits)},
        {"png_read_info", reinterpret_cast<const void*>(&png_read_info)},
        {"png_read_update_info", reinterpret_cast<const void*>(&png_read_update_info)},
        {"png_read_image", reinterpret_cast<const void*>(&png_read_image)},
        {"png_write_row", reinterpret_cast<const void*>(&png_write_row)},
    };
    int failures = 0;
    for (const auto& function : used) {
        if (!isFunctionEntry(function.address)) {
            std::fprintf(stderr, "%s is not instrumented for coverage\n", function.name);
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
