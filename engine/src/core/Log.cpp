// The log: one line to the platform's log (logcat on the phone, the console
// in a browser, stderr on the desktop), then to an optional sink for tests. Lines may come from the
// host's file thread too: one line at a time reaches the log and the sink.
#include "engine/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "core/LogLine.h"

namespace eng {

namespace {

std::function<void(const std::string&)>& sink() {
    static std::function<void(const std::string&)> instance;
    return instance;
}

std::mutex& lineMutex() {
    static std::mutex mutex;
    return mutex;
}

void logLine(const char* line, LogKind kind) {
    std::lock_guard<std::mutex> lock(lineMutex());
    writeLogLine(line, kind);
    if (sink()) sink()(line);
}

}  // namespace

void log(const char* format, ...) {
    char buffer[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    logLine(buffer, LogKind::Note);
}

void setLogSink(std::function<void(const std::string&)> newSink) {
    std::lock_guard<std::mutex> lock(lineMutex());
    sink() = std::move(newSink);
}

void assertionFailed(const char* message, const char* file, int line) {
    char buffer[2048];
    snprintf(buffer, sizeof buffer, "Assert failed: %s (%s:%d)", message, file, line);
    logLine(buffer, LogKind::Error);
}

}  // namespace eng
