// Log lines on the desktop: stderr.
#include "core/LogLine.h"

#include <cstdio>

namespace eng {

void writeLogLine(const char* line, LogKind) { std::fprintf(stderr, "%s\n", line); }

}  // namespace eng
