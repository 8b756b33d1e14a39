// Where a log line goes: the one part of the log that differs by platform
// (stderr on the desktop, logcat on the phone, the console in a browser).
#pragma once

namespace eng {

void writeLogLine(const char* line);

}  // namespace eng
