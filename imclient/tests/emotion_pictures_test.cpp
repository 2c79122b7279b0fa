#include <gtest/gtest.h>

#include "core/emotion_pictures.h"
#include "temp_folder.h"
#include "ui/image.h"

namespace {

class EmotionPicturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::Image face(4, 3, plat::Image::Format::Argb32);
        face.fill(0x0000FF);
        for (const char* file : {"EMOTIONS/wx.gif", "EMOTIONS/wx.png", "StockEMOTIONS/up.gif", "StockEmotions/up.png"}) {
            std::filesystem::create_directories((folder.path() / file).parent_path());
            ASSERT_TRUE(face.save(folder.path() / file, "PNG"));
        }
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
    std::filesystem::remove(folder.path() / "EMOTIONS/wx.png");
    ASSERT_TRUE(pictures.GetEmotionBitmap(wx, again));
    EXPECT_EQ(first, again);

    std::shared_ptr<plat::Image> placeholder, later;
    ASSERT_TRUE(pictures.GetEmotionBitmap(missing, placeholder));
    EXPECT_EQ(1, placeholder->width());
    EXPECT_EQ(1, placeholder->height());
    EXPECT_EQ(0u, placeholder->pixel(0, 0) >> 24);
    // A thumbnail that appears later is not looked for again.
    plat::Image(2, 2).save(folder.path() / "EMOTIONS/missing.png", "PNG");
    ASSERT_TRUE(pictures.GetEmotionBitmap(missing, later));
    EXPECT_EQ(placeholder, later);

    pictures.Clear();
    ASSERT_TRUE(pictures.GetEmotionBitmap(missing, later));
    EXPECT_EQ(2, later->width());
}

}  // namespace
