// Static helpers every screen uses: the image button, the splitter for
// downloaded text, the key-release listener, the one-call sound effect and
// the screen-class test.
// The shared constants come with this header.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Constants.h"
#include "engine/Events.h"
#include "engine/Menu.h"

class Util final {
  public:
    Util() = delete;

    // A pooled image button not yet in any menu: the picture as it is,
    // and the same picture at opacity 180 while pressed. `callback` runs with
    // the item when a touch that began on it ends on it.
    static eng::ImageButton* createMenuItem(const char* fileName,
                                            const eng::Button::Callback& callback);

    // The fields between delimiters, in order: always one more field than
    // the text has delimiters, empty ones included, nothing trimmed.
    static std::vector<std::string> split(const std::string& text, char delimiter);

    // Hands every key release to `onReleased` while `owner` is in a running
    // scene; the listener goes when `owner` does.
    static void listenForKeyReleases(eng::Node* owner,
                                     std::function<void(eng::KeyCode, eng::Event*)> onReleased);

    // Plays the effect once at full volume.
    // Gives `screen` a keyboard focus (KeyFocus) over the buttons under
    // `buttonsUnder`, with `pressMain` for Enter while none is focused, and
    // its key releases: those the focus does not take go to `onReleased`.
    static void listenForKeysWithFocus(eng::Node* screen, std::function<eng::Node*()> buttonsUnder,
                                       std::function<void()> pressMain,
                                       std::function<void(eng::KeyCode, eng::Event*)> onReleased);
    static void sound(const char* fileName);
    // Plays the effect once; `volume` (0..1) becomes the shared effects
    // volume and stays until the next call sets it.
    static void sound(const char* fileName, float volume);

    // Whether the surface is at least 640 pixels high, so the high-resolution
    // art and a content scale of 2 apply. False while there is no view.
    static bool isRetina();
};
