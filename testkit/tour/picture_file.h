#pragma once
// The tour's pictures as PNG files, written for speed: a window's picture is
// mostly flat colour, which deflate's fastest level packs about as small as
// its default does without the rows' filters (an opaque 1920x1080 picture
// in 20 ms against about 100 ms for the general writer, which tries every
// filter on every row and converts the whole picture first).

#include <filesystem>

namespace plat {
class Image;
}

namespace testkit::tour {

// Writes `picture` as `file` (through a temporary file beside it, so that
// nobody reads half a picture); false when it could not. An opaque picture
// is written as RGB; one with translucent pixels goes through the general
// writer, which keeps them.
bool writePictureFile(const plat::Image& picture, const std::filesystem::path& file);

}  // namespace testkit::tour
