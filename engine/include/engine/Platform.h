// The platform layer: SDL video (a window, or an offscreen software surface
// when headless), the frame pacing, the host's input translated into touches
// and keys for the scene manager, and the phone's background and foreground
// passed on to the application.
#pragma once

#include <memory>
#include <string>

#include "engine/Renderer.h"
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
    std::string title = "quib";
};

class Platform final {
  public:
    // Initialises SDL and opens the window or the offscreen surface. Null
    // with `error` set when there is no display (windowed) or SDL fails.
    static std::unique_ptr<Platform> create(const PlatformOptions& options, std::string& error);
    ~Platform();

    // Puts the engine back as a new process has it, installs the view, asks
    // for the surface format and runs start-up. The
    // app is kept (not owned) for its background and foreground calls, so
    // it must outlive the platform.
    bool launch(Application& app);
    // One frame: host events (headless: only quitting and the background
    // and foreground), then the scene manager's frame, then presenting.
    // Headless frames advance exactly 1/60 s; windowed ones are paced to the
    // frame interval. False once the app asked to end or the window closed.
    bool runFrame();
    bool saveScreenshot(const std::string& path) const { return renderer_->saveScreenshot(path); }
    Renderer& getRenderer() { return *renderer_; }
    bool isHeadless() const { return options_.headless; }
    // The window; null when headless.
    SDL_Window* getWindow() const { return window_; }

  private:
    Platform() = default;
    bool openOffscreen(std::string& error);
    bool openWindow(std::string& error);
    bool startEventQueue(std::string& error);
    // Sleeps out the rest of the frame interval; the seconds since the last frame.
    float waitForFrame();
    void pollHostEvents();
    // True when the event was quitting or a trip to the background or back.
    bool takeLifecycleEvent(const SDL_Event& event);
    PlatformOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    Application* app_ = nullptr;
    unsigned long long lastFrameTicks_ = 0;
    // The arrow keys' fingers: which are down (left, right), and one to put
    // down again at the end of the poll (-1: none).
    bool arrowsHeld_[2] = {false, false};
    int arrowToRegrab_ = -1;
    bool quit_ = false;
    bool videoStarted_ = false;
    bool eventsStarted_ = false;
};

}  // namespace eng
