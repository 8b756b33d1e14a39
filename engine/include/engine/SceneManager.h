// The scene manager and the view. One step runs, in this fixed order: a
// pending scene change, the tasks repeated at each step
// (repeatEachStepUntilDone), completed HTTP requests and queued input
// events, then scheduled updates and callbacks, then actions (these two
// skipped while paused), then the frame release pool. Replays depend on this
// order. A display frame runs the steps its clock calls for (step) and then
// draws once (drawFrame), on every platform (engine/Platform.h).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/Actions.h"
#include "engine/Events.h"
#include "engine/Renderer.h"
#include "engine/Scheduler.h"
#include "engine/SurfaceFormat.h"
#include "engine/Types.h"

namespace eng {

class Scene;

// The drawing surface: its frame size in pixels and the design area on it.
class View final {
  public:
    // The design area is the frame, a point a pixel, until the app sets its own.
    explicit View(const Size& frameSizePixels)
        : frameSize_(frameSizePixels), designSize_(frameSizePixels) {
        updateScale();
    }
    void setFrameSize(const Size& pixels);
    const Size& getFrameSize() const { return frameSize_; }
    // The design area fits whole: both axes scaled by min(frame w / design w,
    // frame h / design h), the design area centred, the rest of the frame left empty.
    void setDesignSize(float width, float height);
    const Size& getDesignSize() const { return designSize_; }
    // Pixels per design point.
    float getScale() const { return scale_; }
    // The design area's bottom-left corner in the frame, pixels from the frame's bottom-left.
    Vec2 getViewportOffset() const { return offset_; }
    // A frame pixel position (origin top-left, as windows report) to design points.
    Vec2 pixelToDesign(const Vec2& pixel) const;
    static void setSurfaceFormat(const SurfaceFormat& format) { surfaceFormat_ = format; }
    static const SurfaceFormat& getSurfaceFormat() { return surfaceFormat_; }

  private:
    void updateScale();
    Size frameSize_;
    Size designSize_;
    float scale_ = 1;
    Vec2 offset_;
    static SurfaceFormat surfaceFormat_;
};

class SceneManager final {
  public:
    static SceneManager& getInstance();

    // --- scenes ---
    // The first scene, at once (no transition).
    void runFirstScene(Scene* scene);
    // Replaces the running scene at the start of the next frame, or through a
    // fade via black of `fadeSeconds` (half out, half in). No touch or key
    // reaches either scene while a fade runs; a touch that went down during
    // the fade and is still down when it is over begins then, where it is.
    void replaceScene(Scene* scene, float fadeSeconds = 0);
    Scene* getRunningScene() const { return runningScene_; }
    bool isFading() const { return fadeTotal_ > 0; }

    // --- pause, end, main loop ---
    // Updates, callbacks and actions wait; events still arrive; drawing goes on.
    void pause() { paused_ = true; }
    void resume() { paused_ = false; }
    bool isPaused() const { return paused_; }
    // The loop ends at the next frame and the host is asked to end the process.
    void end() { endRequested_ = true; }
    bool isEndRequested() const { return endRequested_; }
    // Stopped: frames do nothing at all until started again.
    void stopMainLoop() { mainLoopRunning_ = false; }
    void startMainLoop() { mainLoopRunning_ = true; }
    bool isMainLoopRunning() const { return mainLoopRunning_; }

    // --- view and scale ---
    void setView(std::unique_ptr<View> view) { view_ = std::move(view); }
    View* getView() const { return view_.get(); }
    // The view's design size; none without a view.
    Size getDesignSize() const;
    // Pixels per point of the art in use (2 for the high-resolution set).
    void setContentScaleFactor(float factor) { contentScaleFactor_ = factor; }
    float getContentScaleFactor() const { return contentScaleFactor_; }

    // --- input, queued for the next frame; locations in design points ---
    void queueTouch(TouchPhase phase, int id, const Vec2& location);
    void queueKey(KeyCode key, bool released);
    struct QueuedInput {
        bool isKey;
        TouchPhase phase;
        int id;
        Vec2 location;
        KeyCode key;
        bool released;
    };
    // Sees every queued touch and key as its step takes it from the queue,
    // before it is dispatched or held back by a fade: queued again on the
    // same steps, they replay the session. nullptr removes it.
    using InputObserver = std::function<void(const QueuedInput&)>;
    void setInputObserver(InputObserver observer) { inputObserver_ = std::move(observer); }

    // --- the frame ---
    // One step advancing `dt` seconds, undrawn.
    void step(float dt);
    // Draws the running scene as the last step left it; `renderer` may count-only.
    void drawFrame(Renderer& renderer);
    // Steps run since start-up (every step while the main loop runs).
    unsigned long getTotalSteps() const { return totalSteps_; }

    // Runs `task` at the start of every step from the next one on, paused or
    // not and whatever the scene, until it returns true: for work that
    // outlives any one screen.
    void repeatEachStepUntilDone(std::function<bool()> task);

    Scheduler& getScheduler() { return scheduler_; }
    ActionManager& getActionManager() { return actionManager_; }
    EventDispatcher& getEventDispatcher() { return eventDispatcher_; }

    // Ends the running scene, frees everything the scene manager holds and puts
    // it back as a new process has it: running, not paused, no end asked
    // for, content scale 1, no view.
    void resetForLaunch();

  private:
    SceneManager() = default;
    bool isStepping() const { return mainLoopRunning_ && !endRequested_; }
    void runStepTasks();
    void dispatchInput();
    void dispatchTouch(TouchPhase phase, int id, const Vec2& location);
    // Keeps track of a touch that arrives while input is closed.
    void holdBack(const QueuedInput& event);
    void advanceFade(float dt);
    void setRunningScene(Scene* scene);
    void draw(Renderer& renderer);

    Scene* runningScene_ = nullptr;
    Scene* nextScene_ = nullptr;
    float fadeTotal_ = 0, fadeElapsed_ = 0;
    bool paused_ = false, endRequested_ = false, mainLoopRunning_ = true;
    std::unique_ptr<View> view_;
    float contentScaleFactor_ = 1;
    unsigned long totalSteps_ = 0;
    std::vector<QueuedInput> input_;
    InputObserver inputObserver_;
    std::vector<Touch> touches_;
    // Touches that went down while input was closed and are still down.
    std::vector<Touch> downWhileClosed_;
    std::vector<Touch*> batch_;  // reused: one touch per dispatch
    std::vector<std::function<bool()>> stepTasks_;
    Scheduler scheduler_;
    ActionManager actionManager_;
    EventDispatcher eventDispatcher_;
};

}  // namespace eng
