// Every picture and sound the game loads, with the size each picture must
// have. The generator draws exactly this list and the asset tests check the
// build's Resources against it, so a name or size lives here and nowhere else.
#pragma once

#include <cstddef>

namespace quib::assets {

// A picture drawn twice: into kRetinaFolder at 2 pixels per point and into
// kNormalFolder at 1 pixel per point. Sizes are in points.
struct PictureSpec {
    const char* name;
    int width;
    int height;
};

// A picture drawn once, at a fixed size in pixels, under the path given.
struct PostPictureSpec {
    const char* path;
    int pixelsWide;
    int pixelsHigh;
};

inline constexpr const char* kRetinaFolder = "Retina";
inline constexpr const char* kNormalFolder = "normal";
inline constexpr int kRetinaScale = 2;
inline constexpr int kNormalScale = 1;

// The character sprite and the collision body it must cover: the body is
// 8 x 36 points with its centre 13 points below the sprite's centre.
inline constexpr int kPlayerWidth = 50;
inline constexpr int kPlayerHeight = 70;
inline constexpr int kPlayerBodyWidth = 8;
inline constexpr int kPlayerBodyHeight = 36;
inline constexpr int kPlayerBodyDrop = 13;

// Round buttons: a 73-point grid, number centred 29 right of and 30 above
// the button's bottom-left corner.
inline constexpr int kRoundButtonWidth = 58;
inline constexpr int kRoundButtonHeight = 60;

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 568;
// The play background is two pictures of this height, one above the other.
inline constexpr int kBackgroundPartHeight = 1000;

inline constexpr PictureSpec kPictures[] = {
    // Play screen and its pause dialog.
    {"game_btn_back.png", 320, 120},
    {"game_btn_left.png", 136, 64},
    {"game_btn_right.png", 136, 64},
    {"pause_btn_stop.png", 52, 52},
    {"pause_base.png", 244, 170},
    {"pause_btn_no.png", 100, 44},
    {"pause_btn_yes.png", 100, 44},
    // The sound switch, on the title and in the pause dialog.
    {"sound_btn_on.png", 40, 40},
    {"sound_btn_off.png", 40, 40},
    // The corner of the keyboard focus's ring, on every screen.
    {"focus_corner.png", 14, 14},
    {"moji_goal.png", 240, 76},
    {"moji_miss.png", 200, 76},
    {"game_back_all.png", kScreenWidth, kBackgroundPartHeight},
    {"game_back_all_2.png", kScreenWidth, kBackgroundPartHeight},
    // The character, its looks and its particles.
    {"player_none.png", kPlayerWidth, kPlayerHeight},
    {"player_hit.png", kPlayerWidth, kPlayerHeight},
    {"player_goal.png", kPlayerWidth, kPlayerHeight},
    {"player_ora1.png", kPlayerWidth, kPlayerHeight},
    {"player_ora2.png", kPlayerWidth, kPlayerHeight},
    {"player_ora3.png", kPlayerWidth, kPlayerHeight},
    {"player_miss_1.png", kPlayerWidth, kPlayerHeight},
    {"player_miss_2.png", kPlayerWidth, kPlayerHeight},
    {"player_miss_3.png", kPlayerWidth, kPlayerHeight},
    {"player_miss_4.png", kPlayerWidth, kPlayerHeight},
    {"fire_1.png", 16, 16},
    {"player_air.png", 16, 16},
    // The course: every block size the rounds place (the 11-point bars also
    // serve the rotating blocks), crows, the goal platform and the sea.
    {"block_11_60.png", 11, 60},
    {"block_11_100.png", 11, 100},
    {"block_11_120.png", 11, 120},
    {"block_11_150.png", 11, 150},
    {"block_11_200.png", 11, 200},
    {"block_60_11.png", 60, 11},
    {"block_60_60.png", 60, 60},
    {"block_80_80.png", 80, 80},
    {"block_100_11.png", 100, 11},
    {"block_150_11.png", 150, 11},
    {"block_150_80.png", 150, 80},
    {"block_150_150.png", 150, 150},
    {"block_200_11.png", 200, 11},
    {"block_230_80.png", 230, 80},
    {"block_230_150.png", 230, 150},
    {"block_230_230.png", 230, 230},
    {"block_300_11.png", 300, 11},
    {"block_300_80.png", 300, 80},
    {"karasu_1.png", 44, 32},
    {"karasu_2.png", 44, 32},
    {"karasu_3.png", 44, 32},
    {"game_goal.png", 108, 19},
    {"game_sea.png", 320, 24},
    // Title screen, its promotion strip and the launch prompt.
    {"title_back.png", kScreenWidth, kScreenHeight},
    {"title_btn_start.png", 200, 64},
    {"title_btn_help.png", 96, 48},
    {"title_btn_other.png", 96, 48},
    {"title_btn_tweete.png", 96, 48},
    {"icon_back.png", 320, 86},
    {"icon_new.png", 30, 16},
    {"plimber.png", 57, 57},
    {"vortan.png", 57, 57},
    {"quessa.png", 57, 57},
    {"drobble.png", 57, 57},
    {"mModalBack.png", kScreenWidth, kScreenHeight},
    {"mBtnNo.png", 110, 46},
    {"mBtnYes.png", 110, 46},
    // Round select.
    {"select_back.png", kScreenWidth, kScreenHeight},
    {"select_btn_red.png", kRoundButtonWidth, kRoundButtonHeight},
    {"select_btn_blue.png", kRoundButtonWidth, kRoundButtonHeight},
    {"select_btn_key.png", kRoundButtonWidth, kRoundButtonHeight},
    {"number_25_40.png", 250, 40},
    {"btn_back.png", 140, 50},
    // How-to-play, game-cleared and round-failed screens.
    {"help_back.png", kScreenWidth, kScreenHeight},
    {"clear_back.png", kScreenWidth, kScreenHeight},
    {"clear_msg.png", 280, 140},
    {"clear_btn_title.png", 130, 50},
    {"clear_btn_twitter.png", 130, 50},
    {"result_back.png", kScreenWidth, kScreenHeight},
    {"result_btn_no.png", 120, 52},
    {"result_btn_yes.png", 120, 52},
};
inline constexpr size_t kPictureCount = sizeof(kPictures) / sizeof(kPictures[0]);

inline constexpr PostPictureSpec kPostPictures[] = {
    {"Retina/twitter_title.png", 800, 420},
    {"Retina/twitter_clear.png", 800, 420},
};

// Sound effects, at the root of the resources, in the order they are preloaded.
inline constexpr const char* kSounds[] = {
    "cursor27.wav", "Clapping_short.mp3", "water01_a.wav", "power32.wav", "fm007.wav",
};
inline constexpr int kSampleRate = 44100;

// Copied from the source tree beside the pictures.
inline constexpr const char* kSchemaFile = "res/createTable.sql";

}  // namespace quib::assets
