// The installation data the build puts beside the program: options, skin
// texts and both emotion lists read as the client reads them.
#include <gtest/gtest.h>

#include "app/qirvo_im_client_app.h"
#include "core/app_options.h"
#include "core/emotion_catalog.h"
#include "core/emotion_pictures.h"
#include "core/skin_texts.h"
#include "skin_images.h"
#include "testkit/support/processes.h"
#include "text/text.h"
#include "ui/canvas.h"
#include "ui/image.h"

namespace imtest {
namespace {

TEST(InstalledResources, OptionsTextsAndEmotionsLoad) {
    const auto bin = testkit::testBinFolder();
    CAppOptionTable options;
    ASSERT_EQ(LoadAppOptions(L"imconfig.xml", bin, &options), 1);
    EXPECT_EQ(options.entries.at(L"SingleInstance"), L"1");
    EXPECT_EQ(PortFromOption(options.entries.at(L"Port")), 5222);
    EXPECT_EQ(options.entries.at(L"AccountDefaultPassword"), L"vorbe");

    ASSERT_EQ(ui::LoadSkinTexts(L"texts.xml", bin / "pixmaps"), 1);
    EXPECT_EQ(ui::GetSkinText(L"TEXT_CHATROOM_MSGBOX_CAPTION"), L"聊天室");
    ui::LoadSkinTexts(L"", {});

    CEmotionCatalog catalog;
    catalog.Load(bin);
    ASSERT_TRUE(catalog.IsLoaded());
    const TextPieces pieces = catalog.SplitText(L"今天/微笑[涨停]了", 35);
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[1]->kind, PIECE_EMOTION);
    EXPECT_EQ(pieces[1]->emotion()->GetName(), L"wx");
    EXPECT_EQ(pieces[2]->kind, PIECE_STOCK_EMOTION);
    EXPECT_EQ(pieces[2]->emotion()->GetName(), L"zt");
}

// Every face of both installed lists has its animated picture (two frames
// that differ, transparent corners) and its thumbnail; the skin names the
// default portrait. A sheet of all faces on a chat pane's colour is written
// to the build folder to be looked at.
TEST(InstalledResources, EveryEmotionHasItsPictures) {
    const auto bin = testkit::testBinFolder();
    CEmotionCatalog catalog;
    catalog.Load(bin);
    ASSERT_TRUE(catalog.IsLoaded());
    CEmotionPictures pictures(bin / "pixmaps");
    std::vector<std::shared_ptr<ui::CEmotion>> all = catalog.GetSystemEmotions();
    const auto& stock = catalog.GetStockEmotions();
    all.insert(all.end(), stock.begin(), stock.end());
    ASSERT_GT(all.size(), 40u);

    constexpr int cell = 32, columns = 12;
    plat::Image sheet(columns * cell, static_cast<int>((all.size() + columns - 1) / columns) * cell * 2);
    sheet.fill(plat::rgb(16, 19, 25));
    plat::Canvas canvas(sheet);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const ui::CEmotion& emotion = *all[i];
        SCOPED_TRACE(plat::text::toUtf8(emotion.GetName()));
        std::shared_ptr<plat::Image> animated, still;
        ASSERT_TRUE(pictures.GetEmotionImage(emotion, animated));
        ASSERT_TRUE(pictures.GetEmotionBitmap(emotion, still));
        const bool isStock = i >= all.size() - stock.size();
        const auto gif = bin / "pixmaps" / (isStock ? "StockEMOTIONS" : "EMOTIONS") /
                         (plat::text::toUtf8(emotion.GetName()) + ".gif");
        const auto frames = plat::Image::loadFrames(gif);
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0].image.size(), (plat::Size{24, 24}));
        EXPECT_GT(frames[0].delayMs, 0);
        EXPECT_NE(frames[0].image.encodePng(), frames[1].image.encodePng());
        EXPECT_EQ(frames[0].image.pixel(0, 0) >> 24, 0u);
        EXPECT_EQ(still->size(), (plat::Size{24, 24}));
        const int x = static_cast<int>(i % columns) * cell + 4, y = static_cast<int>(i / columns) * cell * 2 + 4;
        canvas.drawImage(frames[0].image, x, y);
        canvas.drawImage(frames[1].image, x, y + cell);
    }
    sheet.save(IMCLIENT_SHOT_DIR "imclient_emotions.png");

    ASSERT_EQ(ui::LoadSkinImagesAt(L"images.xml", bin / "pixmaps"), 1);
    ASSERT_NE(ui::FindSkinImage(L"DefaultPortrait"), nullptr);
    EXPECT_EQ(ui::FindSkinImage(L"DefaultPortrait")->size(), (plat::Size{48, 48}));
    EXPECT_NE(ui::FindSkinImage(L"OfflineImage"), nullptr);
    ui::ReleaseSkinImageTable();
}

TEST(InstalledResources, ReleasingTheSkinImageTableEmptiesIt) {
    ui::AddSkinImage(ui::GetSkinImageTable(), L"Missing", L"/no/such/picture.png");
    ASSERT_FALSE(ui::GetSkinImageTable().empty());
    ui::ReleaseSkinImageTable();
    EXPECT_TRUE(ui::GetSkinImageTable().empty());
    EXPECT_EQ(ui::FindSkinImage(L"Missing"), nullptr);
}

}  // namespace
}  // namespace imtest
