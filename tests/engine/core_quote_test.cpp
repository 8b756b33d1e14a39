// Outside text in messages: nothing of it reaches the terminal as an order,
// and what is shown reads back one way.
#include <gtest/gtest.h>

#include <string>

#include "engine/Quote.h"

namespace {

TEST(CoreQuoteTest, ControlBytesAndInvalidUtf8AreEscaped) {
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"/x/\x1b[31mRED", "/x/\\x1B[31mRED"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"tab\there\r\n\x7f", "tab\\x09here\\x0D\\x0A\\x7F"},
        // Valid UTF-8 stays as it is.
        {"ポルミン é \xf0\x9f\x98\x80", "ポルミン é \xf0\x9f\x98\x80"},
        // C1 controls as UTF-8 (U+009B is a CSI to many terminals).
        {"\xc2\x9b"
         "31m \xc2\xa0",
         "\\xC2\\x9B31m \xc2\xa0"},
        // Lone and stray bytes 0x80-0xFF, overlong forms, surrogates, past U+10FFFF.
        {"\x9b"
         "31m",
         "\\x9B31m"},
        {"\xff\xfe", "\\xFF\\xFE"},
        {"\xc0\xaf", "\\xC0\\xAF"},
        {"\xe0\x80\xaf", "\\xE0\\x80\\xAF"},
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},
        {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        // A character cut short: its lead byte escaped, what follows read afresh.
        {"\xe3\x83"
         "a",
         "\\xE3\\x83a"},
        {"\xe3", "\\xE3"},
        // A backslash is doubled, so a typed "\x1B" is not read as an escape.
        {"C:\\x1B", "C:\\\\x1B"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(eng::escapeForMessage(c.text), c.shown) << c.shown;
        EXPECT_EQ(eng::quoteForMessage(c.text), "\"" + c.shown + "\"") << c.shown;
    }
}

TEST(CoreQuoteTest, ALongTextIsCutAtACharacterAndStillEscaped) {
    const std::string text = std::string(39, 'a') + "ポ\x1b" + std::string(100, 'b');
    EXPECT_EQ(eng::quoteForMessage(text),
              "\"" + std::string(39, 'a') + "\"... (" + std::to_string(text.size()) + " bytes)");
    const std::string escapes = std::string(40, '\x1b') + "z";
    std::string shown;
    for (int i = 0; i < 40; ++i) shown += "\\x1B";
    EXPECT_EQ(eng::quoteForMessage(escapes), "\"" + shown + "\"... (41 bytes)");
}

}  // namespace
