// Outside text quoted in an error message: a short, marked prefix, so that a
// bad token of megabytes still makes a message of one readable line.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace eng {

// Bytes of a quoted text shown before it is cut.
constexpr std::size_t kMaxQuotedBytes = 40;

// `text` in double quotes with control bytes as \xNN. A longer text keeps
// its first kMaxQuotedBytes (backed off to a UTF-8 character's start) and is
// marked: "abc"... (5242880 bytes).
inline std::string quoteForMessage(const std::string& text) {
    std::size_t shown = text.size();
    if (shown > kMaxQuotedBytes) {
        shown = kMaxQuotedBytes;
        while (shown > 0 && (static_cast<unsigned char>(text[shown]) & 0xC0) == 0x80) --shown;
    }
    std::string quoted = "\"";
    for (std::size_t i = 0; i < shown; ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            quoted += escaped;
        } else {
            quoted += static_cast<char>(byte);
        }
    }
    quoted += '"';
    if (shown < text.size()) quoted += "... (" + std::to_string(text.size()) + " bytes)";
    return quoted;
}

}  // namespace eng
