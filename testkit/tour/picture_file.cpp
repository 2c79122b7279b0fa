/*
 * Writes a picture as a PNG in one of two ways. An opaque one is encoded here through libpng, row
 * by row, into a temporary file that takes the target's name only once it is complete; one with
 * translucent pixels goes to the picture's own save. The outer function owns the file handle and
 * the row buffer and the encoder only borrows them, so a libpng error cannot leak either.
 */
#include "picture_file.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <system_error>
#include <vector>

#include <png.h>

#include "ui/image.h"

namespace testkit::tour {

namespace fs = std::filesystem;

namespace {

// Whether every pixel of `picture` is opaque.
bool opaque(const plat::Image& picture) {
    if (!picture.hasAlpha()) return true;
    for (int y = 0; y < picture.height(); ++y) {
        const plat::Argb* row = picture.row(y);
        // A missing row counts as not opaque, which sends the picture to the general writer.
        if (row == nullptr) return false;
        for (int x = 0; x < picture.width(); ++x)
            if ((row[x] >> 24) != 0xFF) return false;
    }
    return true;
}

// The rows of an opaque `picture` as 8-bit RGB into `out`. libpng reports a
// failure by a long jump back into this function, so nothing here has a
// destructor: `line` is the caller's, width * 3 bytes.
bool encodeRgb(const plat::Image& picture, std::FILE* out, png_bytep line) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 at first; a later libpng error comes back here with a nonzero value, so
    // this branch frees the structs for both failures.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    const int width = picture.width();
    const int height = picture.height();
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const plat::Argb* row = picture.row(y);
        if (row == nullptr) png_error(png, "a row of the picture is missing");
        for (int x = 0; x < width; ++x) {
            // Each cast keeps the low byte: 0xFF204060 gives 0x20, 0x40, 0x60.
            line[3 * x] = static_cast<png_byte>(row[x] >> 16);
            line[3 * x + 1] = static_cast<png_byte>(row[x] >> 8);
            line[3 * x + 2] = static_cast<png_byte>(row[x]);
        }
        png_write_row(png, line);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writePictureFile(const plat::Image& picture, const fs::path& file) {
    if (picture.isNull()) return false;
    if (!opaque(picture)) return picture.save(file, "PNG");
    const fs::path part = file.string() + ".part";
    std::FILE* out = std::fopen(part.c_str(), "wb");
    if (out == nullptr) return false;
    std::vector<png_byte> line(static_cast<std::size_t>(picture.width()) * 3);
    const bool encoded = encodeRgb(picture, out, line.data());
    // Buffered bytes may reach the disk only at the close, so a full disk can first show here.
    const bool closed = std::fclose(out) == 0;
    std::error_code ec;
    if (encoded && closed) fs::rename(part, file, ec);
    if (!encoded || !closed || ec) {
        fs::remove(part, ec);
        return false;
    }
    return true;
}

}  // namespace testkit::tour
