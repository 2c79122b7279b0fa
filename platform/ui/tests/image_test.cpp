#include "ui/image.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <link.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gif_maker.h"
#include "test_app.h"
#include "ui/canvas.h"
#include "ui/cursor.h"
#include "ui/image_internal.h"
#include "ui/message_ids.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

fs::path tempDir() {
    fs::path d = fs::temp_directory_path() / ("plat_ui_image_" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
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

// A 2x1 picture, red then blue, as a PNG and as a 24-bit BMP.
const std::string kRedBluePng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x01\x08\x02\x00\x00"
    "\x00\x7b\x40\xe8\xdd\x00\x00\x00\x0d\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\x00\x04\xff\x01\x07\x00\x01\xff\xe2\x23"
    "\x9e\x59\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    70);
const std::string kRedBlueBmp(
    "\x42\x4d\x3e\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x02\x00\x00\x00\x01\x00\x00\x00\x01\x00"
    "\x18\x00\x00\x00\x00\x00\x08\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\xff\xff\x00\x00\x00\x00",
    62);

// How many of Qt's picture plugins this process has mapped.
int mappedPicturePlugins() {
    int count = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name && std::string(info->dlpi_name).find("/imageformats/") != std::string::npos)
                ++*static_cast<int*>(data);
            return 0;
        },
        &count);
    return count;
}

// Reads PNG and BMP pictures from files (one named without its format's
// suffix) and from memory, and a cursor file holding a PNG; 0 when each
// reads right and no picture plugin was loaded for them.
int readPicturesCountingPlugins(const fs::path& dir) {
    std::ofstream(dir / "red-blue.png", std::ios::binary) << kRedBluePng;
    std::ofstream(dir / "red-blue.bmp", std::ios::binary) << kRedBlueBmp;
    std::ofstream(dir / "red-blue-unnamed", std::ios::binary) << kRedBluePng;
    const auto redThenBlue = [](const Image& image) {
        return image.size() == Size{2, 1} && image.pixelColor(0, 0) == rgb(255, 0, 0) &&
               image.pixelColor(1, 0) == rgb(0, 0, 255);
    };
    if (!redThenBlue(Image::load(dir / "red-blue.png"))) return 10;
    if (!redThenBlue(Image::load(dir / "red-blue.bmp"))) return 11;
    if (!redThenBlue(Image::load(dir / "red-blue-unnamed"))) return 12;
    if (!redThenBlue(Image::loadFromMemory(kRedBluePng.data(), kRedBluePng.size()))) return 13;
    if (!redThenBlue(Image::loadFromMemory(kRedBlueBmp.data(), kRedBlueBmp.size()))) return 14;
    if (Image::loadFrames(dir / "red-blue.png").size() != 1) return 15;
    // A cursor file of one PNG entry, its hot spot at (1, 0).
    const std::string cursorDirectory("\0\0\2\0\1\0\2\1\0\0\1\0\0\0\x46\0\0\0\x16\0\0\0", 22);
    std::ofstream(dir / "red-blue.cur", std::ios::binary) << cursorDirectory << kRedBluePng;
    const Cursor cursor = Cursor::fromFile(dir / "red-blue.cur");
    if (cursor.isNull() || cursor.hotSpot() != Point{1, 0}) return 16;
    return mappedPicturePlugins();
}

// Qt, left to find a picture's format, loads every picture plugin (and the
// libraries they need) to ask each whether it reads the picture; a picture
// whose first bytes name its format loads none.
TEST_F(ImageTest, PicturesWhoseBytesNameTheirFormatLoadNoPicturePlugin) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(readPicturesCountingPlugins(dir)), ::testing::ExitedWithCode(0), "");
}

