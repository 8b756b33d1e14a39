// The game's five sound effects, synthesised: mono, 44.1 kHz, peaks kept
// below full scale so that nothing clips, and the same samples on every run.
#pragma once

#include <string>
#include <vector>

namespace quib::sound {

using Samples = std::vector<float>;  // mono, -1 to 1

// The samples of the effect with this file name; empty for an unknown name.
Samples synthesize(const std::string& name);

// 16-bit PCM WAV; false with a message on stderr on failure.
bool writeWav(const std::string& path, const Samples& samples);
// Constant-bit-rate MP3 without tags; false with a message on failure.
bool writeMp3(const std::string& path, const Samples& samples);

}  // namespace quib::sound
