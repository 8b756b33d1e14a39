/*
 * Shows the player by swapping textures on one sprite, with a glow child and short-lived spark
 * emitters added on top. create() sets up the sprite and then runs onLoad(), which loads the
 * pictures and animations once, so a later look change only switches between things already held.
 * Those objects sit in raw pointers with one retain each, which the destructor gives back. none(),
 * hit() and miss() skip whatever failed to load.
 */
#include "Player.h"

#include <cstdio>

#include "engine/ParticleEmitter.h"
#include "engine/TextureCache.h"

namespace {

// The extra reference keeps the texture alive while the player points to it, whatever the cache
// does; drop() balances it.
eng::Texture* keepTexture(const char* fileName) {
    eng::Texture* texture = eng::TextureCache::getInstance().addImage(fileName);
    if (texture) texture->retain();
    return texture;
}

// A kept animation of the pictures `pattern` names for 1..count.
eng::FrameAnimation* keepAnimation(const char* pattern, int count, float delayPerFrame) {
    eng::AnimationFrames* animation = eng::AnimationFrames::create();
    if (!animation) return nullptr;
    for (int i = 1; i <= count; ++i) {
        char name[64];
        // Numbering starts at 1: "player_miss_%d.png" with count 4 gives player_miss_1.png to
        // player_miss_4.png. The pattern must hold exactly one %d, and the finished name must fit
        // in 63 characters.
        std::snprintf(name, sizeof name, pattern, i);
        animation->addFrameFromFile(name);
    }
    animation->setSecondsPerFrame(delayPerFrame);
    eng::FrameAnimation* animate = eng::FrameAnimation::create(animation);
    if (animate) animate->retain();
    return animate;
}

void drop(eng::RefCounted* ref) {
    if (ref) ref->release();
}

}  // namespace

Player* Player::create() {
    Player* player = eng::finishCreate(
        new Player(), [](Player* made) { return made->initWithFile("player_none.png"); });
    if (player) player->onLoad();
    return player;
}

// goalOverlay is left out because it has no retain of its own: the child list holds it.
Player::~Player() {
    drop(noneTexture);
    drop(hitTexture);
    drop(goalTexture);
    drop(fireTexture);
    drop(overlayAction);
    drop(missAction);
}

void Player::onLoad() {
    noneTexture = keepTexture("player_none.png");
    hitTexture = keepTexture("player_hit.png");
    goalTexture = keepTexture("player_goal.png");
    fireTexture = keepTexture("fire_1.png");

    goalOverlay = eng::Sprite::create("player_ora1.png");
    if (goalOverlay) {
        goalOverlay->setAnchorPoint({0, 0});
        // Hidden until goal() raises the opacity.
        goalOverlay->setOpacity(0);
        addChild(goalOverlay);
    }
    overlayAction = keepAnimation("player_ora%d.png", 3, 0.15f);
    missAction = keepAnimation("player_miss_%d.png", 4, 0.03f);
}

void Player::none() {
    if (noneTexture) setTexture(noneTexture);
}

void Player::hit() {
    if (hitTexture) setTexture(hitTexture);
}

void Player::miss() {
    // Done before the null check, so the player straightens up even without the animation.
    setRotation(0);
    if (!missAction) return;
    // Running it again restarts it rather than stacking a second copy.
    stopAction(missAction);
    runAction(missAction);
}

void Player::goal() {
    if (goalTexture) setTexture(goalTexture);
    setRotation(0);
    if (goalOverlay) {
        goalOverlay->setOpacity(255);
        // Three frames of 0.15 s make one glow cycle of 0.45 s.
        if (overlayAction) goalOverlay->runAction(eng::RepeatForever::create(overlayAction));
    }
    paraFire();
}

// A speed of 10 gives -7 degrees and -10 gives 7.
void Player::setParaAngle(float vx) { setRotation(vx * -0.7f); }

// Emitting 70 a second for 0.12 s makes about 8 sparks, far below the limit of 200. The last is
// gone after roughly 0.4 s (0.12 + 0.23 + 0.05), and auto-removal then keeps finished emitters
// from piling up as children.
void Player::paraFire() {
    eng::ParticleEmitter* sparks = eng::ParticleEmitter::create(200);
    if (!sparks) return;
    sparks->setTexture(fireTexture);
    sparks->setDuration(0.12f);
    sparks->setAutoRemoveOnFinish(true);
    sparks->setGravity({0, -100});
    sparks->setRadialAccel(0);
    sparks->setRadialAccelVar(0);
    sparks->setTangentialAccel(0);
    sparks->setTangentialAccelVar(0);
    sparks->setPosition(25, 50);
    sparks->setPosVar({18, 5});
    sparks->setAngle(90);
    sparks->setAngleVar(60);
    sparks->setLife(0.23f);
    sparks->setLifeVar(0.05f);
    sparks->setSpeed(250);
    sparks->setSpeedVar(30);
    sparks->setStartSize(6);
    sparks->setStartSizeVar(2);
    sparks->setEndSize(0.5f);
    sparks->setEmissionRate(70);
    sparks->setStartColor({0.6f, 0.6f, 0.2f, 0.4f});
    sparks->setStartColorVar({0, 0, 0, 0.2f});
    sparks->setEndColor({0, 0, 0, 0.2f});
    sparks->setEndColorVar({0, 0, 0, 0.1f});
    addChild(sparks);
}
