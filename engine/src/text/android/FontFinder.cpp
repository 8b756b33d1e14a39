// Label fonts on the phone: it has no fontconfig, so one of its own system
// fonts that covers Japanese is taken.
#include "text/FontFinder.h"

#include <unistd.h>

namespace eng {

namespace {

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

}  // namespace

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

}  // namespace eng
