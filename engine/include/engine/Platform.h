// The platform layer: SDL video (a window, or an offscreen software surface
// when headless), the frame pacing, the host's input translated into touches
// and keys for the scene manager, and the phone's background and foreground
// passed on to the application.
#pragma once

#include <memory>
#include <string>

#include "engine/ArrowKeyFingers.h"
#include "engine/FixedStep.h"
#include "engine/Renderer.h"
#include "engine/SceneManager.h"
#include "engine/Types.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
union SDL_Event;

namespace eng {

class Application;

struct PlatformOptions {
    bool headless = false;
    int widthPixels = 0;  // 0: the default, fitting a 1080p screen
    int heightPixels = 0;
    std::string title;  // the window's, as the app names itself
};

class Platform final {
  public:
    // Asks the app for its surface format, then initialises SDL and opens
    // the window or the offscreen surface to it; a surface with fewer bits
    // than asked is logged. Null with `error` set when there is no display
    // (windowed) or SDL fails. The app is kept (not owned) for its start-up,
    // background and foreground calls, so it must outlive the platform.
    static std::unique_ptr<Platform> create(const PlatformOptions& options, Application& app,
                                            std::string& error);
    ~Platform();

    // Puts the engine back as a new process has it, installs the view and
    // runs the app's start-up.
    bool launch();
    // One frame: host events (headless: only quitting and the background
    // and foreground), then the scene manager's steps, then drawing once and
    // presenting. Headless frames are exactly one 1/60 s step; windowed ones
    // are paced to the frame interval and run the fixed 1/60 s steps the
    // time since the last one holds (a few at most, so a stalled window
    // does not race). False once the app asked to end, the window closed or
    // the step hook stopped the run.
    bool runFrame();
    // Called before every step from now on, headless or windowed, so that
    // input keyed to steps lands on its step however many a frame runs.
    void setStepHook(StepHook beforeStep) { beforeStep_ = std::move(beforeStep); }
    bool saveScreenshot(const std::string& path) const { return renderer_->saveScreenshot(path); }
    Renderer& getRenderer() { return *renderer_; }
    // The window; null when headless.
    SDL_Window* getWindow() const { return window_; }
    // The bits the surface has, which may be more than the app asked for.
    const SurfaceFormat& getSurfaceFormat() const { return surfaceFormat_; }

  private:
    Platform() = default;
    bool openOffscreen(std::string& error);
    bool openWindow(const SurfaceFormat& asked, std::string& error);
    bool startEventQueue(std::string& error);
    // Sleeps out the rest of the frame interval; the seconds since the last frame.
    double waitForFrame();
    void pollHostEvents();
    // True when the event was quitting or a trip to the background or back.
    bool takeLifecycleEvent(const SDL_Event& event);
    // False when the hook stopped the run before the next step.
    bool beginStep();
    PlatformOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    SurfaceFormat surfaceFormat_;
    Application* app_ = nullptr;
    unsigned long long lastFrameTicks_ = 0;
    FixedStep clock_;
    ArrowKeyFingers arrows_;
    StepHook beforeStep_;
    unsigned long steps_ = 0;
    bool quit_ = false;
    // Trips to the background and back reach the app only once it was launched.
    bool launched_ = false;
    bool videoStarted_ = false;
    bool eventsStarted_ = false;
};

}  // namespace eng
