// The data window: the configuration file's reader, the choice of rows, the
// docked and floating placements, and screenshots of both.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "chart_values.h"
#include "graph_setting.h"
#include "inspect_config.h"
#include "inspect_wnd_draw.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "theme.h"
#include "ui/message_ids.h"

namespace {

namespace fs = std::filesystem;

// Checks which rows the data window takes from its configuration, how high and where it stands,
// and how it looks on screen. The configuration tests go through parse, which turns an XML string
// into a config by way of a temporary file, and ids, which flattens the chosen rows to "id:name"
// strings. The window tests load the installed configuration in a fixture and open a
// CInspectWndDraw over a painted host window. Their order is Create, load_Rows, fill, then placing
// and showing, because fill writes only into rows that load_Rows has already made.
InspectConfig parse(const std::string& xml) {
    const fs::path file = testkit::testFolders().temp / "Inspect_test.xml";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // load_InspectConfig opens the file. A named stream could still hold the text in its buffer at
    // that point.
    std::ofstream(file, std::ios::binary) << xml;
    InspectConfig config;
    load_InspectConfig(file, config);
    fs::remove(file);
    return config;
}

// Joining both parts makes a missing one visible: an item without an id comes out as ":N". A key
// or set that matches nothing gives an empty list.
std::vector<std::wstring> ids(const InspectConfig& config, const std::wstring& key, const std::wstring& set) {
    std::vector<stInspectItem> items;
    get_InspectItems(config, key, set, items);
    std::vector<std::wstring> out;
    for (const auto& item : items) out.push_back(item.id + L":" + item.name);
    return out;
}

TEST(InspectConfigTest, CategoriesBySetWithDefaultOnlyWhenLast) {
    const auto config = parse(
        "<r><s type=\"K_Content\">"
        "<category><t set=\"1,2\"/><i id=\"ShiJian\" name=\"T\"/><g><i id=\"ZuiGaoJia\" name=\"H\"/></g></category>"
        "<category><t set=\",1,,6\"/><i id=\"KaiPanJia\" name=\"O\"/></category>"
        "<category><t set=\"default\"/><i id=\"ShouPanJia\" name=\"C\"/></category>"
        "<other><i id=\"x\" name=\"ignored\"/></other>"
        "</s>"
        "<s type=\"Time_Content\">"
        "<category><t set=\"default\"/><i id=\"ZuiXinJia\" name=\"P\"/></category>"
        "<category><t set=\"9\"/><i name=\"N\" id=\"late\"/></category>"
        "</s>"
        "<s other=\"x\"><category><t set=\"7\"/><i id=\"a\" name=\"b\"/></category></s>"
        "<s type=\"K_Content\"><category><t set=\"8\"/><i id=\"dup\" name=\"d\"/></category></s>"
        "</r>");
    // The first category serving the set wins; items at any depth.
    EXPECT_EQ(ids(config, L"K_Content", L"1"), (std::vector<std::wstring>{L"ShiJian:T", L"ZuiGaoJia:H"}));
    // In ",1,,6" the 6 follows an empty piece, so stray commas must not end the splitting of a
    // set.
    EXPECT_EQ(ids(config, L"K_Content", L"6"), std::vector<std::wstring>{L"KaiPanJia:O"});
    // Another type: the last category, marked default.
    EXPECT_EQ(ids(config, L"K_Content", L"14"), std::vector<std::wstring>{L"ShouPanJia:C"});
    // "default" not last: never the fallback. "name" before "id": empty id.
    EXPECT_TRUE(ids(config, L"Time_Content", L"14").empty());
    EXPECT_EQ(ids(config, L"Time_Content", L"9"), std::vector<std::wstring>{L":N"});
    // A section without "type" takes the key before it, which keeps its first list.
    EXPECT_TRUE(ids(config, L"Time_Content", L"7").empty());
    // Set 8 is named only in the second K_Content section. That section adds nothing, so 8 falls
    // back to the default category of the first one.
    EXPECT_TRUE(ids(config, L"K_Content", L"8").size() == 1 && ids(config, L"K_Content", L"8")[0] == L"ShouPanJia:C");
    // An empty or unknown key gives no rows; it does not borrow the default of another key.
    EXPECT_TRUE(ids(config, L"", L"1").empty());
    EXPECT_TRUE(ids(config, L"None", L"1").empty());
}

TEST(InspectConfigTest, MissingOrBrokenFileGivesNothing) {
    InspectConfig config;
    // Both failing loads share one config, so the single check below covers an empty path and an
    // absent file.
    load_InspectConfig("", config);
    load_InspectConfig(testkit::testFolders().temp / "no_such.xml", config);
    EXPECT_TRUE(config.empty());
    // The section here is opened but never closed, and not even its key may remain in the config.
    EXPECT_TRUE(parse("<r><s type=\"K_Content\">").empty());
}

TEST(InspectConfigTest, InstalledFileServesEveryWorldType) {
    const fs::path installed = testkit::testFolders().testBin / "sys" / "Inspect.xml";
    InspectConfig config;
    load_InspectConfig(installed, config);
    // Exactly two keys are expected, the two looped over below; a further section in the installed
    // file fails here.
    ASSERT_EQ(config.size(), 2u);
    for (const wchar_t* key : {L"K_Content", L"Time_Content"})
        for (const wchar_t* type : {L"1", L"2", L"3", L"4", L"6", L"8", L"10", L"11", L"14", L"99"}) {
            const auto rows = ids(config, key, type);
            ASSERT_FALSE(rows.empty()) << type;
            // Whichever category serves the type, the time row has to come first.
            EXPECT_EQ(rows.front(), L"ShiJian:时间");
        }
}

class InspectWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp();
        load_InspectConfig(testkit::testFolders().testBin / "sys" / "Inspect.xml", config_);
        ASSERT_TRUE(host_.create(nullptr, plat::Rect::fromSize(100, 100, 900, 500), plat::ws::Frameless | plat::ws::Visible));
    }
    // Stands in for live data. The loop is bounded by the row count as well as by the ten texts,
    // since a type may have fewer rows: type 14 has five.
    void fill(CInspectWndDraw& w) {
        const wchar_t* texts[] = {L"2024-05-07 二", L"10.12", L"10.58", L"10.03", L"10.47", L"+0.35", L"+3.46%",
                                  L"152.3万", L"1.58亿", L"1.27%"};
        const wchar_t* colours[] = {L"K-ChaJiaKuangBiaoTiWenBenSe", L"XiaDieYanSe", L"ShangZhangYanSe",
                                    L"XiaDieYanSe", L"ShangZhangYanSe", L"ShangZhangYanSe", L"ShangZhangYanSe",
                                    L"Q-ColorID4", L"Q-ColorID4", L"PingPanYanSe"};
        for (std::size_t i = 0; i < w.rows().size() && i < 10; ++i) {
            w.rows()[i].text = texts[i];
            w.rows()[i].colour = IGetColor(colours[i]);
            // Replaces the empty value that reset_Values leaves, so that the row counts as having
            // one.
            w.rows()[i].value = 1;
        }
    }
    // The host and the pop-up in one picture, as the screen shows them.
    void shot(CInspectWndDraw& w, const std::string& name) {
        plat::Image picture = host_.grab();
        plat::Canvas dc(picture);
        const plat::Rect pop = w.windowRect();
        // The pop-up's position is in screen coordinates while the host's picture starts at its
        // client origin, hence the conversion before drawing one into the other.
        const plat::Point at = host_.screenToClient(pop.topLeft());
        dc.drawImage(w.grab(), at.x, at.y);
        ASSERT_TRUE(picture.save(std::string(CHART_SHOT_DIR) + name));
    }
    InspectConfig config_;
    // Declared before host_, so it is destroyed after it and outlives the window.
    testkit::UiHome home_;
    struct Host : plat::Window {
        plat::LResult handleMessage(plat::Message& m) override {
            // When no canvas is available the message falls through to the base class instead of
            // being reported as handled.
            if (m.id == plat::WM_PAINT)
                if (plat::Canvas* dc = paintCanvas()) {
                    dc->fillRect(clientRect(), IGetColor(L"BeiJingYanSe"));
                    dc->setPen({plat::PenStyle::Solid, 0, IGetColor(L"BianKuangYanSe")});
                    dc->line(0, 20, 800, 20);
                    // This vertical line is at x = 740, the right edge of the block used in the
                    // docked test, so the screenshot shows the window against the axis.
                    dc->line(740, 0, 740, 400);
                    dc->setPen({plat::PenStyle::Solid, 1, IGetColor(L"T-ZhuXianYanSe")});
                    auto row = [](int x) {
                        // The two sine terms add at most 85 either way, which keeps the curve
                        // between 115 and 285.
                        return 200 + static_cast<int>(60 * std::sin(x / 70.0) + 25 * std::sin(x / 17.0));
                    };
                    for (int x = 0; x < 730; x += 2) dc->line(x, row(x), x + 2, row(x + 2));
                    return 0;
                }
            return plat::Window::handleMessage(m);
        }
        // Destroying the window here, while the object is still a Host, lets messages sent during
        // destruction reach the override above; from the base destructor they would not.
        ~Host() override { destroy(); }
    } host_;
};

