// Outside text in a message: a path, an address, a token typed or
// downloaded. Shown so that it can neither drive the terminal or log viewer
// it is printed on nor be misread, and, quoted, cut to one readable line
// even when it is megabytes long.
#pragma once

#include <cstddef>
#include <string>

namespace eng {

// Bytes of a quoted text shown before it is cut.
constexpr std::size_t kMaxQuotedBytes = 40;

// `text` whole, with each byte that is not printable UTF-8 as \xNN: control
// bytes (C0, DEL and the C1 range U+0080..U+009F, which terminals also obey)
// and bytes that are not part of a valid UTF-8 character; a backslash is
// doubled, so that what is shown reads back one way.
std::string escapeForMessage(const std::string& text);

// `text` in double quotes, escaped as escapeForMessage does. A longer text
// keeps its first kMaxQuotedBytes (backed off to a UTF-8 character's start)
// and is marked: "abc"... (5242880 bytes).
std::string quoteForMessage(const std::string& text);

}  // namespace eng
