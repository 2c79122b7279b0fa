// The form model: entry conversions, loading, the per-process form cache,
// reloading by goods kind, form sizes and active cells; the shipped forms.
#include <fstream>

#include <gtest/gtest.h>

#include "form_defs.h"
#include "panelmanager/qvserialize.h"
#include "sgl_fixture.h"
#include "single_stock_lable.h"
#include "single_stock_view.h"
#include "text/text.h"

namespace {

namespace fs = std::filesystem;

// Registers the chart settings while the path manager names the binary's
// home, so every test of the binary shares one set of title links and
// forms whatever runs first.
class SglSettingsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        sgltest::HomeRoot root;
        CGraphSetting::instance();
    }
};
::testing::Environment* const g_sglSettingsEnvironment =
    ::testing::AddGlobalTestEnvironment(new SglSettingsEnvironment);

using sgltest::entry;
using sgltest::writeForm;

class SglFormModel : public ::testing::Test {
protected:
    fs::path sys() const { return testkit::testFolders().home / "sys"; }
    sgltest::HomeRoot root_;
    sgltest::QuoteApi api_;
};

TEST_F(SglFormModel, EntriesBecomeCells) {
    struct Row {
        const char* row;
        const char* col;
        const char* line;
        const char* merge;
        int row_index, height, col_index, width;
        bool below, right;
        int merge_rows, merge_cols;
    } rows[] = {
        {"2,18", "1,60", "1,1", "0,0", 2, 18, 1, 60, true, true, 0, 0},
        {"0,20", "3,40", "1,0", "1,2", 0, 20, 3, 40, true, false, 1, 2},
        {"1,22", "0,50", "0,1", "-1,-1", 1, 22, 0, 50, false, true, -1, -1},
        {"4,19", "2,30", "1", "0,0", 4, 19, 2, 30, false, false, 0, 0},  // "1" alone is no line
        {"5", "6", "", "", 5, 5, 6, 6, false, false, 0, 0},                // one piece: both numbers
    };
    for (const Row& r : rows) {
        SglLableCell e;
        e.row = r.row;
        e.col = r.col;
        e.line = r.line;
        e.merge_xy = r.merge;
        const stSglCell c = CSingleStock_Lable::make_Cell(e);
        EXPECT_EQ(c.row, r.row_index) << r.row;
        EXPECT_EQ(c.height, r.height) << r.row;
        EXPECT_EQ(c.col, r.col_index) << r.col;
        EXPECT_EQ(c.width, r.width) << r.col;
        EXPECT_EQ(c.line_below, r.below) << r.line;
        EXPECT_EQ(c.line_right, r.right) << r.line;
        EXPECT_EQ(c.merge_rows, r.merge_rows) << r.merge;
        EXPECT_EQ(c.merge_cols, r.merge_cols) << r.merge;
    }
}

TEST_F(SglFormModel, LongLabelsAreCutAndUnknownFontsUseTheTextFont) {
    SglLableCell e;
    e.title_name = std::string(90, 'x');
    EXPECT_EQ(CSingleStock_Lable::make_Cell(e).label.size(), sglform::kMaxLabelChars);
    e.title_name = plat::text::toGbk(L"成交量");
    EXPECT_EQ(CSingleStock_Lable::make_Cell(e).label, L"成交量");
    for (int index : {-1, 7, 1000}) EXPECT_STREQ(sglform::form_FontName(index), L"SGL-WenBenZiTi") << index;
    EXPECT_STREQ(sglform::form_FontName(6), L"SGL-PanKouZiTi");
}

TEST_F(SglFormModel, LoadsAFormAndReportsItsSizesAndActiveCells) {
    const std::string name = sgltest::uniqueFormName("sized");
    writeForm(sys() / name, 2, 3,
              {entry(0, 0, 20, 40), entry(0, 1, 20, 60, 1, 39), entry(0, 2, 20, 50, 2),
               entry(1, 0, 30, 40, 8, 1, "info"), entry(1, 1, 30, 60, 5, 44), entry(1, 2, 30, 50)});
    CSingleStock_Lable form;
    ASSERT_EQ(form.load_Form(sys() / name), 1);
    EXPECT_EQ(form.get_RowCount(), 2);
    EXPECT_EQ(form.get_ColCount(), 3);
    EXPECT_EQ(form.get_FormWidth(), 150);
    EXPECT_EQ(form.get_FormWidth(2), 100);
    EXPECT_EQ(form.get_FormHeight(), 50);
    std::vector<stSglCell> active;
    ASSERT_TRUE(form.get_ActiveCells(active));
    ASSERT_EQ(active.size(), 3u);
    EXPECT_EQ(active[0].showData, 2);
    EXPECT_EQ(active[1].label, L"info");
    EXPECT_EQ(active[2].title_id, 44);
}

TEST_F(SglFormModel, BrokenFilesGiveAnEmptyForm) {
    const std::string wrong_root = sgltest::uniqueFormName("root");
    writeForm(sys() / wrong_root, 1, 1, {entry(0, 0, 20, 40)}, "other_root");
    std::ofstream(sys() / "garbage.dat") << "<qv_form_design><CSgl";
    CSingleStock_Lable form;
    for (const fs::path& path : {fs::path(), sys() / wrong_root, sys() / "garbage.dat", sys() / "missing.dat"}) {
        EXPECT_EQ(form.load_Form(path), 0) << path;
        EXPECT_EQ(form.get_RowCount(), 0);
        EXPECT_TRUE(form.get_Cells().empty());
        EXPECT_EQ(form.get_FormWidth(), 0);
        EXPECT_EQ(form.get_FormHeight(), 0);
    }
}

