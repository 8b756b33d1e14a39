// The host bridge. With a Java VM attached each call looks up the host
// class's static method afresh, makes its Java strings, calls, and releases
// every local reference before returning, so the buttons can be pressed any
// number of times in one native frame. Without a VM the engine's host of
// the build (the desktop program's, the browser page's) stands in.
#include "NativeBridge.h"

#include <strings.h>

#include <array>
#include <cstring>
#include <initializer_list>

#include "BuildSettings.h"
#include "engine/Host.h"
#include "engine/Jni.h"
#include "engine/Log.h"

namespace {

constexpr const char* kShowBrowser = "showBrowser";
constexpr const char* kShowAll = "showAllJNI";
constexpr const char* kHideAll = "hideAllJNI";
constexpr const char* kTweete = "btnTweete";

// --- The JNI route ---

constexpr size_t kMaxStringArgs = 2;

// Java exceptions thrown by the host are logged and cleared here: one failed
// share sheet must not take the game down with it.
void callHost(const char* method, const char* signature, std::initializer_list<const char*> args) {
    eng::JniMethod info;
    if (!eng::Jni::findStaticMethod(info, BuildSettings::kHostClassPath, method, signature)) {
        return;
    }
    std::array<jstring, kMaxStringArgs> made{};
    std::array<jvalue, kMaxStringArgs> values{};
    size_t count = 0;
    for (const char* arg : args) {
        jstring string = count < made.size() ? eng::Jni::newString(info.env, arg) : nullptr;
        if (!string) break;
        made[count] = string;
        values[count].l = string;
        ++count;
    }
    if (count == args.size()) {
        info.env->CallStaticVoidMethodA(info.classId, info.methodId, values.data());
        const std::string context = std::string(method) + " threw";
        eng::Jni::clearException(info.env, context.c_str());
    }
    for (size_t i = 0; i < count; ++i) info.env->DeleteLocalRef(made[i]);
    info.env->DeleteLocalRef(info.classId);
}

bool hasJavaVM() { return eng::Jni::getJavaVM() != nullptr; }

// --- The engine's host ---

struct HostState final {
    NativeBridge::Observer observer;
    bool showingAll = false;
};

HostState& hostState() {
    static HostState state;
    return state;
}

std::string orEmpty(const char* text) { return text ? text : ""; }

void notify(const char* method, std::vector<std::string> args) {
    if (hostState().observer) hostState().observer(method, args);
}

// Scheme names are case-insensitive; an address with nothing after the
// scheme has nowhere to go.
bool isWebAddress(const char* url) {
    if (!url) return false;
    for (const char* scheme : {"http://", "https://"}) {
        const size_t length = std::strlen(scheme);
        if (strncasecmp(url, scheme, length) == 0 && url[length] != '\0') return true;
    }
    return false;
}

void hostShowBrowser(const char* url) {
    notify(kShowBrowser, {orEmpty(url)});
    if (!isWebAddress(url)) {
        eng::log("NativeBridge: refused to open \"%s\" (only http and https addresses)",
                 orEmpty(url).c_str());
        return;
    }
    eng::log("NativeBridge: opening %s", url);
    eng::Host::getInstance().openAddress(url);
}

void hostSetShowingAll(const char* method, bool showing) {
    notify(method, {});
    hostState().showingAll = showing;
    eng::Host::getInstance().setViewsShown(showing);
    eng::log("NativeBridge: host views %s", showing ? "shown" : "hidden");
}

void hostTweete(const char* text, const char* imagePath) {
    notify(kTweete, {orEmpty(text), orEmpty(imagePath)});
    eng::Host::getInstance().sharePost(orEmpty(text), orEmpty(imagePath));
}

}  // namespace

void NativeBridge::showBrowser(const char* url) {
    if (hasJavaVM()) {
        callHost(kShowBrowser, "(Ljava/lang/String;)V", {url});
        return;
    }
    hostShowBrowser(url);
}

void NativeBridge::showAll() {
    if (hasJavaVM()) {
        callHost(kShowAll, "()V", {});
        return;
    }
    hostSetShowingAll(kShowAll, true);
}

void NativeBridge::hideAll() {
    if (hasJavaVM()) {
        callHost(kHideAll, "()V", {});
        return;
    }
    hostSetShowingAll(kHideAll, false);
}

void NativeBridge::btnTweete(const char* text, const char* imagePath) {
    if (hasJavaVM()) {
        callHost(kTweete, "(Ljava/lang/String;Ljava/lang/String;)V", {text, imagePath});
        return;
    }
    hostTweete(text, imagePath);
}

void NativeBridge::setObserver(Observer observer) { hostState().observer = std::move(observer); }

void NativeBridge::setAddressOpener(std::string command) {
    eng::Host::getInstance().setAddressOpener(std::move(command));
}

bool NativeBridge::isShowingAll() { return hostState().showingAll; }
