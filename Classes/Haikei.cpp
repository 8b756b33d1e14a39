#include "Haikei.h"

#include <cstdio>

#include "BackImage.h"
#include "GameLayer.h"
#include "HideBlock.h"
#include "Kaiten.h"
#include "Karasu.h"
#include "Manager.h"
#include "Move.h"
#include "MyListener.h"
#include "Player.h"
#include "Util.h"
#include "engine/FixedStep.h"
#include "engine/Log.h"
#include "engine/ParticleEmitter.h"
#include "engine/TextureCache.h"

namespace {

// The world advances the platform's fixed step, never the time a frame took:
// every run of the same input stays identical, whatever the frame rate.
constexpr float kTimeStep = static_cast<float>(eng::FixedStep::kStepSeconds);
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
constexpr float kGravity = -3;  // m/s^2

constexpr float kPlayerStartX = 160;  // points
constexpr float kPlayerStartY = 380;
constexpr float kPlayerHalfW = 0.125f;  // m
constexpr float kPlayerHalfH = 0.5625f;
// The sprite hangs its parachute above the body's centre.
constexpr float kSpriteRise = 13;  // points
constexpr float kWorldStartY = 120;

constexpr float kTerminalFall = -3.5f;  // m/s
constexpr float kDragForce = 2;         // N, upward
constexpr float kSteerLimit = 6.5f;     // m/s
constexpr float kSteerForce = 8.5f;     // N

// Below this course height the player is held at kHoldAt on screen.
constexpr float kScrollFrom = 260;  // points
constexpr float kHoldAt = 380;
// The course stops scrolling once the goal line is this high on screen.
constexpr int kGoalScreenY = 83;

constexpr float kSeaBelow = 10;  // points around the goal line
constexpr float kSeaAbove = 15;
constexpr int kSplashSoundEvery = 10;  // frames

// The crow strike box around the body's centre, points.
constexpr float kCrowReachX = 11;
constexpr float kCrowReachBelow = 22;
constexpr float kCrowReachAbove = 24;

constexpr float kGoalDelay = 1.5f;  // s
constexpr float kMissDelay = 1.1f;
constexpr float kRadToDeg = 57.29578f;

constexpr int kBlockZ = -10;
constexpr int kGoalZ = -8;
constexpr int kPlayerZ = -5;
constexpr int kKarasuZ = -3;
constexpr int kSplashZ = -2;
constexpr int kSeaZ = -1;

Haikei::OutcomeObserver& outcomeObserver() {
    static Haikei::OutcomeObserver observer;
    return observer;
}

float toMetres(float points) { return points / Haikei::kPtmRatio; }

template <class T>
T* fromUserData(b2Body* body) {
    return reinterpret_cast<T*>(body->GetUserData().pointer);
}

}  // namespace

uint32_t Haikei::digestWorld(uint32_t hash) {
    const float constants[] = {kTimeStep,     kVelocityIterations, kPositionIterations,
                               kGravity,      kPlayerStartX,       kPlayerStartY,
                               kPlayerHalfW,  kPlayerHalfH,        kWorldStartY,
                               kTerminalFall, kDragForce,          kSteerLimit,
                               kSteerForce,   kScrollFrom,         kHoldAt,
                               kGoalScreenY,  kSeaBelow,           kSeaAbove,
                               kCrowReachX,   kCrowReachBelow,     kCrowReachAbove,
                               kPtmRatio,     GameLayer::kBandTop, GameLayer::kBandSplit};
    return fnv1a(constants, sizeof constants, hash);
}

uint32_t Haikei::fnv1a(const void* bytes, size_t size, uint32_t hash) {
    constexpr uint32_t kPrime = 16777619u;
    const auto* at = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ at[i]) * kPrime;
    return hash;
}

void Haikei::setOutcomeObserver(OutcomeObserver observer) {
    outcomeObserver() = std::move(observer);
}

