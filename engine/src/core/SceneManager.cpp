// The scene manager and the view.
//
// One step (step) always runs in this order, and replays depend on it:
//   0. a pending scene change: a plain replace swaps now; a fade advances,
//      swapping the scenes when it reaches its darkest point;
//   1. the tasks repeated at each step, completed HTTP requests, then the
//      input queued for this step (all of
//      it held back while a fade runs; a touch that went down meanwhile and
//      is still down when the fade is over begins then, where it is now);
//   2. scheduled updates, then one-shot callbacks that fall due;
//   3. actions;
//   4. the frame release pool drain.
// Steps 2 and 3 are skipped while paused. A display frame draws once after
// its steps (drawFrame, darkened while a fade runs) and drains the pool
// again. A stopped scene manager does nothing, not even count the step.
#include "engine/SceneManager.h"

#include <algorithm>

#include "engine/Http.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/TextureCache.h"

namespace eng {

namespace {

// Float sums of frame times land a hair short of the fade's marks.
constexpr float kTimeTolerance = 1e-4f;

}  // namespace

// --- View ---

SurfaceFormat View::surfaceFormat_;

void View::setFrameSize(const Size& pixels) {
    frameSize_ = pixels;
    updateScale();
}

void View::setDesignSize(float width, float height) {
    if (width <= 0 || height <= 0) {
        log("View: design resolution %gx%g refused", width, height);
        return;
    }
    designSize_ = Size(width, height);
    updateScale();
}

void View::updateScale() {
    scale_ =
        designSize_.width > 0 && designSize_.height > 0
            ? std::min(frameSize_.width / designSize_.width, frameSize_.height / designSize_.height)
            : 1;
    if (scale_ <= 0) scale_ = 1;
    offset_ = Vec2((frameSize_.width - designSize_.width * scale_) / 2,
                   (frameSize_.height - designSize_.height * scale_) / 2);
}

Vec2 View::pixelToDesign(const Vec2& pixel) const {
    const float fromBottom = frameSize_.height - pixel.y;
    return Vec2((pixel.x - offset_.x) / scale_, (fromBottom - offset_.y) / scale_);
}

// --- SceneManager ---

SceneManager& SceneManager::getInstance() {
    // Never destroyed: nodes freed during static destruction still reach
    // the managers through here.
    static SceneManager* instance = new SceneManager();
    return *instance;
}

Size SceneManager::getDesignSize() const { return view_ ? view_->getDesignSize() : Size(); }

void SceneManager::runFirstScene(Scene* scene) {
    if (scene == nullptr) {
        log("SceneManager::runFirstScene: null scene");
        return;
    }
    if (runningScene_ != nullptr) {
        log("SceneManager::runFirstScene: a scene is already running; replacing it");
        replaceScene(scene);
        return;
    }
    scene->retain();
    runningScene_ = scene;
    runningScene_->onEnter();
}

void SceneManager::replaceScene(Scene* scene, float fadeSeconds) {
    if (scene == nullptr) {
        log("SceneManager::replaceScene: null scene");
        return;
    }
    const bool swappedAlready = isFading() && nextScene_ == nullptr;
    scene->retain();
    if (nextScene_ != nullptr) nextScene_->release();
    nextScene_ = scene;
    if (fadeSeconds <= 0) {
        fadeTotal_ = 0;
        fadeElapsed_ = 0;
        return;
    }
    // A new fade from inside the brightening half of another starts from
    // the same darkness, so the screen does not flash.
    float darkness = 0;
    if (swappedAlready)
        darkness = std::max(0.0f, (fadeTotal_ - fadeElapsed_) / (fadeTotal_ / 2));
    else if (isFading())
        darkness = std::min(1.0f, fadeElapsed_ / (fadeTotal_ / 2));
    fadeTotal_ = fadeSeconds;
    fadeElapsed_ = darkness * fadeSeconds / 2;
}

void SceneManager::setRunningScene(Scene* scene) {
    Scene* old = runningScene_;
    runningScene_ = nullptr;
    if (old != nullptr) {
        old->onExit();
        old->cleanup();
        old->release();
    }
    // Touches held on the old scene end there; their later moves and ends are dropped.
    touches_.clear();
    runningScene_ = scene;
    if (runningScene_ != nullptr) runningScene_->onEnter();
    // The old screen's pictures go with it; the new one's are held by its nodes.
    TextureCache::getInstance().removeUnusedTextures();
}

void SceneManager::advanceFade(float dt) {
    if (!isFading()) {
        if (nextScene_ != nullptr) {
            Scene* next = nextScene_;
            nextScene_ = nullptr;
            setRunningScene(next);
        }
        return;
    }
    fadeElapsed_ += dt;
    if (nextScene_ != nullptr && fadeElapsed_ + kTimeTolerance >= fadeTotal_ / 2) {
        Scene* next = nextScene_;
        nextScene_ = nullptr;
        setRunningScene(next);
    }
    if (nextScene_ == nullptr && fadeElapsed_ + kTimeTolerance >= fadeTotal_) {
        fadeTotal_ = 0;
        fadeElapsed_ = 0;
    }
}

void SceneManager::queueTouch(TouchPhase phase, int id, const Vec2& location) {
    input_.push_back(QueuedInput{false, phase, id, location, KeyCode::Other, false});
}

void SceneManager::queueKey(KeyCode key, bool released) {
    input_.push_back(QueuedInput{true, TouchPhase::Began, 0, Vec2(), key, released});
}

void SceneManager::dispatchInput() {
    if (!isFading() && runningScene_ != nullptr && !downWhileClosed_.empty()) {
        std::vector<Touch> opening;
        opening.swap(downWhileClosed_);
        for (const Touch& touch : opening) {
            dispatchTouch(TouchPhase::Began, touch.getId(), touch.getLocation());
        }
    }
    // Indexed: a handler may queue more input, which then runs this frame.
    for (size_t i = 0; i < input_.size(); ++i) {
        const QueuedInput event = input_[i];
        if (inputObserver_) inputObserver_(event);
        // A handler that starts a fade shuts out the rest of the frame's input too.
        if (isFading() || runningScene_ == nullptr) {
            if (!event.isKey) holdBack(event);
            continue;
        }
        if (event.isKey) {
            eventDispatcher_.dispatchKey(event.key, event.released, runningScene_);
        } else {
            dispatchTouch(event.phase, event.id, event.location);
        }
    }
    input_.clear();
}

void SceneManager::holdBack(const QueuedInput& event) {
    auto known = std::find_if(downWhileClosed_.begin(), downWhileClosed_.end(),
                              [&event](const Touch& touch) { return touch.getId() == event.id; });
    if (event.phase == TouchPhase::Began) {
        if (known != downWhileClosed_.end()) downWhileClosed_.erase(known);
        downWhileClosed_.emplace_back(event.id, event.location);
    } else if (known != downWhileClosed_.end()) {
        if (event.phase == TouchPhase::Moved) {
            known->moveTo(event.location);
        } else {
            downWhileClosed_.erase(known);
        }
    }
}

void SceneManager::dispatchTouch(TouchPhase phase, int id, const Vec2& location) {
    auto known = std::find_if(touches_.begin(), touches_.end(),
                              [id](const Touch& touch) { return touch.getId() == id; });
    if (phase == TouchPhase::Began) {
        if (known != touches_.end()) touches_.erase(known);
        touches_.emplace_back(id, location);
        known = touches_.end() - 1;
    } else {
        // A move or end of a touch that never began here (or began on a
        // scene that has gone) has nobody to go to.
        if (known == touches_.end()) return;
        // A touch let go for the host (focus gone) ends where it last was.
        if (phase != TouchPhase::Cancelled) known->moveTo(location);
    }
    batch_.clear();
    batch_.push_back(&*known);
    eventDispatcher_.dispatchTouches(phase, batch_, runningScene_);
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
        // Found again: the handlers cannot touch touches_, but be exact.
        auto ended = std::find_if(touches_.begin(), touches_.end(),
                                  [id](const Touch& touch) { return touch.getId() == id; });
        if (ended != touches_.end()) touches_.erase(ended);
    }
    batch_.clear();
}

