// Label text in a browser, drawn by the browser's own text through a 2D
// canvas: no font engine in the program. Labels use the label face the
// page loads under the family the program names
// (ProgramSettings::labelFontFamily), and a downloaded name's characters
// that face lacks come from the browser's own fonts.
#include <emscripten.h>

#include <cstdlib>
#include <cstring>

#include "engine/Log.h"
#include "engine/ProgramSettings.h"
#include "engine/Quote.h"
#include "text/LabelText.h"

namespace eng {

namespace {

// Draws the text on a canvas and hands back its RGBA pixels (straight
// alpha, rows packed) in a buffer from malloc, or null. Lines break at the
// last space that fits, or inside a word longer than the line.
// clang-format off
EM_JS(unsigned char*, drawWithBrowserText,
      (const char* utf8, const char* family, int pixels, int wrapWidth, int align, int* width,
       int* height), {
    const text = UTF8ToString(utf8);
    const canvas = document.createElement("canvas");
    let context = canvas.getContext("2d", { willReadFrequently: true });
    if (!context) return 0;
    const font = "bold " + pixels + "px " + JSON.stringify(UTF8ToString(family)) + ", sans-serif";
    context.font = font;
    const fits = (line) => wrapWidth <= 0 || context.measureText(line).width <= wrapWidth;
    const lines = [];
    for (const paragraph of text.split("\n")) {
        let line = "";
        for (const word of paragraph.split(/(?<= )/)) {
            if (fits(line + word)) { line += word; continue; }
            if (line) lines.push(line.trimEnd());
            line = "";
            for (const character of word) {
                if (line && !fits(line + character)) { lines.push(line); line = ""; }
                line += character;
            }
        }
        lines.push(line.trimEnd());
    }
    const metrics = context.measureText(text);
    const ascent = Math.ceil(metrics.fontBoundingBoxAscent || pixels);
    const lineHeight = ascent + Math.ceil(metrics.fontBoundingBoxDescent || pixels / 4);
    const widths = lines.map(function (line) { return Math.ceil(context.measureText(line).width); });
    canvas.width = Math.max(1, Math.max.apply(null, widths));
    canvas.height = lineHeight * lines.length;
    // Resizing the canvas resets its context.
    context = canvas.getContext("2d", { willReadFrequently: true });
    context.font = font;
    context.fillStyle = "#fff";
    lines.forEach(function (line, i) {
        const x = align == 0 ? 0 : (align == 1 ? (canvas.width - widths[i]) / 2 : canvas.width - widths[i]);
        context.fillText(line, x, i * lineHeight + ascent);
    });
    const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
    const buffer = _malloc(data.length);
    if (!buffer) return 0;
    HEAPU8.set(data, buffer);
    HEAP32[width >> 2] = canvas.width;
    HEAP32[height >> 2] = canvas.height;
    return buffer;
});
// clang-format on

}  // namespace

// The browser has one label face; the name the game asks for picks among
// the desktop's and the phone's fonts.
SDL_Surface* renderLabelText(const std::string& /*fontName*/, const std::string& text, int pixels,
                             int wrapWidth, HAlign align) {
    const int alignment = align == HAlign::Left ? 0 : (align == HAlign::Center ? 1 : 2);
    int width = 0, height = 0;
    unsigned char* rgba =
        drawWithBrowserText(text.c_str(), getProgramSettings().labelFontFamily.c_str(), pixels,
                            wrapWidth, alignment, &width, &height);
    if (rgba == nullptr) {
        log("TextLabel: the browser cannot draw \"%s\"", escapeForMessage(text).c_str());
        return nullptr;
    }
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface != nullptr) {
        for (int y = 0; y < height; ++y) {
            std::memcpy(static_cast<unsigned char*>(surface->pixels) + y * surface->pitch,
                        rgba + static_cast<size_t>(y) * width * 4, static_cast<size_t>(width) * 4);
        }
    }
    std::free(rgba);
    return surface;
}

}  // namespace eng
