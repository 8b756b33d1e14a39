// The web build's copy of the resources, made for the download a phone
// waits for: each picture stored as an 8-bit palette PNG when that keeps
// every pixel within kMaxPixelDifference of the drawn one (the picture as
// drawn otherwise), and the effects stored as MP3 under the names the game
// asks for (SDL_mixer tells the format by the data, not the name).
#pragma once

#include <string>

namespace quib::art {

// Per channel, out of 255: below what the eye tells apart in the smooth
// gradients of the art.
inline constexpr int kMaxPixelDifference = 8;

// Reads the pictures of `from` (a Resources directory) and writes their web
// copies and the effects into `out`, at the same paths, printing the largest
// pixel difference of any picture; false with a message on stderr on failure.
bool writeWebResources(const std::string& from, const std::string& out);

}  // namespace quib::art
