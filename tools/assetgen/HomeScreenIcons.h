// The web build's home-screen icons: the parachutist drifting in the
// course's sky, square and full-bleed, as 192 and 512 pixel pictures and a
// maskable 512 one whose character keeps inside the circle every launcher
// mask leaves whole.
#pragma once

#include <string>

namespace quib::art {

// Writes icon-192.png, icon-512.png and icon-maskable.png into `dir`; false
// with a message on stderr when one cannot be written.
bool writeHomeScreenIcons(const std::string& dir);

}  // namespace quib::art
