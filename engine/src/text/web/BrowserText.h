// Text drawn by the browser's own fonts through a 2D canvas, for labels
// whose characters the packed label font lacks: the font carries only the
// game's own texts, while a downloaded app name can hold any character.
#pragma once

#include <SDL_ttf.h>

#include <string>

#include "engine/TextLabel.h"

namespace eng {

// Whether `font` has a glyph for every character of the UTF-8 `text`.
bool fontCoversText(TTF_Font* font, const std::string& text);

// `text` in white at `pixels` per em, broken at newlines and wherever a line
// would pass `wrapWidth` pixels (0: newlines only), each line aligned as
// `align`; as SDL_ttf's wrapped rendering gives it. Null on failure.
SDL_Surface* renderWithBrowserFonts(const std::string& text, int pixels, int wrapWidth,
                                    HAlign align);

}  // namespace eng
