#include "RunWatch.h"

#include <new>

#include "AppDelegate.h"
#include "GameLayer.h"
#include "Haikei.h"
#include "Util.h"
#include "engine/Events.h"
#include "engine/SceneManager.h"
#include "engine/TextLabel.h"

namespace {

constexpr const char* kReplayMark = "リプレイ";
constexpr const char* kSkipHint = "タップでスキップ";
constexpr float kMarkFontSize = 18;
constexpr float kHintFontSize = 12;
// Side by side along the screen's top edge (points from the bottom left),
// above the highest the character ever is and either side of where it starts.
// Their tops meet the edge.
constexpr float kMarkX = 64, kMarkY = 556;
constexpr float kHintX = 256, kHintY = 559;
constexpr eng::Rgb kMarkColour{255, 80, 60};
// The game's ink: it reads on the sky and on white clouds alike.
constexpr eng::Rgb kHintColour{43, 35, 64};

void addLabel(eng::Node* parent, const char* text, float size, const eng::Vec2& at,
              const eng::Rgb& colour) {
    eng::TextLabel* label = eng::TextLabel::createWithSystemFont(text, kLabelFont, size);
    if (!label) return;
    label->setPosition(at.x, at.y);
    label->setColor(colour);
    parent->addChild(label);
}

}  // namespace

RunWatch* RunWatch::create(const RunLink& run) {
    return eng::finishCreate(new (std::nothrow) RunWatch(run));
}

int RunWatch::watchFirst(const std::string& link, std::string& error) {
    RunLink run;
    if (!RunLink::decode(link, run, error)) return 0;
    AppDelegate::setFirstSceneOverride([run] { return GameLayer::scene(run.round, &run); });
    return run.round;
}

bool RunWatch::init() {
    if (!Node::init()) return false;
    addLabel(this, kReplayMark, kMarkFontSize, {kMarkX, kMarkY}, kMarkColour);
    addLabel(this, kSkipHint, kHintFontSize, {kHintX, kHintY}, kHintColour);

    // Over the whole screen: the play screen ignores the viewer's touches
    // while a run is watched, so any of them can only mean "skip".
    auto* listener = eng::EachTouchListener::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    listener->onTouchEnded = [this](eng::Touch*, eng::Event*) { skip(); };
    eng::SceneManager::getInstance().getEventDispatcher().addListener(listener, this);
    scheduleUpdate();
    return true;
}

void RunWatch::update(float) {
    auto* layer = dynamic_cast<GameLayer*>(getParent());
    if (!layer || !layer->getHaikei()) return;
    // This update runs just before the world's, whose number is one more
    // than the updates it has run.
    const int step = layer->getHaikei()->getFrameCount() + 1;
    for (; next_ < run_.touches.size() && run_.touches[next_].step <= step; ++next_) {
        const RunLink::Touch& touch = run_.touches[next_];
        switch (touch.phase) {
            case eng::TouchPhase::Began:
                layer->touchBegan(touch.id, touch.location);
                break;
            case eng::TouchPhase::Moved:
                layer->touchMoved(touch.id, touch.location);
                break;
            default:
                layer->touchEnded(touch.id, touch.location);
                break;
        }
    }
}

void RunWatch::skip() {
    Util::sound(kSoundClick);
    if (auto* layer = dynamic_cast<GameLayer*>(getParent())) layer->endWatch();
}
