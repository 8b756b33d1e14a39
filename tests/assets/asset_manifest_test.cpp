// The generated resources, checked against the manifest the game relies on:
// every picture in both art folders at its exact size in points, the post
// pictures, the sounds through the engine's player, and the properties that
// the play code takes for granted (a seamless background, a character whose
// solid part covers its collision body). Also that generating twice gives
// the same bytes.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AssetManifest.h"
#include "engine/Files.h"
#include "engine/SoundEffects.h"
#include "engine/Texture.h"
#include "resource_root.h"

namespace {

namespace assets = quib::assets;
namespace fs = std::filesystem;

// Decodes through the engine; the image stays alive until the pool drains.
eng::Image* decode(const std::string& path) {
    eng::Image* image = eng::Image::create();
    // A picture that fails to load comes back as null, so callers assert on the result before they
    // touch its size or surface.
    if (!image->initWithImageFile(path)) return nullptr;
    return image;
}

// An art folder paired with its pixels per point: at a scale of 2, a picture 100 points wide is
// stored 200 pixels wide.
struct Folder {
    const char* name;
    int scale;
};
constexpr Folder kFolders[] = {{assets::kRetinaFolder, assets::kRetinaScale},
                               {assets::kNormalFolder, assets::kNormalScale}};

// A fatal failure in SetUp keeps the test body from running, so no path is built on an empty root.
// Draining in TearDown releases the images a test decoded, so their pointers hold through the body
// and no longer.
class AssetTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(resourceRoot().empty()) << "QUIB_RESOURCE_DIR unset"; }
    void TearDown() override { eng::FrameReleasePool::getInstance().drain(); }
};

TEST_F(AssetTest, EveryPictureDecodesAtItsSizeInPointsInBothFolders) {
    for (const Folder& folder : kFolders) {
        for (const auto& picture : assets::kPictures) {
            const std::string path = resourceRoot() + "/" + folder.name + "/" + picture.name;
            SCOPED_TRACE(path);
            eng::Image* image = decode(path);
            ASSERT_NE(image, nullptr) << "missing or undecodable";
            // The remainders are checked because the integer division below would hide a stray
            // pixel: at scale 2, 101 pixels divide to 50 and would pass for a 50-point picture.
            EXPECT_EQ(image->getWidth() % folder.scale, 0);
            EXPECT_EQ(image->getHeight() % folder.scale, 0);
            EXPECT_EQ(image->getWidth() / folder.scale, picture.width);
            EXPECT_EQ(image->getHeight() / folder.scale, picture.height);
        }
    }
}

TEST_F(AssetTest, PostPicturesExistAtTheirPixelSize) {
    for (const auto& post : assets::kPostPictures) {
        SCOPED_TRACE(post.path);
        // Post pictures have a single copy under the root, so their path takes no art folder and
        // their size no scale.
        eng::Image* image = decode(resourceRoot() + "/" + post.path);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->getWidth(), post.pixelsWide);
        EXPECT_EQ(image->getHeight(), post.pixelsHigh);
    }
}

TEST_F(AssetTest, BareNamesResolveThroughTheArtFolderAndTheRoot) {
    // The game names pictures and sounds bare; with one folder as both the
    // search path and the resolution order, both kinds must be found.
    auto& files = eng::Files::getInstance();
    // Files is shared by the whole process, so each test that looks up bare names sets its roots
    // and paths first.
    files.setResourceRoots({resourceRoot()});
    for (const Folder& folder : kFolders) {
        files.setSearchPaths({folder.name});
        files.setResolutionFolders({folder.name});
        const std::string found = files.fullPathForFilename("title_back.png");
        // The parent folder's name proves which copy was found; a bare existence check would also
        // accept the other folder's picture.
        EXPECT_EQ(fs::path(found).parent_path().filename(), folder.name);
        for (const char* sound : assets::kSounds) EXPECT_TRUE(files.fileExists(sound)) << sound;
    }
}

TEST_F(AssetTest, EverySoundLoadsThroughTheEffectPlayer) {
    auto& files = eng::Files::getInstance();
    files.setResourceRoots({resourceRoot()});
    files.setSearchPaths({assets::kNormalFolder});
    auto& audio = eng::SoundEffects::getInstance();
    // With the dummy driver the device opens, so preloading really decodes.
    ASSERT_TRUE(audio.open()) << "no audio device: preloading would only find the files";
    // EXPECT rather than ASSERT, so one bad sound neither hides the others nor skips the close
    // below.
    for (const char* sound : assets::kSounds) EXPECT_TRUE(audio.preloadEffect(sound)) << sound;
    audio.close();
}

