// Sound effects, over SDL_mixer (audio/mixer/) or a browser's Web Audio
// (audio/web/). Without an audio device the player stays
// silent (one log line) but still records what it was asked to play, so the
// game and its tests behave the same with or without sound.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

namespace eng {

struct PlayedEffect {
    std::string file;
    float volume;  // the shared effects volume at the time of the call, 0..1
    bool loop;
    float pitch, pan, gain;
};

class SoundEffects final {
  public:
    static SoundEffects& getInstance();
    // Frees every decoded effect and closes the device.
    ~SoundEffects();
    // Opens the audio device; false (and silent from then on) when there is
    // none or devices are not wanted.
    bool open();
    // Headless runs want no device: nobody listens, and closing one waits
    // for two buffer lengths of sound to drain. Effects are still reported.
    void setDeviceWanted(bool wanted) { deviceWanted_ = wanted; }
    void close();
    // Decodes the file now so that its first play has no delay. False when
    // the file cannot be found or decoded (logged once).
    bool preloadEffect(const std::string& fileName);
    // Returns a play id, or -1 when nothing could be played (silent or missing).
    int playEffect(const std::string& fileName, bool loop = false, float pitch = 1.0f,
                   float pan = 0.0f, float gain = 1.0f);
    // Shared by every effect, 0..1 (clamped).
    void setEffectsVolume(float volume);
    float getEffectsVolume() const { return volume_; }
    // Called for every playEffect, played or not; for tests.
    void setPlayObserver(std::function<void(const PlayedEffect&)> observer) {
        observer_ = std::move(observer);
    }
    bool isSilent() const { return !deviceOpen_; }

  private:
    SoundEffects() = default;
    bool deviceOpen_ = false;
    bool triedOpen_ = false;
    bool deviceWanted_ = true;
    float volume_ = 1.0f;
    // Each effect's decoded sound (a Mix_Chunk*; in a browser, the name the
    // page keeps it under); null where it failed.
    std::unordered_map<std::string, void*> chunks_;
    std::function<void(const PlayedEffect&)> observer_;
};

}  // namespace eng
