// Timed actions run on nodes by the action manager. Durations are seconds;
// an action reaches exactly its end value on the step its time runs out.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/RefCounted.h"
#include "engine/Types.h"

namespace eng {

class Node;
class Sprite;
class SpriteFrame;

class Action : public RefCounted {
  public:
    // Restarts the action from its beginning on `target`.
    virtual void startWithTarget(Node* target);
    virtual void step(float dt) = 0;
    virtual bool isDone() const = 0;
    virtual void stop();
    Node* getTarget() const { return target_; }

  protected:
    Action() = default;
    Node* target_ = nullptr;
};

class TimedAction : public Action {
  public:
    float getDuration() const { return duration_; }
    // Seconds run since the start (0 until the first step).
    float getElapsed() const { return elapsed_; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override;
    // t runs from 0 to 1 over the duration.
    virtual void update(float t) = 0;

  protected:
    explicit TimedAction(float duration) : duration_(duration) {}
    float duration_;
    float elapsed_ = 0;
    bool firstStep_ = true;
};

class MoveBy final : public TimedAction {
  public:
    static MoveBy* create(float duration, const Vec2& delta);
    void startWithTarget(Node* target) override;
    void update(float t) override;

  private:
    MoveBy(float duration, const Vec2& delta) : TimedAction(duration), delta_(delta) {}
    Vec2 delta_, start_;
};

class ScaleTo final : public TimedAction {
  public:
    static ScaleTo* create(float duration, float scale);
    void startWithTarget(Node* target) override;
    void update(float t) override;

  private:
    ScaleTo(float duration, float scale) : TimedAction(duration), end_(scale) {}
    float end_, startX_ = 1, startY_ = 1;
};

// From the target's current opacity to 255.
class FadeIn final : public TimedAction {
  public:
    static FadeIn* create(float duration);
    void startWithTarget(Node* target) override;
    void update(float t) override;

  private:
    explicit FadeIn(float duration) : TimedAction(duration) {}
    float start_ = 0;
};

class Delay final : public TimedAction {
  public:
    static Delay* create(float duration);
    void update(float) override {}

  private:
    explicit Delay(float duration) : TimedAction(duration) {}
};

// Runs a function once; zero duration.
class Call final : public TimedAction {
  public:
    static Call* create(std::function<void()> function);
    void update(float t) override;

  private:
    explicit Call(std::function<void()> function)
        : TimedAction(0), function_(std::move(function)) {}
    std::function<void()> function_;
    bool called_ = false;
    void startWithTarget(Node* target) override;
};

class Sequence final : public TimedAction {
  public:
    // Null when the list is empty. Holds a reference to each action.
    static Sequence* create(std::initializer_list<TimedAction*> actions);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

  private:
    explicit Sequence(std::vector<TimedAction*> actions, float duration);
    ~Sequence() override;
    void finishCurrent();
    std::vector<TimedAction*> actions_;
    int current_ = -1;
    float currentStart_ = 0;  // seconds into the sequence where the current action began
};

class RepeatForever final : public Action {
  public:
    static RepeatForever* create(TimedAction* inner);
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return false; }
    void stop() override;

  private:
    explicit RepeatForever(TimedAction* inner);
    ~RepeatForever() override;
    TimedAction* inner_;
};

// AnimationFrames shown one after another, `delayPerFrame` seconds each.
class AnimationFrames final : public RefCounted {
  public:
    static AnimationFrames* create();
    bool init() { return true; }
    // The whole picture of `fileName`.
    void addFrameFromFile(const std::string& fileName);
    void addFrame(SpriteFrame* frame);
    void setSecondsPerFrame(float seconds) { secondsPerFrame_ = seconds; }
    float getSecondsPerFrame() const { return secondsPerFrame_; }
    const std::vector<SpriteFrame*>& getFrames() const { return frames_; }

  private:
    AnimationFrames() = default;
    ~AnimationFrames() override;
    std::vector<SpriteFrame*> frames_;
    float secondsPerFrame_ = 0;
};

// Plays an animation on a sprite; the last frame stays shown afterwards.
class FrameAnimation final : public TimedAction {
  public:
    static FrameAnimation* create(AnimationFrames* animation);
    void startWithTarget(Node* target) override;
    void update(float t) override;

  private:
    explicit FrameAnimation(AnimationFrames* animation);
    ~FrameAnimation() override;
    AnimationFrames* animation_;
    Sprite* sprite_ = nullptr;
    int shown_ = -1;
};

// Wraps an action and reshapes its time.
class EasedAction : public TimedAction {
  public:
    void startWithTarget(Node* target) override;
    void stop() override;

  protected:
    explicit EasedAction(TimedAction* inner);
    ~EasedAction() override;
    TimedAction* inner_;
};

// t^rate.
class EaseIn final : public EasedAction {
  public:
    static EaseIn* create(TimedAction* inner, float rate);
    void update(float t) override;

  private:
    EaseIn(TimedAction* inner, float rate) : EasedAction(inner), rate_(rate) {}
    float rate_;
};

// Overshoots past the end and settles back on it.
class EaseOutBack final : public EasedAction {
  public:
    static EaseOutBack* create(TimedAction* inner);
    void update(float t) override;

  private:
    explicit EaseOutBack(TimedAction* inner) : EasedAction(inner) {}
};

// Steps every running action once per step; owned by the scene manager.
class ActionManager final {
  public:
    ActionManager();
    // Retains the action until it is done or removed.
    void addAction(Action* action, Node* target);
    void removeAction(Action* action);
    void removeAllActionsFromTarget(Node* target);
    int getNumberOfRunningActionsInTarget(const Node* target) const;
    // Targets that are not running are skipped.
    void update(float dt);

  private:
    struct Running {
        Action* action;
        Node* target;
        bool removed;
    };
    void sweep();
    std::vector<Running> running_;
    std::vector<Action*> releasing_;
    bool updating_ = false;
};

}  // namespace eng
