// Log lines on the phone: logcat, as the phone has no one reading stderr.
#include "core/LogLine.h"

#include <android/log.h>

namespace eng {

namespace {
// Logcat filters by this tag.
constexpr const char* kLogTag = "quib";
}  // namespace

void writeLogLine(const char* line, LogKind kind) {
    __android_log_print(kind == LogKind::Error ? ANDROID_LOG_ERROR : ANDROID_LOG_DEBUG, kLogTag,
                        "%s", line);
}

}  // namespace eng
