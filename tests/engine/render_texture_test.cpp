// Decoding pictures from memory with the size cap, loading them by name
// through the texture cache, and the placeholder for missing or broken ones.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "alloc_probe.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/PngDecoder.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "render_test_util.h"

namespace {

using namespace render_test;

// A file that cannot be opened raises no error here: the stream copies nothing and the caller gets
// an empty string. Binary mode keeps every byte as stored, which the PNG offsets used below depend
// on.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A real PNG of w x h pixels, as bytes.
std::string pngBytes(int w, int h, const eng::Rgba& colour = kGreen) {
    TempDir dir;
    SDL_Surface* s = solidSurface(w, h, colour);
    IMG_SavePNG(s, dir.file("p.png").c_str());
    SDL_FreeSurface(s);
    // The bytes are copied into the returned string while the directory object is still alive, so
    // the caller depends on no file.
    return readAll(dir.file("p.png"));
}

// The checksum PNG uses for its chunks, worked out bit by bit over count bytes starting at from.
// The range is not checked, so from + count must not pass the end of bytes.
uint32_t crc32(const std::string& bytes, size_t from, size_t count) {
    uint32_t crc = 0xffffffffu;
    for (size_t i = from; i < from + count; ++i) {
        // The cast matters where char is signed: 0x89 would otherwise widen to 0xffffff89 and
        // disturb the upper bits of the sum.
        crc ^= static_cast<uint8_t>(bytes[i]);
        // 0u - (crc & 1) is all ones when the low bit is set and zero when it is not, so the
        // polynomial is mixed in for set bits without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// Overwrites four bytes that must already exist; the string does not grow. The highest byte goes
// first, as PNG stores numbers: 100000 is 0x000186a0 and becomes 00 01 86 a0.
void putBigEndian(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

// A well-formed PNG whose header claims w x h pixels (with a correct
// checksum, so only the size gives it away) over the pixels of a tiny one.
std::string pngClaiming(uint32_t w, uint32_t h) {
    std::string bytes = pngBytes(1, 1);
    // Offsets follow from the fixed start of a PNG: 8 signature bytes, 4 of chunk length, 4 of
    // chunk type at 12, then the width at 16 and the height at 20.
    putBigEndian(bytes, 16, w);
    putBigEndian(bytes, 20, h);
    // Comes after both sizes are in place, since the sum covers them: 17 bytes from offset 12 are
    // the 4 type bytes and the 13 header bytes, and the checksum sits right behind them at 29.
    putBigEndian(bytes, 29, crc32(bytes, 12, 17));
    return bytes;
}

// One of the hostile pictures kept with the fuzz seeds.
std::string hostile(const std::string& name) {
    // The corpus is found relative to this source file as the compiler was given its path, so that
    // path needs a slash in it and, if relative, must still resolve from the directory the tests
    // run in.
    const std::string here = __FILE__;
    return readAll(here.substr(0, here.rfind('/')) + "/../../fuzz/corpus/image/" + name);
}

// One row of the decoding table. A refused picture is expected to report 0 x 0, so width and
// height are checked in either case.
struct DecodeCase {
    const char* name;
    std::string bytes;
    int maxDimension;
    bool decodes;
    int width, height;
};

class ImageDecoding : public PoolDrainingTest {};

TEST_F(ImageDecoding, FromMemoryWithinTheSizeCap) {
    const std::string png = pngBytes(64, 32);
    // The cap is inclusive and applies to the longer side: 64 x 32 passes at 64 and fails at 63.
    // Cutting at 40 bytes keeps the signature and the whole header chunk, 33 bytes together, plus
    // 7 bytes of the chunk that follows.
    const DecodeCase cases[] = {
        {"a good PNG", png, eng::Image::kMaxDecodedDimension, true, 64, 32},
        {"a good PNG exactly at the cap", png, 64, true, 64, 32},
        {"a good PNG one pixel over the cap", png, 63, false, 0, 0},
        {"a PNG claiming 100000 x 100000", pngClaiming(100000, 100000),
         eng::Image::kMaxDecodedDimension, false, 0, 0},
        {"a PNG claiming 1 x 100000", pngClaiming(1, 100000), eng::Image::kMaxDecodedDimension,
         false, 0, 0},
        {"a PNG claiming zero width", pngClaiming(0, 1), eng::Image::kMaxDecodedDimension, false, 0,
         0},
        {"garbage", "this is not a picture at all, just some words", 1024, false, 0, 0},
        {"a PNG cut off after its header", png.substr(0, 40), 1024, false, 0, 0},
        {"a PNG signature alone", png.substr(0, 8), 1024, false, 0, 0},
        {"nothing", "", 1024, false, 0, 0},
        // Only PNG is ever decoded from memory: other formats are refused by
        // their first bytes, whatever sizes they claim.
        {"a GIF", hostile("small.gif"), 1024, false, 0, 0},
        {"a GIF whose frame is larger than its header", hostile("gif_frame_larger_than_header.gif"),
         1024, false, 0, 0},
        {"a JPEG with a fake frame after a restart marker",
         hostile("jpeg_fake_frame_after_rst.jpg"), 1024, false, 0, 0},
        {"a PNG whose IDAT claims 2 GiB and ends early", hostile("png_idat_claims_2gib.png"), 1024,
         false, 0, 0},
        {"a PNG with a 8 MiB text chunk, which is dropped", hostile("png_ztxt_bomb.png"), 1024,
         true, 57, 57},
        {"a PNG whose text chunk made the decoder ask for 1 GiB, which is skipped",
         hostile("png_ztxt_asks_a_gigabyte.png"), 1024, false, 0, 0},
        {"an interlaced palette PNG", hostile("palette_interlaced.png"), 1024, true, 4, 4},
    };
    for (const DecodeCase& c : cases) {
        // A new image for each row, so the size left by one picture cannot pass for the result of
        // the next.
        eng::Image* image = eng::Image::create();
        const bool decoded = image->initWithImageData(
            reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), c.maxDimension);
        // These checks do not stop the loop, so one run reports every row that differs, each by
        // its name.
        EXPECT_EQ(decoded, c.decodes) << c.name;
        EXPECT_EQ(image->getWidth(), c.width) << c.name;
        EXPECT_EQ(image->getHeight(), c.height) << c.name;
    }
}

TEST_F(ImageDecoding, OversizedHeaderIsRefusedBeforeAnyPixelsAreAllocated) {
    const std::string claim = pngClaiming(2000, 2000);
    // Runs one decode under the given cap and returns the probe's figure for it. The decode must
    // fail at either cap, by its size or by its missing data, and must leave the pixel buffer
    // empty.
    auto decodeWithCap = [&](int cap) {
        return alloc_probe::largestAllocation([&] {
            eng::PixelBuffer pixels;
            EXPECT_FALSE(eng::decodePng(reinterpret_cast<const uint8_t*>(claim.data()),
                                        claim.size(), cap, pixels));
            EXPECT_TRUE(pixels.rgba.empty());
        });
    };
    // 16,000,000 bytes, at four per pixel. The refused decode must stay under a hundredth of that,
    // 160,000, which leaves room for the decoder's small working buffers.
    const size_t claimedBytes = 2000u * 2000u * 4u;
    // Let through, the decoder makes room for every claimed pixel before it
    // finds the data short; refused, nothing near that is ever asked for.
    EXPECT_GE(decodeWithCap(4096), claimedBytes);
    EXPECT_LT(decodeWithCap(1024), claimedBytes / 100);
}

TEST_F(ImageDecoding, DecodedPixelsAreRgba) {
    // Three different colour values, so that a swapped channel order would show.
    const std::string png = pngBytes(3, 2, {10, 20, 30, 255});
    eng::Image* image = eng::Image::create();
    ASSERT_TRUE(image->initWithImageData(reinterpret_cast<const uint8_t*>(png.data()), png.size()));
    eng::Texture* texture = eng::Texture::createWithImage(image);
    ASSERT_NE(texture, nullptr);
    // The last pixel of the 3 x 2 picture, at the highest valid x and y.
    const eng::Rgba p = texture->getPixel(2, 1);
    // Widened to int so that a failure prints numbers; an 8-bit value would be printed as a
    // character.
    EXPECT_EQ(int{p.r}, 10);
    EXPECT_EQ(int{p.g}, 20);
    EXPECT_EQ(int{p.b}, 30);
    EXPECT_EQ(int{p.a}, 255);
}

TEST_F(ImageDecoding, PaletteTransparencyAndInterlacingEndAsRgba) {
    const std::string png = hostile("palette_interlaced.png");
    eng::PixelBuffer pixels;
    ASSERT_TRUE(
        eng::decodePng(reinterpret_cast<const uint8_t*>(png.data()), png.size(), 1024, pixels));
    // Must hold before the texture is made, because createWithPixels gets a bare pointer and has
    // no way to learn how many bytes lie behind it.
    ASSERT_EQ(pixels.rgba.size(), 4u * 4u * 4u);
    eng::Texture* texture =
        eng::Texture::createWithPixels(pixels.width, pixels.height, pixels.rgba.data());
    ASSERT_NE(texture, nullptr);
    // Pixel (x, y) holds palette entry (x + y) % 4: red, half-clear green,
    // clear blue, opaque white.
    const eng::Rgba expected[4] = {
        {255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}, {255, 255, 255, 255}};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const eng::Rgba got = texture->getPixel(x, y);
            // For example, pixel (3, 2) has 5 % 4 = 1, the half-clear green. Its green stays 255
            // at alpha 128, and the clear blue keeps its 255 too, so colours are expected
            // unmultiplied by alpha.
            const eng::Rgba& want = expected[(x + y) % 4];
            EXPECT_EQ(std::vector<int>({got.r, got.g, got.b, got.a}),
                      std::vector<int>({want.r, want.g, want.b, want.a}))
                << x << "," << y;
        }
    }
    EXPECT_FALSE(texture->isOpaque());
}

// Three ways of having no pixels: a zero width, an image that was never filled, and no image at
// all. Each must give null, not an empty texture.
TEST_F(ImageDecoding, TextureOfAnEmptyImageIsNull) {
    EXPECT_EQ(eng::Texture::createWithPixels(0, 4, nullptr), nullptr);
    EXPECT_EQ(eng::Texture::createWithImage(eng::Image::create()), nullptr);
    EXPECT_EQ(eng::Texture::createWithImage(nullptr), nullptr);
}

// The cache finds pictures through the file utilities; these tests give it
// a resource root of their own.
class TextureCacheTest : public HeadlessFixture {
  protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        eng::Files::getInstance().setResourceRoots({dir_.path()});
        // Set after the platform has started, so lines logged during the start do not end up in
        // log_. The sink holds this, so it must be gone before the fixture is.
        eng::setLogSink([this](const std::string& line) { log_.push_back(line); });
    }
    void TearDown() override {
        eng::setLogSink(nullptr);
        // The cache is shared by the whole process, and names such as gone.png recur between
        // tests; a leftover entry would answer for a later test. It is emptied before the base
        // class takes the platform down.
        eng::TextureCache::getInstance().removeAllTextures();
        HeadlessFixture::TearDown();
    }
    void write(const std::string& name, const std::string& bytes) {
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement and can be loaded on the next line.
        std::ofstream(dir_.file(name), std::ios::binary) << bytes;
    }
    int linesNaming(const std::string& name) const {
        int count = 0;
        // Compares the whole line, so the count depends on the exact wording of the cache's
        // message, including where a test expects zero.
        for (const std::string& line : log_) count += line == "TextureCache: cannot load " + name;
        return count;
    }
    TempDir dir_;
    std::vector<std::string> log_;
};

