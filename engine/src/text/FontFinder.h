// Finding the font file SDL_ttf renders a label's text in (ttf/TtfText.cpp):
// one source per font source (fontconfig/ on the desktop, android/ on the phone).
#pragma once

#include <string>

namespace eng {

// Where SDL_ttf reads the font: a file and the face within it.
struct FontFile {
    std::string path;
    int index = 0;
};

// The font for the font name the game asked for and the text to show; false
// when there is none.
bool findFont(const std::string& name, const std::string& text, FontFile& out);

}  // namespace eng
