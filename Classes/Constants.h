// The facts every screen shares: the rounds, the app's key, the post texts,
// the label font and the sound effects. Each string is one read-only
// NUL-terminated string, the same object in every source file.
#pragma once

#include <array>
#include <cstddef>

#include "BuildSettings.h"

namespace quibtext {

constexpr std::size_t length(const char* text) {
    std::size_t n = 0;
    while (text[n] != '\0') ++n;
    return n;
}

// The post texts quote the home page, which is only known when the build is
// configured, so they are joined here at compile time rather than at start-up.
template <std::size_t N>
constexpr std::array<char, N + 1> joinLines(std::array<const char*, 4> lines, std::size_t count) {
    std::array<char, N + 1> out{};
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) out[at++] = '\n';
        for (const char* c = lines[i]; *c != '\0'; ++c) out[at++] = *c;
    }
    out[at] = '\0';
    return out;
}

constexpr const char* kGameName = "ゲームアプリ【ポルミン】";
constexpr const char* kGameCleared = "ゲームクリア！！";
constexpr const char* kHashTag = "#ミロタ";

inline constexpr auto kTitlePost =
    joinLines<length(kGameName) + length(BuildSettings::kHomePageUrl) + length(kHashTag) + 2>(
        {kGameName, BuildSettings::kHomePageUrl, kHashTag, ""}, 3);
inline constexpr auto kClearPost =
    joinLines<length(kGameName) + length(kGameCleared) + length(BuildSettings::kHomePageUrl) +
              length(kHashTag) + 3>(
        {kGameName, kGameCleared, BuildSettings::kHomePageUrl, kHashTag}, 4);

}  // namespace quibtext

// The rounds are numbered from the first to the last, one course each; the
// last one cleared is the whole game cleared.
constexpr int kFirstRound = 1;
constexpr int kLastRound = 20;

// This app's key: the name of the desktop window, our own entry in the
// promotion list, and the app-specific part of our store address.
constexpr const char* kAppKey = "quib";

// What the title screen and the game-cleared screen offer to post; no
// trailing line feed.
constexpr const char* kTweetTitleText = quibtext::kTitlePost.data();
constexpr const char* kTweetClearText = quibtext::kClearPost.data();

// The font of every system-font label.
constexpr const char* kLabelFont = "Arial-BoldMT";

// Sound effects, in the order start-up preloads them.
constexpr const char* kSoundClick = "cursor27.wav";
constexpr const char* kSoundClapping = "Clapping_short.mp3";
constexpr const char* kSoundSplash = "water01_a.wav";
constexpr const char* kSoundGoal = "power32.wav";
constexpr const char* kSoundMiss = "fm007.wav";
inline constexpr std::array<const char*, 5> kSoundEffects = {kSoundClick, kSoundClapping,
                                                             kSoundSplash, kSoundGoal, kSoundMiss};

// The splash is the one effect that plays quieter than full volume.
constexpr float kSplashVolume = 0.5f;
