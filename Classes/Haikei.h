// The play world: a picture-less sprite holding everything that scrolls (the
// course, the player, the splashes), the physics world and the frame loop
// that steps it, moves the course, steers the player and decides the round.
//
// Units: 32 points per metre. The course runs from x 0 to 320 with y growing
// upward; it descends into negative y down to the goal line.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Sprite.h"

class HideBlock;
class Karasu;
class Move;
class MyListener;
class Player;

class Haikei : public eng::Sprite {
  public:
    static constexpr float kPtmRatio = 32;  // points per metre
    enum State { kPlaying = 1, kMissed = 2, kGoal = 3 };
    enum Steer { kSteerNone = 0, kSteerLeft = 1, kSteerRight = 2 };

    // Told once per world when it leaves the playing state, with the number
    // of the world's update (its step) that ended it, counted from 1. The
    // programs print these as `result:` lines, whose word for it stays
    // "frame", as the tools that read them expect.
    using OutcomeObserver = std::function<void(bool goal, int step, int round)>;
    static void setOutcomeObserver(OutcomeObserver observer);

    // Folds every constant of the world's physics, steering and rules into
    // an FNV-1a hash: a recorded run replays the same only where they match.
    static uint32_t digestWorld(uint32_t hash);

    // The loading sequence: physics, course, player, then per-frame updates.
    void onLoad();
    void createBox2d();
    void createPlayer();
    // The round's course; this one places nothing.
    virtual void createMap();

    // The world's step; `dt` is ignored, every step advances the fixed step
    // (FixedStep::kStepSeconds).
    void update(float dt) override;
    // Contact rules, called from inside the physics step.
    void beginContact(b2Contact* contact);

    void goal();
    void goalE(float dt);
    void miss(float unused);
    void missE(float dt);

    // Steering from the play screen; accepted in any state.
    void btnLeft();
    void btnRight();
    void btnCancel();
    // One splash at the sea surface under the player.
    void seaFire();

    // --- placements, only while the course is being built (points) ---
    // x, y: the rectangle's bottom-left corner.
    void createBlock(float x, float y, int w, int h);
    void createHideBlock(float x, float y, int w, int h, int kyori);
    void createMoveYoko(float x, float y, int w, int h, int kyori, float speed);
    void createMoveTate(float x, float y, int w, int h, int kyori, float speed);
    // x, y: the bar's centre and pivot.
    void createRotate(float x, float y, int w, float speed, bool isRight);
    void createKarasu(float y, float speed, int kyori, bool isRight);
    void createGoal(int goalY);

    int getRound() const { return round; }
    int getGoalY() const { return goalY; }
    int getState() const { return state; }
    int getSteer() const { return steer; }
    int getSplashFrames() const { return splashFrames; }
    // Updates run so far.
    int getFrameCount() const { return frameCount; }
    b2World* getWorld() const { return world.get(); }
    b2Body* getPlayerBody() const { return playerBody; }
    b2Body* getGoalBody() const { return goalBody; }
    Player* getPlayer() const { return player; }
    const std::vector<b2Body*>& getMoveBodies() const { return moveBodies; }
    const std::vector<b2Body*>& getRotateBodies() const { return rotateBodies; }
    const std::vector<Karasu*>& getKarasuList() const { return karasuList; }
    const std::vector<HideBlock*>& getHideBlockList() const { return hideBlockList; }

  protected:
    Haikei();
    ~Haikei() override;
    // Sets up a freshly constructed world and loads it: the tail of every
    // world's create(). Null (and the world destroyed) when the sprite fails.
    static Haikei* load(Haikei* world);
    // FNV-1a over `size` bytes, going on from `hash`.
    static uint32_t fnv1a(const void* bytes, size_t size, uint32_t hash);

    int round = 0;

  private:
    void placeBackground();
    void moveRotateBodies();
    void moveMoveBodies();
    void followSea(float py);
    void scroll(float py, float wy);
    void steerPlayer(float vx, float vy);
    void testKarasu(float px, float py);
    void testHideBlocks(float py);
    void testBounds(float px, float py);
    void knockBack(bool toRight);
    void setState(State next);
    b2Body* createStaticBox(float cx, float cy, float halfW, float halfH, float friction,
                            eng::Node* userData);
    // The body of a w x h block whose bottom-left corner is (x, y), in points.
    b2Body* createRectangleBody(float x, float y, int w, int h, eng::Node* sprite);
    void addMovingBlock(Move* block, float x, float y, int w, int h);

    int goalY = 0;
    std::unique_ptr<b2World> world;
    std::unique_ptr<MyListener> listener;
    b2Body* playerBody = nullptr;
    Player* player = nullptr;
    b2Body* goalBody = nullptr;
    eng::Texture* splashTexture = nullptr;
    std::vector<b2Body*> moveBodies;
    std::vector<b2Body*> rotateBodies;
    // These two hold one reference on each element.
    std::vector<Karasu*> karasuList;
    std::vector<HideBlock*> hideBlockList;
    int state = kPlaying;
    int steer = kSteerNone;
    int splashFrames = 0;
    int frameCount = 0;
};