Haikei::Haikei() {
    splashTexture = eng::TextureCache::getInstance().addImage("player_air.png");
    if (splashTexture) splashTexture->retain();
}

Haikei::~Haikei() {
    if (splashTexture) splashTexture->release();
    for (Karasu* crow : karasuList) crow->release();
    for (HideBlock* block : hideBlockList) block->release();
}

Haikei* Haikei::load(Haikei* world) {
    if (!eng::finishCreate(world)) return nullptr;
    world->onLoad();
    // Without a player there is nothing to play; the pool frees the world.
    return world->player ? world : nullptr;
}

void Haikei::onLoad() {
    setAnchorPoint({0, 0});
    createBox2d();
    createMap();
    createPlayer();
    if (!player) return;
    setPositionY(kWorldStartY);
    placeBackground();
    scheduleUpdate();
}

void Haikei::createBox2d() {
    world = std::make_unique<b2World>(b2Vec2(0, kGravity));
    listener = std::make_unique<MyListener>(this);
    world->SetContactListener(listener.get());
}

void Haikei::createMap() { eng::log("Haikei createMap()"); }

void Haikei::createPlayer() {
    player = Player::create();
    if (!player) {
        eng::log("Haikei: cannot create the player");
        return;
    }
    player->setPosition(kPlayerStartX, kPlayerStartY + kSpriteRise);
    addChild(player, kPlayerZ);

    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(toMetres(kPlayerStartX), toMetres(kPlayerStartY));
    def.fixedRotation = true;
    playerBody = world->CreateBody(&def);

    b2PolygonShape box;
    box.SetAsBox(kPlayerHalfW, kPlayerHalfH);
    b2FixtureDef fixture;
    fixture.shape = &box;
    fixture.density = 1;
    fixture.friction = 1;
    fixture.restitution = 0;
    playerBody->CreateFixture(&fixture);
}

void Haikei::placeBackground() {
    BackImage* back = BackImage::getInstance();
    if (!back) return;
    // The integer part is kept apart on purpose: the quarter of the goal line
    // truncates toward zero before the scroll's quarter is added.
    const int base = goalY / 4 + 80;
    back->setPositionY(static_cast<float>(base) + (getPositionY() - kGoalScreenY) / 4);
}

// --- the frame loop ---

void Haikei::update(float) {
    ++frameCount;
    world->Step(kTimeStep, kVelocityIterations, kPositionIterations);

    const b2Vec2 position = playerBody->GetPosition();
    const float px = position.x * kPtmRatio;
    const float py = position.y * kPtmRatio;
    const float wy = getPositionY();
    const b2Vec2 velocity = playerBody->GetLinearVelocity();

    if (state != kGoal) {
        player->setPosition(px, py + kSpriteRise);
        followSea(py);
    }
    if (state != kMissed) {
        moveRotateBodies();
        moveMoveBodies();
    }
    if (state != kPlaying) return;
    scroll(py, wy);
    steerPlayer(velocity.x, velocity.y);
    player->setParaAngle(velocity.x);
    testKarasu(px, py);
    testHideBlocks(py);
    testBounds(px, py);
}

void Haikei::followSea(float py) {
    const bool inSea = goalY - kSeaBelow < py && py < goalY + kSeaAbove;
    if (!inSea) {
        splashFrames = 0;
        return;
    }
    seaFire();
    ++splashFrames;
    if (splashFrames % kSplashSoundEvery == 1) Util::sound(kSoundSplash, kSplashVolume);
}

void Haikei::moveRotateBodies() {
    for (b2Body* body : rotateBodies) {
        Kaiten* bar = fromUserData<Kaiten>(body);
        const float turn = bar->getIsRight() ? bar->getSpeed() : -bar->getSpeed();
        body->SetTransform(body->GetPosition(), body->GetAngle() + turn);
        // Box2D turns counter-clockwise, the sprite clockwise.
        bar->setRotation(-(body->GetAngle() * kRadToDeg));
    }
}

