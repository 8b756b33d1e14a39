// Re-encodes a PNG for quick decoding on the phone: the same pixels, rows
// unfiltered and deflated at the highest level. Flat, code-drawn art packs
// as small or smaller that way, and decodes about three times faster than
// with libpng's adaptive row filters (which cairo's writer uses).
#pragma once

#include <string>

namespace quib::art {

// `png` holds a whole PNG file; false with a message on stderr when it does
// not decode or `path` cannot be written.
bool writeUnfilteredPng(const std::string& png, const std::string& path);

}  // namespace quib::art
