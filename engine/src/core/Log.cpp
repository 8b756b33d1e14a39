// The log: one line to the platform's log (logcat on the phone, stderr
// elsewhere), then to an optional sink for tests.
#include "engine/Log.h"

#include <cstdarg>
#include <cstdio>

#include "core/LogLine.h"

namespace eng {

namespace {

std::function<void(const std::string&)>& sink() {
    static std::function<void(const std::string&)> instance;
    return instance;
}

}  // namespace

void log(const char* format, ...) {
    char buffer[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    writeLogLine(buffer);
    if (sink()) sink()(buffer);
}

void setLogSink(std::function<void(const std::string&)> newSink) { sink() = std::move(newSink); }

void assertionFailed(const char* message, const char* file, int line) {
    log("Assert failed: %s (%s:%d)", message, file, line);
}

}  // namespace eng
