// Log lines on the phone: logcat, as the phone has no one reading stderr.
#include "core/LogLine.h"

#include <android/log.h>

#include "engine/ProgramSettings.h"

namespace eng {

// Logcat filters by the program's tag.
void writeLogLine(const char* line, LogKind kind) {
    __android_log_print(kind == LogKind::Error ? ANDROID_LOG_ERROR : ANDROID_LOG_DEBUG,
                        getProgramSettings().logTag.c_str(), "%s", line);
}

}  // namespace eng
