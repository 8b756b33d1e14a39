// The launch counter and the store-review prompt, driven directly on a
// running scene with a stand-in for the title screen underneath.
#include <cstdlib>
#include <memory>

#include "AppDelegate.h"
#include "BuildSettings.h"
#include "DBWrapper.h"
#include "NativeBridge.h"
#include "UserTable.h"
#include "VisitUtil.h"
#include "engine/FixedStep.h"
#include "engine/Menu.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"
#include "save_fixture.h"

namespace {

// These tests exercise the launch counter and its prompt on a small scene in place of the full
// game. The pure counting tests store a count and call VisitUtil directly. The others call
// showPrompt, which puts the prompt above a screen-sized button that counts its touches, then tap
// points and check the stored count, the recorded browser calls and whether the prompt is still in
// the scene. Touches are queued and take effect only when a frame is advanced, so the helpers step
// the scene by hand.
void storeVisitCount(int count) {
    UserTable* record = UserTable::create();
    record->setVisitCnt(count);
    record->save();
}

int storedVisitCount() { return UserTable::create()->getVisitCnt(); }

}  // namespace

class VisitTest : public SaveFileTest {
  protected:
    void SetUp() override {
        SaveFileTest::SetUp();
        if (const char* art = std::getenv("QUIB_RESOURCE_DIR")) {
            eng::Files& files = eng::Files::getInstance();
            std::vector<std::string> roots = files.getResourceRoots();
            roots.push_back(art);
            files.setResourceRoots(roots);
            files.setSearchPaths({"normal"});
            files.setResolutionFolders({"normal"});
        }
        DBWrapper::getInstance()->createTable();
        NativeBridge::setAddressOpener("");
        NativeBridge::setObserver(
            [this](const std::string& method, const std::vector<std::string>& args) {
                if (method == "showBrowser")
                    browsed_.insert(browsed_.end(), args.begin(), args.end());
            });
    }

    void TearDown() override {
        // The observer captures this fixture and must be gone before the fixture is destroyed.
        NativeBridge::setObserver(nullptr);
        eng::SceneManager::getInstance().resetForLaunch();
        SaveFileTest::TearDown();
    }

    // A running scene whose title stand-in is one button over the whole
    // screen, with the prompt added last as the title screen does.
    void showPrompt() {
        eng::SceneManager& sceneManager = eng::SceneManager::getInstance();
        AppDelegate::startWithoutPlatform();
        eng::Scene* scene = eng::Scene::create();
        eng::Sprite* picture = eng::Sprite::create();
        // The sprite has no picture and so no size of its own; without the sizes set here and on
        // the button there would be no area to touch.
        picture->setContentSize(eng::Size(320, 568));
        eng::ImageButton* titleButton = eng::ImageButton::create(
            picture, nullptr, nullptr, [this](eng::RefCounted*) { ++titleTouches_; });
        titleButton->setContentSize(eng::Size(320, 568));
        eng::Menu* titleMenu = eng::Menu::createWithItems({titleButton});
        // (160, 284) is the middle of the 320 x 568 screen, so the button around it covers
        // everything.
        titleMenu->setPosition(160, 284);
        scene->addChild(titleMenu);
        prompt_ = VisitUtil::create();
        ASSERT_NE(prompt_, nullptr);
        scene->addChild(prompt_);
        scene_ = scene;
        sceneManager.runFirstScene(scene);
        // One frame lets the scene start before a test sends its first touch.
        frame();
    }

    void frame() {
        eng::SceneManager::getInstance().step(static_cast<float>(eng::FixedStep::kStepSeconds));
        eng::SceneManager::getInstance().drawFrame(renderer_);
    }

    // Press and release each get a frame of their own and share the touch id 0, so they are
    // handled as one tap.
    void tapAt(const eng::Vec2& point) {
        eng::SceneManager& sceneManager = eng::SceneManager::getInstance();
        sceneManager.queueTouch(eng::TouchPhase::Began, 0, point);
        frame();
        sceneManager.queueTouch(eng::TouchPhase::Ended, 0, point);
        frame();
    }

