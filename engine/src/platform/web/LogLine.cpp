// Log lines in a browser: emscripten hands stderr to the console.
#include "core/LogLine.h"

#include <cstdio>

namespace eng {

void writeLogLine(const char* line) { std::fprintf(stderr, "%s\n", line); }

}  // namespace eng
