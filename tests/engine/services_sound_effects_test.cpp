// The sound-effect player with the dummy audio driver and with no device.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../support/TestPlatform.h"
#include "engine/Application.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/SoundEffects.h"
#include "services_test_util.h"

namespace {

using services_test::TempDir;

// Appends the low `bytes` bytes of the value, least significant first, as RIFF files want them:
// 22050 is 0x5622, so four bytes come out as 22 56 00 00. `bytes` must not pass 4, or the shift
// would reach the value's 32 bits.
void putLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A short 16-bit mono PCM wave of silence.
std::string tinyWave() {
    // A tenth of a second: 2205 samples at 2 bytes each make 4410 data bytes.
    const uint32_t samples = 2205, rate = 22050, dataBytes = samples * 2;
    std::string wav = "RIFF";
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36, so 4446 here.
    putLe(wav, 36 + dataBytes, 4);
    wav += "WAVEfmt ";
    putLe(wav, 16, 4);
    putLe(wav, 1, 2);  // PCM
    putLe(wav, 1, 2);  // mono
    putLe(wav, rate, 4);
    // Bytes a second, then bytes a sample, then bits a sample: all three follow from 16-bit mono
    // and must change with it.
    putLe(wav, rate * 2, 4);
    putLe(wav, 2, 2);
    putLe(wav, 16, 2);
    wav += "data";
    putLe(wav, dataBytes, 4);
    wav.append(dataBytes, '\0');
    return wav;
}

// The player, the resource roots and the log sink belong to the whole process, so they are set
// anew for each case.
class AudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A headless platform made by an earlier case in this process wants no device.
        eng::SoundEffects::getInstance().setDeviceWanted(true);
        const char* driver = std::getenv("SDL_AUDIODRIVER");
        // Copied, as a later setenv may invalidate what getenv returned.
        if (driver != nullptr) driver_ = driver;
        dir_.write("click.wav", tinyWave());
        dir_.write("broken.wav", "RIFF this is not a wave at all");
        eng::Files::getInstance().setResourceRoots({dir_.path()});
        eng::setLogSink([this](const std::string& line) { log_.push_back(line); });
        eng::SoundEffects::getInstance().setPlayObserver(
            [this](const eng::PlayedEffect& effect) { played_.push_back(effect); });
    }
    void TearDown() override {
        // Both hooks hold `this`, so they must be gone before the fixture is.
        eng::setLogSink(nullptr);
        eng::SoundEffects::getInstance().setPlayObserver(nullptr);
        eng::SoundEffects::getInstance().close();
        // Empty stands for "was not set", so the variable is removed again.
        if (driver_.empty()) {
            unsetenv("SDL_AUDIODRIVER");
        } else {
            setenv("SDL_AUDIODRIVER", driver_.c_str(), 1);
        }
    }
    // Counts lines, not occurrences: a line with the text twice counts once.
    size_t logLinesWith(const std::string& text) const {
        size_t count = 0;
        for (const std::string& line : log_) count += line.find(text) != std::string::npos;
        return count;
    }

    TempDir dir_;
    std::string driver_;  // SDL_AUDIODRIVER as the case found it
    std::vector<std::string> log_;
    std::vector<eng::PlayedEffect> played_;
};

