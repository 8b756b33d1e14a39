// Written whole to a temporary file and renamed over the old one, like the
// kept runs, as a change of the writable files: a browser stores it with the
// save's files and the game's other tabs read it with them.
#include "SoundSwitch.h"

#include <cstdio>
#include <memory>
#include <string>

#include "Constants.h"
#include "Util.h"
#include "engine/Files.h"
#include "engine/Host.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/Quote.h"

namespace {

constexpr const char* kOffText = "off";
constexpr const char* kOnText = "on";
// The file holds a word; anything longer is not ours.
constexpr size_t kMaxFileBytes = 16;

bool soundOn = true;
bool mutedThisRun = false;

std::string filePath() {
    return eng::Files::getInstance().getWritablePath() + SoundSwitch::kFileName;
}

void writeChoice(bool on, const std::string& path) {
    const std::string temporary = path + ".tmp";
    const std::string text = std::string(on ? kOnText : kOffText) + "\n";
    FILE* out = std::fopen(temporary.c_str(), "w");
    bool written = out != nullptr && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (out != nullptr) written = std::fclose(out) == 0 && written;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        eng::log("SoundSwitch: cannot keep the sound %s in %s", on ? kOnText : kOffText,
                 eng::escapeForMessage(path).c_str());
        std::remove(temporary.c_str());
    }
}

// Both pictures in one place; the one of the current state is shown.
struct SwitchPictures {
    eng::Button* on = nullptr;
    eng::Button* off = nullptr;
    void show() const {
        on->setVisible(SoundSwitch::isOn());
        off->setVisible(!SoundSwitch::isOn());
    }
};

}  // namespace

void SoundSwitch::load() {
    soundOn = !mutedThisRun;
    if (mutedThisRun) return;
    std::string text, error;
    if (!eng::Files::readBoundedFile(filePath(), kMaxFileBytes, text, error)) return;
    // The word, with or without its line's end.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    soundOn = text != kOffText;
}

bool SoundSwitch::isOn() { return soundOn; }

void SoundSwitch::setOn(bool on) {
    soundOn = on;
    // The path is taken here: the change may run on the host's file thread.
    eng::Host::getInstance().changeWritableFiles(
        [on, path = filePath()] { writeChoice(on, path); });
}

void SoundSwitch::muteThisRun() { mutedThisRun = true; }

eng::Menu* SoundSwitch::createButton(float x, float y) {
    // The buttons hold the pictures' pair; the menu holds the buttons.
    auto pictures = std::make_shared<SwitchPictures>();
    const auto turnOver = [pictures](eng::RefCounted*) {
        setOn(!isOn());
        Util::sound(kSoundClick);
        pictures->show();
    };
    pictures->on = Util::createMenuItem(kOnImage, turnOver);
    pictures->off = Util::createMenuItem(kOffImage, turnOver);
    if (!pictures->on || !pictures->off) return nullptr;
    pictures->show();
    eng::Menu* menu = eng::Menu::createWithItems({pictures->on, pictures->off});
    if (!menu) return nullptr;
    menu->setPosition(x, y);
    return menu;
}
