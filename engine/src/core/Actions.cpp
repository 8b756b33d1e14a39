// Timed actions, frame animations, easings and the action manager.
//
// Timing: the first step of an action after it starts shows its start (t = 0)
// whatever the step's dt, and every later step adds dt. So an action of
// duration D started on step k shows its end value on step k + D * 60 at
// 60 steps per second, exactly, with t forced to 1 on that step.
#include "engine/Actions.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Sprite.h"

namespace eng {

namespace {

// Summing 1/60 in float falls a few millionths short of whole seconds; an
// action counts as finished within this margin, far below one step.
constexpr float kTimeTolerance = 1e-4f;

template <typename T>
T* pooled(T* action) {
    action->releaseAtFrameEnd();
    return action;
}

float clamp01(float t) { return std::min(1.0f, std::max(0.0f, t)); }

}  // namespace

// --- Action, TimedAction ---

void Action::startWithTarget(Node* target) { target_ = target; }

void Action::stop() { target_ = nullptr; }

void TimedAction::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
    firstStep_ = true;
}

void TimedAction::step(float dt) {
    if (firstStep_) {
        firstStep_ = false;
        elapsed_ = 0;
    } else {
        elapsed_ += dt;
    }
    if (isDone()) {
        update(1);
        return;
    }
    update(clamp01(elapsed_ / duration_));
}

bool TimedAction::isDone() const {
    if (firstStep_) return false;
    return duration_ <= 0 || elapsed_ + kTimeTolerance >= duration_;
}

// --- MoveBy, ScaleTo, FadeIn, Delay, Call ---

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    return pooled(new MoveBy(duration, delta));
}

void MoveBy::startWithTarget(Node* target) {
    TimedAction::startWithTarget(target);
    start_ = target->getPosition();
}

void MoveBy::update(float t) {
    if (target_ != nullptr) target_->setPosition(start_ + delta_ * t);
}

ScaleTo* ScaleTo::create(float duration, float scale) {
    return pooled(new ScaleTo(duration, scale));
}

