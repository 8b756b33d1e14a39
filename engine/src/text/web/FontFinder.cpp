// Label fonts in a browser: the page has no font files of its own.
#include "text/FontFinder.h"

namespace eng {

// A browser has no font files to look in: the web build packs one subset of
// a Japanese face at this path, covering every text the game can show.
bool findFont(const std::string& /*name*/, const std::string& /*text*/, FontFile& out) {
    out.path = "/fonts/labels.otf";
    out.index = 0;
    return true;
}

}  // namespace eng