void Haikei::moveMoveBodies() {
    for (b2Body* body : moveBodies) {
        Move* block = fromUserData<Move>(body);
        const bool horizontal = block->getType() == Move::kHorizontal;
        const bool returning = block->getIsStart();
        const float step = toMetres(returning ? -block->getSpeed() : block->getSpeed());
        b2Vec2 centre = body->GetPosition();
        (horizontal ? centre.x : centre.y) += step;
        body->SetTransform(centre, 0);

        // The sprite still stands where the body was last frame, so the block
        // turns one frame after passing a bound.
        const float at = horizontal ? block->getPositionX() : block->getPositionY();
        const float org = block->getOrg();
        if (!returning && at > org + static_cast<float>(block->getKyori())) {
            block->setIsStart(true);
        } else if (returning && at < org) {
            block->setIsStart(false);
        }
        block->setPosition(centre.x * kPtmRatio, centre.y * kPtmRatio);
    }
}

void Haikei::scroll(float py, float wy) {
    if (wy >= static_cast<float>(kGoalScreenY - goalY) || py >= kScrollFrom) return;
    setPositionY(kHoldAt - py);
    placeBackground();
}

void Haikei::steerPlayer(float vx, float vy) {
    if (vy < kTerminalFall) playerBody->ApplyForceToCenter(b2Vec2(0, kDragForce), true);
    if (steer == kSteerLeft && vx > -kSteerLimit) {
        playerBody->ApplyForceToCenter(b2Vec2(-kSteerForce, 0), true);
    } else if (steer == kSteerRight && vx < kSteerLimit) {
        playerBody->ApplyForceToCenter(b2Vec2(kSteerForce, 0), true);
    }
}

void Haikei::testKarasu(float px, float py) {
    for (Karasu* crow : karasuList) {
        const float cx = crow->getPositionX();
        const float cy = crow->getPositionY();
        if (!crow->getIsMove() && py < cy + crow->getKyori()) crow->move();
        const bool struck = px - kCrowReachX < cx && cx < px + kCrowReachX &&
                            py - kCrowReachBelow < cy && cy < py + kCrowReachAbove;
        if (!struck) continue;
        player->hit();
        knockBack(px > cx);
        miss(0);
        // One strike ends the round; the crows after it are not looked at.
        return;
    }
}

void Haikei::testHideBlocks(float py) {
    if (state != kPlaying) return;
    for (HideBlock* block : hideBlockList) {
        if (!block->getIsDisp() && py < block->getPositionY() + block->getKyori()) {
            block->dispBlock();
        }
    }
}

void Haikei::testBounds(float px, float py) {
    if (state != kPlaying) return;
    if (py < static_cast<float>(goalY) - kSeaBelow || px < 0 || px > 320) miss(0);
}

void Haikei::knockBack(bool toRight) {
    playerBody->SetLinearVelocity(b2Vec2(toRight ? 1.0f : -1.0f, -2.0f));
    if (toRight) player->setFlippedX(true);
}

// --- contacts and outcomes ---

void Haikei::beginContact(b2Contact* contact) {
    const b2Body* a = contact->GetFixtureA()->GetBody();
    const b2Body* b = contact->GetFixtureB()->GetBody();
    // The course bodies are made before the player's, so the obstacle is
    // fixture A and the normal is its face normal pointing at the player.
    const b2Vec2 normal = contact->GetManifold()->localNormal;
    eng::log("x:%f y:%f", normal.x, normal.y);
    const bool landing = -0.01f < normal.x && normal.x < 0.01f && normal.y > 0.99f;

    if (state == kMissed) {
        if (landing) player->miss();
        return;
    }
    if (state != kPlaying) return;
    if (a != playerBody && b != playerBody) return;
    if (landing && (a == goalBody || b == goalBody)) {
        goal();
        return;
    }
    if (landing) {
        player->miss();
    } else {
        player->hit();
        knockBack(normal.x > 0);
    }
    miss(0);
}

