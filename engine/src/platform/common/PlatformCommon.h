// What every platform (the desktop window, headless, the browser, the phone)
// provides, and the parts of it they share. A platform
//  1. makes the drawing surface to the app's format: it asks the app first
//     (Application::chooseSurfaceFormat), requests the bits before the
//     surface is made (requestContextFormat), reads back what it got
//     (surfaceBitsOf) and logs what is missing (reportMissingFormat);
//  2. maps its window's pixels to design points through the view
//     (View::pixelToDesign), with the view's frame size kept at the
//     renderer's output size (outputSize);
//  3. hands out finger ids: the mouse is kMouseTouchId, the host's fingers
//     take small ids from kFirstFingerTouchId while they are down
//     (FingerIds), the arrow keys hold fingers of their own (ArrowKeyFingers);
//  4. runs a display frame: the host's events, then the fixed 1/60 s steps
//     its clock calls for (FixedStep, SceneManager::step), then one drawing
//     and presenting (drawAndPresent); headless, exactly one step and its
//     drawing (stepAndDraw);
//  5. passes the lifecycle on: start-up once the view is installed
//     (installView), background and foreground as the host reports them.
#pragma once

#include <string>
#include <unordered_map>

#include "engine/ArrowKeyFingers.h"
#include "engine/Events.h"
#include "engine/Renderer.h"
#include "engine/Types.h"
#include "platform/common/SdlSurfaceFormat.h"

struct SDL_Renderer;
struct SDL_Window;

namespace eng {

// The size in pixels of what `renderer` draws into.
Size outputSize(SDL_Renderer* renderer);

// The bits the window's surface has: its OpenGL context's, or without one
// (a software renderer) the window's own pixel format.
SurfaceFormat surfaceBitsOf(SDL_Window* window);

// Installs a view of the renderer's output size.
void installView(SDL_Renderer* renderer);

// Draws what the display frame's steps left, at the view's viewport, and
// shows it.
void drawAndPresent(Renderer& renderer, SDL_Renderer* sdlRenderer);

// One step of `dt` seconds and its drawing, shown.
void stepAndDraw(Renderer& renderer, SDL_Renderer* sdlRenderer, float dt);

// The host's fingers (by the host's own identifiers) to small ids of their
// own for as long as they are down.
class FingerIds final {
  public:
    // Queues the host finger's touch on the scene manager under its id: a
    // finger going down takes the lowest free id, one lifted or cancelled
    // (the system took it) ends and frees its id, and moves and ends of a
    // finger that never went down here are dropped.
    void queueTouch(TouchPhase phase, long long finger, const Vec2& at);
    void clear() { ids_.clear(); }

  private:
    int acquire(long long finger);
    std::unordered_map<long long, int> ids_;
};

}  // namespace eng
