// Straight-line tools (types 1 to 6): pixel probes on an image canvas and
// hit tests on point lists.

#include <vector>

#include <gtest/gtest.h>

#include "chart/drawtools/draw_line_funcs.h"
#include "chart/drawtools/tool_registry.h"
#include "probe_canvas.h"
#include "ui/canvas.h"
#include "ui/image.h"

using plat::Point;

namespace {

constexpr plat::Color kBlack = 0;

CLineData makeLine(int type, std::vector<Point> pts) {
    CLineData line;
    line.type = type;
    line.style = 0;
    line.line_width = 1;
    line.color = kRed;
    line.draw_rect = {0, 0, 400, 200};
    line.pixel_points = std::move(pts);
    line.draw_state = 2;
    return line;
}

struct DrawCase {
    const char* name;
    int type;
    std::vector<Point> points;
    bool drawn;
    std::vector<Point> lit;    // pixels in the line colour afterwards
    std::vector<Point> dark;   // pixels left untouched
};

TEST(StraightLines, PixelProbes) {
    const DrawCase cases[] = {
        {"segment", 1, {{10, 10}, {100, 10}}, true, {{10, 10}, {50, 10}}, {{150, 10}, {5, 10}}},
        {"segment on one pixel", 1, {{50, 50}, {50, 50}}, false, {}, {{50, 50}}},
        {"straight line", 2, {{100, 50}, {200, 100}}, true, {{20, 10}, {150, 75}, {300, 150}}, {{20, 20}}},
        {"straight line on one pixel runs vertically", 2, {{50, 50}, {50, 50}}, true, {{50, 5}, {50, 195}}, {{60, 50}}},
        {"vertical straight line", 2, {{70, 90}, {70, 120}}, true, {{70, 0}, {70, 199}}, {{71, 100}}},
        {"horizontal straight line", 2, {{70, 90}, {170, 90}}, true, {{0, 90}, {398, 90}}, {{70, 91}}},
        {"arrow", 3, {{10, 100}, {110, 100}}, true, {{50, 100}, {100, 104}, {105, 102}, {100, 96}}, {{100, 106}}},
        {"arrow on one pixel", 3, {{60, 60}, {60, 60}}, false, {}, {{60, 60}}},
        {"ray", 4, {{100, 100}, {200, 50}}, true, {{100, 100}, {250, 25}, {298, 1}}, {{50, 125}}},
        {"ray on one pixel", 4, {{100, 100}, {100, 100}}, false, {}, {{100, 100}}},
        {"parallel lines", 5, {{0, 50}, {100, 50}, {50, 120}}, true, {{300, 50}, {300, 120}}, {{300, 85}}},
        {"parallel lines, two anchors", 5, {{0, 50}, {100, 50}}, true, {{300, 50}}, {{300, 120}}},
        {"parallel lines on one pixel", 5, {{40, 40}, {40, 40}, {90, 90}}, false, {}, {{40, 40}, {90, 90}}},
        {"slanted parallel", 5, {{0, 0}, {100, 100}, {100, 0}}, true, {{150, 150}, {150, 50}}, {{150, 100}}},
        {"horizontal line", 6, {{50, 80}}, true, {{1, 80}, {395, 80}}, {{200, 81}}},
        {"horizontal line without anchor", 6, {}, false, {}, {{200, 80}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plat::Image image(400, 200, plat::Image::Format::Rgb32);
        image.fill(kBlack);
        plat::Canvas dc(image);
        CLineData line = makeLine(c.type, c.points);
        auto tool = create_Tool(c.type, nullptr);
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->draw_Line(&dc, line, false, false, false, false, false, false), c.drawn);
        for (Point p : c.lit) EXPECT_EQ(image.pixelColor(p.x, p.y), kRed) << p.x << "," << p.y;
        for (Point p : c.dark) EXPECT_EQ(image.pixelColor(p.x, p.y), kBlack) << p.x << "," << p.y;
        EXPECT_FALSE(tool->draw_Line(nullptr, line, false, false, false, false, false, false));
    }
}

struct HitCase {
    const char* name;
    int type;
    std::vector<Point> points;
    Point cursor;
    bool hit;
};

TEST(StraightLines, HitTests) {
    const HitCase cases[] = {
        {"segment middle", 1, {{10, 10}, {100, 10}}, {50, 12}, true},
        {"segment, 3 pixels off", 1, {{10, 10}, {100, 10}}, {50, 13}, false},
        {"segment beyond its end", 1, {{10, 10}, {100, 10}}, {120, 10}, false},
        {"segment with one anchor", 1, {{10, 10}}, {10, 10}, false},
        {"arrow uses the segment", 3, {{10, 10}, {100, 10}}, {50, 8}, true},
        {"straight line beyond its anchors", 2, {{100, 50}, {200, 100}}, {300, 150}, true},
        {"straight line off", 2, {{100, 50}, {200, 100}}, {300, 140}, false},
        {"ray ahead", 4, {{100, 100}, {200, 50}}, {250, 25}, true},
        {"ray behind its start", 4, {{100, 100}, {200, 50}}, {50, 125}, false},
        {"parallel, first line", 5, {{0, 50}, {100, 50}, {50, 120}}, {350, 51}, true},
        {"parallel, second line", 5, {{0, 50}, {100, 50}, {50, 120}}, {350, 118}, true},
        {"parallel between", 5, {{0, 50}, {100, 50}, {50, 120}}, {350, 85}, false},
        {"parallel with two anchors is never hit", 5, {{0, 50}, {100, 50}}, {50, 50}, false},
        {"horizontal line far right", 6, {{50, 80}}, {390, 82}, true},
        {"horizontal line, 3 pixels off", 6, {{50, 80}}, {390, 83}, false},
        {"horizontal line far left", 6, {{350, 80}}, {2, 78}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLineData line = makeLine(c.type, c.points);
        auto tool = create_Tool(c.type, nullptr);
        EXPECT_EQ(tool->hit_Test(nullptr, c.cursor, line), c.hit);
    }
}

TEST(StraightLines, RubberBandErasesThePreviousOutline) {
    plat::Image image(400, 200, plat::Image::Format::Rgb32);
    image.fill(kBlack);
    plat::Canvas dc(image);
    auto tool = create_Tool(1, nullptr);
    CLineData line = makeLine(1, {{10, 10}, {100, 10}});
    ASSERT_TRUE(tool->draw_Line(&dc, line, true, false, false, false, true, true));
    line.last_pixel_points = line.pixel_points;
    line.pixel_points = {{10, 10}, {100, 60}};
    ASSERT_TRUE(tool->draw_Line(&dc, line, true, true, false, false, true, true));
    EXPECT_EQ(image.pixelColor(60, 10), kBlack);             // old outline gone
    EXPECT_NE(image.pixelColor(55, 35), kBlack);             // new one drawn (highlight pen)
    EXPECT_EQ(dc.rop2(), plat::Rop2::CopyPen);               // raster operation put back
}

TEST(StraightLines, ThirdParallelAnchorMovesOnlyTheParallel) {
    plat::Image image(400, 200, plat::Image::Format::Rgb32);
    image.fill(kBlack);
    plat::Canvas dc(image);
    auto tool = create_Tool(5, nullptr);
    CLineData line = makeLine(5, {{0, 50}, {100, 50}, {50, 120}});
    line.draw_state = 1;
    ASSERT_TRUE(tool->draw_Line(&dc, line, true, false, false, false, false, true));
    line.last_pixel_points = line.pixel_points;
    line.pixel_points[2] = {50, 150};
    ASSERT_TRUE(tool->draw_Line(&dc, line, true, true, false, false, false, true));
    EXPECT_EQ(image.pixelColor(300, 50), kRed);    // first line drawn solid twice: still there
    EXPECT_EQ(image.pixelColor(300, 120), kBlack); // old parallel erased
    EXPECT_EQ(image.pixelColor(300, 150), kRed);   // new parallel
}

TEST(StraightLines, HandlesAndMovedPoints) {
    plat::Image image(400, 200, plat::Image::Format::Rgb32);
    image.fill(kBlack);
    plat::Canvas dc(image);
    auto tool = create_Tool(1, nullptr);
    CLineData line = makeLine(1, {{50, 50}, {150, 50}});
    line.move_pixel_points = {{50, 150}, {150, 150}};
    ASSERT_TRUE(tool->draw_Line(&dc, line, false, false, true, true, false, false));
    EXPECT_EQ(image.pixelColor(100, 150), kRed);                          // drawn through the moved points
    EXPECT_EQ(image.pixelColor(100, 50), kBlack);
    EXPECT_EQ(image.pixelColor(50, 50), line.control_point_color);        // handle on the anchor
    EXPECT_EQ(image.pixelColor(148, 52), line.control_point_color);
    EXPECT_EQ(tool->hit_ControlPoint(line, {153, 53}), 1);
    EXPECT_EQ(tool->hit_ControlPoint(line, {154, 50}), -1);
}

}  // namespace
