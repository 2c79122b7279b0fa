// Rulers and labels: level rows, continuations, label texts by pixel probes.

#include "chart/drawtools/rulers.h"

#include <gtest/gtest.h>

#include "chart/drawtools/draw_line.h"
#include "chart/drawtools/tool_registry.h"
#include "testkit/support/ui_home.h"
#include "ui/canvas.h"
#include "ui/image.h"

using plat::Point;

namespace {

constexpr plat::Color kGold = plat::rgb(255, 215, 0);
constexpr plat::Color kLabelRed = 0x000000FF;

class Rulers : public testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp();
        image.fill(0);
    }
    static CLineData ruler(int type, std::vector<Point> pts, std::vector<CFeedport> anchors = {}) {
        CLineData line;
        line.type = type;
        line.line_width = 1;
        line.color = kGold;
        line.draw_rect = {0, 0, 400, 400};
        line.pixel_points = std::move(pts);
        line.points = std::move(anchors);
        line.draw_state = 2;
        return line;
    }
    int count(const plat::Rect& r, plat::Color c) const {
        int n = 0;
        for (int y = std::max(r.top, 0); y < std::min(r.bottom, image.height()); ++y)
            for (int x = std::max(r.left, 0); x < std::min(r.right, image.width()); ++x) n += image.pixelColor(x, y) == c;
        return n;
    }
    plat::Image image{400, 400, plat::Image::Format::Rgb32};
};

TEST_F(Rulers, WaveRulerLevels) {
    CWaveChi tool;
    std::vector<Point> l{{100, 300}, {150, 200}, {200, 260}};
    tool.build_Points(l);
    ASSERT_EQ(l.size(), 3u + 22);
    EXPECT_EQ(l[9], (Point{200, 198}));  // 0.618 of the first leg from the third anchor
    EXPECT_EQ(l[10], (Point{250, 198}));
    EXPECT_EQ(l[23].y, -123);  // the last 3.236 from the second anchor
    CLineData line = ruler(9, {{100, 300}, {150, 200}, {200, 260}});
    plat::Canvas dc(image);
    ASSERT_TRUE(tool.draw_Line(&dc, line, false, false, false, false, false, false));
    EXPECT_GT(count({251, 192, 290, 206}, kGold), 0);  // "61.8%"
    EXPECT_TRUE(tool.hit_Test(nullptr, {230, 199}, line));
    EXPECT_FALSE(tool.hit_Test(nullptr, {280, 199}, line));
    CLineData two = ruler(9, {{100, 300}, {150, 200}});
    EXPECT_FALSE(tool.hit_Test(nullptr, {125, 250}, two));
}

TEST_F(Rulers, RangeRulerTextsOnlyWhenComplete) {
    auto tool = create_Tool(16, nullptr);
    CLineData line = ruler(16, {{100, 300}, {200, 100}}, {{10, 10}, {0, 11.25}});
    plat::Canvas dc(image);
    struct Case {
        int state;
        bool handles, selected;
        bool texts;
    } cases[] = {{2, false, false, true}, {2, true, true, true}, {2, false, true, false}, {1, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << c.handles << c.selected);
        image.fill(0);
        line.draw_state = c.state;
        ASSERT_TRUE(tool->draw_Line(&dc, line, false, false, c.handles, false, false, c.selected));
        EXPECT_EQ(count({151, 282, 200, 300}, kLabelRed) > 0, c.texts);  // "1.25" above p0's row
        EXPECT_EQ(count({151, 101, 210, 118}, kLabelRed) > 0, c.texts);  // "12.50%" below p1's row
    }
    // A first value of 0: the change is shown, the percentage left out.
    CLineData from_zero = ruler(16, {{100, 300}, {200, 100}}, {{10, 0}, {0, 1}});
    image.fill(0);
    ASSERT_TRUE(tool->draw_Line(&dc, from_zero, false, false, false, false, false, false));
    EXPECT_GT(count({151, 282, 200, 300}, kLabelRed), 0);
    EXPECT_EQ(count({151, 101, 210, 118}, kLabelRed), 0);
    EXPECT_TRUE(tool->hit_Test(nullptr, {150, 101}, line));
}

TEST_F(Rulers, TimeRulerAndAreaRatio) {
    auto time = create_Tool(41, nullptr);
    CLineData span = ruler(41, {{100, 200}, {180, 250}}, {{30, 10}, {10, 10}});
    plat::Canvas dc(image);
    ASSERT_TRUE(time->draw_Line(&dc, span, false, false, false, false, false, false));
    EXPECT_GT(count({120, 225, 160, 250}, kGold), 0);  // "20(T)" above the ruler
    EXPECT_TRUE(time->hit_Test(nullptr, {180, 258}, span));  // the end tick
    EXPECT_FALSE(time->hit_Test(nullptr, {180, 263}, span));

    auto area = create_Tool(37, nullptr);
    CLineData legs = ruler(37, {{50, 300}, {100, 200}, {150, 250}, {250, 100}});
    image.fill(0);
    ASSERT_TRUE(area->draw_Line(&dc, legs, false, false, false, false, false, false));
    EXPECT_GT(count({103, 252, 230, 266}, kGold), 0);  // the two ratios under the third anchor's row
    CLineData flat = ruler(37, {{100, 300}, {100, 200}, {150, 250}, {250, 100}});  // first leg without width
    image.fill(0);
    ASSERT_TRUE(area->draw_Line(&dc, flat, false, false, false, false, false, false));
    EXPECT_EQ(count({103, 252, 230, 266}, kGold), 0);
    EXPECT_TRUE(area->hit_Test(&dc, {200, 175}, legs));
}

TEST_F(Rulers, PeriodRulerContinuations) {
    CLineData record = ruler(42, {});
    CDrawLine owner(record);
    owner.set_Rect(0, 0, 2000, 400);
    owner.set_Mapping({20, 10, 500, 0, 500}, true);  // 4 pixels per bar
    auto& tool = dynamic_cast<CPeriodChi&>(*owner.tool);
    plat::Canvas dc(image);
    std::vector<int> columns;
    std::vector<CPeriodChi::Label> labels;
    tool.build_Points({{40, 100}, {440, 100}, {800, 200}}, dc, columns, labels, owner.record);
    ASSERT_EQ(labels.size(), 8u);
    const int values[] = {38, 62, 100, 138, 162, 200, 238, 262};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(labels[i].value, values[i]);
        EXPECT_EQ(columns[i], owner.snap_BarCentre(tool.value_ToX(values[i] + 200.5)));
    }
    EXPECT_EQ(columns[2] / 4, 300);  // bar 300 for the ratio 1
}

TEST_F(Rulers, PriceLabelBoxSide) {
    const plat::Size text{40, 12};
    EXPECT_EQ(CPriceLabel::label_Box({100, 100}, {150, 80}, text), (plat::Rect{150, 74, 195, 88}));
    EXPECT_EQ(CPriceLabel::label_Box({100, 100}, {50, 80}, text), (plat::Rect{6, 74, 51, 88}));  // ends at the point
    auto tool = create_Tool(66, nullptr);
    CLineData line = ruler(66, {{100, 100}, {150, 80}}, {{0, 12.345}, {0, 12}});
    plat::Canvas dc(image);
    ASSERT_TRUE(tool->draw_Line(&dc, line, false, false, false, false, false, false));
    EXPECT_GT(count({150, 70, 200, 92}, kGold), 20);  // frame and "12.35"
    EXPECT_TRUE(tool->hit_Test(&dc, {125, 90}, line));
    EXPECT_FALSE(tool->hit_Test(&dc, {180, 80}, line));  // the frame is not hit
}

}  // namespace
