// The platform: the one loop every build runs (a desktop window, headless,
// the browser page, the phone), over the part each platform provides
// (platform/common/PlatformBackend.h). A display frame is the same
// everywhere: the host's events, the fixed 1/60 s steps the platform's clock
// calls for with the step hook before each, then one drawing, presented.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/FixedStep.h"
#include "engine/Renderer.h"
#include "engine/SceneManager.h"
#include "engine/Types.h"

struct SDL_Window;

namespace eng {

class Application;
class PlatformBackend;
class HostEvents;

struct PlatformOptions {
    // An offscreen surface that no host input reaches, stepped exactly one
    // step a frame, so replays are exact (desktop builds).
    bool headless = false;
    // Steps back to back, unpaced by the display, for replays and tests
    // (the browser).
    bool unpaced = false;
    // The surface's size, which the program gives: the offscreen frame's, or
    // the window's; `fitScreen` shrinks a window, keeping its shape, to fit
    // the screen it opens on.
    int widthPixels = 0;
    int heightPixels = 0;
    bool fitScreen = false;
    std::string title;  // the window's, as the app names itself
};

class Platform final {
  public:
    // Asks the app for its surface format, then has this build's platform
    // make its surface to it; a surface with fewer bits than asked is
    // logged. Null with `error` set when the platform cannot start (no
    // display for a window, SDL failing). The app is kept (not owned) for
    // its start-up, background and foreground calls, so it must outlive the
    // platform.
    static std::unique_ptr<Platform> create(const PlatformOptions& options, Application& app,
                                            std::string& error);
    ~Platform();

    // Puts the engine back as a new process has it, installs the view and
    // runs the app's start-up.
    bool launch();
    // One display frame: the host's events, then the steps the clock calls
    // for (headless exactly one; a window or page as many whole 1/60 s
    // steps as the time since the last frame holds, a few at most, so a
    // stall does not race), then, if any step ran, one drawing, presented.
    // False once the app asked to end, the host quit or the step hook
    // stopped the run.
    bool runFrame();
    // Runs display frames, calling `afterFrame` after each, until a frame or
    // `afterFrame` returns false, then calls `finished` and the app's
    // applicationWillEnd: a native loop on the desktop and the phone, which
    // returns when finished; the browser's main loop in a page, which
    // returns at once. The platform must stay alive until finished.
    void run(std::function<bool()> afterFrame, std::function<void()> finished);
    // Called before every step from now on, so that input keyed to steps
    // lands on its step however many a frame runs.
    void setStepHook(StepHook beforeStep) { beforeStep_ = std::move(beforeStep); }
    // The page covers the game (a browser's hint over it): held keys and
    // fingers are let go and the app hears that the player lost sight of it.
    void lostSight();

    bool saveScreenshot(const std::string& path) const;
    Renderer& getRenderer();
    // The window; null when headless.
    SDL_Window* getWindow() const;
    // The bits the surface has, which may be more than the app asked for.
    const SurfaceFormat& getSurfaceFormat() const;
    // Display frames, drawings and steps since launch.
    unsigned long getDisplayFrames() const { return displayFrames_; }
    unsigned long getDraws() const { return draws_; }
    unsigned long getSteps() const { return steps_; }

  private:
    Platform() = default;
    void draw();
    Application* app_ = nullptr;
    std::unique_ptr<HostEvents> events_;
    std::unique_ptr<PlatformBackend> backend_;
    StepHook beforeStep_;
    unsigned long displayFrames_ = 0;
    unsigned long draws_ = 0;
    unsigned long steps_ = 0;
};

}  // namespace eng
