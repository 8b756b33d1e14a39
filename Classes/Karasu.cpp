/*
 * Prepares a crow's flapping and its flight when it is created, so that setting off just runs two
 * finished actions. The flight takes its duration and direction at that moment; setting speed or
 * side afterwards does not alter it.
 */
#include "Karasu.h"

namespace {

constexpr float kFlapSeconds = 0.15f;

}  // namespace

Karasu* Karasu::create(float speed, int kyori, bool isRight) {
    Karasu* crow = eng::finishCreate(new Karasu(speed, kyori, isRight), [](Karasu* made) {
        return made->initWithFile("karasu_1.png");
    });
    if (crow) crow->onLoad();
    return crow;
}

Karasu::~Karasu() {
    if (flapping) flapping->release();
    if (flight) flight->release();
}

void Karasu::onLoad() {
    eng::AnimationFrames* animation = eng::AnimationFrames::create();
    if (animation) {
        // The middle picture comes twice so the loop closes smoothly: 1, 2, 3, 2, four frames of
        // 0.15 s, 0.6 s a beat.
        for (const char* frame : {"karasu_1.png", "karasu_2.png", "karasu_3.png", "karasu_2.png"}) {
            animation->addFrameFromFile(frame);
        }
        animation->setSecondsPerFrame(kFlapSeconds);
        if (eng::FrameAnimation* flap = eng::FrameAnimation::create(animation)) {
            flapping = eng::RepeatForever::create(flap);
            // Held until the destructor, because move() may come many frames later.
            if (flapping) flapping->retain();
        }
    }
    const float dx = getIsRight() ? -kFlight : kFlight;
    flight = eng::MoveBy::create(getSpeed(), {dx, 0});
    if (flight) flight->retain();
    // The art faces left, the way a crow from the right flies.
    setFlippedX(!IsRight);
}

void Karasu::move() {
    setIsMove(true);
    if (flapping) runAction(flapping);
    if (flight) runAction(flight);
}

void Karasu::moveStop() { stopAllActions(); }