// A program that ends while its pictures still decode (a launcher that
// finds the main program running and leaves at once) ends cleanly: no
// decode runs on while Qt's picture readers go. The child meets Qt's
// picture machinery first on the decoders, as a program does whose first
// pictures are the skin's PNG files: nothing of Qt's decoding made on the
// main thread before.
TEST_F(ImageTest, AProgramEndingWhilePicturesDecodeEndsCleanly) {
    // A child started afresh, not forked: a forked child would inherit this
    // process's decoders without their threads.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* bin = std::getenv("TALVOR_TEST_BIN");
    ASSERT_NE(bin, nullptr);
    std::vector<fs::path> pngs;
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(bin) / "sys" / "pic"))
        if (e.path().extension() == ".png") pngs.push_back(e.path());
    ASSERT_GT(pngs.size(), 20u);
    for (int round = 0; round < 20; ++round) {
        EXPECT_EXIT(
            {
                std::vector<Image> pictures;
                for (int pass = 0; pass < 3; ++pass)
                    for (const fs::path& png : pngs) pictures.push_back(Image::load(png));
                std::exit(pictures.empty() ? 3 : 0);
            },
            ::testing::ExitedWithCode(0), "")
            << round;
    }
    GTEST_FLAG_SET(death_test_style, style);
}

// A PNG decodes on a worker: its size is known from its header at once, and
// whoever uses its pixels first (a canvas drawing it, a copy, a pixel read)
// meets the whole picture, whichever order the pictures are used in.
TEST_F(ImageTest, PngPicturesDecodeOnAWorkerAndAreWholeAtTheirFirstUse) {
    std::vector<std::string> pngs;
    for (int i = 0; i < 24; ++i) {
        Image source(3 + i, 2, Image::Format::Rgb32);
        source.fill(rgb(i * 10, 255 - i * 10, 7));
        pngs.push_back(source.encodePng());
        std::ofstream(dir / ("p" + std::to_string(i) + ".png"), std::ios::binary) << pngs.back();
    }
    std::vector<Image> pictures;
    for (int i = 0; i < 24; ++i) {
        pictures.push_back(i % 2 ? Image::loadFromMemory(pngs[i].data(), pngs[i].size())
                                 : Image::load(dir / ("p" + std::to_string(i) + ".png")));
        EXPECT_FALSE(pictures.back().isNull());
        EXPECT_EQ(pictures.back().width(), 3 + i) << "the header gives the size";
        EXPECT_EQ(pictures.back().height(), 2);
    }
    pngs.clear();  // the caller's bytes may go at once
    const Image copyBeforeUse = pictures[5];
    Image cloneBeforeUse = pictures[6].clone();
    EXPECT_EQ(cloneBeforeUse.width(), 9);
    {
        Canvas c(cloneBeforeUse);
        c.fillRect(Rect{0, 0, 1, 1}, rgb(4, 5, 6));
    }
    EXPECT_EQ(cloneBeforeUse.pixelColor(0, 0), rgb(4, 5, 6));
    EXPECT_EQ(cloneBeforeUse.pixelColor(1, 0), rgb(60, 195, 7));
    for (int i = 23; i >= 0; --i) EXPECT_EQ(pictures[i].pixelColor(2, 1), rgb(i * 10, 255 - i * 10, 7)) << i;
    {
        Canvas c(pictures[5]);
        c.fillRect(Rect{0, 0, 1, 1}, rgb(1, 2, 3));
    }
    EXPECT_EQ(pictures[5].pixelColor(0, 0), rgb(1, 2, 3));
    EXPECT_EQ(copyBeforeUse.pixelColor(0, 0), rgb(50, 205, 7)) << "a copy keeps its own pixels";
    EXPECT_EQ(pictures[6].pixelColor(0, 0), rgb(60, 195, 7)) << "so does a clone's original";

    // A header that reads over pixels that do not: null from the first use.
    std::string broken = kRedBluePng.substr(0, 33) + std::string(40, '\x55');
    const Image undecodable = Image::loadFromMemory(broken.data(), broken.size());
    EXPECT_EQ(undecodable.width(), 2);
    EXPECT_EQ(undecodable.pixelColor(0, 0), rgb(0, 0, 0));
    EXPECT_TRUE(undecodable.isNull());
}

