// The host bridge: every call goes to the build's host (eng::Host), which on
// the phone calls the activity's method of the same name over JNI.
#include "NativeBridge.h"

#include <strings.h>

#include <cstring>
#include <initializer_list>

#include "BuildSettings.h"
#include "engine/Host.h"
#include "engine/Log.h"
#include "engine/Quote.h"

namespace {

constexpr const char* kShowBrowser = "showBrowser";
constexpr const char* kShowAll = "showAllJNI";
constexpr const char* kHideAll = "hideAllJNI";
constexpr const char* kTweete = "btnTweete";

struct BridgeState final {
    NativeBridge::Observer observer;
    bool showingAll = false;
};

BridgeState& bridgeState() {
    static BridgeState state;
    return state;
}

std::string orEmpty(const char* text) { return text ? text : ""; }

void notify(const char* method, std::vector<std::string> args) {
    if (bridgeState().observer) bridgeState().observer(method, args);
}

// Web pages and the store's own pages; nothing that runs something on the
// phone (intent:, javascript:, file:, content: and every other scheme).
// Scheme names are case-insensitive; an address with nothing after the
// scheme has nowhere to go.
bool isOpenableAddress(const char* url) {
    if (!url) return false;
    for (const char* scheme : {"http://", "https://", "market:"}) {
        const size_t length = std::strlen(scheme);
        if (strncasecmp(url, scheme, length) == 0 && url[length] != '\0') return true;
    }
    return false;
}

void setShowingAll(const char* method, bool showing) {
    notify(method, {});
    bridgeState().showingAll = showing;
    eng::Host::getInstance().setViewsShown(showing);
    eng::log("NativeBridge: host views %s", showing ? "shown" : "hidden");
}

}  // namespace

void NativeBridge::showBrowser(const char* url) {
    notify(kShowBrowser, {orEmpty(url)});
    if (!isOpenableAddress(url)) {
        eng::log("NativeBridge: refused to open \"%s\" (only http, https and market: addresses)",
                 eng::escapeForMessage(orEmpty(url)).c_str());
        return;
    }
    eng::log("NativeBridge: opening %s", eng::escapeForMessage(url).c_str());
    eng::Host::getInstance().openAddress(url);
}

void NativeBridge::showAll() { setShowingAll(kShowAll, true); }

void NativeBridge::hideAll() { setShowingAll(kHideAll, false); }

void NativeBridge::btnTweete(const char* text, const char* imagePath, const std::string& url) {
    std::vector<std::string> args{orEmpty(text), orEmpty(imagePath)};
    if (!url.empty()) args.push_back(url);
    notify(kTweete, args);
    eng::Host::getInstance().sharePost(orEmpty(text), orEmpty(imagePath), url);
}

eng::ActivityMethods NativeBridge::hostActivity() {
    eng::ActivityMethods methods;
    methods.classPath = BuildSettings::kHostClassPath;
    methods.openAddress = kShowBrowser;
    methods.showViews = kShowAll;
    methods.hideViews = kHideAll;
    methods.sharePost = kTweete;
    return methods;
}

void NativeBridge::setObserver(Observer observer) { bridgeState().observer = std::move(observer); }

void NativeBridge::setAddressOpener(std::string command) {
    eng::Host::getInstance().setAddressOpener(std::move(command));
}

bool NativeBridge::isShowingAll() { return bridgeState().showingAll; }
