// The one translation of every host's input into touches and keys.
#include "platform/common/HostEvents.h"

#include <SDL.h>

#include <algorithm>

#include "engine/Application.h"
#include "engine/SceneManager.h"

namespace eng {

Size outputSize(SDL_Renderer* renderer) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    return Size(static_cast<float>(w), static_cast<float>(h));
}

namespace {

// Several host keys fold into one code. Anything unlisted becomes Other, which isTakenKey leaves
// to the host.
KeyCode keyCodeOf(HostKey key) {
    switch (key) {
        case HostKey::Escape:
        case HostKey::Backspace:
        case HostKey::SystemBack:
            return KeyCode::Back;
        case HostKey::Enter:
        case HostKey::Space:
            return KeyCode::Enter;
        case HostKey::Tab:
        case HostKey::ArrowRight:
        case HostKey::ArrowDown:
            return KeyCode::Next;
        case HostKey::BackTab:
        case HostKey::ArrowLeft:
        case HostKey::ArrowUp:
            return KeyCode::Previous;
        default:
            return KeyCode::Other;
    }
}

// Keys whose own meaning in the host (scrolling, moving the browser's focus)
// the game takes over.
bool isTakenKey(HostKey key) { return keyCodeOf(key) != KeyCode::Other; }

}  // namespace

Vec2 HostEvents::toDesign(const HostPoint& at) const {
    // The host's units are not pixels on high-density screens.
    const Size pixels = outputSize(renderer_);
    // Scales by the ratio of pixels to host units: x = 100 on a surface 400 units wide and 800
    // pixels across becomes pixel 200. The lower bound keeps a surface of zero size from dividing
    // by zero. Without a view the pixel position is returned as it is.
    const Vec2 pixel(at.x * pixels.width / std::max(at.width, 1e-6f),
                     at.y * pixels.height / std::max(at.height, 1e-6f));
    const View* view = SceneManager::getInstance().getView();
    return view != nullptr ? view->pixelToDesign(pixel) : pixel;
}

// A release counts only after a press that was taken, so each Ended queued here has its Began. A
// move leaves mouseDown_ as it was.
bool HostEvents::mouse(TouchPhase phase, bool primaryButton, const HostPoint& at) {
    const bool taken = phase == TouchPhase::Moved ? mouseDown_
                       : phase == TouchPhase::Began ? primaryButton
                                                    : primaryButton && mouseDown_;
    if (!taken) return false;
    if (phase != TouchPhase::Moved) mouseDown_ = phase == TouchPhase::Began;
    SceneManager::getInstance().queueTouch(phase, kMouseTouchId, toDesign(at));
    return true;
}

int HostEvents::acquireFinger(long long hostFinger) {
    auto known = fingerIds_.find(hostFinger);
    if (known != fingerIds_.end()) return known->second;
    // Counts up from 1 past the ids in use: with 1 and 2 down, lifting 1 gives the next finger 1
    // again.
    int id = kFirstFingerTouchId;
    while (std::any_of(fingerIds_.begin(), fingerIds_.end(),
                       [id](const auto& e) { return e.second == id; })) {
        ++id;
    }
    fingerIds_.emplace(hostFinger, id);
    return id;
}

void HostEvents::finger(TouchPhase phase, long long hostFinger, const HostPoint& at) {
    SceneManager& sceneManager = SceneManager::getInstance();
    if (phase == TouchPhase::Began) {
        sceneManager.queueTouch(TouchPhase::Began, acquireFinger(hostFinger), toDesign(at));
        return;
    }
    auto known = fingerIds_.find(hostFinger);
    if (known == fingerIds_.end()) return;
    if (phase == TouchPhase::Moved) {
        sceneManager.queueTouch(TouchPhase::Moved, known->second, toDesign(at));
        return;
    }
    // Every remaining phase, Cancelled included, is queued as Ended. The id is read before the
    // erase, which invalidates the iterator.
    sceneManager.queueTouch(TouchPhase::Ended, known->second, toDesign(at));
    fingerIds_.erase(known);
}

// The id follows the key's place in keyFingers_, so index 2 is touch 1002. Its position is passed
// on without going through toDesign.
void HostEvents::queueKeyFinger(size_t index, TouchPhase phase) const {
    SceneManager::getInstance().queueTouch(phase, kFirstKeyFingerTouchId + static_cast<int>(index),
                                           keyFingers_[index].at);
}

