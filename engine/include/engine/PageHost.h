// The browser builds only: calls into the page's side of the host, the
// object of `Module` the program names (ProgramSettings::pageHostObject),
// which the page's script sets up before the game starts. A method the page
// lacks is skipped: the page decides what it offers.
#pragma once

namespace eng {

// Calls the page host's `method` with up to three strings (null ones are
// passed as ""), where the page has that method.
void callPageHost(const char* method, const char* first = nullptr, const char* second = nullptr,
                  const char* third = nullptr);
// What the page host's `method` answers, as a bool; false where it has none.
bool askPageHost(const char* method);

}  // namespace eng