void Haikei::setState(State next) {
    state = next;
    if (outcomeObserver()) outcomeObserver()(next == kGoal, frameCount, round);
}

void Haikei::goal() {
    if (state != kPlaying) return;
    // Saved before anything else of the clear: a player who leaves the app
    // while the goal is celebrated keeps the round, and an observer told of
    // the goal can rely on the save file already holding it.
    if (GameLayer* layer = GameLayer::getInstance()) layer->saveClear();
    setState(kGoal);
    player->goal();
    Util::sound(kSoundGoal);
    if (Manager* hud = Manager::getInstance()) hud->dispGoal();
    scheduleOnce([this](float dt) { goalE(dt); }, kGoalDelay, "goalE");
}

void Haikei::goalE(float) {
    if (GameLayer* layer = GameLayer::getInstance()) layer->clear();
}

void Haikei::miss(float) {
    // A round ends once: a second check in the same frame adds no second
    // sound or caption.
    if (state != kPlaying) return;
    setState(kMissed);
    Util::sound(kSoundMiss);
    if (Manager* hud = Manager::getInstance()) hud->dispMiss();
    scheduleOnce([this](float dt) { missE(dt); }, kMissDelay, "missE");
}

void Haikei::missE(float) {
    if (GameLayer* layer = GameLayer::getInstance()) layer->gameOver();
}

// --- steering ---

void Haikei::btnLeft() {
    steer = kSteerLeft;
    if (Manager* hud = Manager::getInstance()) hud->dispBtnLeft();
}

void Haikei::btnRight() {
    steer = kSteerRight;
    if (Manager* hud = Manager::getInstance()) hud->dispBtnRight();
}

void Haikei::btnCancel() {
    steer = kSteerNone;
    if (Manager* hud = Manager::getInstance()) hud->hideBtn();
}

void Haikei::seaFire() {
    eng::ParticleEmitter* splash = eng::ParticleEmitter::create(50);
    if (!splash) return;
    splash->setTexture(splashTexture);
    splash->setDuration(0.15f);
    splash->setAutoRemoveOnFinish(true);
    splash->setGravity({0, -300});
    splash->setRadialAccel(0);
    splash->setRadialAccelVar(0);
    splash->setTangentialAccel(0);
    splash->setTangentialAccelVar(0);
    splash->setPosition(player->getPositionX(), static_cast<float>(goalY));
    splash->setPosVar({10, 5});
    splash->setAngle(90);
    splash->setAngleVar(50);
    splash->setLife(0.4f);
    splash->setLifeVar(0.1f);
    splash->setSpeed(110);
    splash->setSpeedVar(20);
    splash->setStartSize(4);
    splash->setStartSizeVar(2);
    splash->setEndSize(1.5f);
    splash->setEmissionRate(30);
    splash->setStartColor({0.9f, 0.9f, 1.0f, 0.8f});
    splash->setStartColorVar({0.05f, 0, 0, 0});
    splash->setEndColor({0.95f, 0.95f, 1.0f, 0.3f});
    splash->setEndColorVar({0.05f, 0, 0, 0});
    addChild(splash, kSplashZ);
}

// --- placements ---

b2Body* Haikei::createStaticBox(float cx, float cy, float halfW, float halfH, float friction,
                                eng::Node* userData) {
    b2BodyDef def;
    def.position.Set(cx, cy);
    def.userData.pointer = reinterpret_cast<uintptr_t>(userData);
    b2Body* body = world->CreateBody(&def);

    b2PolygonShape box;
    box.SetAsBox(halfW, halfH);
    b2FixtureDef fixture;
    fixture.shape = &box;
    fixture.density = 1;
    fixture.friction = friction;
    fixture.restitution = 0;
    body->CreateFixture(&fixture);
    return body;
}

