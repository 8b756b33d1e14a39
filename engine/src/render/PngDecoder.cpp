// PNG decoding with libpng alone: no format guessing, memory as the only
// source, and libpng's user limits set before the header is read, so a
// picture that claims too much is refused before any of its pixels exist.
#include "engine/PngDecoder.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace eng {

namespace {

// Ancillary chunks libpng may keep (text, unknown chunks) before it drops the rest.
constexpr png_uint_32 kMaxCachedChunks = 64;
constexpr png_uint_32 kBytesPerPixel = 4;
// Ancillary chunks an icon does without. Read, some of them (compressed text,
// colour profiles) make libpng ask for far more memory than the picture:
// they are skipped unread instead. tRNS stays, for transparency.
constexpr png_byte kSkippedChunks[] =
    "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0"
    "tEXt\0tIME\0zTXt";

struct Source {
    const uint8_t* data;
    size_t length;
    size_t at;
};

void readFromSource(png_structp png, png_bytep to, size_t count) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    // A chunk that claims more than is left fails here at once instead of
    // waiting for bytes that never come.
    if (count > source->length - source->at) png_error(png, "data ends early");
    std::memcpy(to, source->data + source->at, count);
    source->at += count;
}

void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Broken ancillary data is the sender's problem; nothing to tell the player.
void onWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp. Everything with a destructor lives in the
// caller, so the jump never skips one.
bool decodeInto(png_structp png, png_infop info, int maxDimension, const PngRows& rowsFor,
                std::vector<png_bytep>& rows) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    const auto limit = static_cast<png_uint_32>(maxDimension);
    png_set_user_limits(png, limit, limit);
    png_set_chunk_cache_max(png, kMaxCachedChunks);
    png_set_chunk_malloc_max(png, kMaxPngChunkBytes);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks,
                                static_cast<int>(sizeof kSkippedChunks / 5));
    png_read_info(png, info);

    // Every colour type and depth ends as 8-bit RGBA.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (width == 0 || height == 0 || width > limit || height > limit ||
        png_get_rowbytes(png, info) != width * kBytesPerPixel) {
        return false;
    }
    size_t pitch = 0;
    uint8_t* first = rowsFor(static_cast<int>(width), static_cast<int>(height), pitch);
    if (first == nullptr) return false;
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = first + size_t{y} * pitch;
    png_read_image(png, rows.data());
    return true;
}

}  // namespace

bool decodePngInto(const uint8_t* data, size_t length, int maxDimension, const PngRows& rowsFor) {
    if (data == nullptr || length < 8 || maxDimension <= 0 || png_sig_cmp(data, 0, 8) != 0) {
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &onError, &onWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    Source source{data, length, 0};
    png_set_read_fn(png, &source, &readFromSource);
    std::vector<png_bytep> rows;
    const bool decoded = decodeInto(png, info, maxDimension, rowsFor, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return decoded;
}

bool decodePng(const uint8_t* data, size_t length, int maxDimension, PixelBuffer& out) {
    out = PixelBuffer{};
    const bool decoded =
        decodePngInto(data, length, maxDimension, [&out](int width, int height, size_t& pitch) {
            pitch = static_cast<size_t>(width) * kBytesPerPixel;
            out.rgba.resize(pitch * static_cast<size_t>(height));
            out.width = width;
            out.height = height;
            return out.rgba.data();
        });
    if (!decoded) out = PixelBuffer{};
    return decoded;
}

}  // namespace eng
