// The title screen: layout, the four buttons, the back key, the promotion
// strip and the launch prompt.
#include <gtest/gtest.h>

#include <cmath>

#include "BuildSettings.h"
#include "Harness.h"
#include "HelpLayer.h"
#include "IconAd.h"
#include "KeyFocus.h"
#include "SelectLayer.h"
#include "TitleLayer.h"
#include "UserTable.h"
#include "Util.h"
#include "VisitUtil.h"
#include "engine/Menu.h"
#include "engine/SceneManager.h"

namespace {

using harness::nodeWithImage;
using harness::screenCentre;

// The tests drive the real title screen through the harness and compare its node tree, sounds,
// host calls and screen changes with what is expected. openTitle launches twice to get past the
// how-to-play screen and then clears what was observed, so a test sees only the effects of its own
// input. The prompt tests skip openTitle and instead store a visit count before a relaunch,
// because the launch adds one and the title screen shows the prompt according to the result. The
// button test checks the fade shortly before and shortly after the length given here.
constexpr float kFadeSeconds = 0.5f;

// Call this before relaunch: storing 3 makes the title screen see 4.
void setStoredVisits(int visits) {
    UserTable* record = UserTable::create();
    record->setVisitCnt(visits);
    record->save();
}

TEST(TitleScreen, Layout) {
    harness::Harness h;
    ASSERT_TRUE(h.openTitle());
    TitleLayer* title = h.screenAs<TitleLayer>();
    EXPECT_EQ(TitleLayer::getInstance(), title);

    eng::Node* back = nodeWithImage(title, "title_back.png");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getParent(), title);
    EXPECT_EQ(back->getAnchorPoint(), eng::Vec2(0.5f, 0));
    EXPECT_EQ(back->getPosition(), eng::Vec2(160, 0));

    eng::Node* start = nodeWithImage(title, "title_btn_start.png");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->getParent()->getChildren().size(), 1u);
    EXPECT_EQ(start->getParent()->getPosition(), eng::Vec2(160, 232));
    EXPECT_EQ(screenCentre(start), eng::Vec2(160, 232));

    // Help, other apps, post: one row left to right, 6 points apart, centred on x 160.
    const char* rowImages[] = {"title_btn_help.png", "title_btn_other.png", "title_btn_tweete.png"};
    std::vector<eng::Node*> row;
    for (const char* image : rowImages) {
        row.push_back(nodeWithImage(title, image));
        ASSERT_NE(row.back(), nullptr) << image;
        EXPECT_EQ(row.back()->getParent(), row.front()->getParent()) << image;
        EXPECT_FLOAT_EQ(screenCentre(row.back()).y, 153) << image;
    }
    EXPECT_EQ(row.front()->getParent()->getPosition(), eng::Vec2(160, 153));
    for (size_t i = 1; i < row.size(); ++i) {
        float gap = row[i]->getBoundingBox().getMinX() - row[i - 1]->getBoundingBox().getMaxX();
        EXPECT_NEAR(gap, 6, 1e-3) << rowImages[i];
    }
    float rowMid =
        (row.front()->getBoundingBox().getMinX() + row.back()->getBoundingBox().getMaxX()) / 2;
    EXPECT_NEAR(rowMid, 0, 1e-3);

    // The strip is there once; on launch 2 no prompt is due.
    EXPECT_EQ(harness::nodesOf<IconAd>(title).size(), 1u);
    EXPECT_TRUE(harness::nodesOf<VisitUtil>(title).empty());
}

struct ButtonCase {
    const char* name;
    const char* image;
    const char* expectedScreen;  // "" when the title screen stays
    const char* bridgeMethod;    // "" when the host is not called
    std::vector<std::string> bridgeArgs;
};

class TitleButtons : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(TitleButtons, ClickOnceThenAct) {
    const ButtonCase& c = GetParam();
    harness::Harness h;
    ASSERT_TRUE(h.openTitle());
    eng::Node* button = nodeWithImage(h.screen(), c.image);
    ASSERT_NE(button, nullptr);

    h.tap(button);
    EXPECT_EQ(h.soundFiles(), std::vector<std::string>{kSoundClick});
    if (*c.bridgeMethod == '\0') {
        EXPECT_TRUE(h.bridgeCalls().empty());
    } else {
        ASSERT_EQ(h.bridgeCalls().size(), 1u);
        EXPECT_EQ(h.bridgeCalls()[0].method, c.bridgeMethod);
        EXPECT_EQ(h.bridgeCalls()[0].args, c.bridgeArgs);
    }

