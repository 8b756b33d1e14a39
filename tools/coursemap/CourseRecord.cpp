// Plays a round headlessly, the way `quib --headless --round R --input FILE`
// does, and notes the course and the player's path for the map.
#include "CourseRecord.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "GameLayer.h"
#include "Haikei.h"
#include "HideBlock.h"
#include "Karasu.h"
#include "Move.h"
#include "engine/FixedStep.h"
#include "engine/InputScript.h"
#include "engine/Renderer.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"

namespace coursemap {
namespace {

constexpr float kFrameSeconds = static_cast<float>(eng::FixedStep::kStepSeconds);

struct Outcome {
    bool ended = false;
    bool goal = false;
    int frame = 0;
};

// Null while no play screen exists, so recordRound checks it once after starting the scene and
// compares it again after each frame.
Haikei* world() {
    GameLayer* layer = GameLayer::getInstance();
    return layer ? layer->getHaikei() : nullptr;
}

// Both numbers must be read: "block_120_40.png" gives w = 120 and h = 40. Any other kind of
// picture name returns false, and recordBlocks leaves that body out.
bool sizeOf(const std::string& image, int& w, int& h) {
    return std::sscanf(image.c_str(), "block_%d_%d.png", &w, &h) == 2;
}

// Every body but the player's and the goal's carries its sprite.
void recordBlocks(Haikei& w, CourseRecord& out) {
    for (b2Body* body = w.getWorld()->GetBodyList(); body; body = body->GetNext()) {
        auto* sprite = reinterpret_cast<eng::Sprite*>(body->GetUserData().pointer);
        if (body == w.getPlayerBody() || sprite == nullptr) continue;
        BlockRecord block;
        // NaN stands for "not passed yet"; notePlayer fills the field only while it is still NaN.
        block.xWhenPassed = std::numeric_limits<float>::quiet_NaN();
        block.image = sprite->getImageName();
        if (!sizeOf(block.image, block.rect.w, block.rect.h)) continue;
        block.rect.x = sprite->getPositionX();
        block.rect.y = sprite->getPositionY();
        if (auto* move = dynamic_cast<Move*>(sprite)) {
            // A moving block's sprite is centred; its body sits on the rectangle.
            const b2Vec2 centre = body->GetPosition();
            block.kind = BlockRecord::Moving;
            // The origin is the sprite's centre, so half the width is taken off to get the left
            // edge: origin 160 and width 80 give 120.
            block.rect.x = move->getOrg() - block.rect.w / 2;
            block.rect.y = centre.y * Haikei::kPtmRatio - block.rect.h / 2;
            block.travel = static_cast<float>(move->getKyori());
        } else if (dynamic_cast<HideBlock*>(sprite)) {
            block.kind = BlockRecord::Hidden;
        }
        out.blocks.push_back(block);
    }
    // Box2D lists the newest body first; the map draws in placement order.
    std::reverse(out.blocks.begin(), out.blocks.end());
}

void recordCrows(Haikei& w, CourseRecord& out) {
    // Records keep the order of the crow list, because notePlayer matches the two by index.
    for (Karasu* crow : w.getKarasuList()) {
        CrowRecord record;
        record.y = crow->getPositionY();
        record.duration = crow->getSpeed();
        record.trigger = crow->getKyori();
        record.isRight = crow->getIsRight();
        record.xWhenPassed = std::numeric_limits<float>::quiet_NaN();
        out.crows.push_back(record);
    }
}

void notePlayer(Haikei& w, CourseRecord& out) {
    const b2Vec2 p = w.getPlayerBody()->GetPosition();
    const PathPoint point{p.x * Haikei::kPtmRatio, p.y * Haikei::kPtmRatio, w.getSteer()};
    // The height one frame earlier. The first call has none, so it takes a point just above the
    // start.
    const float above = out.path.empty() ? point.y + 1 : out.path.back().y;
    const auto& crows = w.getKarasuList();
    for (size_t i = 0; i < crows.size(); ++i) {
        CrowRecord& record = out.crows[i];
        // A crossing means at or above the line before and below it now: with the line at 200,
        // going from 205 to 198 counts. The NaN test keeps the first crossing if the player rises
        // and falls through again.
        if (std::isnan(record.xWhenPassed) && above >= record.y && point.y < record.y) {
            record.xWhenPassed = crows[i]->getPositionX();
        }
    }
    size_t moving = 0;
    for (BlockRecord& block : out.blocks) {
        if (block.kind != BlockRecord::Moving) continue;
        // The index advances for every moving block, passed or not; otherwise later records would
        // be paired with the wrong body.
        const b2Body* body = w.getMoveBodies()[moving++];
        const float middle = block.rect.y + block.rect.h / 2.0f;
        if (std::isnan(block.xWhenPassed) && above >= middle && point.y < middle) {
            block.xWhenPassed = body->GetPosition().x * Haikei::kPtmRatio - block.rect.w / 2.0f;
        }
    }
    out.path.push_back(point);
}

}  // namespace

bool recordRound(int round, const std::string& scriptText, int maxFrames, CourseRecord& out,
                 std::string& error) {
    eng::InputScript script;
    if (!eng::InputScript::parse(scriptText, script, error)) return false;
    // Static so that the observer, which captures nothing, can reach it; it is therefore reset on
    // each call.
    static Outcome outcome;
    outcome = {};
    Haikei::setOutcomeObserver([](bool goal, int frame, int) {
        // The first result stands; later reports are ignored.
        if (outcome.ended) return;
        outcome = {true, goal, frame};
    });
    eng::SceneManager& sceneManager = eng::SceneManager::getInstance();
    sceneManager.runFirstScene(GameLayer::scene(round));
    Haikei* w = world();
    if (w == nullptr) {
        error = "round " + std::to_string(round) + " has no world";
        return false;
    }
    out.round = round;
    out.goalY = w->getGoalY();
    // Both recordings come before any step, so they hold the starting layout, and notePlayer needs
    // their entries in place.
    recordBlocks(*w, out);
    recordCrows(*w, out);
    if (scriptText.empty()) return true;

    eng::Renderer countOnly(nullptr);
    notePlayer(*w, out);
    for (int frame = 1; frame <= maxFrames && !outcome.ended; ++frame) {
        // Input is queued ahead of the step so that this same frame acts on it; frames count from
        // 1.
        script.queueFrame(static_cast<unsigned long>(frame));
        sceneManager.step(kFrameSeconds);
        sceneManager.drawFrame(countOnly);
        // Once the play screen has another world, or none, `w` must not be read again.
        if (world() != w) break;
        notePlayer(*w, out);
    }
    // Running out of frames or losing the world also leaves this empty, with frame 0, and still
    // returns true.
    out.outcome = !outcome.ended ? "" : outcome.goal ? "goal" : "miss";
    out.outcomeFrame = outcome.frame;
    return true;
}

}  // namespace coursemap
