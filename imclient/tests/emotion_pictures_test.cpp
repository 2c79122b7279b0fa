/*
 * Writes small pictures into a temporary folder and checks that an emotion's kind and name lead to
 * the right file, that thumbnails are kept after the first read, and that a missing thumbnail
 * becomes a transparent pixel. The fixture fills the folder before a test starts, and its tests
 * build their CEmotionPictures on that folder. A second group works without the fixture: it hashes
 * files, flattens pictures that have transparent parts, and loads pictures by path. These tests
 * make their own folder or in-memory picture, so they share no state with the first group.
 */
#include "core/emotion_pictures.h"

#include <gtest/gtest.h>

#include "temp_folder.h"
#include "ui/image.h"

namespace {

class EmotionPicturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::Image face(4, 3, plat::Image::Format::Argb32);
        face.fill(0x0000FF);
        // The files all hold PNG data, also under the .gif names, so loading has to go by content
        // and not by extension. On a case-sensitive file system the two spellings of the stock
        // folder are two separate folders.
        for (const char* file : {"EMOTIONS/wx.gif", "EMOTIONS/wx.png", "StockEMOTIONS/up.gif", "StockEmotions/up.png"}) {
            std::filesystem::create_directories((folder.path() / file).parent_path());
            ASSERT_TRUE(face.save(folder.path() / file, "PNG"));
        }
        // Present but not decodable, which is a different failure from the absent file named
        // "missing" in the table.
        folder.write("EMOTIONS/broken.gif", "not a picture");
    }

    imtest::TempFolder folder;
};

TEST_F(EmotionPicturesTest, AnimatedPicturesByKindAndName) {
    CEmotionPictures pictures(folder.path());
    const struct {
        std::shared_ptr<ui::CEmotion> emotion;
        bool found;
    } cases[] = {
        {std::make_shared<ui::CSystemEmotion>(L"/wx", L"wx", L""), true},
        {std::make_shared<ui::CStockEmotion>(L"[涨]", L"up", L""), true},
        {std::make_shared<ui::CStockEmotion>(L"/wx", L"wx", L""), false},  // a stock face of that name is missing
        {std::make_shared<ui::CSystemEmotion>(L"/x", L"missing", L""), false},
        {std::make_shared<ui::CSystemEmotion>(L"/b", L"broken", L""), false},
    };
    for (const auto& c : cases) {
        // Starts as a non-null empty picture, so the failing rows show that the call resets the
        // pointer to null and does not merely leave it alone.
        std::shared_ptr<plat::Image> image = std::make_shared<plat::Image>();
        EXPECT_EQ(c.found, pictures.GetEmotionImage(*c.emotion, image));
        EXPECT_EQ(c.found, image != nullptr);
        if (image) {
            EXPECT_EQ(4, image->width());
        }
    }
}

TEST_F(EmotionPicturesTest, ThumbnailsAreCachedAndAMissingOneIsATransparentPixel) {
    CEmotionPictures pictures(folder.path());
    const ui::CSystemEmotion wx(L"/wx", L"wx", L"");
    const ui::CSystemEmotion missing(L"/m", L"missing", L"");

    std::shared_ptr<plat::Image> first, again;
    ASSERT_TRUE(pictures.GetEmotionBitmap(wx, first));
    EXPECT_EQ(4, first->width());
    // With the file gone, the second call can succeed only from the cache, and the equal pointers
    // show that the same picture object is handed out.
    std::filesystem::remove(folder.path() / "EMOTIONS/wx.png");
    ASSERT_TRUE(pictures.GetEmotionBitmap(wx, again));
    EXPECT_EQ(first, again);

    std::shared_ptr<plat::Image> placeholder, later;
    ASSERT_TRUE(pictures.GetEmotionBitmap(missing, placeholder));
    EXPECT_EQ(1, placeholder->width());
    EXPECT_EQ(1, placeholder->height());
    // Alpha is the top byte of a pixel, so a shift by 24 that leaves 0 means fully transparent.
    EXPECT_EQ(0u, placeholder->pixel(0, 0) >> 24);
    // A thumbnail that appears later is not looked for again.
    plat::Image(2, 2).save(folder.path() / "EMOTIONS/missing.png", "PNG");
    ASSERT_TRUE(pictures.GetEmotionBitmap(missing, later));
    EXPECT_EQ(placeholder, later);

    // Clear also forgets the remembered placeholder, so the next call reads the 2x2 picture
    // written above.
    pictures.Clear();
    ASSERT_TRUE(pictures.GetEmotionBitmap(missing, later));
    EXPECT_EQ(2, later->width());
}

}  // namespace

// Picture helpers of the chat windows.
#include "core/foundation.h"
#include "core/picture_helpers.h"
#include "ui/image.h"

namespace imtest {
namespace {

TEST(PictureHelpers, Md5OfTheFileContents) {
    TempFolder folder;
    // An empty file still has a digest, the MD5 of no bytes; an empty result is kept for a file
    // that cannot be read.
    EXPECT_EQ(GetFileMd5(folder.write("empty", "")), L"d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(GetFileMd5(folder.write("abc", "abc")), L"900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(GetFileMd5(folder.path() / "missing"), L"");
}

TEST(PictureHelpers, FlattenFillsBehindTransparentPixels) {
    plat::Image picture(3, 2, plat::Image::Format::Argb32);
    picture.fill(0, 0);  // fully transparent
    // Opaque green as alpha, red, green, blue. pixelColor below answers in the order 0x00BBGGRR,
    // where green stays in the middle byte and red is the lowest one.
    picture.setPixel(1, 1, 0xFF00FF00u);
    const auto flat = FlattenPicture(0x000000FF, picture);  // red (0x00BBGGRR)
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->width(), 3);
    EXPECT_EQ(flat->height(), 2);
    EXPECT_EQ(flat->pixelColor(0, 0), 0x000000FFu);
    EXPECT_EQ(flat->pixelColor(1, 1), 0x0000FF00u);
    // A picture without pixels gives null, not an empty picture.
    EXPECT_EQ(FlattenPicture(0, plat::Image()), nullptr);
    EXPECT_EQ(FindJpegEncoder(), 0);
}

TEST(PictureHelpers, PixmapPicturesComeFromTheSkinFolderElseThePathItself) {
    TempFolder folder;
    plat::Image dot(1, 1);
    dot.fill(0x00FF0000);
    ASSERT_TRUE(dot.save(folder.path() / "dot.png"));
    std::shared_ptr<plat::Image> out;
    EXPECT_TRUE(LoadPixmapImage(folder.path() / "dot.png", out));  // not under pixmaps/: the path itself
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->width(), 1);
    // out still holds the dot from the load before, so this also checks that a failed load clears
    // it.
    EXPECT_FALSE(LoadPixmapImage("no/such.png", out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(LoadPixmapImage(folder.write("text.png", "not a picture"), out));
}

}  // namespace
}  // namespace imtest
