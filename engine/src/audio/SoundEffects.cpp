// What every backend of the effects player shares (audio/mixer/, audio/web/).
#include "engine/SoundEffects.h"

#include <algorithm>

namespace eng {

SoundEffects& SoundEffects::getInstance() {
    static SoundEffects instance;
    return instance;
}

SoundEffects::~SoundEffects() { close(); }

void SoundEffects::setEffectsVolume(float volume) { volume_ = std::clamp(volume, 0.0f, 1.0f); }

}  // namespace eng
