// The skin image table, the list reader, the frame drawer and the picture
// and text helpers.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "draw_helpers.h"
#include "skin_images.h"
#include "test_env.h"
#include "text/text.h"
#include "ui/soft_check.h"

namespace ui {
namespace {

namespace fs = std::filesystem;

plat::Image Solid(int w, int h, plat::Argb c) {
    plat::Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, c);
    return img;
}

class SkinList : public ::testing::Test {
protected:
    void SetUp() override {
        test::App();
        dir = fs::temp_directory_path() / ("uicontrols_skin_" + std::to_string(::getpid()));
        fs::create_directories(dir / "sub");
        Solid(4, 4, 0xFFFF0000).save(dir / "red.png");
        Solid(4, 4, 0xFF00FF00).save(dir / "sub" / "green.png");
        folder = plat::text::fromUtf8(dir.string() + "/");
    }
    void TearDown() override { fs::remove_all(dir); }
    void Write(const std::string& name, const std::string& xml) { std::ofstream(dir / name) << xml; }
    fs::path dir;
    std::wstring folder;
    SkinImageTable table;
};

TEST_F(SkinList, ReadsImageChildrenAndKeepsTheFirstEntryOfAnId) {
    Write("a.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><images>"
          "<Image id=\"Red\" file=\"red.png\"/><Other id=\"Skip\" file=\"red.png\"/>"
          "<Image id=\"Green\" file=\"sub/green.png\"/><Image id=\"NoFile\"/>"
          "<Group><Image id=\"Nested\" file=\"red.png\"/></Group></images>");
    Write("b.xml", "<images><Image id=\"Red\" file=\"sub/green.png\"/><Image id=\"NoFile\" file=\"red.png\"/></images>");
    ASSERT_EQ(LoadSkinImages(L"a.xml", folder, table), 1);
    ASSERT_EQ(LoadSkinImages(L"b.xml", folder, table), 1);
    ASSERT_NE(FindSkinImage(L"Red", table), nullptr);
    EXPECT_EQ(FindSkinImage(L"Red", table)->pixel(0, 0), 0xFFFF0000u);  // the first list's picture stays
    EXPECT_NE(FindSkinImage(L"Green", table), nullptr);
    EXPECT_EQ(table.count(L"NoFile"), 1u);
    EXPECT_EQ(FindSkinImage(L"NoFile", table), nullptr);  // an empty entry is never filled later
    EXPECT_EQ(table.count(L"Skip"), 0u);
    EXPECT_EQ(table.count(L"Nested"), 0u);
    EXPECT_EQ(FindSkinImage(L"Absent", table), nullptr);
}

TEST_F(SkinList, FailuresReturnZeroLeaveTheTableAndAreLogged) {
    Write("bad.xml", "<images><Image id=\"X\" file=\"red.png\">");
    Write("empty.xml", "<images/>");
    struct Case {
        const wchar_t* file;
        bool inFolder;
        int result;
        bool logged;  // a list that is named but cannot be read is told
    };
    const Case cases[] = {
        {L"", true, 0, false},          {L"a.xml", false, 0, false}, {L"missing.xml", true, 0, true},
        {L"bad.xml", true, 0, true},    {L"empty.xml", true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::text::toUtf8(c.file));
        const auto before = plat::softFailureCount();
        EXPECT_EQ(LoadSkinImages(c.file, c.inFolder ? folder : std::wstring(), table), c.result);
        EXPECT_EQ(plat::softFailureCount() > before, c.logged);
        EXPECT_TRUE(table.empty());
    }
}

TEST_F(SkinList, PictureThatDoesNotLoadLeavesAnEmptyEntryAndIsLogged) {
    Write("pictures.xml", "<images><Image id=\"Red\" file=\"red.png\"/><Image id=\"Gone\" file=\"gone.png\"/>"
                          "<Image id=\"Broken\" file=\"broken.png\"/></images>");
    std::ofstream(dir / "broken.png") << "not a picture";
    const auto before = plat::softFailureCount();
    ASSERT_EQ(LoadSkinImages(L"pictures.xml", folder, table), 1);
    EXPECT_NE(FindSkinImage(L"Red", table), nullptr);
    EXPECT_EQ(FindSkinImage(L"Gone", table), nullptr);
    EXPECT_EQ(FindSkinImage(L"Broken", table), nullptr);
    EXPECT_EQ(plat::softFailureCount() - before, 2u);
}

// A list names a few hundred pictures and a window shows a few: the files
// are read with the list and decoded at their first look-up, so a folder
// removed in between takes no picture with it, and a failure is told once.
TEST_F(SkinList, PicturesOutliveTheirFolderAndAreDecodedOnce) {
    Write("late.xml", "<images><Image id=\"Red\" file=\"red.png\"/><Image id=\"Broken\" file=\"broken.png\"/>"
                      "</images>");
    std::ofstream(dir / "broken.png") << "not a picture";
    ASSERT_EQ(LoadSkinImages(L"late.xml", folder, table), 1);
    fs::remove_all(dir);
    const auto before = plat::softFailureCount();
    for (int lookUp = 0; lookUp < 2; ++lookUp) {
        SCOPED_TRACE(lookUp);
        const plat::Image* red = FindSkinImage(L"Red", table);
        ASSERT_NE(red, nullptr);
        EXPECT_EQ(red->pixel(3, 3), 0xFFFF0000u);
        EXPECT_EQ(FindSkinImage(L"Red", table), red);  // one prototype
        EXPECT_EQ(FindSkinImage(L"Broken", table), nullptr);
    }
    EXPECT_EQ(plat::softFailureCount() - before, 1u);
}

// A list read ahead (on a thread, beside a start's other steps) enters what
// a plain load enters and tells the same failures, at the load; its next
// load takes it once, and a later one reads the folder as it is then.
TEST_F(SkinList, AListReadAheadLoadsAsAPlainLoadAndIsTakenOnce) {
    Write("ahead.xml", "<images><Image id=\"Red\" file=\"red.png\"/><Image id=\"Green\" file=\"sub/green.png\"/>"
                       "<Image id=\"Red\" file=\"sub/green.png\"/><Image id=\"Gone\" file=\"gone.png\"/>"
                       "<Image id=\"Held\" file=\"gone.png\"/></images>");
    AddSkinImage(table, L"Held", folder + L"sub/green.png");  // an id the table holds keeps its picture
    ReadSkinImagesAhead(L"ahead.xml", dir);
    ReadSkinImagesAhead(L"ahead.xml", dir);  // one read
    ReadSkinImagesAhead(L"missing.xml", dir);
    auto before = plat::softFailureCount();
    ASSERT_EQ(LoadSkinImagesAt(L"ahead.xml", dir), 1);  // into the process table, as a plain load
    EXPECT_EQ(plat::softFailureCount() - before, 2u);   // gone.png, for "Gone" and "Held"
    SkinImageTable& loaded = GetSkinImageTable();
    ASSERT_NE(FindSkinImage(L"Red", loaded), nullptr);
    EXPECT_EQ(FindSkinImage(L"Red", loaded)->pixel(0, 0), 0xFFFF0000u);  // the first entry of an id
    ASSERT_NE(FindSkinImage(L"Green", loaded), nullptr);
    EXPECT_EQ(FindSkinImage(L"Green", loaded)->pixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(FindSkinImage(L"Gone", loaded), nullptr);
    before = plat::softFailureCount();
    EXPECT_EQ(LoadSkinImages(L"missing.xml", folder, table), 0);  // told at the load
    EXPECT_EQ(plat::softFailureCount() - before, 1u);

    // Into a table holding "Held": the read-ahead of another load is not
    // this one's, and the folder is read as it is now.
    ReadSkinImagesAhead(L"ahead.xml", dir);
    ASSERT_EQ(LoadSkinImages(L"ahead.xml", folder, table), 1);
    ASSERT_NE(FindSkinImage(L"Held", table), nullptr);
    EXPECT_EQ(FindSkinImage(L"Held", table)->pixel(0, 0), 0xFF00FF00u);
    fs::remove_all(dir);
    SkinImageTable later;
    before = plat::softFailureCount();
    EXPECT_EQ(LoadSkinImages(L"ahead.xml", folder, later), 0);
    EXPECT_EQ(plat::softFailureCount() - before, 1u);
    EXPECT_TRUE(later.empty());
    for (const auto& id : {L"Red", L"Green", L"Gone", L"Held"}) loaded.erase(id);
}

TEST(Skin, TheInstalledSkinHasEveryIdTheLibraryAsksFor) {
    test::LoadTestSkin();
    for (const wchar_t* id :
         {L"GenWindowTL", L"GenWindowT", L"GenWindowTR", L"GenWindowL", L"GenWindowC", L"GenWindowR", L"GenWindowBL",
          L"GenWindowB", L"GenWindowBR", L"CloseNormal", L"CloseHover", L"CloseDown", L"MinNormal", L"MinHover",
          L"MinDown", L"MaxNormal", L"MaxHover", L"MaxDown", L"RestoreNormal", L"RestoreHover", L"RestoreDown",
          L"TitleIcon", L"MenuTopLeft", L"MenuTop", L"MenuTopRight", L"MenuLeft", L"MenuRight", L"MenuBottomLeft",
          L"MenuBottom", L"MenuBottomRight", L"MenuCheckMark", L"ButtonNormal", L"ButtonHover", L"ButtonDown",
          L"ButtonDisable"}) {
        EXPECT_NE(FindSkinImage(id), nullptr) << plat::text::toUtf8(id);
    }
}

TEST(FrameDrawer, EdgesRepeatBetweenCornersAndTheLastCopyIsCut) {
    test::App();
    // Top edge 10 wide with a marker in its first column, corners 5 and 6.
    plat::Image top = Solid(10, 3, 0xFF0000FF);
    for (int y = 0; y < 3; ++y) top.setPixel(0, y, 0xFFFFFF00);
    plat::Image tl = Solid(5, 3, 0xFF00FF00), tr = Solid(6, 3, 0xFF00FF00);
    SkinFrameImages pieces;
    pieces.top = &top;
    pieces.topLeft = &tl;
    pieces.topRight = &tr;
    plat::Image target = Solid(35, 10, 0xFF000000);
    {
        plat::Canvas c(target);
        DrawFramePieces(35, 10, pieces, &c);
    }
    // Span 5..28 (24 px): copies start at 5, 15, 25; the last is cut after 4.
    for (int x : {5, 15, 25}) EXPECT_EQ(target.pixel(x, 1), 0xFFFFFF00u) << x;
    EXPECT_EQ(target.pixel(28, 1), 0xFF0000FFu);
    EXPECT_EQ(target.pixel(29, 1), 0xFF00FF00u);  // the right corner
    EXPECT_EQ(target.pixel(4, 1), 0xFF00FF00u);
}

TEST(FrameDrawer, MagentaIsTransparentAndNearMagentaIsNot) {
    test::App();
    plat::Image centre = Solid(2, 1, 0xFFFF00FF);
    centre.setPixel(1, 0, 0xFFFE00FF);
    SkinFrameImages pieces;
    pieces.centre = &centre;
    plat::Image target = Solid(4, 2, 0xFF102030);
    {
        plat::Canvas c(target);
        DrawSkinImage(2, 4, pieces, &c, 0, 0);
        DrawSkinImage(0, 4, pieces, &c, 0, 0);  // nothing for a height of 0
    }
    EXPECT_EQ(target.pixel(0, 0), 0xFF102030u);
    EXPECT_EQ(target.pixel(1, 0), 0xFFFE00FFu);
}

struct AlignCase {
    int flags;
    StringAlignment horizontal, vertical;
};

TEST(TextAlignment, AnchorBitsMapToAlignment) {
    const AlignCase cases[] = {
        {0, StringAlignment::Center, StringAlignment::Center},
        {3, StringAlignment::Near, StringAlignment::Near},
        {12, StringAlignment::Far, StringAlignment::Far},
        {5, StringAlignment::Center, StringAlignment::Center},
        {1, StringAlignment::Near, StringAlignment::Center},
        {4 | 2, StringAlignment::Far, StringAlignment::Near},
    };
    for (const AlignCase& c : cases) {
        StringFormat f;
        SetTextAlignment(f, c.flags);
        EXPECT_EQ(f.alignment, c.horizontal) << c.flags;
        EXPECT_EQ(f.lineAlignment, c.vertical) << c.flags;
    }
}

TEST(PictureHelpers, NullInputsDrawNothingAndReturnZero) {
    test::App();
    plat::Image target(4, 4), pic = Solid(2, 2, 0xFFFFFFFF);
    plat::Canvas c(target);
    EXPECT_EQ(DrawImageAt(nullptr, &pic, 0, 0), 0);
    EXPECT_EQ(DrawImageAt(&c, nullptr, 0, 0), 0);
    EXPECT_EQ(DrawImageStretched(&c, &pic, 0, 0, 0, 4), 0);
    EXPECT_EQ(DrawImagePart(&c, &pic, 0, 0, 4, -1, 0, 2, 2), 0);
    EXPECT_EQ(DrawImageGray(&c, nullptr, 0, 0, 2, 2), 0);
    EXPECT_EQ(DrawImageStretched(&c, &pic, 0, 0, 4, 4), 1);
}

TEST(PictureHelpers, GreyOfPureRedIsItsLuminance) {
    test::App();
    plat::Image target = Solid(2, 2, 0xFF000000), red = Solid(2, 2, 0xFFFF0000);
    {
        plat::Canvas c(target);
        DrawImageGray(&c, &red, 0, 0, 2, 2);
    }
    const plat::Argb p = target.pixel(0, 0);
    const int level = static_cast<int>((p >> 16) & 0xFF);
    EXPECT_NEAR(level, 76, 1);  // 0.299 x 255
    EXPECT_EQ((p >> 8) & 0xFF, (p >> 16) & 0xFF);
    EXPECT_EQ(p >> 24, 0xFFu);
}

}  // namespace
}  // namespace ui