TEST_F(SglFormModel, FormsAreReadOncePerProcessAndReloadOnlyOnAKindChange) {
    api_.commodity(1, 1, u"600000", u"浦发银行");
    api_.commodity(2, 2, u"000001", u"平安银行");
    api_.commodity(3, 4, u"IF2612", u"股指期货");
    const std::string name = sgltest::uniqueFormName("cached");
    writeForm(sys() / name, 1, 2, {entry(0, 0, 20, 40), entry(0, 1, 20, 60, 1, 39)});
    CSingleStock_Lable first;
    first.set_FileName(name);
    EXPECT_FALSE(first.set_StockId(99));  // no goods record
    EXPECT_TRUE(first.set_StockId(1));
    EXPECT_EQ(first.get_Cells().size(), 2u);
    struct Step {
        std::uint32_t id;
        bool reloads;
    } steps[] = {{2, false}, {3, true}, {3, false}, {1, true}};
    for (const Step& s : steps) EXPECT_EQ(first.set_StockId(s.id), s.reloads) << s.id;

    // The file is gone: a second panel still gets the cells of the cache.
    fs::remove(sys() / name);
    CSingleStock_Lable second;
    second.set_FileName(name);
    EXPECT_TRUE(second.set_StockId(3));
    EXPECT_EQ(second.get_RowCount(), 1);
    ASSERT_EQ(second.get_Cells().size(), 2u);
    EXPECT_EQ(second.get_Cells()[1].title_id, 39);

    // A form that failed to load stays empty for the process.
    const std::string broken = sgltest::uniqueFormName("broken");
    writeForm(sys() / broken, 1, 1, {entry(0, 0, 20, 40)}, "wrong");
    CSingleStock_Lable third;
    third.set_FileName(broken);
    EXPECT_TRUE(third.set_StockId(1));
    EXPECT_TRUE(third.get_Cells().empty());
    writeForm(sys() / broken, 1, 1, {entry(0, 0, 20, 40)});
    CSingleStock_Lable fourth;
    fourth.set_FileName(broken);
    EXPECT_TRUE(fourth.set_StockId(1));
    EXPECT_TRUE(fourth.get_Cells().empty());
}

// Every shipped form loads, fills its grid in row-major order and names the
// value cells users expect.
TEST_F(SglFormModel, ShippedFormsHoldTheExpectedFields) {
    struct Shipped {
        const char* file;
        std::vector<int> must_show;
        bool order_book;
    } forms[] = {
        {"PinZhongXinXi.dat", {8, 39, 90, 91, 42, 43}, false},
        {"PinZhongXinXi_Ex.dat", {8, 7, 39, 42, 43}, false},
        {"PinZhongXinXi_Ex_Future.dat", {39, 42, 84, 35, 41}, false},
        {"PinZhongXinXiSpot_Ex.dat", {39, 44, 54}, false},
        {"PanKou_1.dat", {44, 54, 64, 74}, true},
        {"PanKou_5.dat", {44, 48, 54, 58, 64, 68, 74, 78, 95}, true},
        {"PanKou_10.dat", {44, 53, 54, 63, 64, 73, 74, 83}, true},
        {"mult_time.dat", {39, 90, 34, 36, 42, 256, 91, 37, 38, 43}, false},
    };
    for (const Shipped& s : forms) {
        CSingleStock_Lable form;
        form.set_FileName(s.file);
        ASSERT_EQ(form.load_Form(sys() / s.file), 1) << s.file;
        const int rows = form.get_RowCount(), cols = form.get_ColCount();
        ASSERT_GT(rows * cols, 0) << s.file;
        ASSERT_EQ(form.get_Cells().size(), static_cast<std::size_t>(rows * cols)) << s.file;
        std::vector<int> shown;
        for (std::size_t i = 0; i < form.get_Cells().size(); ++i) {
            const stSglCell& c = form.get_Cells()[i];
            EXPECT_EQ(c.row * cols + c.col, static_cast<int>(i)) << s.file;
            if (c.showData & sglform::kShowValue) shown.push_back(c.title_id);
        }
        for (int id : s.must_show) EXPECT_NE(std::count(shown.begin(), shown.end(), id), 0) << s.file << " " << id;
        EXPECT_EQ(form.is_PanKou(), s.order_book) << s.file;
    }
    // The minute dialog hands its ten cells over in exactly this order.
    CSingleStock_Lable multi;
    ASSERT_EQ(multi.load_Form(sys() / "mult_time.dat"), 1);
    std::vector<int> ids;
    for (const stSglCell& c : multi.get_Cells())
        if (c.title_id != 0) ids.push_back(c.title_id);
    EXPECT_EQ(ids, (std::vector<int>{39, 90, 34, 36, 42, 256, 91, 37, 38, 43}));
}

// The default block fits the quote column beside the K-line and time-share
// charts (196 pixels inside its frame at 1920 wide) with both column pairs: the twelve
// fields, not the left six only.
TEST_F(SglFormModel, TheDefaultBlockKeepsBothColumnPairsInTheQuoteColumn) {
    CSingleStock_Lable form;
    form.set_FileName("PinZhongXinXi.dat");
    ASSERT_EQ(form.load_Form(sys() / "PinZhongXinXi.dat"), 1);
    EXPECT_EQ(sgl_FormScale(form, 196, 180).kept_columns, 5);  // the blank first column and two pairs
}

}  // namespace
