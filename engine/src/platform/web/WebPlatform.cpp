// The platform layer in a web browser. SDL draws into the page's canvas and
// keeps its backing store at CSS size x devicePixelRatio (the canvas is
// resizable and sized by the page's CSS); the browser's own touch, mouse,
// key and visibility events are read here directly, so every finger keeps
// its identity and the page never scrolls, zooms or selects under a thumb.
#include "engine/WebPlatform.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/Application.h"
#include "engine/ArrowKeyFingers.h"
#include "engine/FixedStep.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/Texture.h"
#include "platform/common/PlatformCommon.h"

namespace eng {

namespace {

constexpr const char* kCanvas = "#canvas";
// How long an unpaced display frame steps before it draws.
constexpr double kUnpacedSliceMs = 8;
// The browser hands key events over between display frames, one at a time.
ArrowKeyFingers& arrowKeys() {
    static ArrowKeyFingers arrows;
    return arrows;
}

// A point on the canvas in CSS pixels to design points.
Vec2 canvasToDesign(double cssX, double cssY) {
    double cssW = 1, cssH = 1;
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    int pixelsW = 1, pixelsH = 1;
    emscripten_get_canvas_element_size(kCanvas, &pixelsW, &pixelsH);
    const Vec2 pixel(static_cast<float>(cssX * pixelsW / std::max(cssW, 1.0)),
                     static_cast<float>(cssY * pixelsH / std::max(cssH, 1.0)));
    const View* view = SceneManager::getInstance().getView();
    return view != nullptr ? view->pixelToDesign(pixel) : pixel;
}

// Browsers keep audio locked until the player touches or types; SDL's audio
// context is resumed from inside that first event's handler.
void unlockAudio() {
    // clang-format off
    EM_ASM({
        const sdl = Module['SDL2'];
        if (sdl && sdl.audioContext && sdl.audioContext.state !== 'running') {
            sdl.audioContext.resume();
        }
    });
    // clang-format on
}

// Browser touch identifiers to small ids for as long as the finger is down.
FingerIds& fingerIds() {
    static FingerIds ids;
    return ids;
}

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* event, void*) {
    unlockAudio();
    const TouchPhase phase = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? TouchPhase::Began
                             : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? TouchPhase::Moved
                             : type == EMSCRIPTEN_EVENT_TOUCHEND  ? TouchPhase::Ended
                                                                  : TouchPhase::Cancelled;
    for (int i = 0; i < event->numTouches; ++i) {
        const EmscriptenTouchPoint& touch = event->touches[i];
        if (!touch.isChanged) continue;
        fingerIds().queueTouch(phase, touch.identifier, canvasToDesign(touch.targetX, touch.targetY));
    }
    return EM_TRUE;  // no scrolling, zooming or emulated mouse events
}

bool& mouseDown() {
    static bool down = false;
    return down;
}

// Mouse positions come relative to the canvas even for the moves and the
// release outside it, which are listened for on the whole window.
Vec2 mouseToDesign(const EmscriptenMouseEvent* event) {
    return canvasToDesign(event->targetX, event->targetY);
}

EM_BOOL onMouseDown(int, const EmscriptenMouseEvent* event, void*) {
    unlockAudio();
    if (event->button != 0) return EM_FALSE;
    mouseDown() = true;
    SceneManager::getInstance().queueTouch(TouchPhase::Began, kMouseTouchId, mouseToDesign(event));
    return EM_TRUE;
}

EM_BOOL onMouseMove(int, const EmscriptenMouseEvent* event, void*) {
    if (!mouseDown()) return EM_FALSE;
    SceneManager::getInstance().queueTouch(TouchPhase::Moved, kMouseTouchId, mouseToDesign(event));
    return EM_TRUE;
}

EM_BOOL onMouseUp(int, const EmscriptenMouseEvent* event, void*) {
    if (event->button != 0 || !mouseDown()) return EM_FALSE;
    mouseDown() = false;
    SceneManager::getInstance().queueTouch(TouchPhase::Ended, kMouseTouchId, mouseToDesign(event));
    return EM_TRUE;
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* event, void*) {
    unlockAudio();
    const bool released = type == EMSCRIPTEN_EVENT_KEYUP;
    const bool left = std::strcmp(event->key, "ArrowLeft") == 0;
    const bool right = std::strcmp(event->key, "ArrowRight") == 0;
    const bool back =
        std::strcmp(event->key, "Escape") == 0 || std::strcmp(event->key, "Backspace") == 0;
    // Held keys repeat; the game wants one press and one release. The
    // browser's own shortcuts (reload, devtools) keep working.
    if (event->repeat) return left || right || back;
    SceneManager& sceneManager = SceneManager::getInstance();
    if (left || right) {
        arrowKeys().press(left ? ArrowKeyFingers::Arrow::Left : ArrowKeyFingers::Arrow::Right,
                          released);
        return EM_TRUE;
    }
    if (event->ctrlKey || event->altKey || event->metaKey) return EM_FALSE;
    sceneManager.queueKey(back ? KeyCode::Back : KeyCode::Other, released);
    return back ? EM_TRUE : EM_FALSE;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    Application* app = Application::getInstance();
    if (app == nullptr) return EM_FALSE;
    if (event->hidden) {
        app->applicationDidEnterBackground();
    } else {
        app->applicationWillEnterForeground();
    }
    return EM_FALSE;
}

void listenToBrowser() {
    emscripten_set_touchstart_callback(kCanvas, nullptr, EM_FALSE, onTouch);
    emscripten_set_touchmove_callback(kCanvas, nullptr, EM_FALSE, onTouch);
    emscripten_set_touchend_callback(kCanvas, nullptr, EM_FALSE, onTouch);
    emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_FALSE, onTouch);
    emscripten_set_mousedown_callback(kCanvas, nullptr, EM_FALSE, onMouseDown);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE,
                                      onMouseMove);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onMouseUp);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onKey);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, onVisibility);
}

}  // namespace

