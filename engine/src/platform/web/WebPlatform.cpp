// The browser's part of the platform contract. SDL draws into the page's
// canvas and keeps its backing store at CSS size x the pixel ratio the page
// gives it (a page may cap it below the screen's; the canvas is
// resizable and sized by the page's CSS); the browser's own touch,
// mouse, key and visibility events are read here directly and handed to the
// one input translation, so every finger keeps its identity and the page
// never scrolls, zooms or selects under a thumb. The loop is the browser's:
// one turn of it per display frame.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/PageHost.h"
#include "engine/ProgramSettings.h"
#include "engine/SceneManager.h"
#include "engine/Texture.h"
#include "platform/common/HostEvents.h"
#include "platform/common/PlatformBackend.h"
#include "platform/common/SdlSurfaceFormat.h"

namespace eng {

namespace {

// The canvas the page gives the game, as the program names it.
const char* canvas() { return getProgramSettings().canvasSelector.c_str(); }

// How long an unpaced display frame steps before it draws.
constexpr double kUnpacedSliceMs = 8;

// The browser hands its input over between display frames, one event at a time.
HostEvents*& hostEvents() {
    static HostEvents* events = nullptr;
    return events;
}

// A point on the canvas in CSS pixels.
HostPoint onCanvas(double cssX, double cssY) {
    double cssW = 1, cssH = 1;
    emscripten_get_element_css_size(canvas(), &cssW, &cssH);
    return HostPoint{static_cast<float>(cssX), static_cast<float>(cssY), static_cast<float>(cssW),
                     static_cast<float>(cssH)};
}

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* event, void*) {
    const TouchPhase phase = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? TouchPhase::Began
                             : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? TouchPhase::Moved
                             : type == EMSCRIPTEN_EVENT_TOUCHEND  ? TouchPhase::Ended
                                                                  : TouchPhase::Cancelled;
    for (int i = 0; i < event->numTouches; ++i) {
        const EmscriptenTouchPoint& touch = event->touches[i];
        if (!touch.isChanged) continue;
        hostEvents()->finger(phase, touch.identifier, onCanvas(touch.targetX, touch.targetY));
    }
    return EM_TRUE;  // no scrolling, zooming or emulated mouse events
}

// Mouse positions come relative to the canvas even for the moves and the
// release outside it, which are listened for on the whole window.
EM_BOOL onMouse(int type, const EmscriptenMouseEvent* event, void*) {
    const TouchPhase phase = type == EMSCRIPTEN_EVENT_MOUSEDOWN   ? TouchPhase::Began
                             : type == EMSCRIPTEN_EVENT_MOUSEMOVE ? TouchPhase::Moved
                                                                  : TouchPhase::Ended;
    const bool taken =
        hostEvents()->mouse(phase, event->button == 0, onCanvas(event->targetX, event->targetY));
    return taken ? EM_TRUE : EM_FALSE;
}

HostKey hostKeyOf(const char* key, bool shift) {
    const struct {
        const char* name;
        HostKey key;
    } keys[] = {{"ArrowLeft", HostKey::ArrowLeft}, {"ArrowRight", HostKey::ArrowRight},
                {"ArrowUp", HostKey::ArrowUp},     {"ArrowDown", HostKey::ArrowDown},
                {"Escape", HostKey::Escape},       {"Backspace", HostKey::Backspace},
                {"Enter", HostKey::Enter},         {" ", HostKey::Space}};
    if (std::strcmp(key, "Tab") == 0) return shift ? HostKey::BackTab : HostKey::Tab;
    for (const auto& k : keys) {
        if (std::strcmp(key, k.name) == 0) return k.key;
    }
    return HostKey::Other;
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* event, void*) {
    const bool taken = hostEvents()->key(hostKeyOf(event->key, event->shiftKey),
                                         type == EMSCRIPTEN_EVENT_KEYUP,
                                         event->repeat, event->ctrlKey || event->altKey ||
                                                            event->metaKey);
    return taken ? EM_TRUE : EM_FALSE;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    if (event->hidden) {
        hostEvents()->lostSight();
        hostEvents()->enteredBackground();
    } else {
        hostEvents()->enteringForeground();
    }
    return EM_FALSE;
}

// Keys held as the page loses focus never get their key-up.
EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void*) {
    hostEvents()->lostSight();
    return EM_FALSE;
}

