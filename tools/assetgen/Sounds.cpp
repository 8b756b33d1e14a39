// Synthesis of the five effects, and the WAV and MP3 writers.
#include "Sounds.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>

#include "AssetManifest.h"
#include "Shapes.h"

namespace quib::sound {
namespace {

constexpr double kRate = assets::kSampleRate;
// Peaks are normalised to this; the MP3 gets more headroom because its
// decoder can overshoot the samples it was made from.
constexpr double kPeak = 0.89;
constexpr double kMp3Peak = 0.75;

// The blank buffer every effect starts from. Its length is cut to whole samples, and makers that
// mix overlapping sounds add into it.
Samples silence(double seconds) { return Samples(static_cast<size_t>(seconds * kRate), 0.0f); }

void normalise(Samples& s, double peak) {
    double loudest = 0;
    for (float v : s) loudest = std::max(loudest, static_cast<double>(std::fabs(v)));
    // A silent or empty buffer is left alone, as its gain would divide by zero.
    if (loudest <= 0) return;
    const double gain = peak / loudest;
    for (float& v : s) v = static_cast<float>(v * gain);
}

// Short ramps at both ends so that no effect starts or stops with a click.
void softenEdges(Samples& s) {
    // At most half the buffer, so the two ramps never overlap in a very short sound. The first and
    // last samples are multiplied by 0.
    const size_t ramp = std::min<size_t>(s.size() / 2, 88);
    for (size_t i = 0; i < ramp; ++i) {
        const float g = static_cast<float>(i) / ramp;
        s[i] *= g;
        s[s.size() - 1 - i] *= g;
    }
}

// A two-pole band-pass (the constant-peak form of the usual biquad).
class BandPass final {
  public:
    // `centre` is in hertz, and a larger `q` makes the band narrower. The middle input coefficient
    // of this form is zero, which is why there is no b1 and why x1_ serves only to become x2_.
    BandPass(double centre, double q) {
        const double w = 2 * M_PI * centre / kRate;
        const double alpha = std::sin(w) / (2 * q);
        const double a0 = 1 + alpha;
        b0_ = alpha / a0;
        b2_ = -alpha / a0;
        a1_ = -2 * std::cos(w) / a0;
        a2_ = (1 - alpha) / a0;
    }
    // Must be called once per sample, in order, since each result depends on the two inputs and
    // two outputs before it.
    double operator()(double x) {
        const double y = b0_ * x + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

  private:
    double b0_, b2_, a1_, a2_;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

double noise(art::Random& random) { return random.uniform(-1, 1); }

// A soft pop that falls in pitch: short enough to feel instant under a finger.
Samples click() {
    Samples s = silence(0.07);
    art::Random random(27);
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = i / kRate;
        const double freq = 1500 - 7000 * t;
        // Phase is summed step by step because the pitch changes: sin(2 * pi * freq * t) would
        // fall faster than `freq` says. Here the pitch goes from 1500 Hz to about 1500 - 7000 *
        // 0.07 = 1010 Hz.
        phase += 2 * M_PI * freq / kRate;
        const double body = std::sin(phase) * std::exp(-t / 0.014);
        // A burst of noise that dies about nine times faster than the body and gives the pop its
        // sharp start.
        const double tick = noise(random) * std::exp(-t / 0.0015) * 0.5;
        s[i] = static_cast<float>(body + tick);
    }
    return s;
}

// A crowd: each clapper claps at its own pace, every clap a burst of
// band-limited noise; the crowd swells in and dies away over two seconds.
Samples applause() {
    Samples s = silence(2.1);
    art::Random random(32);
    // All clappers draw from one generator in turn, so changing the number of draws for one alters
    // everyone after. Each has a filter of their own, whose state carries over from clap to clap.
    for (int person = 0; person < 18; ++person) {
        BandPass tone(random.uniform(900, 2400), 1.2);
        const double period = random.uniform(0.17, 0.26);
        const double loudness = random.uniform(0.5, 1.0);
        double next = random.uniform(0, 0.25);
        while (next < 1.95) {
            const size_t start = static_cast<size_t>(next * kRate);
            const size_t length = static_cast<size_t>(0.035 * kRate);
            for (size_t i = 0; i < length && start + i < s.size(); ++i) {
                const double t = i / kRate;
                // Added, not assigned, because claps of different people overlap.
                s[start + i] +=
                    static_cast<float>(tone(noise(random)) * loudness * std::exp(-t / 0.006));
            }
            // Each gap varies by up to 15% either way. The shortest is 0.17 * 0.85 = 0.1445
            // seconds, so the loop always moves on and ends.
            next += period * random.uniform(0.85, 1.15);
        }
    }
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = i / kRate;
        const double swell = std::min(1.0, t / 0.12);
        // Full level until 1.3 seconds, then down to 0 at 2.1. The fade is squared below: at 1.7
        // seconds it is 0.5, which leaves a quarter of the level.
        const double fade = t < 1.3 ? 1.0 : std::max(0.0, 1 - (t - 1.3) / 0.8);
        s[i] = static_cast<float>(s[i] * swell * fade * fade);
    }
    return s;
}

// A splash: a burst of noise whose brightness falls away, and a few bubbles.
Samples splash() {
    Samples s = silence(0.32);
    art::Random random(1);
    double low = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = i / kRate;
        // Not a frequency but the share of the way `low` moves towards each new noise value. It
        // falls from 0.53 towards 0.03, and the smaller it is, the duller the noise.
        const double cutoff = 0.5 * std::exp(-t / 0.07) + 0.03;
        low += cutoff * (noise(random) - low);
        const double envelope = std::min(1.0, t / 0.004) * std::exp(-t / 0.08);
        s[i] = static_cast<float>(low * envelope * 3);
    }
    for (int bubble = 0; bubble < 4; ++bubble) {
        const double start = random.uniform(0.03, 0.2);
        const double base = random.uniform(500, 900);
        double phase = 0;
        for (size_t i = static_cast<size_t>(start * kRate); i < s.size(); ++i) {
            const double t = i / kRate - start;
            // Each bubble rises in pitch as it dies: 0.02 seconds in, it is 12% above its base.
            phase += 2 * M_PI * base * (1 + 6 * t) / kRate;
            s[i] += static_cast<float>(0.25 * std::sin(phase) * std::exp(-t / 0.02));
        }
    }
    return s;
}

// The goal: a bright rising arpeggio ending on a held, shimmering top note.
Samples goalJingle() {
    const double notes[] = {523.25, 659.25, 783.99, 1046.5};
    const double step = 0.085, hold = 0.42;
    // Three steps, the held note and a short tail: 0.255 + 0.42 + 0.05 = 0.725 seconds.
    Samples s = silence(step * 3 + hold + 0.05);
    for (int n = 0; n < 4; ++n) {
        const double start = n * step;
        // The first three notes last 0.136 seconds but start 0.085 apart, so each rings on into
        // the next and the samples must be added up.
        const double length = n == 3 ? hold : step * 1.6;
        double phase = 0;
        for (size_t i = static_cast<size_t>(start * kRate);
             i < s.size() && i < static_cast<size_t>((start + length) * kRate); ++i) {
            const double t = i / kRate - start;
            // Only the last note wavers, by 0.6% either way, seven times a second.
            const double vibrato = n == 3 ? 1 + 0.006 * std::sin(2 * M_PI * 7 * t) : 1;
            phase += 2 * M_PI * notes[n] * vibrato / kRate;
            // Odd harmonics give a soft square, the classic arcade colour.
            const double tone = std::sin(phase) + std::sin(3 * phase) / 3 + std::sin(5 * phase) / 8;
            const double envelope =
                std::min(1.0, t / 0.005) * std::exp(-t / (n == 3 ? 0.22 : 0.09));
            s[i] += static_cast<float>(0.5 * tone * envelope);
        }
    }
    return s;
}

// The miss: an FM tone sliding down with a wobble, like a deflating balloon.
Samples missTone() {
    Samples s = silence(0.62);
    double carrier = 0, modulator = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = i / kRate;
        // Falls by equal ratios in equal times: 720 Hz at the start, about 322 at 0.3 seconds and
        // 144 at 0.6.
        const double pitch = 720 * std::pow(0.2, t / 0.6);
        carrier += 2 * M_PI * pitch / kRate;
        modulator += 2 * M_PI * pitch * 0.5 / kRate;
        // The depth of the modulation shrinks from 2.5 to 0, so the tone starts rough and ends as
        // a nearly pure sine. The modulator runs at half the carrier's pitch throughout.
        const double index = 2.5 * (1 - t / 0.62);
        const double envelope = std::min(1.0, t / 0.01) * (1 - t / 0.62);
        s[i] = static_cast<float>(std::sin(carrier + index * std::sin(modulator)) * envelope);
    }
    return s;
}

}  // namespace

