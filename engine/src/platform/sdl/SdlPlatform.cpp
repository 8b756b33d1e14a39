// The SDL platform's part of the platform contract (desktop window,
// headless, phone): the window (or, headless, an offscreen software surface
// stepped one step a frame), the frame pacing, and SDL's events handed to
// the one input translation. Needs SDL video for the window; headless needs
// no display at all, only SDL's event queue.

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/SceneManager.h"
#include "engine/SoundEffects.h"
#include "engine/Texture.h"
#include "platform/common/HostEvents.h"
#include "platform/common/PlatformBackend.h"
#include "platform/common/SdlSurfaceFormat.h"

namespace eng {

namespace {

Size fittedToScreen(Size size) {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.h <= 0) return size;
    // A small screen gets a smaller window of the same shape.
    const float fit = std::min(1.0f, std::min(usable.w / size.width, usable.h / size.height));
    return Size(std::floor(size.width * fit), std::floor(size.height * fit));
}

// Without a display SDL quietly picks its offscreen driver, and the game
// would run on in a window nobody can see. Asked for by name, it is meant.
bool fellBackToInvisibleVideo() {
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    return driver != nullptr && SDL_strcmp(driver, "offscreen") == 0 &&
           (asked == nullptr || SDL_strcasecmp(asked, "offscreen") != 0);
}

// While SDL looks for a display, the libraries it tries write complaints of
// their own to stderr (Wayland's about XDG_RUNTIME_DIR, for one). They are
// held back and passed on only if a display is found: without one, the
// program's own single line says what to do.
class HeldStderr {
  public:
    HeldStderr() {
        std::fflush(stderr);
        held_ = std::tmpfile();
        saved_ = held_ != nullptr ? dup(STDERR_FILENO) : -1;
        if (saved_ >= 0 && dup2(fileno(held_), STDERR_FILENO) < 0) {
            close(saved_);
            saved_ = -1;
        }
    }
    ~HeldStderr() { release(false); }
    HeldStderr(const HeldStderr&) = delete;
    HeldStderr& operator=(const HeldStderr&) = delete;

    // Puts stderr back, passing on what was held when `pass`.
    void release(bool pass) {
        if (saved_ >= 0) {
            std::fflush(stderr);
            dup2(saved_, STDERR_FILENO);
            close(saved_);
            saved_ = -1;
            if (pass) {
                std::rewind(held_);
                char chunk[512];
                size_t got = 0;
                while ((got = std::fread(chunk, 1, sizeof chunk, held_)) > 0) {
                    std::fwrite(chunk, 1, got, stderr);
                }
            }
        }
        if (held_ != nullptr) std::fclose(held_);
        held_ = nullptr;
    }