TEST_F(InspectWindowTest, DockedBesideTheValueAxis) {
    CInspectWndDraw window(config_);
    ASSERT_TRUE(window.Create(&host_));
    EXPECT_TRUE(window.get_ShownRect().isEmpty());
    window.load_Rows(L"1");
    ASSERT_EQ(window.rows().size(), 10u);
    window.reset_Values();
    // Values start out empty after a reset, not zero, so a row without data can be told from one
    // whose value is 0.
    EXPECT_TRUE(is_EmptyValue(window.rows()[3].value));
    fill(window);
    window.rows()[0].text = L"24/05/07";  // the docked title is as wide as the value axis
    const int h = plat::textExtent(qvtheme::font(L"K-ChaJiaKuangWenBenZiTi"), L"555").cy;
    // Ten rows take 2 * 10 - 1 = 19 lines, each with a gap of 4 except the last. With a text
    // height of 12 that is 19 * 16 - 4 = 300.
    EXPECT_EQ(window.row_AreaHeight(), 19 * (h + 4) - 4);  // 2n - 1 lines
    // The block's value axis on the right: the window spans the axis width right of it.
    const plat::Rect block{0, 0, 740, 400};
    const int height = window.place_Docked(block);
    EXPECT_EQ(height, window.row_AreaHeight());
    window.show_Docked();
    // Visibility is waited for while messages are pumped, so the rectangle is read only once the
    // window is up.
    ASSERT_TRUE(testkit::pumpUntil([&] { return window.isVisible(); }));
    const plat::Rect shown = window.get_ShownRect();
    EXPECT_EQ(shown.left, host_.clientToScreen(plat::Point{740, 0}).x);
    // The shown rectangle is 10 higher than the row area that place_Docked returns.
    EXPECT_EQ(shown.height(), height + 10);
    shot(window, "chart_data_window_docked.png");
    window.hide();
    EXPECT_TRUE(window.get_ShownRect().isEmpty());
}