TEST_F(AudioTest, DummyDevicePlaysWithTheSharedVolumeAndReportsEveryCall) {
    auto& audio = eng::SoundEffects::getInstance();
    ASSERT_TRUE(audio.open());
    EXPECT_FALSE(audio.isSilent());
    EXPECT_TRUE(audio.preloadEffect("click.wav"));

    audio.setEffectsVolume(0.5f);
    EXPECT_GE(audio.playEffect("click.wav", false, 1.0f, -1.0f, 0.8f), 0);
    audio.setEffectsVolume(1.0f);
    EXPECT_GE(audio.playEffect("click.wav", true, 1.5f, 0.5f, 1.0f), 0);

    ASSERT_EQ(played_.size(), 2u);
    EXPECT_EQ(played_[0].file, "click.wav");
    // The volume is the one in force at the call, still 0.5 after the later change to 1, and the
    // gain is reported apart from it: a product would be 0.4.
    EXPECT_FLOAT_EQ(played_[0].volume, 0.5f);
    EXPECT_FALSE(played_[0].loop);
    EXPECT_FLOAT_EQ(played_[0].pan, -1.0f);
    EXPECT_FLOAT_EQ(played_[0].gain, 0.8f);
    EXPECT_FLOAT_EQ(played_[1].volume, 1.0f);
    EXPECT_TRUE(played_[1].loop);
    EXPECT_FLOAT_EQ(played_[1].pitch, 1.5f);
}

TEST_F(AudioTest, EffectsVolumeIsClamped) {
    struct Case {
        float asked, kept;
    };
    auto& audio = eng::SoundEffects::getInstance();
    for (Case c : {Case{-0.5f, 0.0f}, Case{0.25f, 0.25f}, Case{3.0f, 1.0f}}) {
        audio.setEffectsVolume(c.asked);
        EXPECT_FLOAT_EQ(audio.getEffectsVolume(), c.kept) << c.asked;
    }
}

TEST_F(AudioTest, MissingOrUndecodableFileLogsOnceAndPlaysNothing) {
    auto& audio = eng::SoundEffects::getInstance();
    ASSERT_TRUE(audio.open());
    // One name has no file, the other a file that begins like a wave but cannot be decoded.
    for (const char* name : {"nowhere.wav", "broken.wav"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(audio.preloadEffect(name));
        EXPECT_EQ(audio.playEffect(name), -1);
        EXPECT_EQ(audio.playEffect(name), -1);
        // One line for three calls, the preload and two plays.
        EXPECT_EQ(logLinesWith(name), 1u);
    }
    // Two plays for each of two names; the preloads are not reported.
    EXPECT_EQ(played_.size(), 4u) << "the observer sees plays that fail too";
}

TEST_F(AudioTest, NoDeviceRunsSilentWithOneLogLine) {
    // Set before open(), as SDL reads the variable when it starts audio; TearDown puts the old
    // value back.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    auto& audio = eng::SoundEffects::getInstance();
    EXPECT_FALSE(audio.open());
    EXPECT_TRUE(audio.isSilent());
    EXPECT_FALSE(audio.open()) << "a second open must not try (and log) again";
    EXPECT_TRUE(audio.preloadEffect("click.wav"));
    EXPECT_EQ(audio.playEffect("click.wav"), -1);
    EXPECT_EQ(audio.playEffect("click.wav"), -1);

    // The whole log, so neither the second open, the preload nor the plays may add a line.
    EXPECT_EQ(log_.size(), 1u);
    EXPECT_EQ(logLinesWith("silent"), 1u);
    EXPECT_EQ(played_.size(), 2u);
}

// An app the platform is made for and never launches.
class UnlaunchedApp final : public eng::Application {
  public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// A headless run opens no device, so its end does not wait for sound to
// drain; what it plays is still reported, and no line says it is silent.
TEST_F(AudioTest, HeadlessPlatformOpensNoDevice) {
    UnlaunchedApp app;
    std::string error;
    std::unique_ptr<eng::Platform> platform = test_support::makePlatform(app, true, 64, 64, error);
    ASSERT_TRUE(platform) << error;
    auto& audio = eng::SoundEffects::getInstance();
    // SetUp asked for a device, so it is making the headless platform that turned it off.
    EXPECT_FALSE(audio.open());
    EXPECT_TRUE(audio.isSilent());
    EXPECT_EQ(audio.playEffect("click.wav"), -1);
    EXPECT_EQ(played_.size(), 1u);
    EXPECT_EQ(logLinesWith("silent"), 0u);
    // Undoes the platform's choice in the shared player, for cases that follow in this process.
    audio.setDeviceWanted(true);
}

}  // namespace
