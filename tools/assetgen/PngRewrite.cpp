/*
 * Decodes a PNG held in memory and encodes the same rows again into a file, with no row filter and
 * the strongest deflate level. writeUnfilteredPng owns the file and both libpng structs, and
 * rewrite does the work between them while libpng pulls its input through readFromString. The
 * decoded rows belong to the read struct and are only lent to the write struct, so both must live
 * until writing has finished.
 */
#include "PngRewrite.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace quib::art {
namespace {

// The read position in the PNG data. It refers to the caller's string without copying it, so that
// string must outlive the decoding.
struct Reader {
    const std::string& data;
    size_t at;
};

void readFromString(png_structp png, png_bytep to, size_t count) {
    auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
    // `at` never passes the end, so the subtraction cannot wrap. png_error does not return: it
    // jumps back into rewrite.
    if (count > reader->data.size() - reader->at) png_error(png, "data ends early");
    std::memcpy(to, reader->data.data() + reader->at, count);
    reader->at += count;
}

// libpng reports errors by longjmp; nothing here has a destructor to skip.
bool rewrite(png_structp in, png_infop inInfo, png_structp out, png_infop outInfo, FILE* file) {
    // Each struct has its own jump buffer, so both are armed before the first call that can fail.
    // An error on either side lands here and returns false, leaving the clean-up to
    // writeUnfilteredPng.
    if (setjmp(png_jmpbuf(in)) != 0 || setjmp(png_jmpbuf(out)) != 0) return false;
    png_read_png(in, inInfo, PNG_TRANSFORM_IDENTITY, nullptr);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(in, inInfo, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    png_init_io(out, file);
    png_set_IHDR(out, outInfo, width, height, depth, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(out, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(out, 9);
    png_set_rows(out, outInfo, png_get_rows(in, inInfo));
    png_write_png(out, outInfo, PNG_TRANSFORM_IDENTITY, nullptr);
    return interlace == PNG_INTERLACE_NONE;
}

}  // namespace

bool writeUnfilteredPng(const std::string& png, const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
        return false;
    }
    png_structp in = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop inInfo = in != nullptr ? png_create_info_struct(in) : nullptr;
    png_structp out = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop outInfo = out != nullptr ? png_create_info_struct(out) : nullptr;
    Reader reader{png, 0};
    bool written = false;
    // Any of the four creations may have failed. The destroy calls below accept null structs, so a
    // partial set is released the same way.
    if (inInfo != nullptr && outInfo != nullptr) {
        png_set_read_fn(in, &reader, &readFromString);
        written = rewrite(in, inInfo, out, outInfo, file);
    }
    png_destroy_read_struct(&in, &inInfo, nullptr);
    png_destroy_write_struct(&out, &outInfo);
    // fclose stands first so that it runs even after a failed rewrite. It also reports errors that
    // appear only when buffered data is flushed.
    written = std::fclose(file) == 0 && written;
    if (!written) std::fprintf(stderr, "assetgen: cannot re-encode %s\n", path.c_str());
    return written;
}

}  // namespace quib::art
