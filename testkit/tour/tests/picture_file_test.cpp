// Tour picture files: what is read back from them is the picture, opaque or
// translucent, and a folder that cannot take the file is reported.

#include "testkit/tour/picture_file.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "ui/image.h"

namespace testkit::tour {
namespace {

namespace fs = std::filesystem;

class TourPictureFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "talvor-tour-picture-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    fs::path folder_;
};

// A picture whose every pixel differs from its neighbours in each channel,
// so that a channel swapped, a row shifted or a column dropped shows.
plat::Image patterned(int width, int height, plat::Image::Format format, int alpha) {
    plat::Image picture(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(
                x, y, plat::argb(alpha, (x * 7 + y) & 0xFF, (x + y * 5) & 0xFF, (x * 3 + y * 11) & 0xFF));
    return picture;
}

TEST_F(TourPictureFile, ReadsBackAsThePicture) {
    const struct {
        const char* what;
        plat::Image::Format format;
        int alpha;
    } cases[] = {
        {"a window's picture (no alpha)", plat::Image::Format::Rgb32, 255},
        {"an opaque picture with alpha", plat::Image::Format::Argb32, 255},
        {"a translucent picture", plat::Image::Format::Argb32, 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const plat::Image picture = patterned(67, 23, c.format, c.alpha);
        const fs::path file = folder_ / "picture.png";
        ASSERT_TRUE(writePictureFile(picture, file));
        const plat::Image read = plat::Image::load(file);
        ASSERT_FALSE(read.isNull());
        ASSERT_EQ(read.width(), picture.width());
        ASSERT_EQ(read.height(), picture.height());
        EXPECT_EQ(read.hasAlpha(), c.alpha != 255);
        // Translucent pixels are kept premultiplied, so their channels may
        // come back a step off; opaque ones exactly.
        const int tolerance = c.alpha == 255 ? 0 : 2;
        int differing = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                for (int shift : {0, 8, 16, 24}) {
                    const int got = static_cast<int>(read.pixel(x, y) >> shift & 0xFF);
                    const int wanted = static_cast<int>(picture.pixel(x, y) >> shift & 0xFF);
                    if (std::abs(got - wanted) > tolerance) ++differing;
                }
        EXPECT_EQ(differing, 0);
        // Nothing is left beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
    }
}

TEST_F(TourPictureFile, AFolderThatIsNotThereFails) {
    EXPECT_FALSE(
        writePictureFile(patterned(8, 8, plat::Image::Format::Rgb32, 255), folder_ / "missing" / "p.png"));
    EXPECT_FALSE(writePictureFile(plat::Image(), folder_ / "empty.png"));
}

}  // namespace
}  // namespace testkit::tour