TEST_F(ImageTest, GifFramesKeepTheirDelays) {
    const fs::path file = dir / "anim.gif";
    std::ofstream(file, std::ios::binary) << test::makeGif({{0, 1, 2, 3}, {3, 3, 0, 0}, {1, 1, 1, 1}}, {10, 25, 7});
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
    EXPECT_EQ(loaded.pixelColor(1, 1), kKey) << "the clone was changed, not the image it was cloned from";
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
    EXPECT_FALSE(src.save(dir / "no-such-folder" / "a.png"));
    EXPECT_FALSE(Image().save(dir / "null.png"));
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << "no temporary file is left";
    EXPECT_TRUE(Image::load(dir / "missing.png").isNull());
    ASSERT_TRUE(src.save(dir / "plain.png"));
    EXPECT_FALSE(Image::load(dir / "plain").isNull()) << "a name without its suffix finds the picture";
    std::ofstream(dir / "junk.png") << "not an image";
    EXPECT_TRUE(Image::load(dir / "junk.png").isNull());
    EXPECT_TRUE(Image::loadFrames(dir / "junk.png").empty());
}

// A file loaded again is decoded once: what one caller draws on its copy
// reaches no other, and a file written anew is read anew.
TEST_F(ImageTest, LoadingAFileAgainSharesNoDrawingAndSeesANewFile) {
    const fs::path file = dir / "kept.png";
    Image red(6, 6, Image::Format::Rgb32);
    red.fill(rgb(255, 0, 0));
    ASSERT_TRUE(red.save(file));
    Image first = Image::load(file);
    {
        Canvas c(first);
        c.fillRect(Rect{0, 0, 6, 6}, rgb(0, 0, 255));
    }
    EXPECT_EQ(first.pixelColor(2, 2), rgb(0, 0, 255));
    Image second = Image::load(file);
    EXPECT_EQ(second.pixelColor(2, 2), rgb(255, 0, 0)) << "the drawing on the first copy reached the second";
    second.setPixel(1, 1, 0xFF00FF00u);
    EXPECT_EQ(Image::load(file).pixelColor(1, 1), rgb(255, 0, 0));

    Image green(6, 6, Image::Format::Rgb32);
    green.fill(rgb(0, 255, 0));
    ASSERT_TRUE(green.save(file));
    EXPECT_EQ(Image::load(file).pixelColor(2, 2), rgb(0, 255, 0)) << "the file written anew was not read again";
    fs::remove(file);
    EXPECT_TRUE(Image::load(file).isNull()) << "a removed file still gave a picture";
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

// Pixels written and read in place give what Qt's colour conversion gives,
// in every format a picture can hold, shared copies left alone.
TEST_F(ImageTest, PixelsReadAndWrittenAsQtConvertsThem) {
    const QImage::Format formats[] = {QImage::Format_RGB32, QImage::Format_ARGB32,
                                      QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888};
    const Argb values[] = {0xFF102030u, 0x00000000u, 0x00123456u, 0x80FF8040u, 0x01FFFFFFu, 0xFEFFFFFFu};
    for (const QImage::Format format : formats) {
        for (const Argb value : values) {
            Image img(2, 2);
            img.impl().image = img.impl().image.convertToFormat(format);
            const Image before = img;
            QImage reference = img.impl().image.copy();
            reference.setPixelColor(1, 1, QColor::fromRgba(value));
            img.setPixel(1, 1, value);
            EXPECT_EQ(img.pixel(1, 1), reference.pixelColor(1, 1).rgba())
                << "format " << format << ", value " << std::hex << value;
            EXPECT_EQ(img.impl().image.pixel(1, 1), reference.pixel(1, 1))
                << "stored, format " << format << ", value " << std::hex << value;
            EXPECT_EQ(before.pixel(1, 1), before.impl().image.pixelColor(1, 1).rgba()) << "the copy kept its pixel";
            EXPECT_NE(before.impl().image.constBits(), img.impl().image.constBits());
        }
    }
}

TEST_F(ImageTest, RowsGiveThePixelsAsStored) {
    for (const Image::Format format : {Image::Format::Rgb32, Image::Format::Argb32}) {
        Image img(3, 2, format);
        img.setPixel(0, 1, 0xFF102030u);
        img.setPixel(2, 1, 0xFFA0B0C0u);
        const Argb* row = img.row(1);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row[0] & 0xFFFFFFu, 0x102030u);
        EXPECT_EQ(row[2] & 0xFFFFFFu, 0xA0B0C0u);
        EXPECT_EQ(img.row(-1), nullptr);
        EXPECT_EQ(img.row(2), nullptr);
    }
    // Premultiplied, as drawing keeps it.
    Image translucent(1, 1);
    translucent.setPixel(0, 0, 0x80FF0000u);
    ASSERT_NE(translucent.row(0), nullptr);
    EXPECT_EQ(translucent.row(0)[0], translucent.impl().image.pixel(0, 0));
    EXPECT_EQ(Image().row(0), nullptr);
}

}  // namespace
}  // namespace plat

