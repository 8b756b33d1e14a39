// The log: one line to the platform's log (logcat on the phone, stderr
// elsewhere), then to an optional sink for tests.
#include "engine/Log.h"

#ifdef __ANDROID__
#include <android/log.h>
#endif

#include <cstdarg>
#include <cstdio>

namespace eng {

namespace {

#ifdef __ANDROID__
// The phone has no one reading stderr; logcat filters by this tag.
constexpr const char* kLogTag = "quib";
#endif

std::function<void(const std::string&)>& sink() {
    static std::function<void(const std::string&)> instance;
    return instance;
}

void writeLine(const char* line) {
#ifdef __ANDROID__
    __android_log_print(ANDROID_LOG_DEBUG, kLogTag, "%s", line);
#else
    std::fprintf(stderr, "%s\n", line);
#endif
}

}  // namespace

void log(const char* format, ...) {
    char buffer[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    writeLine(buffer);
    if (sink()) sink()(buffer);
}

void setLogSink(std::function<void(const std::string&)> newSink) { sink() = std::move(newSink); }

void assertionFailed(const char* message, const char* file, int line) {
    log("Assert failed: %s (%s:%d)", message, file, line);
}

}  // namespace eng
