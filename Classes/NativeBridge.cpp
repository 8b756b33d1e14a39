// The host bridge. With a Java VM attached each call looks up the host
// class's static method afresh, makes its Java strings, calls, and releases
// every local reference before returning, so the buttons can be pressed any
// number of times in one native frame. Without a VM the desktop host below
// stands in.
#include "NativeBridge.h"

#include <SDL.h>
#include <strings.h>
#ifndef __ANDROID__
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <array>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <thread>

#include "BuildSettings.h"
#include "engine/Jni.h"
#include "engine/Log.h"
#ifdef __EMSCRIPTEN__
#include "engine/Files.h"
#include "engine/WebHost.h"
#endif

#ifndef __ANDROID__
extern char** environ;
#endif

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

// --- The desktop host ---

struct DesktopHost final {
    NativeBridge::Observer observer;
    std::string browserCommand = "xdg-open";
    bool showingAll = false;
};

DesktopHost& desktop() {
    static DesktopHost host;
    return host;
}

std::string orEmpty(const char* text) { return text ? text : ""; }

void notify(const char* method, std::vector<std::string> args) {
    if (desktop().observer) desktop().observer(method, args);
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

#ifdef __ANDROID__
// The phone always has its VM; without one there is no browser to start.
void startBrowser(const std::string&, const char* url) {
    eng::log("NativeBridge: no Java VM to open %s", url);
}
#elif defined(__EMSCRIPTEN__)
// In a web page the browser is already there: a new tab.
void startBrowser(const std::string&, const char* url) { eng::webOpenInNewTab(url); }
#else
// The browser gets the address as one argv entry, never through a shell, so
// nothing in it is interpreted. A detached thread reaps the child, so the
// game neither waits for the browser nor leaves a zombie, and SIGCHLD stays
// as the rest of the program set it.
void startBrowser(const std::string& command, const char* url) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::string program = command;
    std::string address = url;
    char* argv[] = {program.data(), address.data(), nullptr};
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        eng::log("NativeBridge: could not start %s: %s", program.c_str(), std::strerror(error));
        return;
    }
    std::thread([pid] {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}
#endif

void desktopShowBrowser(const char* url) {
    notify(kShowBrowser, {orEmpty(url)});
    if (!isWebAddress(url)) {
        eng::log("NativeBridge: refused to open \"%s\" (only http and https addresses)",
                 orEmpty(url).c_str());
        return;
    }
    eng::log("NativeBridge: opening %s", url);
    const std::string& command = desktop().browserCommand;
    if (!command.empty()) startBrowser(command, url);
}

void desktopSetShowingAll(const char* method, bool showing) {
    notify(method, {});
    desktop().showingAll = showing;
#ifdef __EMSCRIPTEN__
    eng::webSetHostViewsShown(showing);
#endif
    eng::log("NativeBridge: host views %s", showing ? "shown" : "hidden");
}

void desktopTweete(const char* text, const char* imagePath) {
    notify(kTweete, {orEmpty(text), orEmpty(imagePath)});
    const std::string body = orEmpty(text);
#ifdef __EMSCRIPTEN__
    // The page shares through the browser, or copies the text itself.
    eng::webShare(body, eng::Files::getInstance().fullPathForFilename(orEmpty(imagePath)));
    eng::log("NativeBridge: post offered to the browser, picture %s", orEmpty(imagePath).c_str());
    return;
#endif
    if (SDL_SetClipboardText(body.c_str()) == 0) {
        eng::log("NativeBridge: post text on the clipboard, picture %s",
                 orEmpty(imagePath).c_str());
    } else {
        eng::log("NativeBridge: no clipboard (%s), picture %s", SDL_GetError(),
                 orEmpty(imagePath).c_str());
    }
}

}  // namespace

void NativeBridge::showBrowser(const char* url) {
    if (hasJavaVM()) {
        callHost(kShowBrowser, "(Ljava/lang/String;)V", {url});
        return;
    }
    desktopShowBrowser(url);
}

void NativeBridge::showAll() {
    if (hasJavaVM()) {
        callHost(kShowAll, "()V", {});
        return;
    }
    desktopSetShowingAll(kShowAll, true);
}

void NativeBridge::hideAll() {
    if (hasJavaVM()) {
        callHost(kHideAll, "()V", {});
        return;
    }
    desktopSetShowingAll(kHideAll, false);
}

void NativeBridge::btnTweete(const char* text, const char* imagePath) {
    if (hasJavaVM()) {
        callHost(kTweete, "(Ljava/lang/String;Ljava/lang/String;)V", {text, imagePath});
        return;
    }
    desktopTweete(text, imagePath);
}

void NativeBridge::setObserver(Observer observer) { desktop().observer = std::move(observer); }

void NativeBridge::setBrowserCommand(std::string command) {
    desktop().browserCommand = std::move(command);
}

bool NativeBridge::isShowingAll() { return desktop().showingAll; }