    eng::SceneManager& sceneManager = eng::SceneManager::getInstance();
    if (*c.expectedScreen == '\0') {
        EXPECT_FALSE(sceneManager.isFading());
        h.seconds(1);
        EXPECT_NE(h.screenAs<TitleLayer>(), nullptr);
        return;
    }
    // Through a fade that lasts half a second.
    EXPECT_TRUE(sceneManager.isFading());
    h.seconds(kFadeSeconds - 0.05f);
    EXPECT_TRUE(sceneManager.isFading());
    h.seconds(0.1f);
    EXPECT_FALSE(sceneManager.isFading());
    std::string type = harness::typeOf(h.screen());
    EXPECT_EQ(type, c.expectedScreen);
    EXPECT_EQ(h.soundFiles().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, TitleButtons,
    ::testing::Values(
        ButtonCase{"Start", "title_btn_start.png", "SelectLayer", "", {}},
        ButtonCase{"Help", "title_btn_help.png", "HelpLayer", "", {}},
        ButtonCase{
            "OtherApps", "title_btn_other.png", "", "showBrowser", {BuildSettings::kMakerStoreUrl}},
        ButtonCase{"Post",
                   "title_btn_tweete.png",
                   "",
                   "btnTweete",
                   {kTweetTitleText, "Retina/twitter_title.png"}}),
    [](const ::testing::TestParamInfo<ButtonCase>& info) { return std::string(info.param.name); });

TEST(TitleScreen, PostTextIsTitleLineHomePageAndHashTag) {
    const std::string expected =
        std::string("ゲームアプリ【ポルミン】\n") + BuildSettings::kHomePageUrl + "\n#ミロタ";
    EXPECT_EQ(kTweetTitleText, expected);
}

TEST(TitleScreen, UnusedCodeOnlyClicks) {
    harness::Harness h;
    ASSERT_TRUE(h.openTitle());
    TitleLayer::getInstance()->touchBtn(2);
    h.frames(2);
    EXPECT_EQ(h.soundFiles(), std::vector<std::string>{kSoundClick});
    EXPECT_TRUE(h.bridgeCalls().empty());
    EXPECT_FALSE(eng::SceneManager::getInstance().isFading());
}

TEST(TitleScreen, BackKeyEndsTheAppSilently) {
    harness::Harness h;
    ASSERT_TRUE(h.openTitle());
    h.key(eng::KeyCode::Other);
    EXPECT_FALSE(h.ended());
    h.key(eng::KeyCode::Back);
    h.frames(1);
    EXPECT_TRUE(h.ended());
    EXPECT_TRUE(h.sounds().empty());
}

// The prompt is due at stored counts 4, 8 and 12 (the count after this launch).
TEST(TitleScreen, LaunchPromptIsTopmostOnlyWhenDue) {
    struct Case {
        int countBeforeLaunch;
        bool prompt;
    };
    const Case cases[] = {{1, false}, {2, false}, {3, true},  {4, false},
                          {7, true},  {11, true}, {12, false}};
    harness::Harness h;
    ASSERT_TRUE(h.launch());
    for (const Case& c : cases) {
        setStoredVisits(c.countBeforeLaunch);
        ASSERT_TRUE(h.relaunch());
        h.frames(1);
        TitleLayer* title = h.screenAs<TitleLayer>();
        ASSERT_NE(title, nullptr);
        // Only the keyboard focus's ring is drawn over it.
        std::vector<eng::Node*> children = title->getChildren();
        if (!children.empty() && dynamic_cast<KeyFocus*>(children.back())) children.pop_back();
        const bool topmostIsPrompt =
            !children.empty() && dynamic_cast<VisitUtil*>(children.back()) != nullptr;
        EXPECT_EQ(topmostIsPrompt, c.prompt) << "count " << c.countBeforeLaunch + 1;
        EXPECT_EQ(harness::nodesOf<VisitUtil>(title).size(), c.prompt ? 1u : 0u);
    }
}

// An unanswered prompt keeps the buttons underneath from reacting.
TEST(TitleScreen, PromptTakesTouchesMeantForTheButtons) {
    harness::Harness h;
    ASSERT_TRUE(h.launch());
    setStoredVisits(3);
    ASSERT_TRUE(h.relaunch());
    h.frames(1);
    h.clearObserved();
    // The button is still found in the tree although the prompt covers it. Since a title button
    // clicks when tapped, silence shows that the touch did not reach it.
    h.tap(nodeWithImage(h.screen(), "title_btn_help.png"));
    h.seconds(1);
    EXPECT_NE(h.screenAs<TitleLayer>(), nullptr);
    EXPECT_TRUE(h.sounds().empty());
}

}  // namespace
