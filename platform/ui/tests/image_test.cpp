#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_app.h"
#include "ui/canvas.h"
#include "ui/image.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

fs::path tempDir() {
    fs::path d = fs::temp_directory_path() / ("plat_ui_image_" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
}

// A GIF89a with a 4-colour table and one 2x2 frame per entry of `frames`
// (palette indices) with the given delays in hundredths of a second. The
// LZW stream sends a clear code before every two pixels, so the code width
// stays at 3 bits and no dictionary is needed.
std::string makeGif(const std::vector<std::vector<int>>& frames, const std::vector<int>& delays) {
    std::string g = "GIF89a";
    auto u16 = [&](int v) {
        g += static_cast<char>(v & 0xFF);
        g += static_cast<char>((v >> 8) & 0xFF);
    };
    u16(2);
    u16(2);
    g += static_cast<char>(0xF1);  // global table, 2 bits per entry
    g += '\0';
    g += '\0';
    const unsigned char table[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    g.append(reinterpret_cast<const char*>(table), sizeof table);
    g += "\x21\xFF\x0BNETSCAPE2.0\x03\x01";
    u16(0);
    g += '\0';
    for (std::size_t f = 0; f < frames.size(); ++f) {
        g += "\x21\xF9\x04";
        g += '\0';
        u16(delays[f]);
        g += '\0';
        g += '\0';
        g += ',';
        u16(0);
        u16(0);
        u16(2);
        u16(2);
        g += '\0';
        g += '\x02';  // LZW minimum code size
        std::vector<int> codes;
        for (std::size_t i = 0; i < frames[f].size(); ++i) {
            if (i % 2 == 0) codes.push_back(4);
            codes.push_back(frames[f][i]);
        }
        codes.push_back(5);
        std::string data;
        unsigned acc = 0;
        int bits = 0;
        for (int c : codes) {
            acc |= static_cast<unsigned>(c) << bits;
            bits += 3;
            while (bits >= 8) {
                data += static_cast<char>(acc & 0xFF);
                acc >>= 8;
                bits -= 8;
            }
        }
        if (bits > 0) data += static_cast<char>(acc & 0xFF);
        g += static_cast<char>(data.size());
        g += data;
        g += '\0';
    }
    g += ';';
    return g;
}

class ImageTest : public ::testing::Test {
protected:
    void SetUp() override { test::app(); }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir = tempDir();
};

TEST_F(ImageTest, GifFramesKeepTheirDelays) {
    const fs::path file = dir / "anim.gif";
    std::ofstream(file, std::ios::binary) << makeGif({{0, 1, 2, 3}, {3, 3, 0, 0}, {1, 1, 1, 1}}, {10, 25, 7});
    auto frames = Image::loadFrames(file);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].delayMs, 100);
    EXPECT_EQ(frames[1].delayMs, 250);
    EXPECT_EQ(frames[2].delayMs, 70);
    EXPECT_EQ(frames[0].image.pixelColor(0, 0), rgb(255, 0, 0));
    EXPECT_EQ(frames[0].image.pixelColor(1, 0), rgb(0, 255, 0));
    EXPECT_EQ(frames[0].image.pixelColor(0, 1), rgb(0, 0, 255));
    EXPECT_EQ(frames[1].image.pixelColor(0, 0), rgb(255, 255, 255));
    EXPECT_EQ(frames[2].image.pixelColor(1, 1), rgb(0, 255, 0));
    EXPECT_EQ(Image::load(file).pixelColor(1, 0), rgb(0, 255, 0)) << "load gives the first frame";
}

TEST_F(ImageTest, ColourKeyedPngLeavesTheKeyOut) {
    constexpr Color kKey = rgb(255, 0, 255);
    Image src(20, 20, Image::Format::Rgb32);
    src.fill(kKey);
    {
        Canvas c(src);
        c.fillRect(Rect{5, 5, 15, 15}, rgb(255, 0, 0));
    }
    const fs::path file = dir / "keyed.png";
    ASSERT_TRUE(src.save(file));
    Image loaded = Image::load(file);
    ASSERT_FALSE(loaded.isNull());

    Image target(20, 20, Image::Format::Rgb32);
    target.fill(rgb(0, 0, 255));
    {
        Canvas c(target);
        c.drawImageKeyed(loaded, Rect{0, 0, 20, 20}, Rect{0, 0, 20, 20}, kKey);
    }
    EXPECT_EQ(target.pixelColor(1, 1), rgb(0, 0, 255)) << "key colour left out";
    EXPECT_EQ(target.pixelColor(10, 10), rgb(255, 0, 0));

    Image keyed = loaded.clone();
    keyed.applyColorKey(kKey);
    EXPECT_EQ(keyed.pixel(1, 1) >> 24, 0u);
    EXPECT_EQ(keyed.pixel(10, 10) >> 24, 255u);
    EXPECT_EQ(loaded.pixelColor(1, 1), kKey) << "the clone was changed, not the original";
}

TEST_F(ImageTest, SavesAndLoadsEveryFormat) {
    Image src(16, 8, Image::Format::Rgb32);
    src.fill(rgb(0, 128, 255));
    struct Case {
        const char* name;
        int tolerance;
    };
    for (const Case c : {Case{"a.png", 0}, Case{"a.jpg", 8}, Case{"a.bmp", 0}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(src.save(dir / c.name));
        Image back = Image::load(dir / c.name);
        ASSERT_EQ(back.size(), (Size{16, 8}));
        EXPECT_NEAR(blueOf(back.pixelColor(3, 3)), 255, c.tolerance);
        EXPECT_NEAR(greenOf(back.pixelColor(3, 3)), 128, c.tolerance);
    }
    EXPECT_TRUE(Image::load(dir / "missing.png").isNull());
    std::ofstream(dir / "junk.png") << "not an image";
    EXPECT_TRUE(Image::load(dir / "junk.png").isNull());
    EXPECT_TRUE(Image::loadFrames(dir / "junk.png").empty());
}

TEST_F(ImageTest, FadeAndColourMatrix) {
    Image img(4, 4);
    img.fill(rgb(200, 100, 50));
    Image faded = img.clone();
    faded.fade(128);
    EXPECT_NEAR(static_cast<int>(faded.pixel(0, 0) >> 24), 128, 1);
    const float grey[5][5] = {{0.3f, 0.3f, 0.3f, 0, 0}, {0.59f, 0.59f, 0.59f, 0, 0}, {0.11f, 0.11f, 0.11f, 0, 0},
                              {0, 0, 0, 1, 0},          {0, 0, 0, 0, 1}};
    Image g = img.clone();
    g.applyColorMatrix(grey);
    const Color c = g.pixelColor(1, 1);
    EXPECT_EQ(redOf(c), greenOf(c));
    EXPECT_EQ(greenOf(c), blueOf(c));
    EXPECT_NEAR(redOf(c), 200 * 0.3 + 100 * 0.59 + 50 * 0.11, 2);
}

}  // namespace
}  // namespace plat
