// Shape and mark tools: pixel probes, hit tests and the labels they write.

#include "chart/drawtools/shapes.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "chart/drawtools/tool_registry.h"
#include "probe_canvas.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "ui/canvas.h"
#include "ui/image.h"

using plat::Point;

namespace {


CLineData shapeLine(int type, std::vector<Point> pts) {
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

// Labels need the application's fonts.
class Shapes : public testing::Test {
protected:
    void SetUp() override { testkit::uiApp(); }
};

TEST_F(Shapes, OutlinesAndHits) {
    struct Case {
        const char* name;
        int type;
        std::vector<Point> points;
        bool drawn;
        std::vector<Point> lit, dark, hits, misses;
    } cases[] = {
        {"rectangle", 21, {{50, 50}, {150, 120}}, true, {{50, 80}, {100, 120}, {150, 60}, {100, 50}}, {{100, 80}},
         {{52, 80}, {100, 118}}, {{100, 80}, {46, 80}}},
        {"rectangle with one anchor", 21, {{50, 50}}, false, {}, {{50, 50}}, {}, {{50, 50}}},
        {"space-time rectangle", 55, {{50, 50}, {150, 120}}, true, {{50, 80}, {150, 80}}, {{100, 85}},
         {{150, 90}}, {{100, 85}}},
        {"box line", 56, {{50, 50}, {150, 120}}, true, {{50, 80}, {150, 80}}, {{100, 85}}, {{51, 60}}, {}},
        {"triangle", 57, {{0, 0}, {30, 40}, {30, 0}}, true, {{15, 20}, {30, 20}, {15, 0}}, {{25, 10}},
         {{30, 20}, {16, 20}}, {{22, 10}}},
        {"triangle with four anchors", 57, {{0, 0}, {30, 40}, {30, 0}, {1, 1}}, false, {}, {{15, 20}}, {}, {}},
        {"triangle with two anchors", 57, {{0, 0}, {30, 40}}, true, {{15, 20}}, {{30, 20}}, {}, {{15, 20}}},
        {"parallelogram", 58, {{100, 100}, {200, 100}, {250, 150}}, true, {{150, 100}, {225, 125}, {200, 150}, {125, 125}},
         {{175, 125}}, {{200, 149}, {126, 126}}, {{175, 125}}},
        {"parallelogram with one anchor", 58, {{100, 100}}, false, {}, {{100, 100}}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board board;
        CLineData line = shapeLine(c.type, c.points);
        auto tool = create_Tool(c.type, nullptr);
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->draw_Line(&board.dc, line, false, false, false, false, false, false), c.drawn);
        for (Point p : c.lit) EXPECT_EQ(board.at(p.x, p.y), kRed) << p.x << "," << p.y;
        for (Point p : c.dark) EXPECT_EQ(board.at(p.x, p.y), 0u) << p.x << "," << p.y;
        for (Point p : c.hits) EXPECT_TRUE(tool->hit_Test(&board.dc, p, line)) << p.x << "," << p.y;
        for (Point p : c.misses) EXPECT_FALSE(tool->hit_Test(&board.dc, p, line)) << p.x << "," << p.y;
        if (!c.hits.empty()) { EXPECT_FALSE(tool->hit_Test(nullptr, c.hits[0], line)); }  // no DC: no hit
    }
}

TEST_F(Shapes, ParallelogramFourthCorner) {
    EXPECT_EQ(drawtools::fourth_Corner({0, 0}, {10, 0}, {15, 10}), (Point{5, 10}));
}

TEST_F(Shapes, SpaceTimeLabels) {
    struct {
        double x0, y0, x1, y1;
        const wchar_t *bars, *diff, *pct;
    } cases[] = {
        {10, 10.0, 6, 11.0, L"4(T)", L"1.00", L"10.0%"},
        {3.7, 20, 8.2, 15, L"5(T)", L"-5.00", L"-25.0%"},
        {5, 0, 1, 3, L"4(T)", L"3.00", L""},  // zero first value: no percentage
    };
    for (const auto& c : cases) {
        CLineData line = shapeLine(55, {});
        line.points = {{c.x0, c.y0}, {c.x1, c.y1}};
        const auto labels = drawtools::space_TimeLabels(line);
        EXPECT_EQ(labels.bars, c.bars);
        EXPECT_EQ(labels.difference, c.diff);
        EXPECT_EQ(labels.percent, c.pct);
    }
    CLineData one = shapeLine(55, {});
    one.points = {{1, 1}};
    EXPECT_EQ(drawtools::space_TimeLabels(one).bars, L"0(T)");
    Board board;
    CLineData zero = shapeLine(55, {{50, 50}, {150, 120}});
    zero.points = {{5, 0}, {1, 3}};
    EXPECT_TRUE(create_Tool(55, nullptr)->draw_Line(&board.dc, zero, false, false, false, false, false, false));
}

TEST_F(Shapes, BoxCountsBarsWhilePlacing) {
    Board board;
    CBoxLine box;
    CLineData line = shapeLine(56, {{50, 50}, {150, 120}});
    line.points = {{10, 5}, {6, 4}};
    line.draw_state = 1;
    ASSERT_TRUE(box.draw_Line(&board.dc, line, true, false, false, false, true, true));
    EXPECT_EQ(box.count_text, L"5");
    EXPECT_EQ(box.count_rect.left, 51);
    EXPECT_EQ(box.count_rect.top, 51);
}

TEST_F(Shapes, TriangleSideLengthsWhilePlacing) {
    Board board;
    CTriangle triangle;
    CLineData line = shapeLine(57, {{0, 0}, {30, 40}, {30, 0}});
    line.draw_state = 1;
    ASSERT_TRUE(triangle.draw_Line(&board.dc, line, true, false, false, false, true, true));
    EXPECT_EQ(triangle.label_texts[0], L"50");
    EXPECT_EQ(triangle.label_texts[1], L"40");
    EXPECT_EQ(triangle.label_texts[2], L"30");
    EXPECT_EQ(triangle.label_rects[0].left, 15);  // at the middle of p0-p1
    EXPECT_EQ(triangle.label_rects[1].left, 30);  // at p1
    // Complete: the closed triangle, no labels kept.
    line.draw_state = 2;
    ASSERT_TRUE(triangle.draw_Line(&board.dc, line, false, false, false, false, false, false));
    EXPECT_TRUE(triangle.label_rects[0].isEmpty());
}

TEST_F(Shapes, MarksPaintTheirPictureAndAreMovedWhole) {
    const auto file = testkit::testFolders().temp / ("mark_" + std::to_string(::getpid()) + ".png");
    plat::Image picture(10, 8);
    picture.fill(plat::rgb(0, 200, 0));
    ASSERT_TRUE(picture.save(file));
    CImgLine mark(file);
    std::filesystem::remove(file);
    CLineData line = shapeLine(22, {{100, 100}});
    EXPECT_EQ(mark.box_At({100, 100}), (plat::Rect{95, 96, 105, 104}));
    Board board;
    EXPECT_FALSE(mark.draw_Line(&board.dc, line, true, false, false, false, false, false));  // never in XOR
    EXPECT_EQ(board.at(100, 100), 0u);
    ASSERT_TRUE(mark.draw_Line(&board.dc, line, false, false, true, false, false, false));
    EXPECT_EQ(board.at(100, 100), plat::rgb(0, 200, 0));
    EXPECT_EQ(board.at(93, 94), 0x00FFFFFFu);  // dotted frame two pixels outside
    EXPECT_EQ(board.at(94, 94), 0u);
    EXPECT_TRUE(mark.hit_Test(nullptr, {95, 96}, line));
    EXPECT_FALSE(mark.hit_Test(nullptr, {105, 100}, line));
    EXPECT_EQ(mark.hit_ControlPoint(line, {100, 100}), -1);

    CImgLine missing(testkit::testFolders().temp / "no-such-picture.png");
    EXPECT_TRUE(missing.box_At({100, 100}).isEmpty());
    EXPECT_FALSE(missing.hit_Test(nullptr, {100, 100}, line));
}

}  // namespace
