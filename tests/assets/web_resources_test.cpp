// The web build's copies of the art and sound (assetgen --web), checked
// through the engine's own decoder and effect player: each picture at the
// drawn one's size and within the promised difference, smaller on the
// whole; each effect loading under the name the game asks for; and the
// home-screen icons at their sizes, full-bleed as launchers mask them.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AssetManifest.h"
#include "WebResources.h"
#include "engine/Files.h"
#include "engine/SoundEffects.h"
#include "engine/Texture.h"
#include "resource_root.h"

namespace {

namespace assets = quib::assets;
namespace fs = std::filesystem;

class WebResourcesTest : public ::testing::Test {
  protected:
    // One run of the generator for the whole suite: it draws nothing new,
    // but re-encodes every picture.
    static void SetUpTestSuite() {
        out_ = fs::temp_directory_path() / ("assetgen-web-" + std::to_string(getpid()));
        const pid_t child = fork();
        if (child == 0) {
            execl(ASSETGEN_BINARY, ASSETGEN_BINARY, "--web", out_.c_str(), "--from",
                  resourceRoot().c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        generated_ = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
                     WEXITSTATUS(status) == 0;
    }
    static void TearDownTestSuite() { fs::remove_all(out_); }

    void SetUp() override {
        ASSERT_FALSE(resourceRoot().empty()) << "QUIB_RESOURCE_DIR unset";
        ASSERT_TRUE(generated_) << "assetgen --web failed";
    }
    void TearDown() override { eng::FrameReleasePool::getInstance().drain(); }

    static fs::path out_;
    static bool generated_;
};

fs::path WebResourcesTest::out_;
bool WebResourcesTest::generated_ = false;

// Decodes through the engine as RGBA; the image stays alive until the pool drains.
SDL_Surface* decode(const fs::path& path) {
    eng::Image* image = eng::Image::create();
    if (!image->initWithImageFile(path.string())) return nullptr;
    return SDL_ConvertSurfaceFormat(image->getSurface(), SDL_PIXELFORMAT_RGBA32, 0);
}

// The largest difference of any channel over the pixels either picture shows.
int largestDifference(SDL_Surface* a, SDL_Surface* b) {
    int largest = 0;
    for (int y = 0; y < a->h; ++y) {
        const auto* p = static_cast<const Uint8*>(a->pixels) + y * a->pitch;
        const auto* q = static_cast<const Uint8*>(b->pixels) + y * b->pitch;
        for (int x = 0; x < a->w * 4; x += 4) {
            if (p[x + 3] == 0 && q[x + 3] == 0) continue;
            for (int ch = 0; ch < 4; ++ch)
                largest = std::max(largest, std::abs(p[x + ch] - q[x + ch]));
        }
    }
    return largest;
}

TEST_F(WebResourcesTest, EveryPictureKeepsItsSizeAndStaysWithinTheDifference) {
    std::vector<std::string> paths;
    for (const char* folder : {assets::kRetinaFolder, assets::kNormalFolder}) {
        for (const auto& picture : assets::kPictures) {
            paths.push_back(std::string(folder) + "/" + picture.name);
        }
    }
    for (const auto& post : assets::kPostPictures) paths.emplace_back(post.path);
    uintmax_t drawnBytes = 0, webBytes = 0;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const fs::path drawn = fs::path(resourceRoot()) / path, web = out_ / "Resources" / path;
        SDL_Surface* a = decode(drawn);
        SDL_Surface* b = decode(web);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(a->w, b->w);
        ASSERT_EQ(a->h, b->h);
        EXPECT_LE(largestDifference(a, b), quib::art::kMaxPixelDifference);
        SDL_FreeSurface(a);
        SDL_FreeSurface(b);
        drawnBytes += fs::file_size(drawn);
        webBytes += fs::file_size(web);
    }
    EXPECT_LT(webBytes, drawnBytes * 9 / 10) << "the copies are what the download saves on";
}

TEST_F(WebResourcesTest, EveryEffectLoadsUnderItsOwnName) {
    auto& files = eng::Files::getInstance();
    files.setResourceRoots({(out_ / "Resources").string()});
    files.setSearchPaths({assets::kNormalFolder});
    auto& audio = eng::SoundEffects::getInstance();
    // With the dummy driver the device opens, so preloading really decodes.
    ASSERT_TRUE(audio.open()) << "no audio device: preloading would only find the files";
    for (const char* sound : assets::kSounds) EXPECT_TRUE(audio.preloadEffect(sound)) << sound;
    audio.close();
}

TEST_F(WebResourcesTest, HomeScreenIconsAreOpaqueAtTheirSizes) {
    const struct {
        const char* name;
        int side;
    } icons[] = {{"icon-192.png", 192}, {"icon-512.png", 512}, {"icon-maskable.png", 512}};
    for (const auto& icon : icons) {
        SCOPED_TRACE(icon.name);
        SDL_Surface* pixels = decode(out_ / "icons" / icon.name);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(pixels->w, icon.side);
        EXPECT_EQ(pixels->h, icon.side);
        int seeThrough = 0;
        for (int y = 0; y < pixels->h; ++y) {
            const auto* row = static_cast<const Uint8*>(pixels->pixels) + y * pixels->pitch;
            for (int x = 0; x < pixels->w; ++x) seeThrough += row[x * 4 + 3] != 255;
        }
        EXPECT_EQ(seeThrough, 0);
        SDL_FreeSurface(pixels);
    }
}

}  // namespace
