// Label fonts in a browser: the page has no font files of its own.
#include "text/FontFinder.h"

#include "engine/ProgramSettings.h"
#include "text/web/BrowserText.h"

namespace eng {

// A browser has no font files to look in: the program packs one, which it names.
bool findFont(const std::string& /*name*/, const std::string& /*text*/, FontFile& out) {
    out.path = getProgramSettings().labelFontFile;
    out.index = 0;
    return true;
}

// A downloaded app name can hold any character: those the packed font lacks
// are drawn by the browser's own fonts.
SDL_Surface* renderTextTheFontLacks(TTF_Font* font, const std::string& text, int pixels,
                                    int wrapWidth, HAlign align) {
    if (fontCoversText(font, text)) return nullptr;
    return renderWithBrowserFonts(text, pixels, wrapWidth, align);
}

}  // namespace eng
