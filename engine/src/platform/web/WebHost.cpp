// The browser page's host. The page's half of it lives on the object of
// `Module` the program names (ProgramSettings::pageHostObject), set up by
// the page's script before the game starts; each call is a no-op where it
// is missing.
#include <emscripten.h>

#include <vector>

#include "engine/Files.h"
#include "engine/Host.h"
#include "engine/Log.h"
#include "engine/PageHost.h"

namespace eng {

namespace {

class WebHost final : public Host {
  public:
    void openAddress(const std::string& url) override { callPageHost("openInNewTab", url.c_str()); }
    // The page shares through the browser, or copies the text itself.
    void sharePost(const std::string& text, const std::string& picture,
                   const std::string& url) override {
        const std::string path = Files::getInstance().fullPathForFilename(picture);
        callPageHost("share", text.c_str(), path.c_str(), url.c_str());
        log("Host: post offered to the browser, picture %s", picture.c_str());
    }
    void setViewsShown(bool shown) override { callPageHost(shown ? "showViews" : "hideViews"); }
    // The page calls back (runFileChanges) once it may; changes asked for
    // meanwhile wait for that one call.
    void changeWritableFiles(std::function<void()> change) override {
        fileChanges_.push_back(std::move(change));
        callPageHost("changeFiles");
    }
    // The files are in memory, kept current by the other tabs' messages.
    void workOnWritableFiles(std::function<void()> work) override { work(); }
    void finishWritableFileWork() override {}
    void keepWritableFiles() override { callPageHost("keepFiles"); }
    // The page calls back (runWhenFilesKept) once its store holds every change.
    void whenWritableFilesKept(std::function<void()> then) override {
        whenKept_.push_back(std::move(then));
        callPageHost("whenFilesKept");
    }
    void runFileChanges() { runAll(fileChanges_); }
    void runWhenFilesKept() { runAll(whenKept_); }
    // The page of its own tab or the installed app can leave through its
    // history; another site's frame cannot.
    bool mayQuit() const override { return askPageHost("mayQuit"); }
    // The browser is already there.
    void setAddressOpener(std::string) override {}

  private:
    // Those asked for by the time of the call, in order; more asked for
    // meanwhile wait for the next call.
    static void runAll(std::vector<std::function<void()>>& calls) {
        std::vector<std::function<void()>> due;
        due.swap(calls);
        for (auto& call : due) call();
    }

    std::vector<std::function<void()>> fileChanges_;
    std::vector<std::function<void()>> whenKept_;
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

// The page's call once its store holds every change asked for so far.
extern "C" EMSCRIPTEN_KEEPALIVE void eng_host_run_when_files_kept() {
    eng::webHost().runWhenFilesKept();
}
