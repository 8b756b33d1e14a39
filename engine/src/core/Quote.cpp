// Escaping and quoting outside text for messages.
#include "engine/Quote.h"

#include <cstdio>

namespace eng {

namespace {

// The length of the valid UTF-8 character starting at `at`, or 0: no
// overlong forms, no surrogates, nothing past U+10FFFF.
std::size_t validCharacterLength(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t i) {
        return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u;
    };
    const unsigned first = byte(0);
    if (first < 0x80) return 1;
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xBF;  // the range of the second byte
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        if (first == 0xE0) low = 0xA0;
        if (first == 0xED) high = 0x9F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        if (first == 0xF0) low = 0x90;
        if (first == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

bool isControl(const std::string& text, std::size_t at, std::size_t length) {
    const auto first = static_cast<unsigned char>(text[at]);
    if (length == 1) return first < 0x20 || first == 0x7F;
    // U+0080..U+009F: C2 80..C2 9F.
    return length == 2 && first == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F;
}

void appendEscaped(std::string& out, unsigned char byte) {
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    out += escaped;
}

}  // namespace

std::string escapeForMessage(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = validCharacterLength(text, i);
        if (length == 0 || isControl(text, i, length)) {
            // Each byte of a C1 control; the one bad byte of invalid UTF-8,
            // the next read afresh.
            const std::size_t escaped = length == 0 ? 1 : length;
            for (std::size_t j = 0; j < escaped; ++j) {
                appendEscaped(shown, static_cast<unsigned char>(text[i + j]));
            }
            i += escaped;
            continue;
        }
        if (text[i] == '\\') shown += '\\';
        shown.append(text, i, length);
        i += length;
    }
    return shown;
}

std::string quoteForMessage(const std::string& text) {
    std::size_t shown = text.size();
    if (shown > kMaxQuotedBytes) {
        shown = kMaxQuotedBytes;
        while (shown > 0 && (static_cast<unsigned char>(text[shown]) & 0xC0) == 0x80) --shown;
    }
    std::string quoted = "\"" + escapeForMessage(text.substr(0, shown)) + "\"";
    if (shown < text.size()) quoted += "... (" + std::to_string(text.size()) + " bytes)";
    return quoted;
}

}  // namespace eng
