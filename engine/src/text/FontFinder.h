// Finding the font file a label's text is rendered in, and drawing the text
// that font lacks: the parts of labels that differ by platform, with one source per font source
// (fontconfig/ on the desktop, android/ on the phone, web/ in a browser).
#pragma once

#include <SDL_ttf.h>

#include <string>

#include "engine/TextLabel.h"

namespace eng {

// Where SDL_ttf reads the font: a file and the face within it.
struct FontFile {
    std::string path;
    int index = 0;
};

// The font for the font name the game asked for and the text to show; false
// when there is none.
bool findFont(const std::string& name, const std::string& text, FontFile& out);

// The text, in white at `pixels` per em, wrapped at `wrapWidth` pixels (0:
// at newlines only) and aligned as `align`, drawn by other means when `font`
// (the one found) lacks some of its characters; null when the font has them
// all or the platform has no other means, and SDL_ttf then draws it.
SDL_Surface* renderTextTheFontLacks(TTF_Font* font, const std::string& text, int pixels,
                                    int wrapWidth, HAlign align);

}  // namespace eng