void ScaleTo::startWithTarget(Node* target) {
    TimedAction::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

void ScaleTo::update(float t) {
    if (target_ == nullptr) return;
    // Eased time may overshoot past 1; only t == 1 itself snaps to the end.
    if (t == 1) {
        target_->setScaleX(end_);
        target_->setScaleY(end_);
        return;
    }
    target_->setScaleX(startX_ + (end_ - startX_) * t);
    target_->setScaleY(startY_ + (end_ - startY_) * t);
}

FadeIn* FadeIn::create(float duration) { return pooled(new FadeIn(duration)); }

void FadeIn::startWithTarget(Node* target) {
    TimedAction::startWithTarget(target);
    start_ = target->getOpacity();
}

void FadeIn::update(float t) {
    if (target_ == nullptr) return;
    float opacity = std::round(start_ + (255 - start_) * t);
    target_->setOpacity(static_cast<uint8_t>(std::min(255.0f, std::max(0.0f, opacity))));
}

Delay* Delay::create(float duration) { return pooled(new Delay(duration)); }

Call* Call::create(std::function<void()> function) { return pooled(new Call(std::move(function))); }

void Call::startWithTarget(Node* target) {
    TimedAction::startWithTarget(target);
    called_ = false;
}

void Call::update(float) {
    if (called_ || !function_) return;
    called_ = true;
    function_();
}

// --- Sequence ---

Sequence* Sequence::create(std::initializer_list<TimedAction*> actions) {
    if (actions.size() == 0) return nullptr;
    float duration = 0;
    for (TimedAction* action : actions) {
        if (action == nullptr) {
            log("Sequence::create: null action in the list");
            return nullptr;
        }
        duration += action->getDuration();
    }
    return pooled(new Sequence(std::vector<TimedAction*>(actions), duration));
}

Sequence::Sequence(std::vector<TimedAction*> actions, float duration)
    : TimedAction(duration), actions_(std::move(actions)) {
    for (TimedAction* action : actions_) action->retain();
}

Sequence::~Sequence() {
    for (TimedAction* action : actions_) action->release();
}

void Sequence::startWithTarget(Node* target) {
    TimedAction::startWithTarget(target);
    current_ = -1;
    currentStart_ = 0;
}

// Walks forward through every action whose time has passed, finishing each
// with its end value, so that a long step or zero-length actions (calls)
// are never skipped.
void Sequence::update(float t) {
    const int count = static_cast<int>(actions_.size());
    if (current_ >= count) return;
    const float now = t >= 1 ? duration_ : t * duration_;
    if (current_ < 0) {
        current_ = 0;
        currentStart_ = 0;
        actions_[0]->startWithTarget(target_);
    }
    for (;;) {
        TimedAction* action = actions_[current_];
        const float length = action->getDuration();
        const bool finished = t >= 1 || now + kTimeTolerance >= currentStart_ + length;
        if (!finished) {
            action->update(length > 0 ? clamp01((now - currentStart_) / length) : 1);
            return;
        }
        finishCurrent();
        // A call in the sequence may have stopped it.
        if (target_ == nullptr) return;
        if (current_ + 1 >= count) {
            current_ = count;
            return;
        }
        currentStart_ += length;
        ++current_;
        actions_[current_]->startWithTarget(target_);
    }
}

void Sequence::finishCurrent() {
    TimedAction* action = actions_[current_];
    action->update(1);
    action->stop();
}

void Sequence::stop() {
    if (current_ >= 0 && current_ < static_cast<int>(actions_.size())) {
        actions_[current_]->stop();
    }
    TimedAction::stop();
}

// --- RepeatForever ---

RepeatForever* RepeatForever::create(TimedAction* inner) {
    if (inner == nullptr) return nullptr;
    return pooled(new RepeatForever(inner));
}

RepeatForever::RepeatForever(TimedAction* inner) : inner_(inner) { inner_->retain(); }

RepeatForever::~RepeatForever() { inner_->release(); }

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

void RepeatForever::step(float dt) {
    inner_->step(dt);
    if (inner_->getDuration() <= 0) {
        // Nothing to carry over; restarting once per step keeps it from spinning.
        if (inner_->isDone() && target_ != nullptr) inner_->startWithTarget(target_);
        return;
    }
    // The time past the end goes into the next round, so loops do not drift.
    while (target_ != nullptr && inner_->isDone()) {
        const float over = inner_->getElapsed() - inner_->getDuration();
        inner_->startWithTarget(target_);
        inner_->step(0);
        // Float dust below the tolerance is no time at all.
        if (over > kTimeTolerance) inner_->step(over);
    }
}

void RepeatForever::stop() {
    inner_->stop();
    Action::stop();
}

// --- AnimationFrames, FrameAnimation ---

AnimationFrames* AnimationFrames::create() {
    AnimationFrames* animation = new AnimationFrames();
    animation->releaseAtFrameEnd();
    return animation;
}

AnimationFrames::~AnimationFrames() {
    for (SpriteFrame* frame : frames_) frame->release();
}

void AnimationFrames::addFrameFromFile(const std::string& fileName) {
    addFrame(SpriteFrame::create(fileName));
}

void AnimationFrames::addFrame(SpriteFrame* frame) {
    if (frame == nullptr) {
        log("AnimationFrames: null sprite frame ignored");
        return;
    }
    frame->retain();
    frames_.push_back(frame);
}

FrameAnimation* FrameAnimation::create(AnimationFrames* animation) {
    if (animation == nullptr) return nullptr;
    return pooled(new FrameAnimation(animation));
}

FrameAnimation::FrameAnimation(AnimationFrames* animation)
    : TimedAction(animation->getSecondsPerFrame() *
                  static_cast<float>(animation->getFrames().size())),
      animation_(animation) {
    animation_->retain();
}

FrameAnimation::~FrameAnimation() { animation_->release(); }

void FrameAnimation::startWithTarget(Node* target) {
    TimedAction::startWithTarget(target);
    sprite_ = dynamic_cast<Sprite*>(target);
    if (sprite_ == nullptr) log("FrameAnimation: the target is not a sprite");
    shown_ = -1;
}

void FrameAnimation::update(float t) {
    const std::vector<SpriteFrame*>& frames = animation_->getFrames();
    const int count = static_cast<int>(frames.size());
    if (sprite_ == nullptr || count == 0) return;
    // The small bias keeps an animation frame's boundary reached in float from rounding down.
    int index = t >= 1 ? count - 1 : static_cast<int>(std::floor(t * count + 1e-4f));
    index = std::min(count - 1, std::max(0, index));
    if (index == shown_) return;
    shown_ = index;
    sprite_->setSpriteFrame(frames[index]);
}

// --- easings ---

EasedAction::EasedAction(TimedAction* inner) : TimedAction(inner->getDuration()), inner_(inner) {
    inner_->retain();
}

EasedAction::~EasedAction() { inner_->release(); }

void EasedAction::startWithTarget(Node* target) {
    TimedAction::startWithTarget(target);
    inner_->startWithTarget(target);
}

void EasedAction::stop() {
    inner_->stop();
    TimedAction::stop();
}

EaseIn* EaseIn::create(TimedAction* inner, float rate) {
    if (inner == nullptr) return nullptr;
    return pooled(new EaseIn(inner, rate));
}

void EaseIn::update(float t) { inner_->update(std::pow(t, rate_)); }

EaseOutBack* EaseOutBack::create(TimedAction* inner) {
    if (inner == nullptr) return nullptr;
    return pooled(new EaseOutBack(inner));
}

// The usual back curve: rises past 1 by about 10 % near the end, then
// settles; it is exactly 0 at t = 0 and exactly 1 at t = 1.
void EaseOutBack::update(float t) {
    constexpr float kOvershoot = 1.70158f;
    const float u = t - 1;
    inner_->update(u * u * ((kOvershoot + 1) * u + kOvershoot) + 1);
}

// --- ActionManager ---

namespace {

// Room made once for this many running actions, more than a busy scene
// runs at a time, so that actions starting and ending in play allocate
// nothing; past it the lists grow as they must.
constexpr size_t kActionsReserved = 256;

}  // namespace

ActionManager::ActionManager() {
    running_.reserve(kActionsReserved);
    releasing_.reserve(kActionsReserved);
}

void ActionManager::addAction(Action* action, Node* target) {
    if (action == nullptr || target == nullptr) return;
    // Running an action again restarts it rather than stepping it twice.
    for (Running& entry : running_) {
        if (entry.action == action) entry.removed = true;
    }
    action->retain();
    running_.push_back(Running{action, target, false});
    action->startWithTarget(target);
    if (!updating_) sweep();
}

void ActionManager::removeAction(Action* action) {
    for (Running& entry : running_) {
        if (entry.action != action || entry.removed) continue;
        entry.removed = true;
        action->stop();
    }
    if (!updating_) sweep();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    for (Running& entry : running_) {
        if (entry.target != target || entry.removed) continue;
        entry.removed = true;
        entry.action->stop();
    }
    if (!updating_) sweep();
}

int ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    int count = 0;
    for (const Running& entry : running_) {
        if (entry.target == target && !entry.removed) ++count;
    }
    return count;
}

void ActionManager::update(float dt) {
    updating_ = true;
    // Actions added during this pass start stepping on the next step.
    const size_t count = running_.size();
    for (size_t i = 0; i < count; ++i) {
        if (running_[i].removed) continue;
        Node* target = running_[i].target;
        Action* action = running_[i].action;
        if (!target->isRunning()) continue;
        // Held so that an action removing its own node does not free it mid-step.
        target->retain();
        action->step(dt);
        // Indexed again: the step may have added actions and moved the vector.
        if (!running_[i].removed && action->isDone()) {
            running_[i].removed = true;
            action->stop();
        }
        target->release();
    }
    updating_ = false;
    sweep();
}

// Releasing an action can free a node, whose destructor comes back here; so
// the list is made consistent first and the releases come last.
void ActionManager::sweep() {
    size_t kept = 0;
    for (size_t i = 0; i < running_.size(); ++i) {
        if (running_[i].removed) {
            releasing_.push_back(running_[i].action);
        } else {
            running_[kept++] = running_[i];
        }
    }
    running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(kept), running_.end());
    while (!releasing_.empty()) {
        Action* action = releasing_.back();
        releasing_.pop_back();
        action->release();
    }
}

}  // namespace eng
