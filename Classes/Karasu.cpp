/*
 * Creating a crow loads its picture, builds the wing beat and sets its facing, but starts no
 * action. move() then runs the beat and the flight side by side, and moveStop() ends both at once.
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
    if (flap) flap->release();
}

void Karasu::onLoad() {
    eng::AnimationFrames* animation = eng::AnimationFrames::create();
    if (animation) {
        // The middle picture comes twice so that the loop has no jump: four frames of 0.15 s, 0.6
        // s a beat.
        for (const char* frame : {"karasu_1.png", "karasu_2.png", "karasu_3.png", "karasu_2.png"}) {
            animation->addFrameFromFile(frame);
        }
        animation->setSecondsPerFrame(kFlapSeconds);
        flap = eng::FrameAnimation::create(animation);
        // Kept for a later move(); the destructor gives this reference back.
        if (flap) flap->retain();
    }
    // The art faces left, the way a crow from the right flies.
    setFlippedX(!IsRight);
}

void Karasu::move() {
    setIsMove(true);
    if (flap) runAction(eng::RepeatForever::create(flap));
    const float dx = getIsRight() ? -kFlight : kFlight;
    runAction(eng::MoveBy::create(getSpeed(), {dx, 0}));
}

void Karasu::moveStop() { stopAllActions(); }
