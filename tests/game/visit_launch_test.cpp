// The store-review prompt across real launches of the whole game.
#include <gtest/gtest.h>

#include "Harness.h"
#include "HelpLayer.h"
#include "TitleLayer.h"
#include "UserTable.h"
#include "VisitUtil.h"
#include "engine/SceneManager.h"

namespace {

// The tests launch the whole game again and again on one save and watch when the review prompt
// appears and what an answer does to the stored count. A launch adds one, No adds one more and Yes
// adds twenty; the prompt is due at 4, 8 and 12. Each launch is settled for a few frames before
// the prompt is looked for or tapped.
bool promptShown(harness::Harness& app) {
    return !harness::nodesOf<VisitUtil>(app.scene()).empty();
}

int storedVisitCount() { return UserTable::create()->getVisitCnt(); }

// Lets the first scene settle so touches reach it.
void settle(harness::Harness& app) { app.frames(3); }

}  // namespace

// Launch 4 reaches count 4 and No makes it 5; launch 7 reaches 8, then 9; launch 10 reaches 12,
// then 13. Launch 11 gives 14, past the last due count.
TEST(VisitLaunch, NoBringsThePromptBackTwiceMoreThenNever) {
    harness::Harness app;
    ASSERT_TRUE(app.launch());
    std::vector<int> prompted;
    for (int launch = 1; launch <= 14; ++launch) {
        SCOPED_TRACE("launch " + std::to_string(launch));
        if (launch > 1) {
            ASSERT_TRUE(app.relaunch());
        }
        settle(app);
        if (launch == 1) {
            EXPECT_NE(app.screenAs<HelpLayer>(), nullptr);
            continue;
        }
        ASSERT_NE(app.screenAs<TitleLayer>(), nullptr);
        if (!promptShown(app)) continue;
        prompted.push_back(launch);
        const int before = storedVisitCount();
        app.tap(harness::nodeWithImage(app.scene(), "mBtnNo.png"));
        app.frames(2);
        EXPECT_FALSE(promptShown(app));
        EXPECT_EQ(storedVisitCount(), before + 1);
        EXPECT_NE(app.screenAs<TitleLayer>(), nullptr);
    }
    EXPECT_EQ(prompted, (std::vector<int>{4, 7, 10}));
    EXPECT_EQ(storedVisitCount(), 14 + 3);
}

TEST(VisitLaunch, PromptHoldsTheTitleUntilAnsweredAndYesOpensTheStorePage) {
    harness::Harness app;
    ASSERT_TRUE(app.launch());
    // The first launch counts as one, so three relaunches bring the count to 4.
    for (int launch = 2; launch <= 4; ++launch) ASSERT_TRUE(app.relaunch());
    settle(app);
    ASSERT_NE(app.screenAs<TitleLayer>(), nullptr);
    ASSERT_TRUE(promptShown(app));

    // The title's own buttons lie under the prompt and must not answer.
    app.clearObserved();
    for (const char* image : {"title_btn_start.png", "title_btn_help.png", "title_btn_other.png"}) {
        app.tap(harness::nodeWithImage(app.screen(), image));
    }
    app.seconds(1);
    EXPECT_NE(app.screenAs<TitleLayer>(), nullptr);
    EXPECT_TRUE(promptShown(app));
    EXPECT_TRUE(app.bridgeCalls().empty());
    EXPECT_EQ(storedVisitCount(), 4);

    // Unanswered, a rebuilt title screen asks again.
    eng::SceneManager::getInstance().replaceScene(TitleLayer::scene());
    settle(app);
    ASSERT_TRUE(promptShown(app));

    app.tap(harness::nodeWithImage(app.scene(), "mBtnYes.png"));
    app.frames(2);
    EXPECT_FALSE(promptShown(app));
    // 4 + 20 skips over 8 and 12, so none of the launches below can prompt; they take the count
    // from 25 to 40.
    EXPECT_EQ(storedVisitCount(), 24);
    ASSERT_EQ(app.bridgeCalls().size(), 1u);
    EXPECT_EQ(app.bridgeCalls()[0].method, "showBrowser");
    ASSERT_EQ(app.bridgeCalls()[0].args.size(), 1u);
    EXPECT_NE(app.bridgeCalls()[0].args[0].find("quib&hl=ja"), std::string::npos);

    for (int launch = 5; launch <= 20; ++launch) {
        ASSERT_TRUE(app.relaunch());
        settle(app);
        EXPECT_FALSE(promptShown(app)) << "launch " << launch;
    }
}