  private:
    std::FILE* held_ = nullptr;
    int saved_ = -1;
};

HostKey hostKeyOf(const SDL_Keysym& key) {
    switch (key.sym) {
        case SDLK_LEFT:
            return HostKey::ArrowLeft;
        case SDLK_RIGHT:
            return HostKey::ArrowRight;
        case SDLK_UP:
            return HostKey::ArrowUp;
        case SDLK_DOWN:
            return HostKey::ArrowDown;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return HostKey::Enter;
        case SDLK_SPACE:
            return HostKey::Space;
        case SDLK_TAB:
            return (key.mod & KMOD_SHIFT) != 0 ? HostKey::BackTab : HostKey::Tab;
        case SDLK_ESCAPE:
            return HostKey::Escape;
        case SDLK_BACKSPACE:
            return HostKey::Backspace;
        case SDLK_AC_BACK:
            return HostKey::SystemBack;
        default:
            return HostKey::Other;
    }
}

double secondsNow() {
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

// Vsync alone would run a 120 Hz display at 120 frames a second, drawing
// frames no step changed; the rest of each step's time is slept away.
void sleepOutFrameInterval(double lastFrame) {
    const double interval = FixedStep::kStepSeconds;
    for (double remaining = interval - (secondsNow() - lastFrame); remaining > 0;
         remaining = interval - (secondsNow() - lastFrame)) {
        // SDL_Delay may oversleep by a millisecond; the last one is spun.
        if (remaining > 0.002) SDL_Delay(static_cast<Uint32>((remaining - 0.001) * 1000));
    }
}

class SdlPlatform final : public PlatformBackend {
  public:
    explicit SdlPlatform(const PlatformOptions& options) : options_(options) {}
    ~SdlPlatform() override;
    bool openOffscreen(std::string& error);
    bool openWindow(const SurfaceFormat& asked, std::string& error);
    bool startEventQueue(std::string& error);
    void makeRenderer() {
        renderer_ = std::make_unique<Renderer>(sdlRenderer_);
        renderer_->setFrameSurface(surface_);
    }

    void listen(HostEvents& events) override { events_ = &events; }
    void pollEvents() override;
    FrameClock& getClock() override { return *clock_; }
    Renderer& getRenderer() override { return *renderer_; }
    const SurfaceFormat& getSurfaceFormat() const override { return surfaceFormat_; }
    SDL_Window* getWindow() const override { return window_; }
    void runLoop(std::function<bool()> frame) override {
        while (frame()) {
        }
    }

  private:
    // True when the event was quitting, a trip to the background or back,
    // or the window losing focus or sight.
    bool takeLifecycleEvent(const SDL_Event& event);
    // True when the event was the window coming into or going out of sight.
    bool takeSightEvent(Uint8 what);
    void takeInput(const SDL_Event& event);
    HostPoint inWindow(float x, float y) const;
    PlatformOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    SurfaceFormat surfaceFormat_;
    std::unique_ptr<FrameClock> clock_;
    HostEvents* events_ = nullptr;
    bool videoStarted_ = false;
    bool eventsStarted_ = false;
    [[maybe_unused]] bool inSight_ = true;  // read only where windows tell of it
};

bool SdlPlatform::openOffscreen(std::string& error) {
    const int w = options_.widthPixels, h = options_.heightPixels;
    // The layout textures are uploaded in, so opaque copies are plain copies
    // and the renderer's own copies write its pixels directly. Its 8 bits a
    // channel with alpha meet any colour request of up to 8 bits; it has no
    // depth or stencil buffer, which drawing back to front never needs.
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface_ != nullptr) sdlRenderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (sdlRenderer_ == nullptr) {
        error = std::string("cannot make a ") + std::to_string(w) + "x" + std::to_string(h) +
                " offscreen surface: " + SDL_GetError();
        return false;
    }
    surfaceFormat_ = formatOfPixels(surface_->format->format);
    clock_ = std::make_unique<OneStepClock>();
    return true;
}

bool SdlPlatform::startEventQueue(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot start SDL's event queue: ") + SDL_GetError();
        return false;
    }
    eventsStarted_ = true;
    return true;
}

bool SdlPlatform::openWindow(const SurfaceFormat& asked, std::string& error) {
    HeldStderr held;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 || SDL_GetNumVideoDisplays() < 1) {
        error = std::string("no display to open a window on (") + SDL_GetError() +
                ")";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    if (fellBackToInvisibleVideo()) {
        error = "no display to open a window on";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    held.release(true);
    videoStarted_ = true;
    // SDL reads these when its renderer makes an OpenGL context for the
    // window (making the window anew for OpenGL if it must).
    requestContextFormat(asked);
    Size size(static_cast<float>(options_.widthPixels), static_cast<float>(options_.heightPixels));
    if (options_.fitScreen) size = fittedToScreen(size);
    window_ =
        SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         static_cast<int>(size.width), static_cast<int>(size.height),
                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ == nullptr) {
        error = std::string("cannot open a window (") + SDL_GetError() + ")";
        return false;
    }
    sdlRenderer_ =
        SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (sdlRenderer_ == nullptr) {
        sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (sdlRenderer_ == nullptr) {
        error =
            std::string("cannot draw in the window (") + SDL_GetError() + ")";
        return false;
    }
    // Making the window (anew for OpenGL, on some drivers) hides and shows
    // it: that says nothing of where the player looks.
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_WINDOWEVENT);
    // A renderer without OpenGL draws into the window's own pixels.
    surfaceFormat_ = surfaceBitsOf(window_);
    clock_ = std::make_unique<PacedClock>(secondsNow, sleepOutFrameInterval);
    return true;
}