// Tries the key as a finger first and as an ordinary key after that. The shortcut test comes later
// still, so releasing a finger key while Ctrl is down still ends its touch.
bool HostEvents::key(HostKey key, bool released, bool repeat, bool shortcutModifier) {
    auto finger = std::find_if(keyFingers_.begin(), keyFingers_.end(),
                               [key](const KeyFinger& f) { return f.key == key; });
    const size_t index = static_cast<size_t>(finger - keyFingers_.begin());
    if (finger != keyFingers_.end() && letGo_[index]) {
        // Let go of as sight went: its repeats and late release are nobody's.
        if (released || repeat) {
            // A repeat keeps the mark, while the release clears it.
            letGo_[index] = !released;
            return true;
        }
        // A fresh press shows that the old release is not coming, so the key is handled as a new
        // press.
        letGo_[index] = false;
    }
    // A key finger held keeps its finger until its release, whatever the app
    // wants meanwhile; one going down holds a finger only if the app wants.
    const bool holdsFinger = finger != keyFingers_.end() &&
                             (released ? heldSince_[index] != 0 : app_.wantsKeyFingers());
    if (holdsFinger) {
        if (repeat) return true;
        // Counting starts at 1, which leaves 0 free to mean up, and a larger number means a later
        // press.
        heldSince_[index] = released ? 0 : ++presses_;
        queueKeyFinger(index, released ? TouchPhase::Ended : TouchPhase::Began);
        if (toPressAgain_ == static_cast<int>(index)) toPressAgain_ = -1;
        if (released) {
            // With A pressed as 1 and B as 2, releasing B leaves 1 and 0, so A is chosen to go
            // down again.
            auto latest = std::max_element(heldSince_.begin(), heldSince_.end());
            if (*latest != 0) toPressAgain_ = static_cast<int>(latest - heldSince_.begin());
        }
        return true;
    }
    // The host's own shortcuts (reload, devtools, switching windows) keep working.
    if (shortcutModifier) return false;
    // A repeat queues nothing, yet the result still tells the host whether the key is taken.
    if (!repeat) SceneManager::getInstance().queueKey(keyCodeOf(key), released);
    return isTakenKey(key);
}

// The second Began waits until the frame's events are all in: if B and then A are released in one
// frame, A's release withdraws the pending press and no stray touch begins.
void HostEvents::afterEvents() {
    if (toPressAgain_ >= 0 && heldSince_[static_cast<size_t>(toPressAgain_)] != 0) {
        queueKeyFinger(static_cast<size_t>(toPressAgain_), TouchPhase::Began);
    }
    toPressAgain_ = -1;
}

// Before launch there may be no view to resize; Platform::launch builds one from the output size
// of that moment.
void HostEvents::resized() {
    if (View* view = SceneManager::getInstance().getView()) view->setFrameSize(outputSize(renderer_));
}

void HostEvents::enteredBackground() {
    if (launched_) app_.applicationDidEnterBackground();
}

void HostEvents::enteringForeground() {
    if (launched_) app_.applicationWillEnterForeground();
}

void HostEvents::lostSight() {
    // Cancelled, not ended: a button under a held finger must not go off.
    SceneManager& sceneManager = SceneManager::getInstance();
    if (mouseDown_) sceneManager.queueTouch(TouchPhase::Cancelled, kMouseTouchId, Vec2());
    mouseDown_ = false;
    for (const auto& held : fingerIds_) {
        sceneManager.queueTouch(TouchPhase::Cancelled, held.second, Vec2());
    }
    fingerIds_.clear();
    for (size_t i = 0; i < heldSince_.size(); ++i) {
        if (heldSince_[i] != 0) {
            queueKeyFinger(i, TouchPhase::Cancelled);
            // Without this mark the late release would find heldSince_ at 0 and be queued as an
            // ordinary key.
            letGo_[i] = true;
        }
        heldSince_[i] = 0;
    }
    toPressAgain_ = -1;
    // Told last, once the cancellations are queued and no finger or key counts as held.
    if (launched_) app_.applicationLostSight();
}

// Held input is forgotten without queueing cancellations, as Platform::launch has just reset the
// scene manager. heldSince_ and letGo_ are indexed like keyFingers_, so the three must be replaced
// together. presses_ may run on, since only the order of its values matters.
void HostEvents::launched(std::vector<KeyFinger> keyFingers) {
    launched_ = true;
    mouseDown_ = false;
    fingerIds_.clear();
    keyFingers_ = std::move(keyFingers);
    heldSince_.assign(keyFingers_.size(), 0);
    letGo_.assign(keyFingers_.size(), false);
    toPressAgain_ = -1;
}

}  // namespace eng
