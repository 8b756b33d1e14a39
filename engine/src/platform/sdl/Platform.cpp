// The platform layer. Provides the window (or, headless, an offscreen
// software surface), the frame pacing, the host's mouse, fingers and keys
// turned into the phone's touches and back key, and the phone's trips to the
// background and back turned into the application's calls. Needs SDL video
// for the window; headless needs no display at all, only SDL's event queue.
#include "engine/Platform.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/SoundEffects.h"
#include "engine/Texture.h"
#include "platform/common/PlatformCommon.h"

namespace eng {

namespace {

// Portrait and comfortably inside a 1080p screen.
constexpr int kDefaultWidthPixels = 540;
constexpr int kDefaultHeightPixels = 960;
// Headless frames advance exactly this much, so replays are exact.
constexpr float kHeadlessFrameSeconds = 1.0f / 60;

bool isBackKey(SDL_Keycode key) {
    return key == SDLK_ESCAPE || key == SDLK_BACKSPACE || key == SDLK_AC_BACK;
}

FingerIds& fingerIds() {
    static FingerIds ids;
    return ids;
}

Size defaultWindowSize() {
    Size size(kDefaultWidthPixels, kDefaultHeightPixels);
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

// The window's mouse, fingers and keys, queued on the scene manager as the
// phone's touches and keys.
struct WindowInput {
    SDL_Window* window;
    SDL_Renderer* renderer;
    ArrowKeyFingers* arrows;
    Vec2 windowToDesign(float windowX, float windowY) const;
    void onResize() const;
    void onMouse(const SDL_Event& event) const;
    void onFinger(uint32_t type, const SDL_TouchFingerEvent& finger) const;
    void onKey(const SDL_KeyboardEvent& key) const;
    void onEvent(const SDL_Event& event) const;
};

Vec2 WindowInput::windowToDesign(float windowX, float windowY) const {
    // Window coordinates are not pixels on high-density screens.
    int windowW = 1, windowH = 1;
    SDL_GetWindowSize(window, &windowW, &windowH);
    const Size pixels = outputSize(renderer);
    const View* view = SceneManager::getInstance().getView();
    const Vec2 pixel(windowX * pixels.width / std::max(windowW, 1),
                     windowY * pixels.height / std::max(windowH, 1));
    return view != nullptr ? view->pixelToDesign(pixel) : pixel;
}

void WindowInput::onResize() const {
    if (View* view = SceneManager::getInstance().getView()) {
        view->setFrameSize(outputSize(renderer));
    }
}

void WindowInput::onMouse(const SDL_Event& event) const {
    // Touch screens also report their fingers as a mouse; those come as fingers.
    if (event.button.which == SDL_TOUCH_MOUSEID) return;
    SceneManager& sceneManager = SceneManager::getInstance();
    if (event.type == SDL_MOUSEMOTION) {
        if ((event.motion.state & SDL_BUTTON_LMASK) == 0) return;
        sceneManager.queueTouch(
            TouchPhase::Moved, kMouseTouchId,
            windowToDesign(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
        return;
    }
    if (event.button.button != SDL_BUTTON_LEFT) return;
    const TouchPhase phase =
        event.type == SDL_MOUSEBUTTONDOWN ? TouchPhase::Began : TouchPhase::Ended;
    sceneManager.queueTouch(
        phase, kMouseTouchId,
        windowToDesign(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
}

void WindowInput::onFinger(uint32_t type, const SDL_TouchFingerEvent& finger) const {
    int windowW = 1, windowH = 1;
    SDL_GetWindowSize(window, &windowW, &windowH);
    // Finger positions come as fractions of the window.
    const Vec2 at = windowToDesign(finger.x * windowW, finger.y * windowH);
    const TouchPhase phase = type == SDL_FINGERDOWN     ? TouchPhase::Began
                             : type == SDL_FINGERMOTION ? TouchPhase::Moved
                                                        : TouchPhase::Ended;
    fingerIds().queueTouch(phase, finger.fingerId, at);
}

void WindowInput::onKey(const SDL_KeyboardEvent& key) const {
    if (key.repeat != 0) return;
    const bool released = key.type == SDL_KEYUP;
    SceneManager& sceneManager = SceneManager::getInstance();
    const SDL_Keycode code = key.keysym.sym;
    // The arrow keys stand in for a thumb on the steering band, so the
    // game sees them as touches exactly like a finger there.
    if (code == SDLK_LEFT || code == SDLK_RIGHT) {
        arrows->press(
            code == SDLK_LEFT ? ArrowKeyFingers::Arrow::Left : ArrowKeyFingers::Arrow::Right,
            released);
        return;
    }
    sceneManager.queueKey(isBackKey(code) ? KeyCode::Back : KeyCode::Other, released);
}

void WindowInput::onEvent(const SDL_Event& event) const {
    switch (event.type) {
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) onResize();
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION:
            onMouse(event);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
            onFinger(event.type, event.tfinger);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            onKey(event.key);
            break;
        default:
            break;
    }
}

}  // namespace

std::unique_ptr<Platform> Platform::create(const PlatformOptions& options, Application& app,
                                           std::string& error) {
    std::unique_ptr<Platform> platform(new Platform());
    platform->options_ = options;
    platform->app_ = &app;
    // The surface is made to the app's request, so the app is asked first.
    app.chooseSurfaceFormat();
    const SurfaceFormat& asked = View::getSurfaceFormat();
    const bool ok =
        options.headless ? platform->openOffscreen(error) : platform->openWindow(asked, error);
    if (!ok) return nullptr;
    reportMissingFormat(options.headless ? "the offscreen frame" : "the window", asked,
                        platform->surfaceFormat_);
    // Video brings the event queue along; headless starts it alone, so the
    // app's background and foreground calls work the same without a display.
    if (options.headless && !platform->startEventQueue(error)) return nullptr;
    SoundEffects::getInstance().setDeviceWanted(!options.headless);
    platform->renderer_ = std::make_unique<Renderer>(platform->sdlRenderer_);
    platform->renderer_->setFrameSurface(platform->surface_);
    return platform;
}

bool Platform::openOffscreen(std::string& error) {
    const int w = options_.widthPixels > 0 ? options_.widthPixels : kDefaultWidthPixels;
    const int h = options_.heightPixels > 0 ? options_.heightPixels : kDefaultHeightPixels;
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
    return true;
}

bool Platform::startEventQueue(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot start SDL's event queue: ") + SDL_GetError();
        return false;
    }
    eventsStarted_ = true;
    return true;
}

bool Platform::openWindow(const SurfaceFormat& asked, std::string& error) {
    HeldStderr held;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 || SDL_GetNumVideoDisplays() < 1) {
        error = std::string("no display to open a window on (") + SDL_GetError() +
                "); run with --headless";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    if (fellBackToInvisibleVideo()) {
        error = "no display to open a window on; run with --headless";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    held.release(true);
    videoStarted_ = true;
    // SDL reads these when its renderer makes an OpenGL context for the
    // window (making the window anew for OpenGL if it must).
    requestContextFormat(asked);
    Size size = defaultWindowSize();
    if (options_.widthPixels > 0 && options_.heightPixels > 0) {
        size = Size(static_cast<float>(options_.widthPixels),
                    static_cast<float>(options_.heightPixels));
    }
    window_ =
        SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         static_cast<int>(size.width), static_cast<int>(size.height),
                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ == nullptr) {
        error = std::string("cannot open a window (") + SDL_GetError() + "); run with --headless";
        return false;
    }
    sdlRenderer_ =
        SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (sdlRenderer_ == nullptr) {
        sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (sdlRenderer_ == nullptr) {
        error =
            std::string("cannot draw in the window (") + SDL_GetError() + "); run with --headless";
        return false;
    }
    // A renderer without OpenGL draws into the window's own pixels.
    surfaceFormat_ = surfaceBitsOf(window_);
    return true;
}

Platform::~Platform() {
    if (sdlRenderer_ != nullptr) {
        Texture::forgetRenderer(sdlRenderer_);
        SDL_DestroyRenderer(sdlRenderer_);
    }
    SDL_FreeSurface(surface_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (eventsStarted_) SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

bool Platform::launch() {
    SceneManager& sceneManager = SceneManager::getInstance();
    // Every start begins from a clean engine, also when the phone's host
    // starts the game again in a process that ran it before.
    sceneManager.resetForLaunch();
    fingerIds().clear();
    installView(sdlRenderer_);
    lastFrameTicks_ = SDL_GetPerformanceCounter();
    steps_ = 0;
    launched_ = true;
    return app_->applicationDidFinishLaunching();
}

bool Platform::runFrame() {
    SceneManager& sceneManager = SceneManager::getInstance();
    pollHostEvents();
    if (quit_ || sceneManager.isEndRequested()) return false;
    if (options_.headless) {
        if (!beginStep()) return false;
        stepAndDraw(*renderer_, sdlRenderer_, kHeadlessFrameSeconds);
        return !quit_ && !sceneManager.isEndRequested();
    }
    const int due = clock_.stepsFor(waitForFrame());
    int ran = 0;
    bool stopped = false;
    for (; ran < due && !sceneManager.isEndRequested(); ++ran) {
        if (!beginStep()) {
            stopped = true;
            break;
        }
        sceneManager.step(static_cast<float>(FixedStep::kStepSeconds));
    }
    if (ran > 0) drawAndPresent(*renderer_, sdlRenderer_);
    return !stopped && !quit_ && !sceneManager.isEndRequested();
}

bool Platform::beginStep() {
    if (beforeStep_ && !beforeStep_(steps_ + 1)) return false;
    ++steps_;
    return true;
}

// Vsync alone would run a 120 Hz display at 120 frames a second; the game
// expects its frame interval, so the rest of each interval is slept away.
double Platform::waitForFrame() {
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    const double interval = SceneManager::getInstance().getFrameInterval();
    auto elapsed = [&] { return (SDL_GetPerformanceCounter() - lastFrameTicks_) / frequency; };
    while (elapsed() < interval) {
        const double remaining = interval - elapsed();
        // SDL_Delay may oversleep by a millisecond; the last one is spun.
        if (remaining > 0.002) SDL_Delay(static_cast<Uint32>((remaining - 0.001) * 1000));
    }
    const double seconds = elapsed();
    lastFrameTicks_ = SDL_GetPerformanceCounter();
    return seconds;
}

// --- host input ---

void Platform::pollHostEvents() {
    const WindowInput input{window_, sdlRenderer_, &arrows_};
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (takeLifecycleEvent(event)) continue;
        // Headless runs take their input from the script alone, so replays stay exact.
        if (!options_.headless) input.onEvent(event);
    }
    arrows_.afterEvents();
}

// The phone's SDL queues these as the activity pauses and resumes (on the
// desktop nothing sends them: a minimised window is still in the
// foreground). Taken here rather than in an event watch, they reach the app
// on the game's own thread, between frames. While the activity is paused,
// SDL holds this thread inside the poll, so both calls usually come in the
// same frame, in order, once the player is back.
bool Platform::takeLifecycleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            quit_ = true;
            return true;
        case SDL_APP_DIDENTERBACKGROUND:
            if (launched_) app_->applicationDidEnterBackground();
            return true;
        case SDL_APP_WILLENTERFOREGROUND:
            if (launched_) app_->applicationWillEnterForeground();
            return true;
        default:
            return false;
    }
}

}  // namespace eng
