// Text labels. CharMapLabel draws a string from a row of glyph pictures;
// TextLabel renders text with SDL_ttf in a system font. Finding the font file is
// the one thing that differs by platform: on the desktop fontconfig finds one
// for the name, switching to another font when that one lacks glyphs of the
// text (the font names the game asks for are phone fonts that Linux lacks,
// and the text can be Japanese); the phone has no fontconfig, so one of its
// own system fonts that covers Japanese is taken; a browser has neither, so
// the web build packs one font. Needs SDL_ttf, fontconfig on the desktop,
// and the texture cache.
#include "engine/TextLabel.h"

#include <SDL.h>
#include <SDL_ttf.h>
#ifdef __ANDROID__
#include <unistd.h>
#elif defined(__EMSCRIPTEN__)
#include "web/BrowserText.h"
#else
#include <fontconfig/fontconfig.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/SceneDump.h"
#include "engine/SceneManager.h"
#include "engine/TextureCache.h"

namespace eng {

namespace {

// --- finding the font file ---

// Where SDL_ttf reads the font: a file and the face within it.
struct FontFile {
    std::string path;
    int index = 0;
};

#ifdef __ANDROID__

// The phone's system fonts, those with Japanese first: CJK collections on
// recent releases, the Japanese face or the old fallback font on older ones,
// and plain Roboto, which every release has, only when none of those is there.
// Face 0 of the CJK collection is its Japanese one.
constexpr const char* kSystemFonts[] = {
    "/system/fonts/NotoSansCJK-Regular.ttc",
    "/system/fonts/NotoSansJP-Regular.otf",
    "/system/fonts/DroidSansFallback.ttf",
    "/system/fonts/Roboto-Regular.ttf",
};

std::string firstSystemFont() {
    for (const char* path : kSystemFonts) {
        if (access(path, R_OK) == 0) return path;
    }
    return "";
}

// The names the game asks for are not on the phone either, so the name
// chooses nothing here; the system fonts stay put while the game runs, so
// they are looked at once.
bool findFont(const std::string& /*name*/, const std::string& /*text*/, FontFile& out) {
    static const std::string found = firstSystemFont();
    if (found.empty()) return false;
    out.path = found;
    out.index = 0;
    return true;
}

#elif defined(__EMSCRIPTEN__)

// A browser has no font files to look in: the web build packs one subset of
// a Japanese face at this path, covering the game's own texts; TextLabel
// hands any other text to the browser's fonts.
bool findFont(const std::string& /*name*/, const std::string& /*text*/, FontFile& out) {
    out.path = "/fonts/labels.otf";
    out.index = 0;
    return true;
}

#else

// --- text ---

// The code points of UTF-8 text; malformed bytes are skipped.
std::vector<FcChar32> codePoints(const std::string& text) {
    std::vector<FcChar32> points;
    const auto* p = reinterpret_cast<const FcChar8*>(text.data());
    int left = static_cast<int>(text.size());
    while (left > 0) {
        FcChar32 point = 0;
        const int used = FcUtf8ToUcs4(p, &point, left);
        if (used <= 0) {
            ++p;
            --left;
            continue;
        }
        points.push_back(point);
        p += used;
        left -= used;
    }
    return points;
}

// The characters a font must have: line breaks and other controls need no glyph.
FcCharSet* neededCharacters(const std::string& text) {
    FcCharSet* needed = FcCharSetCreate();
    for (FcChar32 point : codePoints(text)) {
        if (point >= 0x20) FcCharSetAddChar(needed, point);
    }
    return needed;
}

// --- fontconfig ---

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct CharSetDeleter {
    void operator()(FcCharSet* c) const { FcCharSetDestroy(c); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;
using CharSetPtr = std::unique_ptr<FcCharSet, CharSetDeleter>;
using FontSetPtr = std::unique_ptr<FcFontSet, FontSetDeleter>;

// A pattern for the name, ready for matching. Names that are not in
// fontconfig's syntax (PostScript names such as "Family-StyleMT") are taken
// as a family.
PatternPtr patternFor(const std::string& name, FcCharSet* needed) {
    PatternPtr pattern(FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str())));
    if (!pattern) {
        pattern.reset(FcPatternCreate());
        FcPatternAddString(pattern.get(), FC_FAMILY,
                           reinterpret_cast<const FcChar8*>(name.c_str()));
    }
    if (needed != nullptr) FcPatternAddCharSet(pattern.get(), FC_CHARSET, needed);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    return pattern;
}

bool fileOf(FcPattern* font, FontFile& out) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || file == nullptr) {
        return false;
    }
    out.path = reinterpret_cast<const char*>(file);
    int index = 0;
    out.index = FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch ? index : 0;
    return true;
}

