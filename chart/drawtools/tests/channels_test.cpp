// Channels and forks: constructions, pixel probes and hit tests.

#include "chart/drawtools/channels.h"

#include <gtest/gtest.h>

#include "chart/drawtools/tool_registry.h"
#include "probe_canvas.h"
#include "ui/canvas.h"
#include "ui/image.h"

using plat::Point;

namespace {


// Builds a finished record: draw_state is 2, and the placing test below sets it to 1 itself.
// last_pixel_points stays empty, so a test that erases must fill it first. Lines extended to the
// right end at the rectangle's edge, x = 400.
CLineData channelLine(int type, std::vector<Point> pts) {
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

// The image lies as far from the line a-b as c does, on the other side: (30, 70) is 20 below y =
// 50 and lands on (30, 30).
TEST(Channels, MirrorPoint) {
    struct {
        Point a, b, c, out;
    } cases[] = {
        {{0, 50}, {100, 50}, {30, 70}, {30, 30}},     // horizontal mirror line
        {{50, 0}, {50, 100}, {70, 30}, {30, 30}},     // vertical
        {{0, 0}, {100, 100}, {100, 0}, {0, 100}},     // the diagonal
        {{0, 0}, {100, 100}, {50, 50}, {50, 50}},     // on the line: itself
    };
    for (const auto& c : cases) {
        Point out;
        drawtools::mirror_Point(c.a, c.b, c.c, out);
        EXPECT_EQ(out, c.out) << c.c.x << "," << c.c.y;
    }
}

// Each case is drawn once on its own board, then probed for colour and for hits. The expected rows
// follow from the anchors: the price channel has parallels 40 pixels either side of y = 100, the
// multiple channel divides its 40 pixels into quarters, and the fence repeats its 1-pixel step 49
// times each way, from 51 to 149. A fork whose first anchor is the midpoint of the other two shows
// just the segment between those.
TEST(Channels, PixelProbesAndHits) {
    struct Case {
        const char* name;
        int type;
        std::vector<Point> points;
        bool drawn;
        std::vector<Point> lit, dark, hits, misses;
    } cases[] = {
        {"price channel", 17, {{100, 100}, {200, 100}, {150, 140}}, true, {{300, 100}, {300, 140}, {300, 60}},
         {{300, 120}}, {{390, 61}, {390, 139}, {5, 100}}, {{390, 120}}},
        {"price channel on one pixel", 17, {{100, 100}, {100, 100}, {150, 140}}, false, {}, {{100, 150}}, {}, {}},
        {"price channel with two anchors", 17, {{100, 100}, {200, 100}}, true, {{300, 100}}, {{300, 140}}, {},
         {{300, 100}}},
        {"pitchfork opening right", 51, {{50, 100}, {150, 50}, {150, 150}}, true, {{300, 100}, {300, 50}, {300, 150}},
         {{30, 100}}, {{350, 100}, {350, 51}}, {{30, 100}}},
        {"pitchfork opening left", 51, {{250, 100}, {150, 50}, {150, 150}}, true, {{30, 100}, {30, 50}}, {{300, 100}},
         {{30, 101}}, {{300, 100}}},
        {"pitchfork without median slope", 51, {{150, 100}, {100, 50}, {200, 150}}, true, {{125, 75}, {150, 100}},
         {{300, 100}}, {{125, 76}, {175, 125}}, {{300, 100}}},
        {"pitchfork with four anchors", 51, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}, false, {}, {}, {}, {}},
        {"multiple channel", 52, {{100, 100}, {200, 100}, {150, 140}}, true,
         {{300, 100}, {300, 110}, {300, 120}, {300, 130}, {300, 140}}, {{300, 90}, {300, 150}}, {{380, 131}},
         {{380, 150}}},
        {"multiple channel, third anchor at x 0", 52, {{100, 100}, {200, 100}, {0, 140}}, true, {{300, 100}},
         {{300, 140}}, {{300, 100}}, {{300, 140}}},
        {"fence one pixel apart", 53, {{100, 100}, {200, 100}, {150, 99}}, true, {{300, 51}, {300, 100}, {300, 149}},
         {{300, 50}, {300, 150}}, {{300, 51}}, {{300, 160}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board board;
        CLineData line = channelLine(c.type, c.points);
        auto tool = create_Tool(c.type, nullptr);
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->draw_Line(&board.dc, line, false, false, false, false, false, false), c.drawn);
        for (Point p : c.lit) EXPECT_EQ(board.at(p.x, p.y), kRed) << p.x << "," << p.y;
        for (Point p : c.dark) EXPECT_EQ(board.at(p.x, p.y), 0u) << p.x << "," << p.y;
        // Several hit points sit a pixel off the line, such as (390, 61) for the parallel at 60,
        // so they cover the tolerance too.
        for (Point p : c.hits) EXPECT_TRUE(tool->hit_Test(&board.dc, p, line)) << p.x << "," << p.y;
        for (Point p : c.misses) EXPECT_FALSE(tool->hit_Test(&board.dc, p, line)) << p.x << "," << p.y;
    }
}

TEST(Channels, Constructions) {
    CLineData line = channelLine(51, {});
    std::vector<Point> fork{{50, 100}, {150, 50}, {150, 150}};
    CAndrewFork::build_Points(fork, line);
    ASSERT_EQ(fork.size(), 24u);
    EXPECT_EQ(fork[3], (Point{400, 100}));   // the median's end
    EXPECT_EQ(fork[6], fork[7]);             // each extra point twice
    std::vector<Point> unplaced{{50, 100}, {150, 50}, {150, 0}};
    CAndrewFork::build_Points(unplaced, line);
    // A third anchor with y 0 counts as not yet placed, so the list keeps its three anchors and
    // gains nothing.
    EXPECT_EQ(unplaced.size(), 3u);

    std::vector<Point> multi{{100, 100}, {200, 100}, {150, 100}};  // p2 on the middle: five coincident lines
    CMultiplePath::build_Points(multi, line);
    ASSERT_EQ(multi.size(), 11u);
    for (std::size_t i = 3; i < multi.size(); ++i) EXPECT_EQ(multi[i].y, 100);

    std::vector<Point> fence{{100, 100}, {200, 100}, {150, 99}};
    CFenceLine::build_Points(fence, line);
    // Three anchors plus 49 lines on either side with two ends each: 3 + 2 x 49 x 2 = 199.
    EXPECT_EQ(fence.size(), 199u);
    // The record has no anchors here, so the hit test must answer before it reads an anchor or the
    // null canvas.
    EXPECT_FALSE(create_Tool(53, nullptr)->hit_Test(nullptr, {300, 100}, line));
}

// Plays two steps of a mouse move: the first XOR call draws the parallel at 140, the second erases
// it and draws the one at 160. A centre line XORed twice would cancel itself, so red there shows
// the solid stroke. Quarter lines for 160 would fall on 115, 130 and 145, clear of the probe at
// 140.
TEST(Channels, ThirdAnchorPlacingKeepsTheCentreLine) {
    Board board;
    auto tool = create_Tool(52, nullptr);
    CLineData line = channelLine(52, {{100, 100}, {200, 100}, {150, 140}});
    line.draw_state = 1;
    ASSERT_TRUE(tool->draw_Line(&board.dc, line, true, false, false, false, false, true));
    line.last_pixel_points = line.pixel_points;
    line.pixel_points[2] = {150, 160};
    ASSERT_TRUE(tool->draw_Line(&board.dc, line, true, true, false, false, false, true));
    EXPECT_EQ(board.at(300, 100), kRed);  // drawn solid both times
    EXPECT_EQ(board.at(300, 140), 0u);    // old parallel erased
    EXPECT_EQ(board.at(300, 160), kRed);
}

}  // namespace
