// What the app asks of the drawing surface, in bits, each a minimum. The
// platform reads it before it makes the surface: a window's OpenGL context
// is asked for all six; the offscreen frame is 8 bits a channel with alpha
// and no depth or stencil buffer (the renderer draws back to front and
// needs neither). What a surface lacks is logged.
#pragma once

namespace eng {

struct SurfaceFormat {
    int redBits = 8, greenBits = 8, blueBits = 8, alphaBits = 8, depthBits = 24, stencilBits = 8;
};

}  // namespace eng