    eng::Menu* promptMenu() const {
        for (eng::Node* child : prompt_->getChildren()) {
            if (auto* menu = dynamic_cast<eng::Menu*>(child)) return menu;
        }
        return nullptr;
    }

    // Index 0 is No and 1 is Yes. The prompt must have a menu, since the result of promptMenu is
    // used unchecked; an index past the end throws, and a child that is not a button gives null.
    eng::ImageButton* button(size_t index) const {
        return dynamic_cast<eng::ImageButton*>(promptMenu()->getChildren().at(index));
    }

    // Half the content size is the middle in the node's own coordinates, whatever its anchor, and
    // is then converted to the screen.
    eng::Vec2 centreOf(const eng::Node* node) const {
        const eng::Size size = node->getContentSize();
        return node->convertToWorldSpace(eng::Vec2(size.width / 2, size.height / 2));
    }

    // Compares pointers without reading through prompt_, so it can still be asked after the prompt
    // has been removed.
    bool promptShown() const {
        const auto& children = scene_->getChildren();
        return std::find(children.begin(), children.end(), prompt_) != children.end();
    }

    eng::Renderer renderer_{nullptr};
    eng::Scene* scene_ = nullptr;
    VisitUtil* prompt_ = nullptr;
    int titleTouches_ = 0;
    std::vector<std::string> browsed_;
};

TEST_F(VisitTest, PromptIsDueAtFourEightAndTwelveOnly) {
    // Includes the neighbours of the due counts and other multiples of four, such as 24, 28 and
    // -4, so a plain divisibility test would fail.
    for (int count : {0, 1, 3, 4, 5, 7, 8, 9, 12, 13, 24, 28, 32, -4}) {
        storeVisitCount(count);
        const bool due = count == 4 || count == 8 || count == 12;
        EXPECT_EQ(VisitUtil::isDialog(), due) << "count " << count;
    }
}

TEST_F(VisitTest, CountUpAddsToTheStoredCountOnly) {
    // A second field is stored alongside the count to show that countUp writes the rest of the
    // record back unchanged.
    UserTable* record = UserTable::create();
    record->setNo(6);
    record->setVisitCnt(3);
    record->save();

    VisitUtil::countUp(1);
    EXPECT_EQ(storedVisitCount(), 4);
    VisitUtil::countUp(20);
    EXPECT_EQ(storedVisitCount(), 24);
    EXPECT_EQ(UserTable::create()->getNo(), 6) << "the open round must not move";
}

