// Sound effects over SDL_mixer, for the desktop and the phone; needs
// SDL's audio subsystem and Files to find the files.
//
// SDL_mixer has no per-play pitch control, so the pitch argument is only
// recorded for the observer; every effect plays at its recorded speed.
#include "engine/SoundEffects.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

#include "engine/Files.h"
#include "engine/Log.h"

namespace eng {

namespace {

constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;
constexpr int kChunkBytes = 1024;
constexpr int kMixingChannels = 16;

Mix_Chunk* asChunk(void* chunk) { return static_cast<Mix_Chunk*>(chunk); }

// pan -1 is full left, 1 full right; the far side fades out linearly.
void applyPan(int channel, float pan) {
    pan = std::clamp(pan, -1.0f, 1.0f);
    auto left = static_cast<Uint8>(255 * std::min(1.0f, 1.0f - pan));
    auto right = static_cast<Uint8>(255 * std::min(1.0f, 1.0f + pan));
    // 255/255 unregisters the panning effect, so centred plays cost nothing.
    Mix_SetPanning(channel, left, right);
}

}  // namespace

bool SoundEffects::open() {
    if (triedOpen_) return deviceOpen_;
    if (!deviceWanted_) return false;
    triedOpen_ = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
        Mix_OpenAudio(kSampleRate, MIX_DEFAULT_FORMAT, kChannels, kChunkBytes) != 0) {
        // The only line about it: a machine without sound is a normal place to run.
        log("SoundEffects: no audio device, running silent (%s)", SDL_GetError());
        return false;
    }
    Mix_AllocateChannels(kMixingChannels);
    deviceOpen_ = true;
    return true;
}

void SoundEffects::close() {
    for (auto& entry : chunks_) Mix_FreeChunk(asChunk(entry.second));
    chunks_.clear();
    if (deviceOpen_) {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    deviceOpen_ = false;
    triedOpen_ = false;
}

bool SoundEffects::preloadEffect(const std::string& fileName) {
    open();
    if (chunks_.count(fileName) != 0) return chunks_[fileName] != nullptr;
    std::string path = Files::getInstance().fullPathForFilename(fileName);
    if (path.empty()) {
        log("SoundEffects: cannot find %s", fileName.c_str());
        chunks_[fileName] = nullptr;
        return false;
    }
    // Decoding converts to the device's format, which needs an open device;
    // silent, finding the file is all that can be checked.
    if (!deviceOpen_) return true;
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (chunk == nullptr)
        log("SoundEffects: cannot decode %s (%s)", fileName.c_str(), Mix_GetError());
    // A failure is remembered too, so a missing sound logs once, not on every play.
    chunks_[fileName] = chunk;
    return chunk != nullptr;
}

int SoundEffects::playEffect(const std::string& fileName, bool loop, float pitch, float pan,
                             float gain) {
    if (observer_) observer_(PlayedEffect{fileName, volume_, loop, pitch, pan, gain});
    if (!preloadEffect(fileName) || !deviceOpen_) return -1;
    int channel = Mix_PlayChannel(-1, asChunk(chunks_[fileName]), loop ? -1 : 0);
    if (channel < 0) return -1;  // every channel busy: dropping one effect is fine
    float level = std::clamp(gain, 0.0f, 1.0f) * volume_;
    Mix_Volume(channel, static_cast<int>(level * MIX_MAX_VOLUME + 0.5f));
    applyPan(channel, pan);
    return channel;
}

}  // namespace eng
