// Chart settings in talvor.ini, the title links and the custom formula
// parameters, on real files in the test's own folders.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "custom_formula_parameter.h"
#include "graph_setting.h"
#include "system/ini_file.h"
#include "testkit/support/test_environment.h"

namespace {

namespace fs = std::filesystem;

// Each test works in a folder named after itself, so tests do not see each other's files. SetUp
// deletes the folder first, in case an interrupted run left one behind.
class SettingsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = testkit::testFolders().temp / (std::string("settings_") + info->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path ini() const { return folder_ / "talvor.ini"; }
    // Binary mode keeps the bytes as given, which the GBK names need. The stream closes at the end
    // of the statement, so the file can be read on the next line.
    void write(const fs::path& name, const std::string& bytes) {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }
    // The default text tells a key that is absent from one stored with an empty value.
    std::wstring key(const wchar_t* name) const {
        return plat::sys::getPrivateProfileString(L"Graph", name, L"<missing>", ini());
    }
    fs::path folder_;
};

// The settings object lives in an inner block because it writes its keys when it is destroyed; the
// file is checked after that. is_auto_share is read but not written, so it stays missing.
TEST_F(SettingsFiles, FreshInstallGetsDefaultsAndWritesFourKeys) {
    {
        CGraphSetting s(ini(), folder_);
        EXPECT_TRUE(s.signal_area_shown);
        EXPECT_TRUE(s.auto_change_group);
        EXPECT_EQ(s.divided_info, 0);
        EXPECT_EQ(s.follow_k_value, 0);
        EXPECT_FALSE(s.auto_share);
        EXPECT_EQ(s.axis_placement, 1);
        EXPECT_EQ(s.price_digits, 9);
    }
    EXPECT_EQ(key(L"Divided_Info"), L"0");
    EXPECT_EQ(key(L"Follow_KValue"), L"0");
    EXPECT_EQ(key(L"SignalArea_State1"), L"1");
    EXPECT_EQ(key(L"AutoChangeGroup"), L"1");
    EXPECT_EQ(key(L"is_auto_share"), L"<missing>");
}

// Flags are read as zero or non-zero. SignalArea_State1=5 loads as true and is written back as 1,
// while is_auto_share=7 loads as true and keeps its 7 in the file even after the field changes.
// Sections the object does not know must survive the write.
TEST_F(SettingsFiles, StoredValuesReadAndWrittenBack) {
    write("talvor.ini",
          "[Graph]\nDivided_Info=2\nFollow_KValue=1\nSignalArea_State1=5\nAutoChangeGroup=0\nis_auto_share=7\n"
          "[Other]\nkeep=yes\n");
    {
        CGraphSetting s(ini(), folder_);
        EXPECT_EQ(s.divided_info, 2);
        EXPECT_EQ(s.follow_k_value, 1);
        EXPECT_TRUE(s.signal_area_shown);
        EXPECT_FALSE(s.auto_change_group);
        EXPECT_TRUE(s.auto_share);
        // A plain field assignment is enough to change what gets stored, since the values are
        // collected when the object goes away.
        s.divided_info = 1;
        s.auto_share = false;  // never written back
    }
    EXPECT_EQ(key(L"SignalArea_State1"), L"1");
    EXPECT_EQ(key(L"Divided_Info"), L"1");
    EXPECT_EQ(key(L"AutoChangeGroup"), L"0");
    EXPECT_EQ(key(L"is_auto_share"), L"7");
    EXPECT_EQ(plat::sys::getPrivateProfileString(L"Other", L"keep", L"", ini()), L"yes");
    // Written through a temporary file renamed over the old one: nothing left beside it.
    for (const auto& entry : fs::directory_iterator(folder_)) EXPECT_EQ(entry.path().filename(), "talvor.ini");
}

TEST_F(SettingsFiles, PeriodNamesFillStylesAndSizesWithoutWindow) {
    CGraphSetting s(ini(), folder_);
    // 0 and 11 have no period name and give an empty text instead of failing.
    EXPECT_EQ(s.get_PeriodName(0), L"");
    EXPECT_EQ(s.get_PeriodName(8), L"15分钟");
    EXPECT_EQ(s.get_PeriodName(1), L"日线");
    EXPECT_EQ(s.get_PeriodName(11), L"");
    EXPECT_EQ(s.get_PeriodTable().size(), 10u);
    EXPECT_FALSE(s.is_SolidBody(L"up"));
    EXPECT_TRUE(s.is_SolidBody(L"down"));
    // Without a window there is nothing to measure text with, so fixed sizes of 50 and 20 come
    // back.
    EXPECT_EQ(s.get_AxisTextWidth(nullptr, 0), 50);
    EXPECT_EQ(s.get_TimeAxisHeight(nullptr), 20);
}

TEST_F(SettingsFiles, FormCacheKeepsTheFirstFormAndMenuTreeIsReplaced) {
    CGraphSetting s(ini(), folder_);
    // A type local to this test: the cache takes the caller's own cell type, and the lookup asks
    // for the same one.
    struct Cell {
        int id;
        std::wstring text;
    };
    int rows = 0, columns = 0;
    std::vector<Cell> cells;
    EXPECT_FALSE(s.find_FormLayout(L"PanKou_5.dat", rows, columns, cells));
    s.add_FormLayout(L"PanKou_5.dat", 3, 2, std::vector<Cell>{{1, L"买一"}, {2, L"卖一"}});
    // The second layout under the same name is ignored, so the lookup still gives 3 rows and 2
    // columns and not 9 by 9.
    s.add_FormLayout(L"PanKou_5.dat", 9, 9, std::vector<Cell>{});
    ASSERT_TRUE(s.find_FormLayout(L"PanKou_5.dat", rows, columns, cells));
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(columns, 2);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[1].text, L"卖一");
    EXPECT_FALSE(s.find_FormLayout(L"other.dat", rows, columns, cells));

