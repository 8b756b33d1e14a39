// Boots the real application object headlessly on a fresh data directory and
// lets a test play it: frames, touches and keys in design points, and what a
// player or the host would notice: the log, the sound effects with their
// volumes, the host bridge calls, the scene graph and the pixels.
//
// One Harness per test process (the engine's singletons are per process, and
// CTest runs every case in a process of its own).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TempDir.h"
#include "engine/Events.h"
#include "engine/SoundEffects.h"
#include "engine/Types.h"

class AppDelegate;

namespace eng {
class Node;
class Platform;
class Scene;
}  // namespace eng

namespace harness {

using test_support::TempDir;

struct Options {
    // The surface in pixels; 640 x 1136 takes the high-resolution art.
    int widthPixels = 640;
    int heightPixels = 1136;
    // "" makes a fresh temporary directory, removed with the harness.
    std::string dataDir;
};

// One call into the host activity, as the desktop host received it.
struct BridgeCall {
    std::string method;  // "showBrowser", "showAllJNI", "hideAllJNI", "btnTweete"
    std::vector<std::string> args;
};

class Harness final {
  public:
    explicit Harness(Options options = {});
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // Opens the headless surface and runs the start-up sequence; the
    // observers are attached first, so start-up's own lines are seen. False
    // when the platform cannot start.
    bool launch();
    // Drops the running screen and runs start-up again on the same data
    // directory, as the next process start would.
    bool relaunch();
    // The title screen as a player meets it from the second launch on (the
    // first opens how-to-play): launches twice, runs a frame and forgets what
    // was observed so far. False when the title is not what shows.
    bool openTitle();

    // Runs frames; each advances exactly 1/60 s. Stops early once the app
    // has asked to end.
    void frames(int count = 1);
    // Enough frames to cover `seconds` (rounded up).
    void seconds(float seconds);
    // Runs frames until `done` holds, for what the game does beside its
    // frames (the save's file thread); false when it still does not after
    // a bound generous for a loaded machine.
    bool framesUntil(const std::function<bool()>& done);

    // Queued for the next frame; design points, origin bottom-left.
    void down(int id, float x, float y);
    void move(int id, float x, float y);
    void up(int id, float x, float y);
    // Down, one frame, up, one frame.
    void tap(float x, float y, int id = 0);
    // Taps the centre of a node (a button) on screen.
    void tap(const eng::Node* node, int id = 0);
    // A key pressed and released in the next frame, then that frame run.
    void key(eng::KeyCode code = eng::KeyCode::Back);

    // --- what the app did ---
    // The log so far; lines may come from the save's file thread too.
    std::vector<std::string> logLines() const;
    bool logged(const std::string& line) const;
    bool loggedStartingWith(const std::string& prefix) const;
    int timesLogged(const std::string& line) const;
    const std::vector<eng::PlayedEffect>& sounds() const { return sounds_; }
    std::vector<std::string> soundFiles() const;
    const std::vector<BridgeCall>& bridgeCalls() const { return bridge_; }
    // Forgets what was seen so far (log, sounds, bridge calls).
    void clearObserved();
    // True once the app asked the engine to end.
    bool ended() const;

    // --- the screen ---
    eng::Scene* scene() const;
    // The running scene's first child: the screen's layer.
    eng::Node* screen() const;
    template <class T>
    T* screenAs() const {
        return dynamic_cast<T*>(screen());
    }
    std::string dumpScene() const;
    // The colour drawn at a design point in the last frame.
    eng::Rgba pixel(float x, float y) const;
    bool screenshot(const std::string& path) const;

    const std::string& dataDir() const { return dataDir_; }
    eng::Platform& platform() { return *platform_; }

  private:
    void attachObservers();
    void detachObservers();

    Options options_;
    std::string dataDir_;
    std::unique_ptr<TempDir> ownDataDir_;  // when the options named no data folder
    std::unique_ptr<eng::Platform> platform_;
    std::unique_ptr<AppDelegate> app_;
    mutable std::mutex logMutex_;
    std::vector<std::string> log_;
    std::vector<eng::PlayedEffect> sounds_;
    std::vector<BridgeCall> bridge_;
    bool ended_ = false;
};

// --- looking through a node tree ---

// The class name as the scene dump gives it ("TitleLayer"); "" for null.
std::string typeOf(const eng::Node* node);
// The picture a sprite or image button was made from ("" for other nodes).
std::string imageOf(const eng::Node* node);
// The text of a label ("" for other nodes).
std::string textOf(const eng::Node* node);
// Every node below `root` (root included), depth first in drawing order.
std::vector<eng::Node*> allNodes(eng::Node* root);
std::vector<eng::Node*> nodesWithImage(eng::Node* root, const std::string& image);
// The first node with that picture, or null.
eng::Node* nodeWithImage(eng::Node* root, const std::string& image);
// The centre of a node's content rectangle in design points.
eng::Vec2 screenCentre(const eng::Node* node);

template <class T>
std::vector<T*> nodesOf(eng::Node* root) {
    std::vector<T*> found;
    for (eng::Node* node : allNodes(root)) {
        if (auto* typed = dynamic_cast<T*>(node)) found.push_back(typed);
    }
    return found;
}

}  // namespace harness
