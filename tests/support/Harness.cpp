/*
 * Drives the application through the engine's own entry points and records what it does. Launching
 * attaches observers, points the engine's files at the data directory and creates the platform;
 * input is then queued with the scene manager and takes effect when a frame is run. The observers
 * append to the log, sound and bridge records that the queries read, and the log has a lock
 * because other threads may write to it. The free functions at the end search the node tree and
 * read what a node reports about itself. A successful launch has to come before frames, pixels or
 * screenshots, since these use the platform directly.
 */
#include "Harness.h"

#include <SDL.h>
#include <cxxabi.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <typeinfo>

#include "AppDelegate.h"
#include "BuildSettings.h"
#include "NativeBridge.h"
#include "TestPlatform.h"
#include "TitleLayer.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Platform.h"
#include "engine/Scene.h"
#include "engine/SceneDump.h"
#include "engine/SceneManager.h"

namespace harness {

namespace {

// Adds a parent before its children, so a search that takes the first match gets the outermost
// node of a branch. The node must not be null; allNodes filters out a null root.
void collect(eng::Node* node, std::vector<eng::Node*>& out) {
    out.push_back(node);
    for (eng::Node* child : node->getChildren()) collect(child, out);
}

}  // namespace

Harness::Harness(Options options) : options_(std::move(options)) {
    dataDir_ = options_.dataDir;
    if (dataDir_.empty()) {
        ownDataDir_ = std::make_unique<TempDir>();
        dataDir_ = ownDataDir_->path();
    }
}

// The order matters. The application ends while the platform and the observers still exist, so its
// last log lines are recorded. The observers capture this object and are detached before its
// members go. A temporary data directory is removed last, after everything that may use it.
Harness::~Harness() {
    // The save's work of this launch ends before its directory goes.
    if (app_) app_->applicationWillEnd();
    eng::SceneManager::getInstance().resetForLaunch();
    detachObservers();
    platform_.reset();
    ownDataDir_.reset();
}

void Harness::attachObservers() {
    eng::setLogSink([this](const std::string& line) {
        std::lock_guard<std::mutex> lock(logMutex_);
        log_.push_back(line);
    });
    eng::SoundEffects::getInstance().setPlayObserver(
        [this](const eng::PlayedEffect& effect) { sounds_.push_back(effect); });
    NativeBridge::setObserver(
        [this](const std::string& method, const std::vector<std::string>& args) {
            bridge_.push_back({method, args});
        });
    // Tests must never start a real browser.
    NativeBridge::setAddressOpener("");
}

void Harness::detachObservers() {
    eng::setLogSink(nullptr);
    eng::SoundEffects::getInstance().setPlayObserver(nullptr);
    NativeBridge::setObserver(nullptr);
}

// Can be called again on the same harness: the application object is kept, while the platform is
// made anew. If that fails, the reason goes into the harness's own log, where a test can read it
// with logLines.
bool Harness::launch() {
    attachObservers();
    eng::Files& files = eng::Files::getInstance();
    files.setResourceRoots({BuildSettings::resourceRoot()});
    files.setWritablePath(dataDir_);

    if (!app_) app_ = std::make_unique<AppDelegate>();
    std::string error;
    platform_ =
        test_support::makePlatform(*app_, true, options_.widthPixels, options_.heightPixels, error);
    if (!platform_) {
        std::lock_guard<std::mutex> lock(logMutex_);
        log_.push_back("harness: " + error);
        return false;
    }
    return platform_->launch();
}

// Needs an earlier launch that created a platform, and returns false without one. Clearing the
// ended flag lets frames run again after the previous run has ended.
bool Harness::relaunch() {
    // Start-up itself puts the engine back as a new process has it; the
    // files are left as the last one's end leaves them.
    if (app_) app_->applicationWillEnd();
    ended_ = false;
    return platform_ && platform_->launch();
}

bool Harness::openTitle() {
    if (!launch() || !relaunch()) return false;
    frames(1);
    clearObserved();
    return screenAs<TitleLayer>() != nullptr;
}

void Harness::frames(int count) {
    // The frame that reports the end still counts as run; after it, further calls do nothing until
    // relaunch clears the flag.
    for (int i = 0; i < count && !ended_; ++i) {
        if (!platform_->runFrame()) ended_ = true;
    }
}

// The condition is tested before the first frame, so nothing runs if it already holds. The limit
// is 30 seconds of real time, not of game time, because the awaited work runs beside the frames.
bool Harness::framesUntil(const std::function<bool()>& done) {
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (ended_ || std::chrono::steady_clock::now() > bound) return false;
        frames(1);
        // The frames run far faster than a display's: leave the file thread the core.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The small subtraction keeps a product that rounds to just above a whole number from costing an
// extra frame. For example, 0.5 gives 29.999 and so 30 frames, 0.51 gives about 30.6 and so 31,
// and 0 gives none.
void Harness::seconds(float seconds) { frames(static_cast<int>(std::ceil(seconds * 60 - 1e-3f))); }

void Harness::down(int id, float x, float y) {
    eng::SceneManager::getInstance().queueTouch(eng::TouchPhase::Began, id, {x, y});
}

void Harness::move(int id, float x, float y) {
    eng::SceneManager::getInstance().queueTouch(eng::TouchPhase::Moved, id, {x, y});
}

void Harness::up(int id, float x, float y) {
    eng::SceneManager::getInstance().queueTouch(eng::TouchPhase::Ended, id, {x, y});
}

void Harness::tap(float x, float y, int id) {
    down(id, x, y);
    frames(1);
    up(id, x, y);
    frames(1);
}

// The centre is worked out once, before any frame runs, so the release lands where the press did
// even if the node moves or is removed in between.
void Harness::tap(const eng::Node* node, int id) {
    eng::Vec2 centre = screenCentre(node);
    tap(centre.x, centre.y, id);
}

void Harness::key(eng::KeyCode code) {
    eng::SceneManager::getInstance().queueKey(code, false);
    eng::SceneManager::getInstance().queueKey(code, true);
    frames(1);
}

std::vector<std::string> Harness::logLines() const {
    std::lock_guard<std::mutex> lock(logMutex_);
    return log_;
}

// Matches the whole line exactly; use loggedStartingWith when the end of a line varies.
bool Harness::logged(const std::string& line) const { return timesLogged(line) > 0; }

bool Harness::loggedStartingWith(const std::string& prefix) const {
    std::lock_guard<std::mutex> lock(logMutex_);
    return std::any_of(log_.begin(), log_.end(),
                       [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

int Harness::timesLogged(const std::string& line) const {
    std::lock_guard<std::mutex> lock(logMutex_);
    return static_cast<int>(std::count(log_.begin(), log_.end(), line));
}

std::vector<std::string> Harness::soundFiles() const {
    std::vector<std::string> files;
    for (const eng::PlayedEffect& effect : sounds_) files.push_back(effect.file);
    return files;
}

void Harness::clearObserved() {
    {
        std::lock_guard<std::mutex> lock(logMutex_);
        log_.clear();
    }
    sounds_.clear();
    bridge_.clear();
}

// The engine's request is checked too, because the flag is set only when a later frame reports the
// end.
bool Harness::ended() const { return ended_ || eng::SceneManager::getInstance().isEndRequested(); }

eng::Scene* Harness::scene() const { return eng::SceneManager::getInstance().getRunningScene(); }

eng::Node* Harness::screen() const {
    eng::Scene* running = scene();
    if (running == nullptr || running->getChildren().empty()) return nullptr;
    return running->getChildren().front();
}

std::string Harness::dumpScene() const { return eng::dumpSceneJson(scene()); }

// Returns transparent black when there is no view or renderer, or when the read fails, so such a
// result does not prove that black was drawn.
eng::Rgba Harness::pixel(float x, float y) const {
    eng::Rgba colour{0, 0, 0, 0};
    eng::View* view = eng::SceneManager::getInstance().getView();
    SDL_Renderer* sdl = platform_->getRenderer().getSDLRenderer();
    if (view == nullptr || sdl == nullptr) return colour;
    eng::Vec2 offset = view->getViewportOffset();
    float scale = view->getScale();
    // Design points count up from the bottom, surface rows down from the top. With scale 2, no
    // offset and a height of 1136, y = 100 reads row 936. y = 0 would give row 1136, one past the
    // last, so the clamp below brings it to 1135.
    SDL_Rect at{static_cast<int>(offset.x + x * scale),
                static_cast<int>(view->getFrameSize().height - (offset.y + y * scale)), 1, 1};
    at.y = std::clamp(at.y, 0, static_cast<int>(view->getFrameSize().height) - 1);
    Uint8 rgba[4] = {0, 0, 0, 0};
    if (SDL_RenderReadPixels(sdl, &at, SDL_PIXELFORMAT_RGBA32, rgba, 4) != 0) return colour;
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

bool Harness::screenshot(const std::string& path) const { return platform_->saveScreenshot(path); }

// Uses the object's runtime class, not the pointer's, and drops the namespaces: eng::Node becomes
// Node. The demangled name is allocated with malloc, so it is copied before being freed; freeing
// null is harmless.
std::string typeOf(const eng::Node* node) {
    if (node == nullptr) return "";
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(*node).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : typeid(*node).name();
    std::free(demangled);
    const size_t colons = name.rfind("::");
    return colons == std::string::npos ? name : name.substr(colons + 2);
}

std::string imageOf(const eng::Node* node) {
    eng::DumpFields fields;
    node->describe(fields);
    return fields.image;
}

std::string textOf(const eng::Node* node) {
    eng::DumpFields fields;
    node->describe(fields);
    return fields.text;
}

std::vector<eng::Node*> allNodes(eng::Node* root) {
    std::vector<eng::Node*> nodes;
    if (root != nullptr) collect(root, nodes);
    return nodes;
}

// Keeps the order of allNodes, which nodeWithImage relies on for its first match. An empty image
// name matches the nodes that have no picture.
std::vector<eng::Node*> nodesWithImage(eng::Node* root, const std::string& image) {
    std::vector<eng::Node*> found;
    for (eng::Node* node : allNodes(root)) {
        if (imageOf(node) == image) found.push_back(node);
    }
    return found;
}

eng::Node* nodeWithImage(eng::Node* root, const std::string& image) {
    std::vector<eng::Node*> found = nodesWithImage(root, image);
    return found.empty() ? nullptr : found.front();
}

eng::Vec2 screenCentre(const eng::Node* node) {
    const eng::Size& size = node->getContentSize();
    return node->convertToWorldSpace({size.width / 2, size.height / 2});
}

}  // namespace harness