TEST_F(TextureCacheTest, LoadsAPictureOnceAndKeepsIt) {
    write("block.png", pngBytes(8, 4));
    eng::TextureCache& cache = eng::TextureCache::getInstance();
    eng::Texture* first = cache.addImage("block.png");
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(cache.isPlaceholder(first));
    EXPECT_EQ(first->getPixelsWide(), 8);
    EXPECT_EQ(first->getPixelsHigh(), 4);
    // The same pointer, not just an equal picture, shows that the second request was answered from
    // the cache.
    EXPECT_EQ(cache.addImage("block.png"), first);
    EXPECT_TRUE(log_.empty());
}

TEST_F(TextureCacheTest, SpriteNamesThePictureItShowsNow) {
    write("first.png", pngBytes(8, 4));
    write("second.png", pngBytes(4, 4));
    eng::TextureCache& cache = eng::TextureCache::getInstance();
    eng::Sprite* sprite = eng::Sprite::create("first.png");
    ASSERT_NE(sprite, nullptr);
    sprite->setTexture(cache.addImage("second.png"));
    EXPECT_EQ(sprite->getImageName(), "second.png");
    EXPECT_EQ(cache.getFileName(sprite->getTexture()), "second.png");
    sprite->setTexture(cache.addImage("first.png"));
    EXPECT_EQ(sprite->getImageName(), "first.png");
    // A picture made in code has no file to name.
    sprite->setTexture(textureOf(solidSurface(2, 2, kBlack)));
    EXPECT_EQ(sprite->getImageName(), "");
    sprite->setTexture(cache.addImage("not_there.png"));
    // Handing over the placeholder names nothing, although a sprite created from a missing name
    // does keep that name, as a later test checks.
    EXPECT_EQ(sprite->getImageName(), "");
}