// Looks the maker up by file name and returns an empty buffer for a name it does not know. Levels
// are set before the edges are softened; as the ramps only lower samples, the chosen peak still
// holds as an upper limit.
Samples synthesize(const std::string& name) {
    static const std::map<std::string, std::function<Samples()>> makers = {
        {"cursor27.wav", click},     {"Clapping_short.mp3", applause}, {"water01_a.wav", splash},
        {"power32.wav", goalJingle}, {"fm007.wav", missTone},
    };
    const auto found = makers.find(name);
    if (found == makers.end()) return {};
    Samples s = found->second();
    // The length test keeps `size() - 4` from wrapping on short names. The extension decides only
    // the peak here; encoding is left to the writers.
    const bool mp3 = name.size() > 4 && name.compare(name.size() - 4, 4, ".mp3") == 0;
    normalise(s, mp3 ? kMp3Peak : kPeak);
    softenEdges(s);
    return s;
}

namespace {

std::vector<int16_t> toPcm(const Samples& samples) {
    std::vector<int16_t> pcm(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        // Samples outside -1 to 1 are cut off, as they would not fit 16 bits. Scaling by 32767
        // keeps both signs symmetric, so -1 becomes -32767.
        const double v = std::clamp(static_cast<double>(samples[i]), -1.0, 1.0);
        pcm[i] = static_cast<int16_t>(std::lround(v * 32767));
    }
    return pcm;
}

// Writes the lowest byte first whatever the machine's own byte order: 16 in 4 bytes becomes 16, 0,
// 0, 0.
void putLE(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

bool writeFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
        return false;
    }
    const bool ok = std::fwrite(data, 1, size, file) == size;
    // Closing comes first in the test so that the file is closed even after a short write.
    return std::fclose(file) == 0 && ok;
}

}  // namespace

