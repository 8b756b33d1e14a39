// The player's sound switch: whether the game's effects play. The choice is
// kept in a small file of its own beside the save in the writable directory
// ("sound.txt", "off" or "on"), so the save file's table stays as it is and a
// browser keeps it in its storage with the save's files. Its button, on the
// title and in the pause dialog, shows the switch as it stands.
#pragma once

namespace eng {
class Menu;
}

class SoundSwitch final {
  public:
    SoundSwitch() = delete;

    static constexpr const char* kFileName = "sound.txt";
    static constexpr const char* kOnImage = "sound_btn_on.png";
    static constexpr const char* kOffImage = "sound_btn_off.png";

    // Reads the kept choice at start-up: on when none was kept or the file
    // says anything but "off"; off, whatever was kept, in a muted run.
    static void load();
    static bool isOn();
    // Turns the effects on or off and keeps the choice (logged when it
    // cannot be written).
    static void setOn(bool on);
    // The desktop program's --mute: the run starts silent and the kept
    // choice is left as it is, until the player turns the sound on.
    static void muteThisRun();
    // A menu at `x`, `y` holding the switch's button: a tap turns the sound
    // over, clicking when it comes on, and the button shows the new state.
    static eng::Menu* createButton(float x, float y);
};
