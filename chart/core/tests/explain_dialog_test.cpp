// The explanation pop-up: entries by indicator name, its size from the body,
// placement, the close button, and a screenshot with texts and icons.
#include "explain_dialog.h"

#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testkit/support/ui_home.h"
#include "theme.h"
#include "ui/message.h"
#include "ui/message_ids.h"

namespace {

// Gives each test a home folder of its own with the pictures in place and a new dialog without
// entries. The order in SetUp matters: application first, then the pictures, then the dialog, so
// that the files exist whenever the dialog reads them.
class ExplainDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp();
        // The pictures of the installation.
        const std::filesystem::path bin = std::getenv("TALVOR_TEST_BIN");
        for (const char* file : {"pic/explain_bk.png", "pic/close-n.png", "pic/close-h.png", "formula_Icon/rainbow.bmp"}) {
            // copy_file does not create missing folders, so the target's parent has to exist
            // first.
            std::filesystem::create_directories((home_.root() / "sys" / file).parent_path());
            // This overload throws on failure, so a picture missing from the test installation
            // stops the test in SetUp and not later as a wrong layout.
            std::filesystem::copy_file(bin / "sys" / file, home_.root() / "sys" / file,
                                       std::filesystem::copy_options::overwrite_existing);
        }
        dialog_ = std::make_unique<CExplainDialog>();
    }
    // Declared before dialog_ so that it is destroyed after it: the home outlives the dialog.
    testkit::UiHome home_;
    std::unique_ptr<CExplainDialog> dialog_;
};

TEST_F(ExplainDialogTest, EntriesSortedByNameAndReplacedInPlace) {
    auto& d = *dialog_;
    // Without entries the body still has a height, that of the placeholder text. It is kept to
    // compare with the height after hiding.
    const int empty = d.body_Height();
    EXPECT_GT(empty, 0);  // "展现无解盘指标！"
    d.set_Indicator({stExplainItem::makeText(L"MACD 金叉")}, L"MACD");
    d.set_Indicator({stExplainItem::makeText(L"KDJ 超买")}, L"KDJ");
    ASSERT_EQ(d.entries().size(), 2u);
    EXPECT_EQ(d.entries().begin()->first, L"KDJ");
    // Setting a known name replaces its whole list, here one text by two, and leaves the number of
    // entries at two.
    d.set_Indicator({stExplainItem::makeText(L"MACD 死叉"), stExplainItem::makeText(L"DIF 下穿 DEA")}, L"MACD");
    ASSERT_EQ(d.entries().size(), 2u);
    EXPECT_EQ(std::wstring(d.entries().at(L"MACD")[0].text), L"MACD 死叉");
    // The window is as high as the body plus the title band, 310 wide.
    EXPECT_EQ(d.windowRect().height(), d.body_Height() + 35);
    EXPECT_EQ(d.windowRect().width(), 310);
    d.remove_Indicator(L"KDJ");
    EXPECT_EQ(d.entries().size(), 1u);
    // Hiding also drops the entries, so the dialog has to be filled again before it is next shown.
    d.hide_Dialog();
    EXPECT_TRUE(d.entries().empty());
    EXPECT_EQ(d.body_Height(), empty);
}

TEST_F(ExplainDialogTest, LevelIconsOutsideOneToFourTakeNoHeight) {
    auto& d = *dialog_;
    d.set_Indicator({stExplainItem::makeText(L"x")}, L"A");
    const int base = d.body_Height();
    // Set under the same name, this list replaces the first one, so the height can be compared
    // directly with base. Levels 0 and 5 add neither an icon nor its margins.
    d.set_Indicator({stExplainItem::makeText(L"x"), stExplainItem::makeLevel(0), stExplainItem::makeLevel(5)}, L"A");
    EXPECT_EQ(d.body_Height(), base);
    d.set_Indicator({stExplainItem::makeText(L"x"), stExplainItem::makeLevel(2)}, L"A");
    EXPECT_EQ(d.body_Height(), base + 16 + 6);  // the icon's height and its margins
}

TEST_F(ExplainDialogTest, ShownAtItsTopRightCornerAndNotMovedWhileVisible) {
    auto& d = *dialog_;
    d.set_Indicator({stExplainItem::makeText(L"x")}, L"A");
    // The point is the top right corner, so the window extends to the left of x = 700.
    d.show_At({700, 200});
    ASSERT_TRUE(testkit::pumpUntil([&] { return d.isVisible(); }));
    EXPECT_EQ(d.windowRect().right, 700);
    EXPECT_EQ(d.windowRect().top, 200);
    // While the dialog is visible a new position is ignored; the right edge stays at 700 and does
    // not move to 500.
    d.show_At({500, 100});
    EXPECT_EQ(d.windowRect().right, 700);
    // A click on the close button closes it.
    d.invalidate(true);
    const plat::Point close = d.close_rect().center();
    // Visibility is checked right after the send, without pumping messages, so the button press
    // alone has to close the dialog; no release follows.
    plat::send(d.handle(), plat::WM_LBUTTONDOWN, 0, plat::pointToLParam(close));
    EXPECT_FALSE(d.isVisible());
}

TEST_F(ExplainDialogTest, ScreenshotWithTextsAndIcons) {
    auto& d = *dialog_;
    // A fixed day keeps the picture the same from run to run. tm_isdst = -1 lets mktime work out
    // daylight saving time itself.
    std::tm tm{};
    tm.tm_year = 124;
    tm.tm_mon = 4;
    tm.tm_mday = 7;
    tm.tm_isdst = -1;
    d.date = std::mktime(&tm);
    // The three indicators together cover plain text, text with a number and level icons. They are
    // set in a different order from their names, so the picture also shows the sorting.
    d.set_Indicator({stExplainItem::makeText(L"DIF 上穿 DEA，形成金叉，短期趋势转强。"),
                     stExplainItem::makeText(L"MACD 柱线由绿翻红，红柱放大 0.35。", stExplainItem::TextWithNumber),
                     stExplainItem::makeLevel(3)},
                    L"MACD");
    d.set_Indicator({stExplainItem::makeText(L"K 值 82.6，进入超买区域，注意回调风险。"), stExplainItem::makeLevel(4)},
                    L"KDJ");
    d.set_Indicator({stExplainItem::makeText(L"成交量较五日均量放大 1.8 倍。"), stExplainItem::makeLevel(1)}, L"VOL");
    d.show_At({600, 100});
    ASSERT_TRUE(testkit::pumpUntil([&] { return d.isVisible(); }));
    d.invalidate(true);
    const plat::Image pop = d.grab();
    // Over the chart background, as on the screen.
    plat::Image picture(pop.width() + 40, pop.height() + 40);
    plat::Canvas dc(picture);
    dc.fillRect({0, 0, picture.width(), picture.height()}, IGetColor(L"BeiJingYanSe"));
    // The picture is 40 pixels larger each way, so drawing at 20, 20 leaves an even border of
    // background.
    dc.drawImage(pop, 20, 20);
    // The file name is appended without a separator, so CHART_SHOT_DIR has to end with one.
    ASSERT_TRUE(picture.save(std::string(CHART_SHOT_DIR) + "chart_explain_popup.png"));
    d.hide_Dialog();
}

}  // namespace
