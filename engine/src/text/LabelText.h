// A label's text as pixels: what differs by platform in drawing a
// TextLabel, with one source per means (ttf/ with SDL_ttf on the desktop and
// the phone, web/ with the browser's own text).
#pragma once

#include <SDL.h>

#include <string>

#include "engine/TextLabel.h"

namespace eng {

// `text` in white at `pixels` per em in the font the game names `fontName`,
// broken at newlines and wherever a line would pass `wrapWidth` pixels (0:
// newlines only), each line aligned as `align`. Null (and a log line) when
// it cannot be drawn.
SDL_Surface* renderLabelText(const std::string& fontName, const std::string& text, int pixels,
                             int wrapWidth, HAlign align);

}  // namespace eng
