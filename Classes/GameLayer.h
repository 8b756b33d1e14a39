// The play screen: the background, the HUD, the world of one round, the
// steering panel and the pause dialog. Turns touches in the steering band
// into steering, runs pause and give-up, and leaves for the next screen when
// the round is over.
#pragma once

#include <vector>

#include "RoundRecorder.h"
#include "engine/Events.h"
#include "engine/Scene.h"

class Haikei;

class GameLayer final : public eng::Layer {
  public:
    // Touches at or below this height (points) steer; left of kBandSplit steers left.
    static constexpr float kBandTop = 120;
    static constexpr float kBandSplit = 160;
    static constexpr int kPauseDialogTag = 2;

    // A new scene holding a new play screen for `round`, which becomes the
    // current one; null (logged) when the screen cannot be built. With
    // `watched`, the screen plays that run instead of the player's touches
    // (RunWatch), saves nothing and leaves for the first screen of a normal
    // start.
    static eng::Scene* scene(int round, const RunLink* watched = nullptr);
    // A pooled play screen, or null when the layer cannot be set up.
    static GameLayer* create(int round, const RunLink* watched = nullptr);
    // The play screen made last by scene(); null once it is gone. Holds no reference.
    static GameLayer* getInstance();
    Haikei* getHaikei() const { return haikei; }
    int getRound() const { return round; }
    int getTouchId() const { return touchId; }
    bool isWatching() const { return watching; }

    void btnStop();
    void stop();
    // The player lost sight of the round (a hidden page, a window without
    // focus): it pauses as the pause button does, without its click.
    void pauseUnseen();
    void cancelPause();
    void no();
    void yes();
    void gameOver();
    // Opens the next round when this one was the newest open one; called the
    // moment the goal is reached.
    void saveClear();
    // Leaves for round select, or the game-cleared screen after the last round.
    void clear();
    // 0 round select, 1 round failed (this round), 2 game cleared, 3 the
    // first screen of a normal start (where a watched run always goes).
    void goLayer(int code);
    // Leaves a watched run for the first screen of a normal start.
    void endWatch();

    void onTouchesBegan(const std::vector<eng::Touch*>& touches, eng::Event* event);
    void onTouchesMoved(const std::vector<eng::Touch*>& touches, eng::Event* event);
    // Ends, cancelled ones too, are read while paused as well, so a finger
    // lifted then no longer steers once the round goes on.
    void onTouchesEnded(const std::vector<eng::Touch*>& touches, eng::Event* event);
    void onKeyReleased(eng::KeyCode key, eng::Event* event);
    // One touch as the handlers above read it, one at a time; a watched run
    // comes in here. A begin or a move above the band is read as nothing
    // and returns false, which ends the handler's event.
    bool touchBegan(int id, const eng::Vec2& location);
    bool touchMoved(int id, const eng::Vec2& location);
    void touchEnded(int id, const eng::Vec2& location);

    virtual bool getIsPause() const { return isPause; }
    virtual void setIsPause(bool pause) { isPause = pause; }

  private:
    GameLayer() = default;
    ~GameLayer() override;
    bool initWithRound(int round, const RunLink* watched);
    void addTouchListener();
    void addKeyListener();
    void addPauseButton();
    void addPauseDialog();
    void steerAt(const eng::Vec2& location);
    void record(eng::TouchPhase phase, int id, const eng::Vec2& location);

    Haikei* haikei = nullptr;
    int touchId = 0;
    int round = 0;
    bool isPause = false;
    // Set once the screen has started to leave, so that a give-up and a
    // pending end of round cannot both change the screen.
    bool leaving = false;
    bool watching = false;
    RoundRecorder recorder;
};
