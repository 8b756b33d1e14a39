// Static helpers shared by every screen.
#include "Util.h"

#include <utility>

#include "KeyFocus.h"
#include "SoundSwitch.h"
#include "engine/SceneManager.h"
#include "engine/SoundEffects.h"
#include "engine/Sprite.h"

namespace {
// A pressed button shows the same picture slightly see-through.
constexpr uint8_t kPressedOpacity = 180;
// Surfaces this many pixels high or more get the high-resolution art.
constexpr float kRetinaMinHeightPixels = 640;
}  // namespace

eng::ImageButton* Util::createMenuItem(const char* fileName,
                                       const eng::Button::Callback& callback) {
    eng::Sprite* normal = eng::Sprite::create(fileName);
    // A second sprite of the same file, because the opacity belongs to the sprite: dimming a
    // shared one would dim the resting picture too.
    eng::Sprite* pressed = eng::Sprite::create(fileName);
    if (pressed) pressed->setOpacity(kPressedOpacity);
    return eng::ImageButton::create(normal, pressed, nullptr, callback);
}

std::vector<std::string> Util::split(const std::string& text, char delimiter) {
    std::vector<std::string> fields;
    std::string::size_type from = 0;
    // Each search starts just past the last delimiter, so neighbouring delimiters give an empty
    // field: "a,,b" split at ',' yields "a" (0 to 1), "" (2 to 2) and, after the loop, "b".
    for (auto at = text.find(delimiter); at != std::string::npos; at = text.find(delimiter, from)) {
        fields.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    // The rest after the last delimiter. For a text ending in one, `from` equals the text's
    // length, which substr accepts and answers with an empty field; an empty text likewise gives
    // one empty field.
    fields.push_back(text.substr(from));
    return fields;
}

void Util::listenForKeyReleases(eng::Node* owner,
                                std::function<void(eng::KeyCode, eng::Event*)> onReleased) {
    eng::KeyListener* keys = eng::KeyListener::create();
    keys->onKeyReleased = std::move(onReleased);
    eng::SceneManager::getInstance().getEventDispatcher().addListener(keys, owner);
}

void Util::listenForKeysWithFocus(eng::Node* screen, std::function<eng::Node*()> buttonsUnder,
                                  std::function<void()> pressMain,
                                  std::function<void(eng::KeyCode, eng::Event*)> onReleased) {
    // Over everything on the screen, its ring included.
    constexpr int kFocusZ = 100;
    KeyFocus* focus = KeyFocus::create(std::move(buttonsUnder), std::move(pressMain));
    if (focus) screen->addChild(focus, kFocusZ);
    // The focus is captured as a plain pointer: it is a child of the same screen that the listener
    // is registered for.
    listenForKeyReleases(screen, [focus, onReleased = std::move(onReleased)](eng::KeyCode key,
                                                                             eng::Event* event) {
        // A key the focus takes stops here, so one release never acts twice. Without a focus every
        // key goes to the screen's own handler, so its back key still works.
        if (focus && focus->takeKey(key)) return;
        if (onReleased) onReleased(key, event);
    });
}

// Passing full volume explicitly undoes a lower one left by an earlier call.
void Util::sound(const char* fileName) { sound(fileName, 1.0f); }

void Util::sound(const char* fileName, float volume) {
    // With the sound off nothing plays, not even to the shared volume.
    if (!SoundSwitch::isOn()) return;
    eng::SoundEffects& audio = eng::SoundEffects::getInstance();
    audio.setEffectsVolume(volume);
    audio.playEffect(fileName, false, 1.0f, 0.0f, 1.0f);
}

bool Util::isRetina() {
    const eng::View* view = eng::SceneManager::getInstance().getView();
    if (!view) return false;
    // Only the height counts, and the limit is included: 640 passes, 639 does not.
    return view->getFrameSize().height >= kRetinaMinHeightPixels;
}