TEST_F(InspectWindowTest, FloatingNextToTheCursorAndLeftOfItNearTheEdge) {
    CInspectWndDraw window(config_);
    ASSERT_TRUE(window.Create(&host_));
    window.layout = CInspectWndDraw::Floating;
    window.load_Rows(L"14");
    fill(window);
    const int h = plat::textExtent(qvtheme::font(L"K-ChaJiaKuangWenBenZiTi"), L"555").cy;
    // Type 14 has five rows, so 2 * 5 - 1 = 9 lines; with a text height of 12 that makes 9 * 16 -
    // 4 = 140.
    EXPECT_EQ(window.row_AreaHeight(), 9 * (h + 4) - 4);
    window.show_At(300, 120);
    ASSERT_TRUE(testkit::pumpUntil([&] { return window.isVisible(); }));
    const plat::Point cursor = host_.clientToScreen(plat::Point{300, 120});
    EXPECT_EQ(window.windowRect().left, cursor.x + 8);
    EXPECT_EQ(window.windowRect().top, cursor.y + 5);
    // The shown rectangle starts at the cursor itself, 8 left of the window rectangle checked
    // above, so the two are not interchangeable.
    EXPECT_EQ(window.get_ShownRect().left, cursor.x);
    shot(window, "chart_data_window_floating.png");
    // Near the right edge it stands left of the cursor.
    window.show_At(790, 120);
    const plat::Point edge = host_.clientToScreen(plat::Point{790, 120});
    // On this side it is the right edge that is tied to the cursor, again with an offset of 8.
    EXPECT_EQ(window.windowRect().right, edge.x + 8);
    // No rows (no category): nothing is placed.
    const InspectConfig none;
    CInspectWndDraw empty(none);
    ASSERT_TRUE(empty.Create(&host_));
    empty.load_Rows(L"1");
    empty.show_At(10, 10);
    EXPECT_FALSE(empty.isVisible());
}

}  // namespace
