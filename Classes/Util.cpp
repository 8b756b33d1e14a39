// Static helpers shared by every screen.
#include "Util.h"

#include <utility>

#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/Sprite.h"

namespace {
// A pressed button shows the same picture slightly see-through.
constexpr uint8_t kPressedOpacity = 180;
// Surfaces this many pixels high or more get the high-resolution art.
constexpr float kRetinaMinHeightPixels = 640;
}  // namespace

eng::MenuItemSprite* Util::createMenuItem(const char* fileName,
                                          const eng::MenuItem::Callback& callback) {
    eng::Sprite* normal = eng::Sprite::create(fileName);
    eng::Sprite* pressed = eng::Sprite::create(fileName);
    if (pressed) pressed->setOpacity(kPressedOpacity);
    return eng::MenuItemSprite::create(normal, pressed, nullptr, callback);
}

std::vector<std::string> Util::split(const std::string& text, char delimiter) {
    std::vector<std::string> fields;
    std::string::size_type from = 0;
    for (auto at = text.find(delimiter); at != std::string::npos; at = text.find(delimiter, from)) {
        fields.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    fields.push_back(text.substr(from));
    return fields;
}

void Util::listenForKeyReleases(eng::Node* owner,
                                std::function<void(eng::KeyCode, eng::Event*)> onReleased) {
    eng::EventListenerKeyboard* keys = eng::EventListenerKeyboard::create();
    keys->onKeyReleased = std::move(onReleased);
    eng::Director::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(keys,
                                                                                             owner);
}

void Util::sound(const char* fileName) { sound(fileName, 1.0f); }

void Util::sound(const char* fileName, float volume) {
    eng::AudioEngine& audio = eng::AudioEngine::getInstance();
    audio.setEffectsVolume(volume);
    audio.playEffect(fileName, false, 1.0f, 0.0f, 1.0f);
}

bool Util::isRetina() {
    const eng::View* view = eng::Director::getInstance().getOpenGLView();
    if (!view) return false;
    return view->getFrameSize().height >= kRetinaMinHeightPixels;
}