// Reads a 16-bit mono PCM WAV written by the generator.
struct Wav {
    uint32_t sampleRate = 0;
    uint16_t channels = 0, bits = 0;
    std::vector<int16_t> samples;
};

// Takes a fixed layout, with the format fields at their usual offsets and the samples from byte
// 44; a file with extra chunks before its data would be misread. Returns false when the file is
// missing or shorter than 44 bytes, lacks the RIFF tag, or declares more data than it holds.
bool readWav(const std::string& path, Wav& wav) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() < 44 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF") return false;
    // WAV fields are little-endian: the bytes 44 AC in hex join to AC44, which is 44100.
    auto u16 = [&](size_t at) { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); };
    auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | u16(at + 2) << 16); };
    wav.channels = u16(22);
    wav.sampleRate = u32(24);
    wav.bits = u16(34);
    const uint32_t dataBytes = u32(40);
    if (44 + static_cast<size_t>(dataBytes) > bytes.size()) return false;
    // Stops short of an odd last byte: with 5 data bytes it reads at 44 and 46, then ends at 48
    // because 49 is not below 49.
    for (size_t at = 44; at + 1 < 44 + dataBytes; at += 2) {
        wav.samples.push_back(static_cast<int16_t>(u16(at)));
    }
    return true;
}

TEST_F(AssetTest, WaveEffectsAre44kHzAndNeverReachFullScale) {
    for (const char* sound : assets::kSounds) {
        const std::string name = sound;
        // Only the .wav effects can be read this way. The substr needs names of at least four
        // characters, since a shorter one would wrap the start position and throw.
        if (name.substr(name.size() - 4) != ".wav") continue;
        SCOPED_TRACE(name);
        Wav wav;
        ASSERT_TRUE(readWav(resourceRoot() + "/" + name, wav));
        EXPECT_EQ(wav.sampleRate, static_cast<uint32_t>(assets::kSampleRate));
        EXPECT_EQ(wav.channels, 1);
        EXPECT_EQ(wav.bits, 16);
        ASSERT_FALSE(wav.samples.empty());
        int peak = 0;
        // The peak is kept as an int because the magnitude of -32768 is 32768, one more than
        // int16_t can hold.
        for (int16_t s : wav.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_LT(peak, 32000) << "clips";
        EXPECT_GT(peak, 8000) << "too quiet to hear over the game";
    }
}

// Expects four bytes per pixel and coordinates inside the surface. Rows are stepped by pitch,
// which may be larger than the width times four.
const uint8_t* pixel(SDL_Surface* s, int x, int y) {
    return static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
}

// Averages over every channel of the row, so a row that differs by 4 in one channel alone gives 1.
// It walks the width of a, so b must be at least as wide.
double meanRowDifference(SDL_Surface* a, int rowA, SDL_Surface* b, int rowB) {
    double sum = 0;
    for (int x = 0; x < a->w; ++x) {
        for (int c = 0; c < 4; ++c) sum += std::abs(pixel(a, x, rowA)[c] - pixel(b, x, rowB)[c]);
    }
    return sum / (a->w * 4);
}

TEST_F(AssetTest, UpperBackgroundContinuesTheLowerWithoutASeam) {
    for (const Folder& folder : kFolders) {
        SCOPED_TRACE(folder.name);
        const std::string dir = resourceRoot() + "/" + folder.name + "/";
        eng::Image* lower = decode(dir + "game_back_all.png");
        eng::Image* upper = decode(dir + "game_back_all_2.png");
        ASSERT_NE(lower, nullptr);
        ASSERT_NE(upper, nullptr);
        SDL_Surface* l = lower->getSurface();
        SDL_Surface* u = upper->getSurface();
        ASSERT_EQ(l->w, u->w);
        // Two rows are the least that gives each picture a neighbouring pair to compare.
        ASSERT_GE(l->h, 2);
        ASSERT_GE(u->h, 2);
        // Row 0 is the top. Across the join the picture should change no
        // more than between two neighbouring rows inside either picture.
        const double seam = meanRowDifference(u, u->h - 1, l, 0);
        const double inside =
            std::max(meanRowDifference(u, u->h - 2, u, u->h - 1), meanRowDifference(l, 0, l, 1));
        // With an inside difference of 1.5 the seam may reach 4.0. The added 1.0 leaves flat art,
        // whose inside difference is 0, some room for rounding.
        EXPECT_LE(seam, inside * 2 + 1.0) << "seam " << seam << ", inside " << inside;
    }
}

TEST_F(AssetTest, CharacterCoversItsCollisionBodyInEveryLook) {
    // The body is 8 x 36 points, centred kPlayerBodyDrop below the sprite's
    // centre; a player must never be hit by something that missed the drawing.
    const double left = (assets::kPlayerWidth - assets::kPlayerBodyWidth) / 2.0;
    // Measured down from the sprite's top edge: half the sprite to its centre, the drop to the
    // body's centre, then half the body. A sprite 60 high with a drop of 4 would put a 36-point
    // body between 16 and 52.
    const double bottomFromTop =
        assets::kPlayerHeight / 2.0 + assets::kPlayerBodyDrop + assets::kPlayerBodyHeight / 2.0;
    const double top = bottomFromTop - assets::kPlayerBodyHeight;
    for (const Folder& folder : kFolders) {
        for (const char* look : {"player_none.png", "player_hit.png", "player_goal.png"}) {
            SCOPED_TRACE(std::string(folder.name) + "/" + look);
            eng::Image* image = decode(resourceRoot() + "/" + folder.name + "/" + look);
            ASSERT_NE(image, nullptr);
            SDL_Surface* s = image->getSurface();
            // The exact size is asserted before any pixel is read, which keeps the scan below
            // within the surface.
            ASSERT_EQ(s->w, assets::kPlayerWidth * folder.scale);
            ASSERT_EQ(s->h, assets::kPlayerHeight * folder.scale);
            int transparent = 0;
            // The end bounds are exclusive: a body 8 wide starting at 6 covers pixel columns 12 to
            // 27 at scale 2.
            for (int y = static_cast<int>(top * folder.scale);
                 y < static_cast<int>(bottomFromTop * folder.scale); ++y) {
                for (int x = static_cast<int>(left * folder.scale);
                     x < static_cast<int>((left + assets::kPlayerBodyWidth) * folder.scale); ++x) {
                    // Alpha of 250 and above counts as solid. Counting first gives one failure
                    // with the number of pixels instead of one for each.
                    if (pixel(s, x, y)[3] < 250) ++transparent;
                }
            }
            EXPECT_EQ(transparent, 0);
        }
    }
}

// A file that cannot be opened reads as empty, so the caller checks that the twin exists before
// comparing.
std::vector<char> contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Returns the generator's exit code, 127 if it could not be started, or -1 if the fork or wait
// failed or a signal ended it.
int runGenerator(const fs::path& out) {
    const pid_t child = fork();
    if (child == 0) {
        execl(ASSETGEN_BINARY, ASSETGEN_BINARY, "--out", out.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit ends the child at once, without running the test
        // program's exit handlers or flushing its copied output buffers.
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Needs no fixture, as it reads only what it generates itself.
TEST(AssetGenerator, TwoRunsWriteIdenticalBytes) {
    // The process id keeps test programs running at the same time out of each other's folders.
    const fs::path base = fs::temp_directory_path() / ("assetgen-" + std::to_string(getpid()));
    const fs::path first = base / "first", second = base / "second";
    for (const fs::path& out : {first, second}) ASSERT_EQ(runGenerator(out), 0) << out;
    size_t compared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(first)) {
        if (!entry.is_regular_file()) continue;
        const fs::path twin = second / fs::relative(entry.path(), first);
        ASSERT_TRUE(fs::exists(twin)) << twin;
        EXPECT_EQ(contents(entry.path()), contents(twin)) << fs::relative(entry.path(), first);
        ++compared;
    }
    // Each picture counts twice, once per art folder. Without this total, a generator that wrote
    // too few files, or none, would still pass the loop.
    const size_t expected =
        assets::kPictureCount * 2 + std::size(assets::kPostPictures) + std::size(assets::kSounds);
    EXPECT_EQ(compared, expected);
    fs::remove_all(base);
}

}  // namespace