void SceneManager::step(float dt) {
    if (!isStepping()) return;
    ++totalSteps_;
    scheduler_.beginStep();
    advanceFade(dt);
    runStepTasks();
    HttpClient::getInstance().dispatchCompleted();
    dispatchInput();
    if (!paused_) {
        scheduler_.update(dt);
        actionManager_.update(dt);
    }
    FrameReleasePool::getInstance().drain();
}

void SceneManager::drawFrame(Renderer& renderer) {
    if (!isStepping()) return;
    draw(renderer);
    FrameReleasePool::getInstance().drain();
}

void SceneManager::repeatEachStepUntilDone(std::function<bool()> task) {
    stepTasks_.push_back(std::move(task));
}

void SceneManager::runStepTasks() {
    // A task may add another; it runs from the next step on.
    std::vector<std::function<bool()>> running;
    running.swap(stepTasks_);
    for (auto& task : running) {
        if (!task()) stepTasks_.push_back(std::move(task));
    }
}

void SceneManager::draw(Renderer& renderer) {
    // While the screen shown darkens before it goes, the next one's pictures
    // wait: uploaded now, both screens' would be held at once. They go up
    // once it has gone, in the frames of the fade's brightening half.
    renderer.clear(!(nextScene_ != nullptr && isFading()));
    // A fade darkens what is drawn rather than covering it with black: no
    // extra pass over the frame.
    uint8_t brightness = 255;
    if (isFading()) {
        const float half = fadeTotal_ / 2;
        float darkness =
            fadeElapsed_ < half ? fadeElapsed_ / half : (fadeTotal_ - fadeElapsed_) / half;
        darkness = std::min(1.0f, std::max(0.0f, darkness));
        brightness = static_cast<uint8_t>(255 - static_cast<int>(darkness * 255 + 0.5f));
    }
    renderer.setBrightness(brightness);
    // Fully dark, as the fade's middle frame is, everything drawn is black:
    // the cleared frame is that frame already.
    if (runningScene_ != nullptr && brightness > 0) {
        runningScene_->visit(renderer, AffineTransform(), 255);
    }
    renderer.finishFrame();
}

void SceneManager::resetForLaunch() {
    HttpClient::getInstance().abandonAll();
    if (nextScene_ != nullptr) {
        nextScene_->release();
        nextScene_ = nullptr;
    }
    setRunningScene(nullptr);
    fadeTotal_ = 0;
    fadeElapsed_ = 0;
    input_.clear();
    downWhileClosed_.clear();
    eventDispatcher_.removeAllListeners();
    FrameReleasePool::getInstance().drain();
    paused_ = false;
    endRequested_ = false;
    mainLoopRunning_ = true;
    contentScaleFactor_ = 1;
    // The frame it was made for went with the last platform; launch makes a new one.
    view_.reset();
}

}  // namespace eng