bool writeWav(const std::string& path, const Samples& samples) {
    const std::vector<int16_t> pcm = toPcm(samples);
    const uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
    std::vector<uint8_t> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The 36 counts the header bytes after this field: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data chunk's own header. For 100 samples the data takes 200 bytes, this field holds 236
    // and the file has 244.
    putLE(out, 36 + dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putLE(out, 16, 4);  // fmt chunk size
    putLE(out, 1, 2);   // PCM
    putLE(out, 1, 2);   // mono
    putLE(out, assets::kSampleRate, 4);
    putLE(out, assets::kSampleRate * 2, 4);  // bytes per second
    putLE(out, 2, 2);                        // block align
    putLE(out, 16, 2);                       // bits per sample
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    putLE(out, dataBytes, 4);
    // The cast to unsigned keeps the two's complement bits of negative samples, which putLE then
    // splits into bytes.
    for (int16_t v : pcm) putLE(out, static_cast<uint16_t>(v), 2);
    return writeFile(path, out.data(), out.size());
}

bool writeMp3(const std::string& path, const Samples& samples) {
    std::vector<int16_t> pcm = toPcm(samples);
    lame_global_flags* lame = lame_init();
    if (!lame) return false;
    lame_set_in_samplerate(lame, assets::kSampleRate);
    lame_set_num_channels(lame, 1);
    lame_set_mode(lame, MONO);
    lame_set_VBR(lame, vbr_off);
    lame_set_brate(lame, 96);
    lame_set_quality(lame, 2);
    // No tags: they would only carry the encoder's name and make nothing better.
    lame_set_bWriteVbrTag(lame, 0);
    lame_set_write_id3tag_automatic(lame, 0);
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        std::fprintf(stderr, "assetgen: the MP3 encoder refused its settings\n");
        return false;
    }
    // LAME's stated worst case, 1.25 bytes per sample plus 7200: 1000 samples reserve 8450 bytes.
    std::vector<uint8_t> out(pcm.size() * 5 / 4 + 7200);
    const int encoded =
        lame_encode_buffer(lame, pcm.data(), pcm.data(), static_cast<int>(pcm.size()), out.data(),
                           static_cast<int>(out.size()));
    // The encoder holds back samples until a frame is full, so the flush writes the remainder
    // straight after the bytes already there. It is skipped after an error, when `encoded` is
    // negative and no valid offset.
    const int flushed = encoded < 0 ? -1
                                    : lame_encode_flush(lame, out.data() + encoded,
                                                        static_cast<int>(out.size()) - encoded);
    // Closed before the results are checked, so the error path releases the encoder as well.
    lame_close(lame);
    if (encoded < 0 || flushed < 0) {
        std::fprintf(stderr, "assetgen: MP3 encoding failed\n");
        return false;
    }
    return writeFile(path, out.data(), static_cast<size_t>(encoded + flushed));
}

}  // namespace quib::sound