std::unique_ptr<WebPlatform> WebPlatform::create(const WebPlatformOptions& options,
                                                 Application& app, std::string& error) {
    std::unique_ptr<WebPlatform> platform(new WebPlatform());
    platform->options_ = options;
    platform->app_ = &app;
    // The canvas's context is made to the app's request, so the app is asked first.
    app.chooseSurfaceFormat();
    const SurfaceFormat& asked = View::getSurfaceFormat();
    // The browser's events are read in listenToBrowser; SDL's own input
    // handlers would only queue duplicates nobody reads.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start SDL video: ") + SDL_GetError();
        return nullptr;
    }
    requestContextFormat(asked);
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    platform->window_ =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                         std::max(1, static_cast<int>(cssW)), std::max(1, static_cast<int>(cssH)),
                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (platform->window_ != nullptr) {
        platform->sdlRenderer_ =
            SDL_CreateRenderer(platform->window_, -1, SDL_RENDERER_ACCELERATED);
    }
    if (platform->sdlRenderer_ == nullptr) {
        error = std::string("cannot draw on the canvas: ") + SDL_GetError();
        return nullptr;
    }
    reportMissingFormat("the canvas", asked, surfaceBitsOf(platform->window_));
    platform->renderer_ = std::make_unique<Renderer>(platform->sdlRenderer_);
    listenToBrowser();
    return platform;
}

WebPlatform::~WebPlatform() {
    emscripten_cancel_main_loop();
    if (sdlRenderer_ != nullptr) {
        Texture::forgetRenderer(sdlRenderer_);
        SDL_DestroyRenderer(sdlRenderer_);
    }
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool WebPlatform::launch() {
    installView(sdlRenderer_);
    return app_->applicationDidFinishLaunching();
}

void WebPlatform::run(StepHook beforeStep) {
    beforeStep_ = std::move(beforeStep);
    lastFrameMs_ = emscripten_get_now();
    emscripten_set_main_loop_arg(&WebPlatform::onDisplayFrame, this, 0, EM_FALSE);
    if (options_.unpaced) emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
}

void WebPlatform::onDisplayFrame(void* self) { static_cast<WebPlatform*>(self)->displayFrame(); }

void WebPlatform::displayFrame() {
    takeSdlEvents();
    const double now = emscripten_get_now();
    SceneManager& sceneManager = SceneManager::getInstance();
    int steps = 0;
    auto stepping = [&] { return !stopped_ && !sceneManager.isEndRequested(); };
    if (options_.unpaced) {
        // Back to back for a slice of time, then one drawing, so the browser
        // still gets to show frames and hand over its events.
        while (stepping() && (steps == 0 || emscripten_get_now() - now < kUnpacedSliceMs)) {
            if (step()) ++steps;
        }
    } else {
        const int due = clock_.stepsFor((now - lastFrameMs_) / 1000);
        while (stepping() && steps < due) {
            if (step()) ++steps;
        }
    }
    lastFrameMs_ = now;
    ++displayFrames_;
    if (steps > 0 && !stopped_) {
        drawAndPresent(*renderer_, sdlRenderer_);
        ++draws_;
    }
    if (!stepping()) {
        emscripten_cancel_main_loop();
        // The app ended itself: the page leaves (proj.web/history-back.js).
        // clang-format off
        if (sceneManager.isEndRequested()) {
            EM_ASM({
                const host = Module['quibHost'];
                if (host && typeof host['ended'] === 'function') host['ended']();
            });
        }
        // clang-format on
    }
}

bool WebPlatform::step() {
    if (beforeStep_ && !beforeStep_(steps_ + 1)) {
        stopped_ = true;
        return false;
    }
    ++steps_;
    arrowKeys().afterEvents();
    SceneManager::getInstance().step(static_cast<float>(FixedStep::kStepSeconds));
    return true;
}

// SDL follows the canvas's CSS size; its resize is the one event needed here.
void WebPlatform::takeSdlEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            if (View* view = SceneManager::getInstance().getView()) {
                view->setFrameSize(outputSize(sdlRenderer_));
            }
        }
    }
}

}  // namespace eng
