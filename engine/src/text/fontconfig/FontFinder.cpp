// Label fonts on the desktop: fontconfig finds one for the name, switching
// to another font when that one lacks glyphs of the text (the font names
// the game asks for are phone fonts that Linux lacks, and the text can be
// Japanese).
#include "text/FontFinder.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace eng {

namespace {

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

}  // namespace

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

}  // namespace eng
