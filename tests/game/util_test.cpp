// The common helpers: splitting, the screen-class test, the sound call, the
// image button and the post texts.
#include "Util.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BuildSettings.h"
#include "engine/RefCounted.h"
#include "engine/SceneManager.h"
#include "engine/SoundEffects.h"
#include "engine/Sprite.h"

// The tests call the shared helpers directly, without launching the game, and compare results in
// small tables. Two of them go through engine singletons: the retina test swaps the scene
// manager's view, and the sound test installs a play observer. Both set these back to null, so
// nothing of theirs carries over into later tests.
TEST(UtilSplit, KeepsEveryFieldBetweenDelimiters) {
    struct Case {
        std::string text;
        char delimiter;
        std::vector<std::string> fields;
    };
    // Every delimiter ends a field, so n delimiters give n + 1 fields, empty ones included: "a b
    // c " has four spaces and yields five. A carriage return is ordinary text and stays in its
    // field.
    const Case cases[] = {
        {"a b  c ", ' ', {"a", "b", "", "c", ""}},
        {"", ' ', {""}},
        {" lead", ' ', {"", "lead"}},
        {"no-delimiter-here", ' ', {"no-delimiter-here"}},
        {"  ", ' ', {"", "", ""}},
        {"line one\r\nline two", '\n', {"line one\r", "line two"}},
        {"key\thttps://x/y.png\tname", '\t', {"key", "https://x/y.png", "name"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Util::split(c.text, c.delimiter), c.fields) << '"' << c.text << '"';
    }
}

TEST(UtilIsRetina, FollowsTheFrameHeightAlone) {
    struct Case {
        float width, height;
        bool retina;
    };
    // The limit is a height of 640, inclusive: 100 x 640 counts as retina, 2000 x 639 and 1080 x
    // 639.5 do not.
    const Case cases[] = {
        {640, 1136, true}, {320, 640, true}, {2000, 639, false},
        {320, 568, false}, {100, 640, true}, {1080, 639.5f, false},
    };
    for (const Case& c : cases) {
        eng::SceneManager::getInstance().setView(
            std::make_unique<eng::View>(eng::Size(c.width, c.height)));
        EXPECT_EQ(Util::isRetina(), c.retina) << c.width << " x " << c.height;
    }
    eng::SceneManager::getInstance().setView(nullptr);
    EXPECT_FALSE(Util::isRetina()) << "no view yet";
}

TEST(UtilSound, SplashVolumeLastsOnlyUntilTheNextCall) {
    std::vector<eng::PlayedEffect> played;
    // The observer holds a reference to the local vector, so it is removed before the first
    // ASSERT, which could leave the function early.
    eng::SoundEffects::getInstance().setPlayObserver(
        [&](const eng::PlayedEffect& effect) { played.push_back(effect); });

    Util::sound(kSoundSplash, kSplashVolume);
    Util::sound(kSoundClick);
    Util::sound(kSoundSplash, 0.5f);
    Util::sound(kSoundGoal, 1.0f);
    eng::SoundEffects::getInstance().setPlayObserver(nullptr);

    ASSERT_EQ(played.size(), 4u);
    // The click is called without a volume right after a quiet splash and must still play at 1.0.
    const std::pair<const char*, float> expected[] = {
        {kSoundSplash, 0.5f}, {kSoundClick, 1.0f}, {kSoundSplash, 0.5f}, {kSoundGoal, 1.0f}};
    for (size_t i = 0; i < played.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(played[i].file, expected[i].first);
        EXPECT_FLOAT_EQ(played[i].volume, expected[i].second);
        EXPECT_FALSE(played[i].loop);
        EXPECT_FLOAT_EQ(played[i].pitch, 1.0f);
        EXPECT_FLOAT_EQ(played[i].pan, 0.0f);
        EXPECT_FLOAT_EQ(played[i].gain, 1.0f);
    }
}

TEST(UtilCreateMenuItem, PressedImageIsTheSamePictureAtOpacity180) {
    int activations = 0;
    eng::RefCounted* sender = nullptr;
    eng::ImageButton* item = Util::createMenuItem("start_btn.png", [&](eng::RefCounted* from) {
        ++activations;
        sender = from;
    });

    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->getNormalImage(), nullptr);
    ASSERT_NE(item->getPressedImage(), nullptr);
    // They must be two separate sprites, or dimming the pressed one would dim the normal one too.
    EXPECT_NE(item->getNormalImage(), item->getPressedImage());
    EXPECT_EQ(item->getNormalImage()->getOpacity(), 255);
    EXPECT_EQ(item->getPressedImage()->getOpacity(), 180);
    EXPECT_EQ(item->getNormalImage()->getImageName(), "start_btn.png");
    EXPECT_EQ(item->getPressedImage()->getImageName(), "start_btn.png");
    EXPECT_EQ(item->getParent(), nullptr);

    // The callback runs inside this call and receives the button itself as sender.
    item->activate();
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(sender, item);
    // The button was never given a parent, so it must not be used after the pool is drained.
    eng::FrameReleasePool::getInstance().drain();
}

TEST(UtilConstants, PostTextsQuoteTheHomePageWithoutATrailingLineFeed) {
    const std::string home = BuildSettings::kHomePageUrl;
    // split keeps an empty last field, so a trailing line feed would add a fourth entry and fail
    // the comparison.
    EXPECT_EQ(Util::split(kTweetTitleText, '\n'),
              (std::vector<std::string>{"ゲームアプリ【ポルミン】", home, "#ミロタ"}));
    EXPECT_EQ(Util::split(kTweetClearText, '\n'),
              (std::vector<std::string>{"ゲームアプリ【ポルミン】", "ゲームクリア！！", home,
                                        "#ミロタ"}));
}
