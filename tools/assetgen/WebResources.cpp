/*
 * Shrinks the drawn pictures to indexed PNGs of at most 256 colours and stores the effects as MP3.
 * A picture's pixels are counted by distinct colour, the counted colours are reduced to a palette,
 * and each is tied to its nearest entry. The worst channel error then decides whether the indices
 * are written or the source file is copied byte for byte. The helpers share nothing but their
 * arguments, among them the running maximum that goes by reference from picture to picture. A
 * failure is remembered while the rest of the work goes on, and the target folders must already
 * exist.
 */
#include "WebResources.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "AssetManifest.h"
#include "Sounds.h"

namespace quib::art {

namespace {

using Rgba = std::array<int, 4>;

// Rows follow one another without padding: pixel (x, y) starts at byte (y * width + x) * 4.
struct Picture {
    png_uint_32 width = 0, height = 0;
    std::vector<uint8_t> pixels;  // RGBA, straight alpha
};

// The format is set between the two libpng calls, so libpng converts whatever the file holds to
// 8-bit RGBA and PNG_IMAGE_SIZE gives the matching buffer size. On false the picture may be partly
// filled.
bool readPicture(const std::string& path, Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
    image.format = PNG_FORMAT_RGBA;
    picture.width = image.width;
    picture.height = image.height;
    picture.pixels.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr) != 0;
}

// Keeps invisible RGB differences from counting as separate colours and using up palette entries.
Rgba colourAt(const uint8_t* p) {
    // Fully transparent pixels are one colour whatever their RGB.
    if (p[3] == 0) return {0, 0, 0, 0};
    return {p[0], p[1], p[2], p[3]};
}

// Red lands in the top byte and alpha in the lowest, so {1, 2, 3, 255} gives 0x010203ff. The cast
// comes first because 255 << 24 does not fit a signed int.
uint32_t key(const Rgba& c) {
    return static_cast<uint32_t>(c[0]) << 24 | c[1] << 16 | c[2] << 8 | c[3];
}

// The measure for the bound: {10, 10, 10, 255} against {13, 2, 10, 255} gives 8, the widest gap of
// one channel.
int difference(const Rgba& a, const Rgba& b) {
    int most = 0;
    for (int i = 0; i < 4; ++i) most = std::max(most, std::abs(a[i] - b[i]));
    return most;
}

// The measure for choosing an entry: the pair above gives 9 + 64 = 73. The square root is left out
// because results are just compared, and the largest sum, 4 * 255 * 255, fits an int.
int distance(const Rgba& a, const Rgba& b) {
    int sum = 0;
    for (int i = 0; i < 4; ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
    return sum;
}

// The count is in pixels and must be at least 1, since palette() divides by sums of counts.
struct Weighted {
    Rgba colour;
    uint32_t count;
};

// Median cut over the picture's colours, then a few rounds of moving each
// palette entry to the mean of the colours nearest it.
std::vector<Rgba> palette(std::vector<Weighted> colours) {
    // Half-open index ranges that together cover `colours`. No box may be empty, so the input
    // needs at least one colour.
    std::vector<std::pair<size_t, size_t>> boxes{{0, colours.size()}};
    // Stopping at 256 boxes lets writeWebPicture keep an index in one byte.
    while (boxes.size() < 256) {
        size_t widest = boxes.size();
        int widestRange = 0, widestChannel = 0;
        for (size_t b = 0; b < boxes.size(); ++b) {
            for (int ch = 0; ch < 4; ++ch) {
                int lo = 255, hi = 0;
                for (size_t i = boxes[b].first; i < boxes[b].second; ++i) {
                    lo = std::min(lo, colours[i].colour[ch]);
                    hi = std::max(hi, colours[i].colour[ch]);
                }
                // The strict comparison settles ties for the earlier box and channel, and a box of
                // one colour, with range 0, is not picked.
                if (hi - lo > widestRange) {
                    widestRange = hi - lo;
                    widest = b;
                    widestChannel = ch;
                }
            }
        }
        // No box has any spread left, so each holds a single distinct colour. A picture of up to
        // 256 colours ends here and keeps them exactly.
        if (widest == boxes.size()) break;
        auto [first, last] = boxes[widest];
        std::sort(colours.begin() + first, colours.begin() + last,
                  [&](const Weighted& a, const Weighted& b) {
                      return a.colour[widestChannel] < b.colour[widestChannel];
                  });
        uint64_t total = 0, seen = 0;
        for (size_t i = first; i < last; ++i) total += colours[i].count;
        size_t cut = first + 1;
        // Cuts where half the pixels are reached, not half the colours: counts 5, 1, 1, 1 cut
        // after the first. Stopping short of the last colour leaves the right half non-empty: 1,
        // 1, 1, 9 cut after the third.
        for (size_t i = first; i + 1 < last; ++i) {
            seen += colours[i].count;
            cut = i + 1;
            if (seen * 2 >= total) break;
        }
        boxes[widest] = {first, cut};
        boxes.push_back({cut, last});
    }
    std::vector<Rgba> entries;
    for (auto [first, last] : boxes) {
        std::array<uint64_t, 4> sum{};
        uint64_t total = 0;
        for (size_t i = first; i < last; ++i) {
            for (int ch = 0; ch < 4; ++ch)
                sum[ch] += uint64_t(colours[i].colour[ch]) * colours[i].count;
            total += colours[i].count;
        }
        Rgba mean;
        // Adding half the divisor rounds to nearest: two pixels of 10 and one of 12 give (32 + 1)
        // / 3 = 11.
        for (int ch = 0; ch < 4; ++ch) mean[ch] = static_cast<int>((sum[ch] + total / 2) / total);
        entries.push_back(mean);
    }
    for (int round = 0; round < 4; ++round) {
        // Four channel sums weighted by pixels, then the pixel count. Entries move after all
        // colours are assigned, so the order of colours does not matter within a round.
        std::vector<std::array<uint64_t, 5>> sums(entries.size());
        for (const Weighted& w : colours) {
            size_t best = 0;
            for (size_t e = 1; e < entries.size(); ++e) {
                if (distance(w.colour, entries[e]) < distance(w.colour, entries[best])) best = e;
            }
            for (int ch = 0; ch < 4; ++ch) sums[best][ch] += uint64_t(w.colour[ch]) * w.count;
            sums[best][4] += w.count;
        }
        for (size_t e = 0; e < entries.size(); ++e) {
            // An entry that attracted no colour stays where it was; its mean would divide by zero.
            if (sums[e][4] == 0) continue;
            for (int ch = 0; ch < 4; ++ch) {
                entries[e][ch] = static_cast<int>((sums[e][ch] + sums[e][4] / 2) / sums[e][4]);
            }
        }
    }
    return entries;
}

// libpng reports errors by longjmp; nothing here has a destructor to skip.
bool writePalettePng(png_structp png, png_infop info, FILE* file, const Picture& picture,
                     const std::vector<Rgba>& entries, std::vector<png_bytep>& rows) {
    // A libpng error in the calls below comes back here with a nonzero value. The caller still
    // owns the file and the PNG structs and releases them after either result.
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours;
    std::vector<png_byte> alphas;
    for (const Rgba& e : entries) {
        colours.push_back({static_cast<png_byte>(e[0]), static_cast<png_byte>(e[1]),
                           static_cast<png_byte>(e[2])});
        alphas.push_back(static_cast<png_byte>(e[3]));
    }
    png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    // The alphas follow palette order. Without this chunk a decoder takes all entries as opaque,
    // so an opaque picture can do without it.
    if (std::any_of(alphas.begin(), alphas.end(), [](png_byte a) { return a != 255; })) {
        png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
    }
    // Neighbouring indices have no numeric relation, so predicting one from another would tend to
    // compress worse.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 9);
    // libpng keeps the row pointers and reads through them in png_write_png, so rows and indices
    // must live until then.
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

bool copyFile(const std::string& from, const std::string& to) {
    FILE* in = std::fopen(from.c_str(), "rb");
    // The target is opened after the source, so a missing source does not truncate an existing
    // target.
    FILE* out = in != nullptr ? std::fopen(to.c_str(), "wb") : nullptr;
    bool ok = out != nullptr;
    char buffer[65536];
    for (size_t n; ok && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
        ok = std::fwrite(buffer, 1, n, out) == n;
    }
    if (in != nullptr) std::fclose(in);
    // Closing flushes the last buffered bytes and can fail. The call stands before `ok` so that it
    // also runs after an earlier error.
    if (out != nullptr) ok = std::fclose(out) == 0 && ok;
    if (!ok) std::fprintf(stderr, "assetgen: cannot copy %s to %s\n", from.c_str(), to.c_str());
    return ok;
}

// The palette copy of one picture when it keeps within the bound, else the
// picture as drawn; `largest` is raised to the difference of what was written.
bool writeWebPicture(const std::string& from, const std::string& to, int& largest) {
    Picture picture;
    if (!readPicture(from, picture)) {
        std::fprintf(stderr, "assetgen: cannot read %s\n", from.c_str());
        return false;
    }
    std::unordered_map<uint32_t, uint32_t> counts;
    const size_t pixelCount = size_t(picture.width) * picture.height;
    for (size_t i = 0; i < pixelCount; ++i) ++counts[key(colourAt(&picture.pixels[i * 4]))];
    std::vector<Weighted> colours;
    for (auto [k, n] : counts) {
        colours.push_back({{int(k >> 24), int(k >> 16 & 255), int(k >> 8 & 255), int(k & 255)}, n});
    }
    // The hash map's order is unspecified; sorting by key gives the median cut a fixed starting
    // order.
    std::sort(colours.begin(), colours.end(),
              [](const Weighted& a, const Weighted& b) { return key(a.colour) < key(b.colour); });
    const std::vector<Rgba> entries = palette(colours);
    std::unordered_map<uint32_t, uint8_t> indexOf;
    int worst = 0;
    // The entries moved in the last round of palette(), so the nearest one is looked up again
    // here.
    for (const Weighted& w : colours) {
        size_t best = 0;
        for (size_t e = 1; e < entries.size(); ++e) {
            if (distance(w.colour, entries[e]) < distance(w.colour, entries[best])) best = e;
        }
        indexOf[key(w.colour)] = static_cast<uint8_t>(best);
        // A pixel that stays fully transparent looks the same whatever its RGB.
        if (!(w.colour[3] == 0 && entries[best][3] == 0)) {
            worst = std::max(worst, difference(w.colour, entries[best]));
        }
    }
    // The bound is inclusive: a worst difference of 8 is still written as a palette. A copied
    // picture has no difference and leaves `largest` alone.
    if (worst > kMaxPixelDifference) return copyFile(from, to);
    largest = std::max(largest, worst);
    std::vector<uint8_t> indices(pixelCount);
    for (size_t i = 0; i < pixelCount; ++i)
        indices[i] = indexOf[key(colourAt(&picture.pixels[i * 4]))];
    std::vector<png_bytep> rows(picture.height);
    for (png_uint_32 y = 0; y < picture.height; ++y) rows[y] = &indices[size_t(y) * picture.width];
    FILE* file = std::fopen(to.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = file != nullptr && info != nullptr &&
              writePalettePng(png, info, file, picture, entries, rows);
    // Also runs when creation failed; libpng accepts null structs here.
    png_destroy_write_struct(&png, &info);
    if (file != nullptr) ok = std::fclose(file) == 0 && ok;
    if (!ok) std::fprintf(stderr, "assetgen: cannot write %s\n", to.c_str());
    return ok;
}

}  // namespace

bool writeWebResources(const std::string& from, const std::string& out) {
    int largest = 0;
    bool ok = true;
    for (const auto& p : assets::kPictures) {
        for (const char* folder : {assets::kRetinaFolder, assets::kNormalFolder}) {
            const std::string path = std::string("/") + folder + "/" + p.name;
            // The call stands before `&& ok`, so one failed picture does not keep the others from
            // being written.
            ok = writeWebPicture(from + path, out + path, largest) && ok;
        }
    }
    for (const auto& post : assets::kPostPictures) {
        ok = writeWebPicture(from + "/" + post.path, out + "/" + post.path, largest) && ok;
    }
    for (const char* name : assets::kSounds) {
        ok = sound::writeMp3(out + "/" + name, sound::synthesize(name)) && ok;
    }
    std::printf("assetgen: web pictures within %d of the drawn ones (bound %d)\n", largest,
                kMaxPixelDifference);
    return ok;
}

}  // namespace quib::art