namespace {

// Rectangles are given by their bottom-left corner; the collision box uses
// integer halves, so an 11-point bar collides as 10 points thick.
struct BoxGeometry {
    float cx, cy, halfW, halfH;
};

BoxGeometry rectangleBox(float x, float y, int w, int h) {
    return {toMetres(x + static_cast<float>(w / 2)), toMetres(y + static_cast<float>(h / 2)),
            toMetres(static_cast<float>(w / 2)), toMetres(static_cast<float>(h / 2))};
}

std::string blockImage(int w, int h) {
    char name[64];
    std::snprintf(name, sizeof name, "block_%d_%d.png", w, h);
    return name;
}

}  // namespace

void Haikei::createBlock(float x, float y, int w, int h) {
    eng::Sprite* block = eng::Sprite::create(blockImage(w, h), eng::Size(w, h));
    if (!block) return;
    block->setAnchorPoint({0, 0});
    block->setPosition(x, y);
    addChild(block, kBlockZ);
    createRectangleBody(x, y, w, h, block);
}

void Haikei::createHideBlock(float x, float y, int w, int h, int kyori) {
    HideBlock* block = HideBlock::create(w, h, kyori);
    if (!block) return;
    block->setAnchorPoint({0, 0});
    block->setPosition(x, y);
    block->setOpacity(0);
    addChild(block, kBlockZ);
    // Solid while still invisible: touching it ends the round all the same.
    createRectangleBody(x, y, w, h, block);
    block->retain();
    hideBlockList.push_back(block);
}

void Haikei::createMoveYoko(float x, float y, int w, int h, int kyori, float speed) {
    addMovingBlock(Move::create(Move::kHorizontal, x, w, h, kyori, speed), x, y, w, h);
}

void Haikei::createMoveTate(float x, float y, int w, int h, int kyori, float speed) {
    addMovingBlock(Move::create(Move::kVertical, y, w, h, kyori, speed), x, y, w, h);
}

void Haikei::addMovingBlock(Move* block, float x, float y, int w, int h) {
    if (!block) return;
    // Centre anchor: the first frame puts the sprite on the body's centre.
    block->setPosition(x, y);
    addChild(block, kBlockZ);
    moveBodies.push_back(createRectangleBody(x, y, w, h, block));
}

b2Body* Haikei::createRectangleBody(float x, float y, int w, int h, eng::Node* sprite) {
    const BoxGeometry box = rectangleBox(x, y, w, h);
    return createStaticBox(box.cx, box.cy, box.halfW, box.halfH, 1, sprite);
}

void Haikei::createRotate(float x, float y, int w, float speed, bool isRight) {
    Kaiten* bar = Kaiten::create(w, speed, isRight);
    if (!bar) return;
    bar->setPosition(x, y);
    addChild(bar, kBlockZ);
    // The picture is 11 points thick; the bar collides as 10.
    rotateBodies.push_back(createStaticBox(
        toMetres(x), toMetres(y), toMetres(static_cast<float>(w / 2)), toMetres(5), 0.4f, bar));
}

void Haikei::createKarasu(float y, float speed, int kyori, bool isRight) {
    Karasu* crow = Karasu::create(speed, kyori, isRight);
    if (!crow) return;
    // Waiting just off the edge it flies in from.
    crow->setPosition(isRight ? 370 : -50, y);
    addChild(crow, kKarasuZ);
    crow->retain();
    karasuList.push_back(crow);
}

void Haikei::createGoal(int goalY) {
    this->goalY = goalY;
    const float line = static_cast<float>(goalY);
    if (eng::Sprite* platform = eng::Sprite::create("game_goal.png")) {
        platform->setPosition(160, line + 12);
        addChild(platform, kGoalZ);
    }
    if (eng::Sprite* sea = eng::Sprite::create("game_sea.png")) {
        sea->setPosition(160, line - 2);
        addChild(sea, kSeaZ);
    }
    // The 108 x 19 platform collides as 108 x 18: 19/2 rounds down to 9.
    goalBody =
        createStaticBox(toMetres(160), toMetres(line + 13), toMetres(54), toMetres(9), 1, nullptr);
    eng::log("GOAL Y:%d", goalY);
}