namespace plat {
namespace {

// A window's kept picture starts as a plain one of its size does, whichever
// way its pages are made, and a copy shares no drawing with it.
TEST_F(ImageTest, KeptForWindowStartsAsAPlainPictureDoes) {
    struct Case {
        int width, height;
        Image::Format format;
    };
    for (const Case& c : {Case{30, 20, Image::Format::Rgb32}, Case{420, 115, Image::Format::Rgb32},
                          Case{1267, 384, Image::Format::Rgb32}, Case{1280, 800, Image::Format::Argb32}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        Image kept = Image::keptForWindow(c.width, c.height, c.format);
        const Image plain(c.width, c.height, c.format);
        ASSERT_EQ(kept.size(), plain.size());
        EXPECT_EQ(kept.hasAlpha(), plain.hasAlpha());
        for (const Point p : {Point{0, 0}, Point{c.width / 2, c.height / 2}, Point{c.width - 1, c.height - 1}})
            EXPECT_EQ(kept.pixel(p.x, p.y), plain.pixel(p.x, p.y));
        const Image copy = kept;
        kept.setPixel(c.width - 1, c.height - 1, 0xFF102030u);
        EXPECT_EQ(kept.pixel(c.width - 1, c.height - 1), 0xFF102030u);
        EXPECT_EQ(copy.pixel(c.width - 1, c.height - 1), plain.pixel(c.width - 1, c.height - 1));
    }
    EXPECT_TRUE(Image::keptForWindow(0, 10).isNull());
}

// A .cur file is an icon file of type 2 with the hot spot in place of the
// planes and bit count of its directory entry.
TEST_F(ImageTest, CursorsFromCurAndPngFiles) {
    Image arrow(16, 16);
    arrow.fill(rgb(0, 0, 0));
    const fs::path ico = dir / "a.ico";
    ASSERT_TRUE(arrow.save(dir / "a.png"));
    {
        Canvas c(arrow);
    }
    // Let Qt write the icon, then turn it into a cursor with hot spot (5, 7).
    ASSERT_TRUE(arrow.save(ico, "ICO"));
    std::string bytes;
    {
        std::ifstream in(ico, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GE(bytes.size(), 22u);
    bytes[2] = 2;
    bytes[10] = 5;
    bytes[11] = 0;
    bytes[12] = 7;
    bytes[13] = 0;
    std::ofstream(dir / "a.cur", std::ios::binary) << bytes;

    const Cursor cur = Cursor::fromFile(dir / "a.cur");
    EXPECT_FALSE(cur.isNull());
    EXPECT_EQ(cur.hotSpot(), (Point{5, 7}));
    const Cursor png = Cursor::fromFile(dir / "a.png", {3, 4});
    EXPECT_FALSE(png.isNull());
    EXPECT_EQ(png.hotSpot(), (Point{3, 4}));
    EXPECT_TRUE(Cursor::fromFile(dir / "missing.cur").isNull());
    EXPECT_EQ(Cursor::standard(IDC_HAND).standardId(), IDC_HAND);
}
}  // namespace
}  // namespace plat
