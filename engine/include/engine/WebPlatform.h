// The platform layer in a web browser: the page's canvas through SDL's video
// and renderer, the main loop driven by the display's frames with a fixed
// 1/60 s step, the browser's touches, mouse and keys turned into the phone's
// touches and back key, and the tab's trips to the background and back
// passed on to the application. Web builds only.
#pragma once

#include <memory>
#include <string>

#include "engine/FixedStep.h"
#include "engine/Renderer.h"

struct SDL_Window;
struct SDL_Renderer;

namespace eng {

class Application;
class View;

struct WebPlatformOptions {
    // Steps back to back, unpaced by the display, for replays and tests.
    bool unpaced = false;
    std::string title;  // the window's, as the app names itself
};

class WebPlatform final {
  public:
    // Asks `app` for its surface format, then opens the canvas "#canvas" for
    // drawing to it; null with `error` set when SDL fails. The app is kept
    // (not owned) for start-up and its background and foreground calls.
    static std::unique_ptr<WebPlatform> create(const WebPlatformOptions& options, Application& app,
                                               std::string& error);
    ~WebPlatform();

    // Installs the view and runs the app's start-up.
    bool launch();

    // Hands the loop to the browser and returns at once: every display frame
    // runs as many whole 1/60 s steps as the time since the last one holds
    // (a few at most, so a tab back from the background does not race),
    // then draws and presents once; unpaced, each turn of the browser's event
    // loop runs steps back to back for about 8 ms and then draws once. The
    // platform must stay alive while it runs.
    void run(StepHook beforeStep);

    Renderer& getRenderer() { return *renderer_; }
    // Display frames, drawings and steps since run().
    unsigned long getDisplayFrames() const { return displayFrames_; }
    unsigned long getDraws() const { return draws_; }
    unsigned long getSteps() const { return steps_; }

  private:
    WebPlatform() = default;
    static void onDisplayFrame(void* self);
    void displayFrame();
    // False when the hook stopped the loop before the step.
    bool step();
    void takeSdlEvents();
    WebPlatformOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    Application* app_ = nullptr;
    StepHook beforeStep_;
    unsigned long steps_ = 0;
    unsigned long displayFrames_ = 0;
    unsigned long draws_ = 0;
    FixedStep clock_;
    double lastFrameMs_ = 0;
    bool stopped_ = false;
};

}  // namespace eng
