// The surface format the app asks for, put to SDL and read back from what
// SDL made. Sizes are minimums, as OpenGL treats them: a surface with more
// bits than asked has what was asked.
#pragma once

#include <cstdint>

struct SDL_Window;

#include "engine/SceneManager.h"

namespace eng {

// For the OpenGL context of a window created after this (SDL's renderer
// draws through one where it can). Needs SDL video.
void requestContextFormat(const SurfaceFormat& format);
// The current OpenGL context's sizes; false without one.
bool readContextFormat(SurfaceFormat& bits);
// The colour and alpha bits of an SDL pixel format; no depth or stencil.
SurfaceFormat formatOfPixels(uint32_t pixelFormat);
// The bits the window's surface has: its OpenGL context's, or without one
// (a software renderer) the window's own pixel format.
SurfaceFormat surfaceBitsOf(SDL_Window* window);
// Logs one line naming the surface when it has fewer bits than asked of any
// of the six sizes.
void reportMissingFormat(const char* surface, const SurfaceFormat& asked, const SurfaceFormat& has);

}  // namespace eng
