// The phone's host in the engine. The game reaches the activity itself, over
// JNI, whenever the process has its Java VM (always, on the phone); this host
// answers only what needs no activity.
#include "engine/Host.h"
#include "engine/Log.h"

namespace eng {

namespace {

class AndroidHost final : public Host {
  public:
    // Without the VM there is no browser to start.
    void openAddress(const std::string& url) override {
        log("Host: no Java VM to open %s", url.c_str());
    }
    void sharePost(const std::string&, const std::string&) override {}
    void setViewsShown(bool) override {}
    void changeWritableFiles(std::function<void()> change) override { change(); }
    void keepWritableFiles() override {}
    bool mayQuit() const override { return true; }
    void setAddressOpener(std::string) override {}
};

}  // namespace

Host& Host::getInstance() {
    static AndroidHost host;
    return host;
}

}  // namespace eng
