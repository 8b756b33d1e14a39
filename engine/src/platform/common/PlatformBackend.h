// The platform contract: what each platform provides to the one loop
// (engine/Platform.h, run in platform/common/Platform.cpp). Each platform's
// source set implements it once and defines openBackend:
//   platform/sdl/SdlPlatform.cpp   a desktop window, headless, the phone
//   platform/web/WebPlatform.cpp   the browser page's canvas
// A backend makes the drawing surface and its renderer, hands its host's
// events to HostEvents (input, resizes, quitting, background and
// foreground), keeps the clock that says how many steps a display frame
// runs, and runs the loop: a native while, or the browser's main loop.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/Platform.h"
#include "engine/Renderer.h"
#include "engine/SceneManager.h"
#include "platform/common/FrameClock.h"

struct SDL_Window;

namespace eng {

class HostEvents;

class PlatformBackend {
  public:
    virtual ~PlatformBackend() = default;
    // Where the host's events go from now on; called once, before launch.
    virtual void listen(HostEvents& events) = 0;
    // Hands over what the host queued since the last frame (a browser
    // hands its input over as it comes, between frames).
    virtual void pollEvents() = 0;
    virtual FrameClock& getClock() = 0;
    virtual Renderer& getRenderer() = 0;
    // The bits the surface has.
    virtual const SurfaceFormat& getSurfaceFormat() const = 0;
    // The window; null when there is none (headless).
    virtual SDL_Window* getWindow() const = 0;
    // Runs `frame` until it returns false: a native while that returns
    // then, or the browser's main loop, which returns at once.
    virtual void runLoop(std::function<bool()> frame) = 0;
};

// This build's platform, its surface made to `asked`; null with `error`
// set when it cannot start.
std::unique_ptr<PlatformBackend> openBackend(const PlatformOptions& options,
                                             const SurfaceFormat& asked, std::string& error);

}  // namespace eng
