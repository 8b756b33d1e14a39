// The page's half of these lives on `Module.quibHost`, set up by the page's
// script before the game starts; each call is a no-op where it is missing.
#include "engine/WebHost.h"

#include <emscripten.h>

namespace eng {

namespace {

// clang-format off
EM_JS(void, callHost, (const char* method, const char* first, const char* second), {
    const host = Module['quibHost'];
    const name = UTF8ToString(method);
    if (host && typeof host[name] === 'function') {
        host[name](first ? UTF8ToString(first) : "", second ? UTF8ToString(second) : "");
    }
});
// clang-format on

}  // namespace

void webOpenInNewTab(const std::string& url) { callHost("openInNewTab", url.c_str(), nullptr); }

void webShare(const std::string& text, const std::string& picturePath) {
    callHost("share", text.c_str(), picturePath.c_str());
}

void webSetHostViewsShown(bool shown) {
    callHost(shown ? "showViews" : "hideViews", nullptr, nullptr);
}

void webPersistWritableFiles() { callHost("persist", nullptr, nullptr); }

}  // namespace eng