// Listens, or with `listen` false stops listening, so that no event reaches
// a translation that has gone.
void listenToBrowser(bool listen) {
    const em_touch_callback_func touch = listen ? onTouch : nullptr;
    const em_mouse_callback_func mouse = listen ? onMouse : nullptr;
    const em_key_callback_func key = listen ? onKey : nullptr;
    emscripten_set_touchstart_callback(canvas(), nullptr, EM_FALSE, touch);
    emscripten_set_touchmove_callback(canvas(), nullptr, EM_FALSE, touch);
    emscripten_set_touchend_callback(canvas(), nullptr, EM_FALSE, touch);
    emscripten_set_touchcancel_callback(canvas(), nullptr, EM_FALSE, touch);
    emscripten_set_mousedown_callback(canvas(), nullptr, EM_FALSE, mouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, mouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, mouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, key);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, key);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, listen ? onVisibility : nullptr);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE,
                                 listen ? onBlur : nullptr);
}

// Unpaced: steps back to back for a slice of time, then one drawing, so the
// browser still gets to show frames and hand over its events.
class SliceClock final : public FrameClock {
  public:
    void restart() override {}
    void beginFrame() override { start_ = emscripten_get_now(); }
    bool isStepDue(int stepsRun) override {
        return stepsRun == 0 || emscripten_get_now() - start_ < kUnpacedSliceMs;
    }

  private:
    double start_ = 0;
};

class WebPlatform final : public PlatformBackend {
  public:
    explicit WebPlatform(const PlatformOptions& options);
    ~WebPlatform() override;
    bool open(const SurfaceFormat& asked, std::string& error);

    void listen(HostEvents& events) override {
        hostEvents() = &events;
        listenToBrowser(true);
    }
    void pollEvents() override;
    FrameClock& getClock() override { return *clock_; }
    Renderer& getRenderer() override { return *renderer_; }
    const SurfaceFormat& getSurfaceFormat() const override { return surfaceFormat_; }
    SDL_Window* getWindow() const override { return window_; }
    void runLoop(std::function<bool()> frame) override;

  private:
    static void onDisplayFrame(void* self);
    PlatformOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    SurfaceFormat surfaceFormat_;
    std::unique_ptr<FrameClock> clock_;
    std::function<bool()> frame_;
};

WebPlatform::WebPlatform(const PlatformOptions& options) : options_(options) {
    if (options.unpaced) {
        clock_ = std::make_unique<SliceClock>();
    } else {
        clock_ = std::make_unique<PacedClock>([] { return emscripten_get_now() / 1000; });
    }
}

bool WebPlatform::open(const SurfaceFormat& asked, std::string& error) {
    // The browser's events are read in listenToBrowser; SDL's own input
    // handlers would only queue duplicates nobody reads.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, canvas());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start SDL video: ") + SDL_GetError();
        return false;
    }
    requestContextFormat(asked);
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(canvas(), &cssW, &cssH);
    window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_UNDEFINED,
                               SDL_WINDOWPOS_UNDEFINED, std::max(1, static_cast<int>(cssW)),
                               std::max(1, static_cast<int>(cssH)),
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ != nullptr) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (sdlRenderer_ == nullptr) {
        error = std::string("cannot draw on the canvas: ") + SDL_GetError();
        return false;
    }
    surfaceFormat_ = surfaceBitsOf(window_);
    reportMissingFormat("the canvas", asked, surfaceFormat_);
    renderer_ = std::make_unique<Renderer>(sdlRenderer_);
    return true;
}

WebPlatform::~WebPlatform() {
    emscripten_cancel_main_loop();
    if (hostEvents() != nullptr) listenToBrowser(false);
    hostEvents() = nullptr;
    if (sdlRenderer_ != nullptr) {
        Texture::forgetRenderer(sdlRenderer_);
        SDL_DestroyRenderer(sdlRenderer_);
    }
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void WebPlatform::runLoop(std::function<bool()> frame) {
    frame_ = std::move(frame);
    emscripten_set_main_loop_arg(&WebPlatform::onDisplayFrame, this, 0, EM_FALSE);
    if (options_.unpaced) emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
}

void WebPlatform::onDisplayFrame(void* self) {
    if (static_cast<WebPlatform*>(self)->frame_()) return;
    emscripten_cancel_main_loop();
    // The app ended itself: the page leaves, as far as a page can.
    if (SceneManager::getInstance().isEndRequested()) callPageHost("ended");
}

// SDL follows the canvas's CSS size; its resize is the one event needed here.
void WebPlatform::pollEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            hostEvents()->resized();
        }
    }
}

}  // namespace

std::unique_ptr<PlatformBackend> openBackend(const PlatformOptions& options,
                                             const SurfaceFormat& asked, std::string& error) {
    auto platform = std::make_unique<WebPlatform>(options);
    if (!platform->open(asked, error)) return nullptr;
    return platform;
}

}  // namespace eng