SdlPlatform::~SdlPlatform() {
    if (sdlRenderer_ != nullptr) {
        Texture::forgetRenderer(sdlRenderer_);
        SDL_DestroyRenderer(sdlRenderer_);
    }
    SDL_FreeSurface(surface_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (eventsStarted_) SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

void SdlPlatform::pollEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (takeLifecycleEvent(event)) continue;
        // Headless runs take their input from the script alone, so replays stay exact.
        if (window_ != nullptr) takeInput(event);
    }
}

// Window coordinates, which are not pixels on high-density screens.
HostPoint SdlPlatform::inWindow(float x, float y) const {
    int w = 1, h = 1;
    SDL_GetWindowSize(window_, &w, &h);
    return HostPoint{x, y, static_cast<float>(w), static_cast<float>(h)};
}

void SdlPlatform::takeInput(const SDL_Event& event) {
    switch (event.type) {
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) events_->resized();
            break;
        case SDL_MOUSEMOTION:
            // Touch screens also report their fingers as a mouse; those come as fingers.
            if (event.motion.which == SDL_TOUCH_MOUSEID) break;
            events_->mouse(TouchPhase::Moved, false,
                           inWindow(static_cast<float>(event.motion.x),
                                    static_cast<float>(event.motion.y)));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID) break;
            events_->mouse(
                event.type == SDL_MOUSEBUTTONDOWN ? TouchPhase::Began : TouchPhase::Ended,
                event.button.button == SDL_BUTTON_LEFT,
                inWindow(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
            // Finger positions come as fractions of the window.
            events_->finger(event.type == SDL_FINGERDOWN     ? TouchPhase::Began
                            : event.type == SDL_FINGERMOTION ? TouchPhase::Moved
                                                             : TouchPhase::Ended,
                            event.tfinger.fingerId,
                            HostPoint{event.tfinger.x, event.tfinger.y, 1, 1});
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            events_->key(hostKeyOf(event.key.keysym), event.type == SDL_KEYUP,
                         event.key.repeat != 0,
                         (event.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0);
            break;
        default:
            break;
    }
}

// A window is out of sight from when it loses focus, goes down or is hidden
// until it is shown or focused again; only the first of those events counts.
// The phone's activity sends them as it goes to the background, where the
// app's background call freezes the game instead, as it always has.
bool SdlPlatform::takeSightEvent(Uint8 what) {
#if defined(__ANDROID__)
    static_cast<void>(what);
    return false;
#else
    switch (what) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            inSight_ = true;
            return false;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            if (inSight_) events_->lostSight();
            inSight_ = false;
            return true;
        default:
            return false;
    }
#endif
}

// The phone's SDL queues these as the activity pauses and resumes (on the
// desktop nothing sends them: a minimised window is still in the
// foreground, though the player has looked away from it, as from a window
// without focus). Taken here rather than in an event watch, they reach the app
// on the game's own thread, between frames. While the activity is paused,
// SDL holds this thread inside the poll, so both calls usually come in the
// same frame, in order, once the player is back.
bool SdlPlatform::takeLifecycleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            events_->quit();
            return true;
        case SDL_APP_DIDENTERBACKGROUND:
            events_->enteredBackground();
            return true;
        case SDL_APP_WILLENTERFOREGROUND:
            events_->enteringForeground();
            return true;
        case SDL_WINDOWEVENT:
            return takeSightEvent(event.window.event);
        default:
            return false;
    }
}

}  // namespace

std::unique_ptr<PlatformBackend> openBackend(const PlatformOptions& options,
                                             const SurfaceFormat& asked, std::string& error) {
    if (options.widthPixels <= 0 || options.heightPixels <= 0) {
        error = "no size given for the " + std::string(options.headless ? "offscreen frame" : "window");
        return nullptr;
    }
    auto platform = std::make_unique<SdlPlatform>(options);
    const bool ok =
        options.headless ? platform->openOffscreen(error) : platform->openWindow(asked, error);
    if (!ok) return nullptr;
    reportMissingFormat(options.headless ? "the offscreen frame" : "the window", asked,
                        platform->getSurfaceFormat());
    // Video brings the event queue along; headless starts it alone, so the
    // app's background and foreground calls work the same without a display.
    if (options.headless && !platform->startEventQueue(error)) return nullptr;
    SoundEffects::getInstance().setDeviceWanted(!options.headless);
    platform->makeRenderer();
    return platform;
}

}  // namespace eng
