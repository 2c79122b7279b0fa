// The installation data the build puts beside the program: options, skin
// texts and both emotion lists read as the client reads them.
#include <gtest/gtest.h>

#include "app/qirvo_im_client_app.h"
#include "core/app_options.h"
#include "core/emotion_catalog.h"
#include "core/skin_texts.h"
#include "skin_images.h"
#include "testkit/support/processes.h"

namespace imtest {
namespace {

// Checks a few known entries of each list, then the release of the skin image table. Options and
// emotions load into local objects, while skin texts and images sit in tables reached through free
// functions, so both tests empty those before they end.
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
    // The split gives plain 今天, /微笑 from one list, [涨停] from the other and plain 了, so the
    // emotions sit at indexes 1 and 2.
    const TextPieces pieces = catalog.SplitText(L"今天/微笑[涨停]了", 35);
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[1]->kind, PIECE_EMOTION);
    EXPECT_EQ(pieces[1]->emotion()->GetName(), L"wx");
    EXPECT_EQ(pieces[2]->kind, PIECE_STOCK_EMOTION);
    EXPECT_EQ(pieces[2]->emotion()->GetName(), L"zt");
}

TEST(InstalledResources, ReleasingTheSkinImageTableEmptiesIt) {
    ui::AddSkinImage(ui::GetSkinImageTable(), L"Missing", L"/no/such/picture.png");
    // The entry is stored although no picture exists at its path; without this check the release
    // could pass on a table that was empty anyway.
    ASSERT_FALSE(ui::GetSkinImageTable().empty());
    ui::ReleaseSkinImageTable();
    EXPECT_TRUE(ui::GetSkinImageTable().empty());
    EXPECT_EQ(ui::FindSkinImage(L"Missing"), nullptr);
}

}  // namespace
}  // namespace imtest
