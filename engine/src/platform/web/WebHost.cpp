// The browser page's host. The page's half of it lives on `Module.quibHost`,
// set up by the page's script (proj.web/pre.js) before the game starts; each
// call is a no-op where it is missing.
#include <emscripten.h>

#include <vector>

#include "engine/Files.h"
#include "engine/Host.h"
#include "engine/Log.h"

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
// Whether the page can leave through its history (proj.web/history-back.js):
// the page of its own tab or the installed app, not another site's frame.
EM_JS(bool, pageMayLeave, (), {
    const host = Module['quibHost'];
    return !!(host && typeof host['mayQuit'] === 'function' && host['mayQuit']());
});
// clang-format on

class WebHost final : public Host {
  public:
    void openAddress(const std::string& url) override {
        callHost("openInNewTab", url.c_str(), nullptr);
    }
    // The page shares through the browser, or copies the text itself.
    void sharePost(const std::string& text, const std::string& picture) override {
        const std::string path = Files::getInstance().fullPathForFilename(picture);
        callHost("share", text.c_str(), path.c_str());
        log("Host: post offered to the browser, picture %s", picture.c_str());
    }
    void setViewsShown(bool shown) override {
        callHost(shown ? "showViews" : "hideViews", nullptr, nullptr);
    }
    // The page calls back (runFileChanges) once it may; changes asked for
    // meanwhile wait for that one call.
    void changeWritableFiles(std::function<void()> change) override {
        fileChanges_.push_back(std::move(change));
        callHost("changeFiles", nullptr, nullptr);
    }
    void keepWritableFiles() override { callHost("keepFiles", nullptr, nullptr); }
    void runFileChanges() {
        std::vector<std::function<void()>> changes;
        changes.swap(fileChanges_);
        for (auto& change : changes) change();
    }
    bool mayQuit() const override { return pageMayLeave(); }
    // The browser is already there.
    void setAddressOpener(std::string) override {}

  private:
    std::vector<std::function<void()>> fileChanges_;
};

WebHost& webHost() {
    static WebHost host;
    return host;
}

}  // namespace

Host& Host::getInstance() { return webHost(); }

}  // namespace eng

// The page's call, with the writable files freshly read under its lock:
// what the game asked to change is changed now, and the page writes it back.
extern "C" EMSCRIPTEN_KEEPALIVE void eng_host_run_file_changes() {
    eng::webHost().runFileChanges();
}