    stMenuNode node;
    node.node_name = L"指标";
    node.items.push_back(stMenuItem(L"1", L"MACD", L"", true));
    s.set_MenuTree({node, node});
    EXPECT_EQ(s.menu_tree.size(), 2u);
    // Setting the tree again replaces it: one node remains, not three.
    s.set_MenuTree({node});
    ASSERT_EQ(s.menu_tree.size(), 1u);
    EXPECT_EQ(s.menu_tree[0].items[0].name, L"MACD");
}

TEST_F(SettingsFiles, TitleLinksStopAtTheFirstIncompleteEntry) {
    // GBK names ("公司" is B9 AB CB BE).
    write("title_url.xml",
          "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<title_url>\n"
          "<item><id>1</id><name>\xB9\xAB\xCB\xBE</name><url>http://a/1</url><pop_url>http://a/p1</pop_url></item>\n"
          "<item><id>2</id><name>B</name><url>http://a/2</url><pop_url>http://a/p2</pop_url></item>\n"
          "<!-- a comment ends the load -->\n"
          "<item><id>3</id><name>C</name><url>u</url><pop_url>p</pop_url></item>\n"
          "</title_url>\n");
    CGraphSetting s(ini(), folder_);
    std::vector<stTitleUrl> out;
    // The comment node counts as an incomplete entry, so the first call reports failure and hands
    // out nothing, although it has already stored two links.
    EXPECT_FALSE(s.get_TitleUrls(out));
    EXPECT_TRUE(out.empty());
    // The two entries read before the comment stay; the next call does not reload.
    write("title_url.xml", "<title_url/>");
    // The file on disk now has no entries, so the two links can only come from the first load. A
    // false from the first call is therefore not final.
    ASSERT_TRUE(s.get_TitleUrls(out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].id, 1);
    EXPECT_EQ(out[0].name, L"公司");
    EXPECT_EQ(out[1].pop_url, L"http://a/p2");
}

TEST_F(SettingsFiles, TitleLinksFailures) {
    // After the missing file come an id that is not a number, an item without pop_url, and XML
    // that breaks off.
    const std::string cases[] = {
        "",  // missing file (not written)
        "<title_url><item><id>x</id><name>a</name><url>u</url><pop_url>p</pop_url></item></title_url>",
        "<title_url><item><id>1</id><name>a</name><url>u</url></item></title_url>",
        "<title_url><item>",
    };
    for (const auto& bytes : cases) {
        // Removes the file of the previous case, so that a case with no bytes really runs without
        // a file.
        fs::remove(folder_ / "title_url.xml");
        if (!bytes.empty()) write("title_url.xml", bytes);
        // A new object for each case, because one that has tried to load does not read the file
        // again.
        CGraphSetting s(ini(), folder_);
        std::vector<stTitleUrl> out;
        EXPECT_FALSE(s.get_TitleUrls(out)) << bytes;
    }
}

TEST_F(SettingsFiles, CustomParametersByGroupAndFormula) {
    write("custom_para.xml",
          "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<root><Groups>\n"
          "<Group><Type>3</Type><Formulas>"
          "<Formula>MACD</Formula><Parameter>12 26  9</Parameter>"
          "<Formula>MACD</Formula><Parameter>1 2 3</Parameter>"
          "<Other>x</Other><Formula>\xB9\xAB\xCB\xBE</Formula><Parameter>5.5 abc 7</Parameter>"
          "</Formulas></Group>\n"
          "<Group><Formulas><Parameter>4</Parameter></Formulas></Group>\n"
          "</Groups></root>\n");
    CCustomFormulaParameterMgr store;
    ASSERT_TRUE(store.load(folder_ / "custom_para.xml"));
    const auto* macd = store.find(3, L"MACD");
    ASSERT_NE(macd, nullptr);
    // The double space in "12 26  9" must not add a zero between 26 and 9.
    EXPECT_EQ(*macd, (std::vector<float>{12, 26, 9}));  // the first list stays; no empty part
    const auto* named = store.find(3, L"公司");
    ASSERT_NE(named, nullptr);
    // A part that is not a number becomes 0 and keeps its place, so the 7 after it stays the third
    // parameter.
    EXPECT_EQ(*named, (std::vector<float>{5.5f, 0, 7}));
    const auto* untyped = store.find(-1, L"");  // no Type: -1; no Formula before: empty name
    ASSERT_NE(untyped, nullptr);
    EXPECT_EQ(*untyped, (std::vector<float>{4}));
    // A type or name that was not loaded gives a null pointer, so callers must test the result
    // before using it.
    EXPECT_EQ(store.find(4, L"MACD"), nullptr);
}

TEST_F(SettingsFiles, CustomParametersMissingOrBrokenFile) {
    CCustomFormulaParameterMgr store;
    EXPECT_FALSE(store.load(folder_ / "custom_para.xml"));
    write("custom_para.xml", "<root><Groups><Group>");
    EXPECT_FALSE(store.load(folder_ / "custom_para.xml"));
    // The broken file opens a group before it ends, yet nothing of it may remain in the store.
    EXPECT_TRUE(store.groups.empty());
}

}  // namespace
