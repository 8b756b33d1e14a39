// The log and the non-fatal assertion. Lines go to stderr on the desktop
// (logcat on a phone, the console in a browser, failed assertions as
// errors there) and to an optional sink that tests use.
#pragma once

#include <functional>
#include <string>

namespace eng {

// printf-style; one call is one line (no trailing newline needed).
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Receives every line after it is written; pass nullptr to remove.
void setLogSink(std::function<void(const std::string& line)> sink);

// Logs "Assert failed: <message>" and returns; the program goes on.
void assertionFailed(const char* message, const char* file, int line);

}  // namespace eng

#define ENG_ASSERT(condition, message)                                         \
    do {                                                                       \
        if (!(condition)) eng::assertionFailed((message), __FILE__, __LINE__); \
    } while (0)