TEST_F(TextureCacheTest, MissingOrBrokenPictureLogsItsNameAndShowsThePlaceholder) {
    // The eight signature bytes are correct, so this gets past a check of the first bytes and
    // fails on what follows them.
    write("broken.png", "\x89PNG\r\n\x1a\n but then nothing a decoder wants");
    for (const std::string name : {"no_such_picture.png", "broken.png"}) {
        log_.clear();
        eng::Texture* texture = eng::TextureCache::getInstance().addImage(name);
        ASSERT_NE(texture, nullptr) << name;
        EXPECT_TRUE(eng::TextureCache::getInstance().isPlaceholder(texture)) << name;
        EXPECT_EQ(linesNaming(name), 1) << name;
    }
}

TEST_F(TextureCacheTest, SpriteOfAMissingPictureIsAVisibleChecker) {
    eng::Sprite* sprite = eng::Sprite::create("not_there.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getImageName(), "not_there.png");
    EXPECT_EQ(linesNaming("not_there.png"), 1);
    const eng::Size size = sprite->getContentSize();
    ASSERT_GT(size.width, 0);
    // Puts the sprite's lower left corner at (100, 100), so the sample points below can be counted
    // in cells from there.
    sprite->setAnchorPoint({0, 0});
    sprite->setPosition(100, 100);
    scene_->addChild(sprite);
    frame();
    // Neighbouring cells of the checker alternate between magenta and black.
    const float cell = size.width / 4;
    const eng::Rgba magenta{255, 0, 255, 255};
    const eng::Rgba first = pixelAt(100 + cell / 2, 100 + cell / 2);
    const eng::Rgba beside = pixelAt(100 + cell * 1.5f, 100 + cell / 2);
    const eng::Rgba diagonal = pixelAt(100 + cell * 1.5f, 100 + cell * 1.5f);
    // Either colour may come first. Together the checks need one magenta and one black among the
    // two neighbours, and the diagonal cell, two steps away, to match the first.
    EXPECT_TRUE(near(first, magenta) || near(beside, magenta));
    EXPECT_TRUE(near(first, kBlack) || near(beside, kBlack));
    EXPECT_TRUE(near(diagonal, first));
}

TEST_F(TextureCacheTest, SpriteFrameOfAMissingPictureStillWorks) {
    // This local hides the fixture's frame() for the rest of the test.
    eng::SpriteFrame* frame = eng::SpriteFrame::create("gone.png");
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(eng::TextureCache::getInstance().isPlaceholder(frame->getTexture()));
    EXPECT_EQ(frame->getImageName(), "gone.png");
    EXPECT_NE(eng::Sprite::createWithSpriteFrame(frame), nullptr);
}

// A page that fetches most pictures while its first screens show: a listed
// picture asked for early is laid out at its size, draws nothing and logs
// nothing until it is in, then draws; one that never comes shows the checker.
TEST_F(TextureCacheTest, PictureOnItsWayFillsInWhenItArrives) {
    // Each line holds a name, a width and a height in pixels. The last line does not fit that form
    // and must not disturb the three before it.
    write("later.txt", "late.png 8 4\nwrong.png 6 6\ngone.png 4 4\nnot a size line\n");
    eng::TextureCache& cache = eng::TextureCache::getInstance();
    cache.expectPicturesListedIn("later.txt");
    eng::Sprite* late = eng::Sprite::create("late.png");
    ASSERT_NE(late, nullptr);
    eng::Texture* texture = late->getTexture();
    EXPECT_FALSE(texture->isReady());
    EXPECT_FALSE(cache.isPlaceholder(texture));
    const float scale = texture->getContentScale();
    // Listed sizes are pixels and content sizes are points: at a content scale of 2, 8 x 4 pixels
    // become 4 x 2 points.
    EXPECT_EQ(late->getContentSize(), eng::Size(8 / scale, 4 / scale));
    EXPECT_EQ(cache.addImage("late.png"), texture) << "asked again, the same waiting texture";
    eng::Texture* wrong = cache.addImage("wrong.png");
    eng::Texture* gone = cache.addImage("gone.png");
    // A name not on the list gets the placeholder at once instead of waiting.
    EXPECT_TRUE(cache.isPlaceholder(cache.addImage("unlisted.png")));
    EXPECT_EQ(linesNaming("late.png") + linesNaming("wrong.png") + linesNaming("gone.png"), 0);

    late->setAnchorPoint({0, 0});
    late->setPosition(100, 100);
    scene_->addChild(late);
    // Two pixels across and one up from the corner, inside the 8 x 4 picture. At a content scale
    // of 2 this is (101, 100.5).
    const eng::Vec2 inside(100 + 2 / scale, 100 + 1 / scale);
    frame();
    EXPECT_TRUE(near(pixelAt(inside.x, inside.y), kBlack)) << "drawn before it arrived";

    write("late.png", pngBytes(8, 4, kGreen));
    // Listed as 6 x 6 but arriving as 5 x 6, so it must be turned down even though it decodes.
    write("wrong.png", pngBytes(5, 6));
    // The files have to be written before this call, which settles every waiting texture one way
    // or the other.
    cache.picturesArrived();
    // The texture the sprite already holds is filled in place; nothing is set on the sprite again.
    EXPECT_TRUE(texture->isReady());
    frame();
    EXPECT_TRUE(near(pixelAt(inside.x, inside.y), kGreen));
    EXPECT_EQ(linesNaming("late.png"), 0);
    // The others give up waiting: the checker, at the size they were laid out at.
    for (const auto& [name, picture] :
         {std::pair{"wrong.png", wrong}, std::pair{"gone.png", gone}}) {
        EXPECT_TRUE(picture->isReady()) << name;
        EXPECT_TRUE(near(picture->getPixel(0, 0), eng::Rgba{255, 0, 255, 255})) << name;
        EXPECT_EQ(linesNaming(name), 1) << name;
    }
    // Nothing is on its way any more: a listed name still missing is missing.
    cache.removeAllTextures();
    EXPECT_TRUE(cache.isPlaceholder(cache.addImage("gone.png")));
}

}  // namespace
