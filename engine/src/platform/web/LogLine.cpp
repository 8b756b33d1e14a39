// Log lines in a browser: the console's log, and its errors for errors.
// Through stderr they would all come out as warnings.
#include "core/LogLine.h"

#include <emscripten.h>

namespace eng {

void writeLogLine(const char* line, LogKind kind) {
    if (kind == LogKind::Error) {
        EM_ASM({ console.error(UTF8ToString($0)); }, line);
    } else {
        EM_ASM({ console.log(UTF8ToString($0)); }, line);
    }
}

}  // namespace eng
