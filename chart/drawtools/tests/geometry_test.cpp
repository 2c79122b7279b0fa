// The line record, the shared geometry and the tool table.

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <typeinfo>

#include <cxxabi.h>
#include <gtest/gtest.h>

#include "chart/drawtools/draw_line_funcs.h"
#include "chart/drawtools/line_data.h"
#include "chart/drawtools/line_geometry.h"
#include "chart/drawtools/tool_registry.h"

using plat::Point;

namespace {

struct SegmentCase {
    Point cursor, a, b;
    bool hit;
};

// Two conditions must both hold: a distance strictly below 3 pixels from the line through a and b,
// and a cursor inside their bounding box grown by 3. The box includes its left edge and excludes
// its right one, so for ends 0 and 100 x may run from -3 to 102. Without the box, (110,0) would
// hit, its distance to the extended line being zero.
TEST(SegmentHit, DistanceAndBoxRules) {
    const SegmentCase cases[] = {
        {{50, 2}, {0, 0}, {100, 0}, true},     // 2 pixels off a horizontal segment
        {{50, 3}, {0, 0}, {100, 0}, false},    // exactly 3 pixels is a miss
        {{50, -2}, {0, 0}, {100, 0}, true},
        {{50, -3}, {0, 0}, {100, 0}, false},
        {{12, 7}, {0, 0}, {30, 10}, true},     // |-10*12 + 30*7| / sqrt(1000) = 2.85: hit
        {{6, 0}, {0, 0}, {30, 10}, true},      // 60 / 31.6 = 1.9: hit
        {{10, 0}, {0, 0}, {30, 10}, false},    // 100 / 31.6 = 3.16: miss
        {{-3, 0}, {0, 0}, {100, 0}, true},     // left edge of the box included
        {{103, 0}, {0, 0}, {100, 0}, false},   // right edge excluded
        {{110, 0}, {0, 0}, {100, 0}, false},   // on the extended line, beyond the end
        {{5, 5}, {5, 5}, {5, 5}, true},        // coinciding ends: distance to the end
        {{7, 5}, {5, 5}, {5, 5}, true},
        {{5, 7}, {5, 5}, {5, 5}, true},
        {{7, 7}, {5, 5}, {5, 5}, true},        // 2.83
        {{8, 5}, {5, 5}, {5, 5}, false},       // 3: miss (and outside the box)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cursor.x << "," << c.cursor.y);
        EXPECT_EQ(drawtools::segment_Hit(c.cursor, c.a, c.b), c.hit);
    }
}

// Each anchor answers to a square from 4 pixels before it to 3 pixels after it, in both
// directions. For an anchor at 100 that is 96 to 103. Neighbours 4 pixels apart overlap, and there
// the lower index is returned.
TEST(ControlPoint, SquareOfFourAndLowestIndexWins) {
    const std::vector<Point> pts{{100, 100}, {104, 100}, {200, 50}};
    struct {
        Point cursor;
        int index;
    } cases[] = {
        {{96, 96}, 0},   // x-4, y-4 hits
        {{103, 103}, 0}, // overlap of 0 and 1: the lower index
        {{104, 100}, 1}, // x+4 of anchor 0 misses it, lands on 1
        {{108, 100}, -1},
        {{200, 46}, 2},
        {{200, 54}, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(drawtools::control_PointAt(pts, c.cursor), c.index);
    // No anchors gives the same -1 as a miss.
    EXPECT_EQ(drawtools::control_PointAt({}, {0, 0}), -1);
}

// e0 lies on p0's side and e1 on p1's side, so swapping the anchors swaps the ends. In the last
// row the line has slope -2 through (100,100): at x = 0 it would be at y = 300, outside the
// rectangle, so it is cut at the bottom instead, where x = 50, and at the top, where x = 150.
TEST(ExtendLine, EndsOnTheRectangle) {
    const plat::Rect r{0, 0, 400, 200};
    struct {
        Point p0, p1, e0, e1;
    } cases[] = {
        {{50, 10}, {50, 100}, {50, 0}, {50, 200}},     // vertical downwards
        {{50, 100}, {50, 10}, {50, 200}, {50, 0}},     // vertical upwards
        {{50, 50}, {50, 50}, {50, 200}, {50, 0}},      // one pixel: vertical pair
        {{10, 60}, {90, 60}, {0, 60}, {400, 60}},      // horizontal
        {{90, 60}, {10, 60}, {400, 60}, {0, 60}},
        {{100, 50}, {200, 100}, {0, 0}, {400, 200}},   // slope 1/2 through the corners
        {{200, 100}, {100, 50}, {400, 200}, {0, 0}},
        {{100, 100}, {110, 80}, {50, 200}, {150, 0}},  // slope -2: starts at the bottom, p0's side
    };
    for (const auto& c : cases) {
        Point e0, e1;
        drawtools::extend_Line(r, c.p0, c.p1, e0, e1);
        EXPECT_EQ(e0, c.e0) << c.p0.x << "," << c.p0.y << " " << c.p1.x << "," << c.p1.y;
        EXPECT_EQ(e1, c.e1);
    }
}

// A sloping ray is carried to the top or bottom edge, even if that takes it past the side. From
// (300,100) through (390,50) it goes 90 right for every 50 up, so 100 up ends at x = 480. A level
// ray stops at the side edge. Callers therefore have to clip when painting.
TEST(ExtendRay, LeavesThroughTheEdgeAhead) {
    const plat::Rect r{0, 0, 400, 200};
    struct {
        Point p0, p1, end;
    } cases[] = {
        {{100, 100}, {200, 50}, {300, 0}},     // up and right: top edge
        {{300, 100}, {350, 50}, {400, 0}},
        {{300, 100}, {390, 50}, {480, 0}},     // beyond the right edge: the clip cuts it
        {{100, 100}, {50, 150}, {0, 200}},     // down and left: bottom edge
        {{100, 100}, {150, 100}, {400, 100}},  // horizontal right
        {{100, 100}, {50, 100}, {0, 100}},
        {{100, 100}, {100, 40}, {100, 0}},     // vertical up
        {{100, 100}, {100, 140}, {100, 200}},
    };
    for (const auto& c : cases) {
        Point end;
        drawtools::extend_Ray(c.p0, c.p1, end, r);
        EXPECT_EQ(end, c.end) << c.p1.x << "," << c.p1.y;
    }
}

// d is where the line through c parallel to a-b meets the line through b parallel to a-c. With
// a->c vertical, slope 1 replaces the second direction: y = 40 + x/2 meets y = x - 50 at x = 180,
// y = 130. The shift cases use c + (b - a) instead.
TEST(ParallelPoint, CornerOrShift) {
    struct {
        Point a, b, c, d;
    } cases[] = {
        {{0, 0}, {100, 0}, {0, 50}, {100, 50}},      // horizontal a->b: shift
        {{0, 0}, {0, 100}, {30, 0}, {30, 100}},      // vertical a->b: shift
        {{0, 0}, {100, 50}, {0, 40}, {180, 130}},    // a->c vertical: slope 1 stands for it
        {{0, 0}, {100, 100}, {100, 0}, {200, 100}},  // parallelogram corner
        {{0, 0}, {100, 100}, {50, 50}, {150, 150}},  // c on a-b: no corner, shifted
    };
    for (const auto& c : cases) {
        Point d;
        // The order of arguments differs from the table: b, c, the result, then a.
        drawtools::parallel_Point(c.b, c.c, d, c.a);
        EXPECT_EQ(d, c.d) << c.c.x << "," << c.c.y;
    }
}

TEST(Geometry, HandleRectsAndDisplayValue) {
    // The list starts with three stale entries, so a final size of one shows that handle_Rects
    // replaces the contents and does not append.
    std::vector<drawtools::st_HandleRect> out(3);
    drawtools::handle_Rects({{10, 20}}, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].rect, (plat::Rect{5, 15, 15, 25}));
    EXPECT_FALSE(out[0].grabbed);
    // Values are divided by 100 when the name contains VOL, be it at the start, at the end or
    // before a digit. Other names leave the value as it is.
    EXPECT_DOUBLE_EQ(drawtools::to_DisplayValue(12345, "VOL"), 123.45);
    EXPECT_DOUBLE_EQ(drawtools::to_DisplayValue(12345, "MAVOL"), 123.45);
    EXPECT_DOUBLE_EQ(drawtools::to_DisplayValue(12345, "VOL1"), 123.45);
    EXPECT_DOUBLE_EQ(drawtools::to_DisplayValue(12345, "MACD"), 12345);
}

TEST(Geometry, PensKeepPatternsWide) {
    struct {
        int style, width;
        bool exact;
        float pen_width;
        plat::PenStyle pen_style;
    } cases[] = {
        {2, 1, false, 1, plat::PenStyle::Dot},   // cosmetic dotted
        {2, 2, false, 3, plat::PenStyle::Dot},   // geometric, one wider
        {1, 3, false, 4, plat::PenStyle::Dash},
        {2, 2, true, 2, plat::PenStyle::Dot},    // arrows keep their width
        {0, 3, false, 3, plat::PenStyle::Solid}, // solid keeps its width
    };
    // Only a patterned pen wider than 1 gains a pixel, and the exact flag turns that off. The
    // second argument of line_Pen swaps the line's own colour for a fixed one, whatever the style
    // and width.
    for (const auto& c : cases) {
        CLineData line;
        line.style = c.style;
        line.line_width = c.width;
        line.color = plat::rgb(1, 2, 3);
        const plat::Pen pen = drawtools::line_Pen(line, false, c.exact);
        EXPECT_EQ(pen.width, c.pen_width);
        EXPECT_EQ(pen.style, c.pen_style);
        EXPECT_EQ(pen.color, plat::rgb(1, 2, 3));
        EXPECT_EQ(drawtools::line_Pen(line, true, c.exact).color, plat::Color(0x00FF0000));
    }
}

TEST(LineRecord, CopiesLeaveBlockResultsBehind) {
    CLineData src;
    src.points = {{1, 2}, {3, 4}};
    src.regression_data.resize(3);
    src.midas_data.resize(2);
    src.label = L"箱体";
    src.text = L"注";
    // Copy construction takes the anchors and the user's text but starts with empty computed
    // results and an empty label, so whoever needs those in the copy has to compute them again.
    CLineData copy(src);
    EXPECT_EQ(copy.points, src.points);
    EXPECT_EQ(copy.text, L"注");
    EXPECT_TRUE(copy.regression_data.empty());
    EXPECT_TRUE(copy.midas_data.empty());
    EXPECT_TRUE(copy.label.empty());

    // Assignment differs from construction: the target keeps the computed results and label it
    // already had. Here the five entries survive although the source holds three.
    CLineData assigned;
    assigned.regression_data.resize(5);
    assigned.label = L"keep";
    assigned = src;
    EXPECT_EQ(assigned.regression_data.size(), 5u);
    EXPECT_EQ(assigned.label, L"keep");
    EXPECT_EQ(assigned.points, src.points);
}

TEST(LineRecord, MappingComparesFivePositionDoubles) {
    st_CoordMapping a{10, 5, 100, 0, 101};
    // The spare fields and right may differ and the mappings still count as the same. One more bar
    // is enough to make them different, so a newly arrived bar does not pass for an unchanged
    // view.
    st_CoordMapping b = a;
    b.spare1 = 7;
    b.spare2 = 8;
    b.right = 300;
    EXPECT_TRUE(is_SameMapping(a, b));
    b.bar_count = 102;
    EXPECT_FALSE(is_SameMapping(a, b));
}

TEST(LineRecord, StyleDefaultsFollowTheKindOfLine) {
    // The defaults are shared by the whole process and read when a CLineData is constructed. They
    // are saved here and put back below, or later tests would start with these colours. For the
    // same reason each line below is constructed after the remember_StyleDefaults call whose
    // effect it checks.
    const LineStyleDefaults saved = line_StyleDefaults();
    CLineData text_note;
    text_note.type = 20;
    text_note.text_color = plat::rgb(1, 1, 1);
    text_note.font.height = 20;
    text_note.color = plat::rgb(9, 9, 9);
    remember_StyleDefaults(text_note);
    CLineData trend;
    EXPECT_EQ(trend.color, saved.color);  // a text style leaves the pen alone
    EXPECT_EQ(trend.text_color, plat::rgb(1, 1, 1));
    EXPECT_EQ(trend.font.height, 20);

    trend.color = plat::rgb(0, 200, 0);
    trend.line_width = 1;
    trend.style = 2;
    trend.text_color = plat::rgb(5, 5, 5);
    remember_StyleDefaults(trend);
    CLineData next;
    EXPECT_EQ(next.color, plat::rgb(0, 200, 0));
    EXPECT_EQ(next.line_width, 1);
    EXPECT_EQ(next.style, 2);
    EXPECT_EQ(next.text_color, plat::rgb(1, 1, 1));  // a pen style leaves the text alone
    line_StyleDefaults() = saved;
    EXPECT_EQ(CLineData().control_point_color, plat::Color(0x00FF00FF));
    EXPECT_EQ(CLineData().type, 2);
}

TEST(ToolTable, AnchorsNamesAndArguments) {
    // Lists only the types that do not take two anchors; a type missing here is expected to need
    // 2.
    const std::map<int, std::set<int>> anchors_of = {
        {1, {6, 13, 20, 22, 23, 24, 40, 65}},
        {3, {5, 9, 17, 38, 42, 51, 52, 53, 57, 58, 62}},
        {4, {25, 37}},
        {5, {29}},
        {6, {19, 26, 47, 48}},
        {7, {28}},
        {9, {27}},
    };
    // The types whose table row sets owns_line.
    const std::set<int> owning = {30, 31, 32, 33, 35, 38, 39, 40, 42, 49, 50, 61, 66};
    ASSERT_EQ(tool_Specs().size(), 66u);
    for (int type = 1; type <= 66; ++type) {
        int expected = 2;
        for (const auto& [n, types] : anchors_of)
            if (types.count(type)) expected = n;
        EXPECT_EQ(count_Anchors(type), expected) << type;
        const ToolSpec* spec = tool_Spec(type);
        ASSERT_NE(spec, nullptr);
        EXPECT_EQ(spec->type, type);
        EXPECT_EQ(spec->owns_line, owning.count(type) == 1) << type;
        EXPECT_NE(std::wcslen(spec->bar_text), 0u);
    }
    // The nearest numbers outside 1 to 66, and a negative one. Each lookup answers with zero, null
    // or an empty text, so callers can pass an unknown type but must check the result.
    for (int bad : {0, -1, 67}) {
        EXPECT_EQ(count_Anchors(bad), 0);
        EXPECT_EQ(tool_Spec(bad), nullptr);
        EXPECT_EQ(create_Tool(bad, nullptr), nullptr);
        EXPECT_TRUE(tool_BarText(bad).empty());
    }
    // One class, told apart by its construction argument.
    for (int type : {10, 11, 15}) {
        EXPECT_STREQ(tool_Spec(type)->class_name, "CPercentLine");
        EXPECT_EQ(tool_Spec(type)->arg1, type);
    }
    EXPECT_STREQ(tool_Spec(22)->image, "pic/arrow-red.png");
    EXPECT_STREQ(tool_Spec(23)->image, "pic/arrow-green.png");
    EXPECT_EQ(tool_Spec(35)->arg1, 1.0);
    EXPECT_EQ(tool_Spec(35)->arg2, 2.0);
    EXPECT_EQ(tool_Spec(41)->arg1, 10);
    EXPECT_EQ(tool_Spec(49)->arg1, 1);
    EXPECT_EQ(tool_Spec(50)->arg1, 0);
    EXPECT_EQ(tool_BarText(1), L"线段");
    EXPECT_EQ(tool_BarText(66), L"价格签条");
    EXPECT_EQ(get_ToolName(23), L"下跌标记");
    // Type 24 does have a bar text, as the loop above checked for every type, so get_ToolName and
    // tool_BarText are not interchangeable.
    EXPECT_TRUE(get_ToolName(24).empty());
}

TEST(ToolTable, FactoryMakesTheBuiltToolsAndSetsOwners) {
    // A made-up address that must not be dereferenced. It only has to be non-null, so that a null
    // owner afterwards shows that create_Tool did not pass it on for these types.
    CDrawLine* fake_owner = reinterpret_cast<CDrawLine*>(0x10);
    for (int type = 1; type <= 6; ++type) {
        auto tool = create_Tool(type, fake_owner);
        ASSERT_NE(tool, nullptr) << type;
        EXPECT_EQ(tool->owner, nullptr) << type;  // straight lines convert nothing themselves
    }
}

// A row names its class twice, as text and as the class its maker builds:
// the two must agree.
TEST(ToolTable, EachRowMakesTheClassItNames) {
    for (const ToolSpec& spec : tool_Specs()) {
        const auto tool = create_Tool(spec.type, nullptr);
        ASSERT_NE(tool, nullptr) << spec.type;
        int status = 0;
        // typeid on a reference to a polymorphic object gives the class actually built, not the
        // base class that create_Tool returns.
        const auto& made = *tool;
        // With a null output buffer, __cxa_demangle allocates the name with malloc, so it has to
        // be released with free.
        char* name = abi::__cxa_demangle(typeid(made).name(), nullptr, nullptr, &status);
        ASSERT_EQ(status, 0) << spec.type;
        // EXPECT rather than ASSERT: a mismatch must not leave the function before the name is
        // freed.
        EXPECT_EQ(std::string(name), spec.class_name) << spec.type;
        std::free(name);
    }
}

}  // namespace