// Launch after launch, as start-up and the title screen see it.
TEST_F(VisitTest, PromptComesBackAfterNoAndNeverAfterYes) {
    struct Case {
        const char* name;
        int answerYesAtLaunch;  // 0: always No
        std::vector<int> promptedLaunches;
        int finalCount;
    };
    // The final count is the 30 launches plus the answers. Yes at launch 10 comes after two times
    // No, so 30 + 2 + 20 = 52.
    const Case cases[] = {
        {"always No", 0, {4, 7, 10}, 30 + 3},
        {"Yes at the first prompt", 4, {4}, 30 + 20},
        {"Yes at the last prompt", 10, {4, 7, 10}, 30 + 2 + 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeVisitCount(0);
        std::vector<int> prompted;
        for (int launch = 1; launch <= 30; ++launch) {
            VisitUtil::countUp(1);
            if (!VisitUtil::isDialog()) continue;
            prompted.push_back(launch);
            // Stands in for the tap on a button. Launches start at 1, so a value of 0 in the case
            // never matches and each answer is No.
            VisitUtil::countUp(launch == c.answerYesAtLaunch ? 20 : 1);
        }
        EXPECT_EQ(prompted, c.promptedLaunches);
        EXPECT_EQ(storedVisitCount(), c.finalCount);
        // No frame runs in this test, so the pool is emptied by hand between cases.
        eng::FrameReleasePool::getInstance().drain();
    }
}

TEST_F(VisitTest, PromptLaysOutItsBackgroundAndTwoButtons) {
    storeVisitCount(4);
    showPrompt();

    // The order is part of the check: the background comes first and so lies beneath the menu.
    ASSERT_EQ(prompt_->getChildren().size(), 2u);
    auto* back = dynamic_cast<eng::Sprite*>(prompt_->getChildren()[0]);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getImageName(), "mModalBack.png");
    EXPECT_EQ(back->getPosition(), eng::Vec2(160, 284));

    ASSERT_NE(promptMenu(), nullptr);
    EXPECT_EQ(promptMenu()->getPosition(), eng::Vec2(160, 269));
    ASSERT_EQ(promptMenu()->getChildren().size(), 2u);
    eng::ImageButton* no = button(0);
    eng::ImageButton* yes = button(1);
    ASSERT_TRUE(no && yes);
    EXPECT_EQ(no->getNormalImage()->getImageName(), "mBtnNo.png");
    EXPECT_EQ(yes->getNormalImage()->getImageName(), "mBtnYes.png");
    EXPECT_EQ(no->getPressedImage()->getOpacity(), 180);
    // Taken between the facing edges with No on the left, so the gap of 10 does not depend on the
    // picture widths.
    EXPECT_NEAR(yes->getBoundingBox().getMinX() - no->getBoundingBox().getMaxX(), 10, 1e-3);
}

TEST_F(VisitTest, AnswerMovesTheCountAndRemovesThePrompt) {
    const std::string storePage =
        std::string(BuildSettings::kStoreDetailsUrl) + BuildSettings::kPackagePrefix + "quib&hl=ja";
    struct Case {
        const char* name;
        size_t buttonIndex;
        int countAfter;
        std::vector<std::string> browsed;
    };
    const Case cases[] = {
        {"No", 0, 5, {}},
        {"Yes", 1, 24, {storePage}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The count, the browser list and the touch counter outlive a pass of this loop, so each
        // case sets them anew before showing the prompt.
        storeVisitCount(4);
        browsed_.clear();
        titleTouches_ = 0;
        showPrompt();

        tapAt(centreOf(button(c.buttonIndex)));

        EXPECT_EQ(storedVisitCount(), c.countAfter);
        EXPECT_EQ(browsed_, c.browsed);
        EXPECT_FALSE(promptShown());
        // 5 after No and 24 after Yes are both not due.
        EXPECT_FALSE(VisitUtil::isDialog()) << "a fresh title screen shows no prompt";
        // The tap that answers must be used up by the prompt and not reach the button beneath as
        // well.
        EXPECT_EQ(titleTouches_, 0);
        // The point is clear of the prompt's buttons but inside the screen-sized one, which now
        // has to receive it.
        tapAt(eng::Vec2(20, 20));
        EXPECT_EQ(titleTouches_, 1) << "the title screen is usable once the prompt has gone";
        // Clears the running scene state so that the next case can start a first scene again.
        eng::SceneManager::getInstance().resetForLaunch();
    }
}

TEST_F(VisitTest, TouchesOutsideTheButtonsNeverReachTheTitleScreen) {
    storeVisitCount(4);
    showPrompt();

    // Corners, the prompt's own picture, and the gap between the two buttons.
    for (const eng::Vec2& point :
         {eng::Vec2(5, 5), eng::Vec2(315, 560), eng::Vec2(160, 330), eng::Vec2(160, 269)}) {
        tapAt(point);
    }

    EXPECT_EQ(titleTouches_, 0);
    EXPECT_TRUE(promptShown());
    // An ignored touch must also not count as an answer: No would have left 5 and Yes 24.
    EXPECT_EQ(storedVisitCount(), 4);
    EXPECT_TRUE(browsed_.empty());
}
