// The parts every platform shares.
#include "platform/common/PlatformCommon.h"

#include <SDL.h>

#include <algorithm>
#include <memory>

#include "engine/SceneManager.h"

namespace eng {

// Connects SDL's window and renderer with the scene manager. The renderer's output size shapes the
// view, the view sets the viewport for drawing, and host fingers become touches under small ids.
// Both drawing functions set the viewport, let the scene manager draw, then present, in that
// order.
Size outputSize(SDL_Renderer* renderer) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    return Size(static_cast<float>(w), static_cast<float>(h));
}

SurfaceFormat surfaceBitsOf(SDL_Window* window) {
    SurfaceFormat bits;
    if (!readContextFormat(bits)) bits = formatOfPixels(SDL_GetWindowPixelFormat(window));
    return bits;
}

void installView(SDL_Renderer* renderer) {
    SceneManager::getInstance().setView(std::make_unique<View>(outputSize(renderer)));
}

namespace {

void setViewport(Renderer& renderer) {
    // Without a view the renderer keeps the viewport it had.
    if (const View* view = SceneManager::getInstance().getView()) {
        renderer.setViewport(view->getScale(), view->getViewportOffset(), view->getDesignSize(),
                             static_cast<int>(view->getFrameSize().height));
    }
}

// A stopped loop drew nothing, and presenting an undrawn back buffer would
// flash whatever it last held.
void present(SDL_Renderer* renderer) {
    if (SceneManager::getInstance().isMainLoopRunning()) SDL_RenderPresent(renderer);
}

}  // namespace

void drawAndPresent(Renderer& renderer, SDL_Renderer* sdlRenderer) {
    setViewport(renderer);
    SceneManager::getInstance().drawFrame(renderer);
    present(sdlRenderer);
}

void stepAndDraw(Renderer& renderer, SDL_Renderer* sdlRenderer, float dt) {
    setViewport(renderer);
    SceneManager::getInstance().advanceFrame(dt, renderer);
    present(sdlRenderer);
}

int FingerIds::acquire(long long finger) {
    auto known = ids_.find(finger);
    // A repeated Began for a finger already down keeps its id.
    if (known != ids_.end()) return known->second;
    int id = kFirstFingerTouchId;
    // With two fingers on the first two ids, lifting the first frees its id for the next finger,
    // while the second finger keeps its own. Ids therefore stay small and differ among fingers
    // that are down.
    while (std::any_of(ids_.begin(), ids_.end(), [id](const auto& e) { return e.second == id; })) {
        ++id;
    }
    ids_.emplace(finger, id);
    return id;
}

void FingerIds::queueTouch(TouchPhase phase, long long finger, const Vec2& at) {
    SceneManager& sceneManager = SceneManager::getInstance();
    if (phase == TouchPhase::Began) {
        sceneManager.queueTouch(TouchPhase::Began, acquire(finger), at);
        return;
    }
    auto known = ids_.find(finger);
    if (known == ids_.end()) return;
    if (phase == TouchPhase::Moved) {
        sceneManager.queueTouch(TouchPhase::Moved, known->second, at);
        return;
    }
    sceneManager.queueTouch(TouchPhase::Ended, known->second, at);
    // Erased only after queueing, because the touch's id is read from this entry.
    ids_.erase(known);
}

}  // namespace eng
