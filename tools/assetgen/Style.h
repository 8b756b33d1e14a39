// The house style of the art: one palette, one outline weight, one corner
// radius and one typeface. Every picture takes its colours and strokes from
// here so that the screens look like one game.
#pragma once

#include <cstdint>

namespace quib::art {

struct Color {
    double r, g, b, a;
    constexpr Color withAlpha(double alpha) const { return {r, g, b, alpha}; }
    // Mixes toward `other` by t (0 keeps this colour, 1 gives `other`).
    constexpr Color mix(const Color& other, double t) const {
        return {r + (other.r - r) * t, g + (other.g - g) * t, b + (other.b - b) * t,
                a + (other.a - a) * t};
    }
};

constexpr Color rgb(uint32_t hex) {
    return {((hex >> 16) & 0xff) / 255.0, ((hex >> 8) & 0xff) / 255.0, (hex & 0xff) / 255.0, 1.0};
}

namespace palette {
// The dark line around everything; a warm navy reads softer than black.
inline constexpr Color kInk = rgb(0x2b2340);
inline constexpr Color kWhite = rgb(0xffffff);
inline constexpr Color kCream = rgb(0xfff6e4);

// Sky, from the top of the course down to the horizon above the sea.
inline constexpr Color kSkyHigh = rgb(0x2a5bb8);
inline constexpr Color kSkyMid = rgb(0x5fb6ef);
inline constexpr Color kSkyLow = rgb(0xbfe6f7);
inline constexpr Color kHorizon = rgb(0xffe2b8);
inline constexpr Color kSea = rgb(0x2f8fd4);
inline constexpr Color kSeaDeep = rgb(0x1c5d9e);
inline constexpr Color kFoam = rgb(0xe8f7ff);

// Course blocks: warm brick so they stand out on every shade of sky.
inline constexpr Color kBlock = rgb(0xe2794a);
inline constexpr Color kBlockLight = rgb(0xf7a877);
inline constexpr Color kBlockDark = rgb(0xb0502e);

// Buttons and accents.
inline constexpr Color kOrange = rgb(0xff8a2b);
inline constexpr Color kBlue = rgb(0x3d9df2);
inline constexpr Color kRed = rgb(0xf0494f);
inline constexpr Color kGreen = rgb(0x45c266);
inline constexpr Color kYellow = rgb(0xffd23f);
inline constexpr Color kPurple = rgb(0x8e6bd8);
inline constexpr Color kGrey = rgb(0x9aa3b5);
inline constexpr Color kPanel = rgb(0x33407a);

// The character.
inline constexpr Color kCanopy = rgb(0xf0494f);
inline constexpr Color kSuit = rgb(0xffc93a);
inline constexpr Color kSkin = rgb(0xffe0c2);
inline constexpr Color kCrow = rgb(0x2e2a3d);
}  // namespace palette

// Stroke and shape constants, in points.
inline constexpr double kOutline = 2.0;
inline constexpr double kThinOutline = 1.2;
inline constexpr double kCornerRadius = 8.0;
// Buttons stand on a darker lip this many points high.
inline constexpr double kButtonLip = 4.0;

inline constexpr const char* kFontFamily = "Noto Sans CJK JP";

}  // namespace quib::art