// How many of the needed characters the font lacks.
FcChar32 missingIn(FcPattern* font, FcCharSet* needed) {
    FcCharSet* has = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch) {
        return FcCharSetCount(needed);
    }
    return FcCharSetCount(needed) - FcCharSetIntersectCount(needed, has);
}

// Of the fonts ordered by closeness to the name and the text, the first
// that has every character, or else the one that lacks the fewest.
bool fallbackFont(const std::string& name, FcCharSet* needed, FontFile& out) {
    PatternPtr pattern = patternFor(name, needed);
    FcResult result = FcResultNoMatch;
    FontSetPtr sorted(FcFontSort(nullptr, pattern.get(), FcTrue, nullptr, &result));
    if (!sorted) return false;
    FcPattern* best = nullptr;
    FcChar32 fewestMissing = FcCharSetCount(needed) + 1;
    for (int i = 0; i < sorted->nfont && fewestMissing > 0; ++i) {
        const FcChar32 missing = missingIn(sorted->fonts[i], needed);
        if (missing < fewestMissing) {
            fewestMissing = missing;
            best = sorted->fonts[i];
        }
    }
    return best != nullptr && fileOf(best, out);
}

bool findFont(const std::string& name, const std::string& text, FontFile& out) {
    // Fontconfig's configuration is handed back at exit; nothing renders
    // text after that, and leak checkers then see every block accounted for.
    static const bool ready = FcInit() == FcTrue && std::atexit(FcFini) == 0;
    if (!ready) return false;
    CharSetPtr needed(neededCharacters(text));
    PatternPtr pattern = patternFor(name, nullptr);
    FcResult result = FcResultNoMatch;
    PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
    if (match && missingIn(match.get(), needed.get()) == 0) return fileOf(match.get(), out);
    return fallbackFont(name, needed.get(), out) || (match && fileOf(match.get(), out));
}

#endif  // __ANDROID__, __EMSCRIPTEN__

// --- SDL_ttf ---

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

// Where a run of `inner` pixels starts inside `outer` for an alignment,
// 0 being the start, 1 the middle and 2 the end.
int alignedStart(int outer, int inner, int where) { return where * (outer - inner) / 2; }

int horizontalSlot(HAlign a) { return a == HAlign::Left ? 0 : (a == HAlign::Center ? 1 : 2); }

int verticalSlot(VAlign a) { return a == VAlign::Top ? 0 : (a == VAlign::Center ? 1 : 2); }

// The rendered text placed in a box of the label's dimensions; frees `text`.
SDL_Surface* placeInBox(SDL_Surface* text, int boxW, int boxH, HAlign h, VAlign v) {
    SDL_Surface* box = SDL_CreateRGBSurfaceWithFormat(0, boxW, boxH, 32, SDL_PIXELFORMAT_RGBA32);
    if (box == nullptr) {
        SDL_FreeSurface(text);
        return nullptr;
    }
    SDL_SetSurfaceBlendMode(text, SDL_BLENDMODE_NONE);
    SDL_Rect to{alignedStart(boxW, text->w, horizontalSlot(h)),
                alignedStart(boxH, text->h, verticalSlot(v)), text->w, text->h};
    SDL_BlitSurface(text, nullptr, box, &to);
    SDL_FreeSurface(text);
    return box;
}

// A label larger than the frame is never seen whole, and past the renderer's
// texture limit it would fail to upload on every frame: it keeps the part
// the frame can show, from its start. Frees `text` when it makes another.
SDL_Surface* fitFrame(SDL_Surface* text) {
    const View* view = SceneManager::getInstance().getView();
    if (view == nullptr) return text;
    const int frameW = static_cast<int>(view->getFrameSize().width);
    const int frameH = static_cast<int>(view->getFrameSize().height);
    if (frameW <= 0 || frameH <= 0 || (text->w <= frameW && text->h <= frameH)) return text;
    return placeInBox(text, std::min(text->w, frameW), std::min(text->h, frameH), HAlign::Left,
                      VAlign::Top);
}

}  // namespace

// --- CharMapLabel ---

CharMapLabel* CharMapLabel::create(const std::string& text, const std::string& charMapFile,
                                   int itemWidth, int itemHeight, int startChar) {
    if (itemWidth <= 0 || itemHeight <= 0) {
        log("CharMapLabel: glyph size %dx%d refused", itemWidth, itemHeight);
        return nullptr;
    }
    auto* label = finishCreate(new CharMapLabel());
    if (label == nullptr) return nullptr;
    label->charMap_ = TextureCache::getInstance().addImage(charMapFile);
    if (label->charMap_ != nullptr) label->charMap_->retain();
    label->charMapFile_ = charMapFile;
    label->itemWidth_ = itemWidth;
    label->itemHeight_ = itemHeight;
    label->startChar_ = startChar;
    label->setString(text);
    return label;
}

