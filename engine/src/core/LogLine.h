// Where a log line goes: the one part of the log that differs by platform
// (stderr on the desktop, logcat on the phone, the console in a browser).
#pragma once

namespace eng {

// A failed assertion is an error; every other line is a note.
enum class LogKind { Note, Error };

void writeLogLine(const char* line, LogKind kind);

}  // namespace eng
