/*
 * Checks whether an open SDL_ttf font can show a text, and draws text on an offscreen canvas as an
 * SDL surface. The two entry points share no state and neither calls the other. For drawing, the
 * script half breaks and measures the lines, sizes the canvas to them and copies its pixels into
 * the WebAssembly heap; the C++ half moves them into a surface and frees the buffer.
 */
#include "text/web/BrowserText.h"

#include <emscripten.h>

#include <cstdlib>
#include <cstring>

namespace eng {

namespace {

// Draws the text on a canvas and hands back its RGBA pixels (straight
// alpha, rows packed) in a buffer from malloc, or null.
// clang-format off
EM_JS(unsigned char*, drawWithBrowserFonts,
      (const char* utf8, int pixels, int wrapWidth, int align, int* width, int* height), {
    const text = UTF8ToString(utf8);
    const canvas = document.createElement("canvas");
    let context = canvas.getContext("2d", { willReadFrequently: true });
    if (!context) return 0;
    const font = "bold " + pixels + "px sans-serif";
    context.font = font;
    const lines = [];
    for (const paragraph of text.split("\n")) {
        let line = "";
        for (const character of paragraph) {
            // Lines break between characters, not words. An empty line takes its first character
            // even if that alone is too wide, so no blank line is added before it.
            if (wrapWidth > 0 && line && context.measureText(line + character).width > wrapWidth) {
                lines.push(line);
                line = character;
            } else {
                line += character;
            }
        }
        // Pushed even when empty, so a blank line in the text keeps its height.
        lines.push(line);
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
        // In a 100 pixel canvas a 60 pixel line starts at 0, 20 or 40.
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

bool fontCoversText(TTF_Font* font, const std::string& text) {
    // A UTF-8 decoder just good enough for well-formed text; a broken
    // sequence counts as a character the font lacks.
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80    ? 1
                           : lead >= 0xF0 ? 4
                           : lead >= 0xE0 ? 3
                           : lead >= 0xC0 ? 2
                                          : 0;
        // Length 0 is a stray continuation byte; the bounds check keeps the loop below inside the
        // string.
        if (length == 0 || i + length > text.size()) return false;
        // The mask strips the length bits from the lead byte: E3 81 82 gives 3, then 0xC1, then
        // 0x3042.
        Uint32 point = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) point = point << 6 | (text[i + k] & 0x3F);
        i += length;
        if (point >= 0x20 && TTF_GlyphIsProvided32(font, point) == 0) return false;
    }
    return true;
}

SDL_Surface* renderWithBrowserFonts(const std::string& text, int pixels, int wrapWidth,
                                    HAlign align) {
    const int alignment = align == HAlign::Left ? 0 : (align == HAlign::Center ? 1 : 2);
    int width = 0, height = 0;
    unsigned char* rgba =
        drawWithBrowserFonts(text.c_str(), pixels, wrapWidth, alignment, &width, &height);
    if (rgba == nullptr) return nullptr;
    // RGBA32 names the byte order in memory, the same as the canvas data, so no channels need
    // swapping.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface != nullptr) {
        // Copied row by row because the surface's pitch may be wider than the packed rows.
        for (int y = 0; y < height; ++y) {
            std::memcpy(static_cast<unsigned char*>(surface->pixels) + y * surface->pitch,
                        rgba + static_cast<size_t>(y) * width * 4, static_cast<size_t>(width) * 4);
        }
    }
    // Freed whether or not the surface was made; the surface holds its own copy and belongs to the
    // caller.
    std::free(rgba);
    return surface;
}

}  // namespace eng