CharMapLabel::~CharMapLabel() {
    if (charMap_ != nullptr) charMap_->release();
}

void CharMapLabel::setString(const std::string& text) {
    text_ = text;
    setContentSize(
        Size(static_cast<float>(itemWidth_ * text_.size()), static_cast<float>(itemHeight_)));
}

void CharMapLabel::draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t opacity) {
    if (charMap_ == nullptr || charMap_->getPixelsWide() <= 0) return;
    // Glyph sizes are in points; the picture may be drawn at a higher density.
    const float pixelsPerPoint = charMap_->getPixelsWide() / charMap_->getContentSize().width;
    const float glyphW = itemWidth_ * pixelsPerPoint, glyphH = itemHeight_ * pixelsPerPoint;
    const int columns = static_cast<int>(charMap_->getPixelsWide() / glyphW);
    const Rgb& c = getColor();
    const Rgba tint{c.r, c.g, c.b, opacity};
    for (size_t i = 0; i < text_.size(); ++i) {
        const int glyph = static_cast<unsigned char>(text_[i]) - startChar_;
        // Characters the map does not hold leave their cell empty.
        if (glyph < 0 || glyph >= columns) continue;
        const float x0 = static_cast<float>(i * itemWidth_), x1 = x0 + itemWidth_;
        const float y1 = static_cast<float>(itemHeight_);
        const Vec2 corners[4] = {nodeToWorld.apply(Vec2(x0, 0)), nodeToWorld.apply(Vec2(x1, 0)),
                                 nodeToWorld.apply(Vec2(x0, y1)), nodeToWorld.apply(Vec2(x1, y1))};
        renderer.drawQuad(charMap_, Rect(glyph * glyphW, 0, glyphW, glyphH), corners, tint);
    }
}

void CharMapLabel::describe(DumpFields& fields) const {
    fields.image = charMapFile_;
    fields.text = text_;
}

// --- TextLabel ---

TextLabel* TextLabel::createWithSystemFont(const std::string& text, const std::string& fontName,
                                           float fontSize, const Size& dimensions,
                                           HAlign hAlignment, VAlign vAlignment) {
    auto* label = finishCreate(new TextLabel());
    if (label == nullptr) return nullptr;
    label->fontName_ = fontName;
    label->fontSize_ = fontSize;
    label->dimensions_ = dimensions;
    label->hAlignment_ = hAlignment;
    label->vAlignment_ = vAlignment;
    label->text_ = text;
    label->render();
    return label;
}

void TextLabel::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    render();
}

void TextLabel::describe(DumpFields& fields) const { fields.text = text_; }

void TextLabel::render() {
    const float scale = SceneManager::getInstance().getContentScaleFactor();
    const Size boxPoints = dimensions_;
    SDL_Surface* pixels = nullptr;
    FontFile file;
    if (!text_.empty() && findFont(fontName_, text_, file)) {
        const int size = std::max(1, static_cast<int>(std::lround(fontSize_ * scale)));
        if (TTF_Font* font = openFont(file, size)) {
            TTF_SetFontWrappedAlign(font, wrappedAlign(hAlignment_));
            // A wrap width of 0 breaks lines only at newlines.
            const auto wrap = static_cast<Uint32>(std::max(0.0f, boxPoints.width * scale));
#ifdef __EMSCRIPTEN__
            if (!fontCoversText(font, text_)) {
                pixels = renderWithBrowserFonts(text_, size, static_cast<int>(wrap), hAlignment_);
            } else
#endif
                pixels = TTF_RenderUTF8_Blended_Wrapped(font, text_.c_str(),
                                                        SDL_Color{255, 255, 255, 255}, wrap);
            if (pixels == nullptr)
                log("TextLabel: cannot render \"%s\": %s", text_.c_str(), TTF_GetError());
        }
    } else if (!text_.empty()) {
        log("TextLabel: no font found for %s", fontName_.c_str());
    }
    if (pixels != nullptr && boxPoints.width > 0 && boxPoints.height > 0) {
        pixels = placeInBox(pixels, static_cast<int>(std::lround(boxPoints.width * scale)),
                            static_cast<int>(std::lround(boxPoints.height * scale)), hAlignment_,
                            vAlignment_);
    }
    if (pixels != nullptr) pixels = fitFrame(pixels);
    Texture* texture = nullptr;
    if (pixels != nullptr) {
        Image* image = Image::create();
        image->adoptSurface(pixels);
        texture = Texture::createWithImage(image);
    }
    setTexture(texture);
    if (texture == nullptr) {
        // Nothing to draw, but the label still takes up its box.
        setTextureRect(Rect());
        setContentSize(boxPoints);
        return;
    }
    setTextureRect(Rect(0, 0, static_cast<float>(texture->getPixelsWide()),
                        static_cast<float>(texture->getPixelsHigh())));
}

}  // namespace eng
