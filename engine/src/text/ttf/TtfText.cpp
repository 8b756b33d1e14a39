// Label text drawn by SDL_ttf, in the font file the platform finds for it
// (FontFinder.h).
#include <SDL_ttf.h>

#include <map>

#include "engine/Log.h"
#include "engine/Quote.h"
#include "text/FontFinder.h"
#include "text/LabelText.h"

namespace eng {

namespace {

// Open fonts by file, face and pixel size; kept for the life of the process
// because labels are re-rendered whenever their text changes.
TTF_Font* openFont(const FontFile& file, int pixels) {
    // Never destroyed: the fonts stay open until the process ends.
    static auto& open = *new std::map<std::string, TTF_Font*>();
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
        log("TextLabel: SDL_ttf cannot start: %s", TTF_GetError());
        return nullptr;
    }
    const std::string key =
        file.path + "#" + std::to_string(file.index) + "@" + std::to_string(pixels);
    auto known = open.find(key);
    if (known != open.end()) return known->second;
    // SDL_ttf's point sizes are at 72 dpi, where a point is a pixel.
    TTF_Font* font = TTF_OpenFontIndex(file.path.c_str(), pixels, file.index);
    if (font == nullptr) {
        log("TextLabel: cannot open %s: %s", file.path.c_str(), TTF_GetError());
        return nullptr;
    }
    open.emplace(key, font);
    return font;
}

int wrappedAlign(HAlign alignment) {
    switch (alignment) {
        case HAlign::Center:
            return TTF_WRAPPED_ALIGN_CENTER;
        case HAlign::Right:
            return TTF_WRAPPED_ALIGN_RIGHT;
        case HAlign::Left:
            break;
    }
    return TTF_WRAPPED_ALIGN_LEFT;
}

}  // namespace

SDL_Surface* renderLabelText(const std::string& fontName, const std::string& text, int pixels,
                             int wrapWidth, HAlign align) {
    FontFile file;
    if (!findFont(fontName, text, file)) {
        log("TextLabel: no font found for %s", fontName.c_str());
        return nullptr;
    }
    TTF_Font* font = openFont(file, pixels);
    if (font == nullptr) return nullptr;
    TTF_SetFontWrappedAlign(font, wrappedAlign(align));
    SDL_Surface* drawn = TTF_RenderUTF8_Blended_Wrapped(
        font, text.c_str(), SDL_Color{255, 255, 255, 255}, static_cast<Uint32>(wrapWidth));
    if (drawn == nullptr) {
        log("TextLabel: cannot render \"%s\": %s", escapeForMessage(text).c_str(), TTF_GetError());
    }
    return drawn;
}

}  // namespace eng
