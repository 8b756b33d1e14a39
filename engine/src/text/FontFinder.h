// Finding the font file a label's text is rendered in: the one part of
// labels that differs by platform, with one source per font source
// (fontconfig/ on the desktop, android/ on the phone, web/ in a browser).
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
