// The value axis: tick choice of the linear, percentage and logarithmic
// kinds, the value/row mapping, layout by side, label texts and boxes, and
// the axis painted with its grid and cursor label.
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "self_coordinate.h"
#include "testkit/support/ui_home.h"
#include "theme.h"
#include "ui/message_ids.h"
#include "ui/window.h"
#include "value_axis_scale.h"
#include "y_coordinate.h"

namespace {

// An axis 400 rows high at the right of a graph, margins as laid out.
stValueAxisState axis400(double high, double low, int decimals) {
    // With these margins 375 of the 400 rows carry the range: high lands on row 20 and low on row
    // 395 (400 - 5). The rows expected from this axis in the tests below follow from those two
    // numbers.
    stValueAxisState axis;
    axis.rect = {0, 0, 60, 400};
    axis.top_margin = 20;
    axis.bottom_margin = 5;
    axis.high = high;
    axis.low = low;
    axis.decimals = decimals;
    axis.colours = {1, 2, 3, 4, 5, 6, 7, 8};
    return axis;
}

// Compares printed labels rather than doubles, so rounding noise in a computed tick such as 12 - 2
// * 0.2 does not matter, while the number of decimals does.
std::vector<std::wstring> texts(const stValueAxisState& axis, const std::vector<stTickPosition>& ticks) {
    std::vector<std::wstring> out;
    for (const auto& t : ticks) out.push_back(axis_TickText(axis, t.value));
    return out;
}

TEST(ValueAxisTicks, LinearStepOfTwoDecimalPrices) {
    const stValueAxisState axis = axis400(12.0, 10.0, 2);
    // 400 rows give 25 slots of 16 rows, and 2.00 is 200 cents, so a slot holds 8 cents. Twice
    // that, 16, is raised to a step of 20 cents. The 10 steps of the range stay under the limit of
    // 400 / 32 = 12.5, so the step is not doubled.
    EXPECT_DOUBLE_EQ(axis_TickStep(axis), 0.2);
    std::vector<stTickPosition> ticks;
    ASSERT_TRUE(gen_LinearTicks(axis, ticks));
    const std::vector<std::wstring> expected = {L"12.00", L"11.80", L"11.60", L"11.40", L"11.20", L"11.00",
                                                L"10.80", L"10.60", L"10.40", L"10.20", L"10.00"};
    EXPECT_EQ(texts(axis, ticks), expected);
    EXPECT_EQ(ticks.front().y, 20) << "high sits below the title line";
    EXPECT_EQ(ticks.back().y, 395) << "low sits above the bottom margin";
    // Rows grow from tick to tick because the generator counts down from high; two equal rows
    // would print labels on top of each other.
    for (std::size_t i = 1; i < ticks.size(); ++i) EXPECT_GT(ticks[i].y, ticks[i - 1].y);
}

TEST(ValueAxisTicks, RangeAcrossZeroStartsAtZeroAndGoesBothWays) {
    // Zero lies three quarters of the way down this range, near row 301, which leaves room for
    // ticks on both sides of it.
    const stValueAxisState axis = axis400(15.0, -5.0, 2);
    std::vector<stTickPosition> ticks;
    ASSERT_TRUE(gen_LinearTicks(axis, ticks));
    ASSERT_FALSE(ticks.empty());
    // The exact comparison holds because the first tick is 0 times the step; the ticks above zero
    // follow, then those below.
    EXPECT_EQ(ticks.front().value, 0.0);
    bool above = false, below = false;
    for (const auto& t : ticks) {
        above |= t.value > 0;
        below |= t.value < 0;
        EXPECT_NE(axis_TickText(axis, t.value), L"-0.00");
        // The loops on both sides of zero stop at the edges of the rectangle, not at high and low.
        // A tick may therefore lie in a margin, and the bounds are 0 and 400 instead of 20 and
        // 395.
        EXPECT_GE(t.y, 0);
        EXPECT_LE(t.y, 400);
    }
    EXPECT_TRUE(above);
    EXPECT_TRUE(below);

    // A value a rounding error off zero is printed as zero.
    stValueAxisState tiny = axis400(0.3, -0.1, 4);
    // The generators append to the list they are given, so a reused vector has to be cleared
    // first.
    ticks.clear();
    ASSERT_TRUE(gen_LinearTicks(tiny, ticks));
    for (const auto& t : ticks) {
        // 0.00005 is the generator's own snap distance: any tick nearer to zero than that has to
        // be exactly 0.
        if (std::abs(t.value) < 0.00005) { EXPECT_EQ(t.value, 0.0); }
    }
}

TEST(ValueAxisTicks, VolumeAxisShowsTheMultiplierAndDropsTicksBesideIt) {
    // 3.5e7 holds 35 millions, a two-digit count, so axis_UnitOf gives 100 and the labels are
    // divided by it.
    stValueAxisState axis = axis400(3.5e7, 2e6, 0);
    axis.unit_marker = true;
    std::vector<stTickPosition> ticks;
    ASSERT_TRUE(gen_LinearTicks(axis, ticks));
    ASSERT_GE(ticks.size(), 2u);
    // The multiplier tick is pushed before the values, so it comes first although it sits on the
    // lowest row, 395. The tick of high is therefore ticks[1].
    EXPECT_EQ(ticks.front().y, 395);
    EXPECT_EQ(ticks.front().colour, kMultiplierTickColour);
    // The multiplier tick carries the value 0, which axis_TickText turns into the multiplier text
    // once the unit is above 1.
    EXPECT_EQ(axis_TickText(axis, ticks.front().value), L"×100");
    EXPECT_EQ(axis_TickText(axis, ticks[1].value), L"350000") << "labels in hundreds";
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        // 16 rows is the distance the generator keeps free around the multiplier. The value 2e6
        // maps to row 395 itself and so has to be dropped.
        EXPECT_GE(std::abs(ticks[i].y - 395), 16) << ticks[i].value;
        EXPECT_NE(ticks[i].value, 2e6) << "the bottom tick would sit on the multiplier";
    }
    // Without the unit marker (a price axis) there is no multiplier tick.
    axis.unit_marker = false;
    ticks.clear();
    ASSERT_TRUE(gen_LinearTicks(axis, ticks));
    // With no multiplier tick the list opens with the tick of high.
    EXPECT_EQ(ticks.front().value, 3.5e7);
}

// An indicator's axis (机构筹码's money, a volume) over a range above zero
// labels whole steps, not the high and the high less whole steps; a price
// axis still starts at its high.
TEST(ValueAxisTicks, IndicatorAxisLabelsWholeSteps) {
    // Neither high is a round number, and both are below 1e6, so axis_UnitOf gives 1 for them. The
    // second range starts at exactly 0, which still counts as a range not crossing zero.
    for (const auto& [high, low] : {std::pair{896672.0, 96672.0}, std::pair{351234.0, 0.0}}) {
        SCOPED_TRACE(high);
        stValueAxisState axis = axis400(high, low, 0);
        axis.whole_steps = true;
        std::vector<stTickPosition> ticks;
        ASSERT_TRUE(gen_LinearTicks(axis, ticks));
        ASSERT_GE(ticks.size(), 2u);
        // The step is read back from the ticks, since the generator does not return it. A
        // multiplier tick of value 0 at the front would make the difference negative and fail the
        // next check.
        const double step = ticks[0].value - ticks[1].value;
        ASSERT_GT(step, 0);
        for (const stTickPosition& t : ticks) {
            // A whole step divides to an integer apart from rounding noise. With a step of 100000,
            // for example, 800000 passes and 796672 does not.
            EXPECT_NEAR(t.value / step, std::round(t.value / step), 1e-9) << t.value;
            EXPECT_LE(t.value, high);
            // The same slack of a millionth of a step that the generator allows its lowest tick.
            EXPECT_GE(t.value, low - step * 1e-6);
        }
        // Without whole_steps the same range starts at high itself, whatever its digits.
        axis.whole_steps = false;
        ticks.clear();
        ASSERT_TRUE(gen_LinearTicks(axis, ticks));
        EXPECT_EQ(ticks.front().value, high);
    }
}

TEST(ValueAxisTicks, PercentTicksAroundTheBase) {
    const stValueAxisState axis = axis400(11.0, 9.0, 2);
    std::vector<stTickPosition> ticks;
    // The ticks keep their prices here; calc_PercentTicks takes the base only as the starting
    // point and does not convert to percent.
    ASSERT_TRUE(calc_PercentTicks(axis, ticks, 10.0));
    ASSERT_FALSE(ticks.empty());
    EXPECT_DOUBLE_EQ(ticks.front().value, 10.0);
    // The base is the middle of 9 to 11, 187.5 of the 375 rows up: 395 - 187 = 208.
    EXPECT_EQ(ticks.front().y, 208);
    double highest = 0, lowest = 100;
    for (const auto& t : ticks) highest = std::max(highest, t.value), lowest = std::min(lowest, t.value);
    // The step is 0.2, so five steps each way reach 11.0 and 9.0. A sixth step up would leave the
    // rectangle at its top and a sixth down at its bottom.
    EXPECT_NEAR(highest, 11.0, 1e-9);
    EXPECT_NEAR(lowest, 9.0, 1e-9);
    // An empty base is refused before anything is appended, so the old ticks remain in the vector
    // and only the result is checked.
    EXPECT_FALSE(calc_PercentTicks(axis, ticks, kEmptyDouble));
}

TEST(ValueAxisTicks, LogTicksTreatALowBelowTheLimitAsOne) {
    // The scale runs from ln(high) = 2 to 0, because a low under 1e-6 counts as 1. The step is 2 /
    // 25 * 3 = 0.24.
    stValueAxisState axis = axis400(std::exp(2.0), 1e-7, 2);
    std::vector<stTickPosition> ticks;
    ASSERT_TRUE(gen_LogTicks(axis, ticks));
    ASSERT_EQ(ticks.size(), 9u);  // ln steps of 0.24 from 2 down to 0.08
    // The values of logarithmic ticks are logarithms, so the front is 2 and not e squared.
    EXPECT_NEAR(ticks.front().value, 2.0, 1e-9);
    EXPECT_NEAR(ticks.back().value, 0.08, 1e-9);
    EXPECT_EQ(ticks.front().y, 20);
    // The second run goes into its own vector so that the rows of both runs can be compared one by
    // one.
    axis.low = 1.0;  // ln 1 = 0: the same scale
    std::vector<stTickPosition> same;
    ASSERT_TRUE(gen_LogTicks(axis, same));
    ASSERT_EQ(same.size(), ticks.size());
    for (std::size_t i = 0; i < same.size(); ++i) EXPECT_EQ(same[i].y, ticks[i].y);
}

TEST(ValueAxisTicks, DegenerateAxesMakeNoTicks) {
    struct Case {
        const char* what;
        stValueAxisState axis;
    };
    // A span of 0 would give a step of 0 or a division by it, so each generator has to give up
    // before its loop.
    stValueAxisState flat = axis400(10, 10, 2);
    stValueAxisState inverted = axis400(9, 10, 2);
    stValueAxisState tiny = axis400(12, 10, 2);
    // 10 / 16 is 0 slots, and the number of slots is a divisor in the step.
    tiny.rect = {0, 0, 60, 10};  // under one tick of room
    stValueAxisState empty = axis400(kEmptyDouble, kEmptyDouble, 2);
    stValueAxisState negative_log = axis400(-1, -5, 2);
    const Case cases[] = {{"flat", flat}, {"inverted", inverted}, {"tiny", tiny}, {"empty", empty}};
    for (const auto& c : cases) {
        std::vector<stTickPosition> ticks;
        EXPECT_FALSE(gen_LinearTicks(c.axis, ticks)) << c.what;
        EXPECT_FALSE(calc_PercentTicks(c.axis, ticks, 10.0)) << c.what;
        EXPECT_FALSE(gen_LogTicks(c.axis, ticks)) << c.what;
        // A refused axis must leave the list untouched, not half filled. The vector is shared by
        // the three calls, so this covers all of them.
        EXPECT_TRUE(ticks.empty()) << c.what;
    }
    std::vector<stTickPosition> ticks;
    // Its high is -1; high alone decides here, as a low that is too small is replaced by 1.
    EXPECT_FALSE(gen_LogTicks(negative_log, ticks)) << "no logarithm of values not above 0";
}

TEST(ValueAxisMapping, RowsAndValuesBothWays) {
    stValueAxisState axis = axis400(12.0, 10.0, 2);
    EXPECT_EQ(axis_ValueToRow(axis, false, 12.0), 20);
    EXPECT_EQ(axis_ValueToRow(axis, false, 10.0), 395);
    // 11.0 is 1.0 above low at 187.5 rows per unit. The cut is made on the distance from the
    // bottom, so the row is 208 and not 207.
    EXPECT_EQ(axis_ValueToRow(axis, false, 11.0), 208);  // 395 - trunc(187.5)
    EXPECT_EQ(axis_ValueToRow(axis, false, 10.1016), 376);  // 395 - trunc(19.05)
    EXPECT_EQ(axis_ValueToRow(axis, true, 10.1016), 377);   // the half pixel rounds to the nearest row
    // The tolerance is needed because axis_RowToValue works partly in float.
    EXPECT_NEAR(axis_RowToValue(axis, 20), 12.0, 1e-5);
    EXPECT_NEAR(axis_RowToValue(axis, 395), 10.0, 1e-5);
    EXPECT_EQ(axis_ValueToRow(axis, false, kEmptyDouble), kNoValueRow);
    // The marker row turns back into the empty value, so a value without a row survives the trip
    // both ways.
    EXPECT_EQ(axis_RowToValue(axis, kNoValueRow), kEmptyDouble);

    // From here the same rectangle carries ln 100 down to ln 1. The value 10 is halfway in
    // logarithms and takes row 208, where 11.0 was on the linear axis.
    axis.mode = kAxisLog;
    axis.high = 100;
    axis.low = 1;
    EXPECT_EQ(axis_ValueToRow(axis, false, 100.0), 20);
    EXPECT_EQ(axis_ValueToRow(axis, false, 10.0), 208);
    // Row 208 stands for a whole pixel of values: it is 187 of 375 rows up, which gives about
    // 9.94, hence the wide tolerance.
    EXPECT_NEAR(axis_RowToValue(axis, 208), 10.0, 0.1);
    for (double v : {0.0, -3.0}) EXPECT_EQ(axis_ValueToRow(axis, false, v), kNoValueRow) << v;

    // With one end of the range empty there is no scale, and the row gives back the empty value.
    axis.high = kEmptyDouble;
    EXPECT_EQ(axis_RowToValue(axis, 100), kEmptyDouble);
}

TEST(ValueAxisLayout, RectangleAndCursorZoneBySideAndStyle) {
    struct Case {
        int side, style;
        plat::Rect axis, zone;
    };
    // The graph is 100 to 900 by 50 to 450 and the text 60 wide. A left strip starts as 40 to 100
    // and a right one as 900 to 960; the inset then trims it. The zone adds the 800 columns of the
    // graph to the strip. Side 2 is neither left, right nor hidden and is laid out at the right
    // without inset, even in style 6.
    const Case cases[] = {
        {kAxisLeft, 6, {42, 51, 100, 449}, {42, 51, 900, 449}},
        {kAxisLeft, kAxisStyleNoInset, {40, 50, 100, 450}, {40, 50, 900, 450}},
        {kAxisRight, 6, {901, 51, 959, 449}, {101, 51, 959, 449}},
        {kAxisRight, kAxisStyleNoInset, {900, 50, 960, 450}, {100, 50, 960, 450}},
        {kAxisHidden, 6, {}, {}},
        {2, 6, {900, 50, 960, 450}, {100, 50, 960, 450}},
    };
    for (const auto& c : cases) {
        stValueAxisState axis;
        axis.side = c.side;
        axis.style = c.style;
        set_AxisRect(axis, {100, 50, 900, 450}, 60);
        EXPECT_EQ(axis.rect, c.axis) << c.side << "/" << c.style;
        EXPECT_EQ(axis_CursorZone(axis), c.zone) << c.side << "/" << c.style;
        EXPECT_EQ(axis.graph_width, 800);
        EXPECT_EQ(axis.top_margin, 20);
        // An inset strip is 398 rows high and gets 398 / 80 = 4, a full one gets 5, and the empty
        // hidden rectangle falls back to the minimum of 2.
        EXPECT_EQ(axis.bottom_margin, std::max(2, axis.rect.height() / 80));
    }
}

TEST(ValueAxisLabels, UnitOfLargeValues) {
    // The unit has one zero for each digit of the count of millions: 1e6 has 1 and gives 10, 1e9
    // has 1000 and gives 10000. The sign does not matter, and the empty value runs into the cap of
    // 1e9.
    const std::pair<double, int> cases[] = {{0, 1},         {999999, 1},   {1e6, 10},     {3e6, 10},
                                            {3.5e7, 100},   {-3.5e7, 100}, {1e9, 10000}, {kEmptyDouble, 1000000000}};
    for (const auto& [high, unit] : cases) EXPECT_EQ(axis_UnitOf(high), unit) << high;
}

TEST(ValueAxisLabels, TickAndCursorTexts) {
    struct Case {
        int mode, decimals, multiplier;
        double high, value, base;
        std::wstring tick, cursor;
    };
    // The tick text takes a finished percentage and the cursor text a price with its base, so 3.25
    // is 3.25% on a tick but (3.25 - 10) / 10 = -67.5% at the cursor. Tick percentages have two
    // decimals, cursor ones the axis's own. A value of 0 becomes a multiplier text only where the
    // multiplier or the unit is above 1: 1e12 has the unit 1e7, and the text is capped at 100000.
    const Case cases[] = {
        {kAxisLinear, 2, 1, 12, 10.256, 0, L"10.26", L"10.26"},
        {kAxisLinear, 2, 1, 12, 0, 0, L"0.00", L"0.00"},
        {kAxisLinear, 2, 1, 12, kEmptyDouble, 0, L"", L"0.00"},  // the cursor shows 0 for no value
        {kAxisLinear, -1, 1, 12, 10, 0, L"", L""},
        {kAxisLinear, 0, 3, 500, 0, 0, L"×3", L"0"},
        {kAxisLinear, 0, 1, 3.5e7, 1.2e7, 0, L"120000", L"120000"},
        {kAxisLinear, 0, 1, 1e12, 0, 0, L"×100000", L"0"},
        {kAxisPercent, 3, 1, 12, 3.25, 10, L"3.25%", L"-67.500%"},
        {kAxisPercent, 2, 1, 12, 11, 0, L"11.00%", L""},  // no percentage of a zero base
    };
    for (const auto& c : cases) {
        stValueAxisState axis = axis400(c.high, 0, c.decimals);
        axis.mode = c.mode;
        axis.multiplier = c.multiplier;
        // axis_TickText has no case for the empty value, while axis_CursorText treats it as 0, so
        // only the cursor text is checked for it.
        if (!is_EmptyValue(c.value)) {
            EXPECT_EQ(axis_TickText(axis, c.value), c.tick) << c.value;
        }
        EXPECT_EQ(axis_CursorText(axis, c.value, c.base), c.cursor) << c.value;
    }
}

TEST(ValueAxisLabels, LabelBoxStaysInTheStrip) {
    stValueAxisState right;
    right.side = kAxisRight;
    right.rect = {901, 51, 959, 449};
    // A text 14 high around row 100 spans 93 to 107. The area to restore is two rows larger above
    // and below and one column wider on the side facing away from the graph.
    stLabelBox label = axis_LabelBox(right, 40, 14, 100);
    EXPECT_TRUE(label.fits);
    EXPECT_EQ(label.box, (plat::Rect{901, 93, 941, 107}));
    EXPECT_EQ(label.restore, (plat::Rect{901, 91, 942, 109}));
    EXPECT_EQ(axis_LabelBox(right, 80, 14, 100).box.right, 958) << "at most to the strip's right - 1";
    // Row 55 would put the top at 48, above the strip's 51, and row 445 the bottom at 452, below
    // its 449. The box is not moved to fit; it is only reported.
    EXPECT_FALSE(axis_LabelBox(right, 40, 14, 55).fits);
    EXPECT_FALSE(axis_LabelBox(right, 40, 14, 445).fits);

    stValueAxisState left;
    left.side = kAxisLeft;
    left.rect = {42, 51, 100, 449};
    // At the left the text is set against the strip's right edge, next to the graph: 100 - 40 =
    // 60.
    label = axis_LabelBox(left, 40, 14, 100);
    EXPECT_EQ(label.box, (plat::Rect{60, 93, 100, 107}));
    EXPECT_EQ(label.restore, (plat::Rect{59, 91, 100, 109}));
    // 100 - 80 = 20 lies outside the strip, so the left edge is held at 42 + 1.
    EXPECT_EQ(axis_LabelBox(left, 80, 14, 100).box.left, 43);
}

TEST(ValueAxisLabels, IndicatorNamesWithoutDecimals) {
    for (const wchar_t* name : {L"VOL", L"MAVOL", L"VOL1", L"AMOUNT", L"OPEN_INTEREST", L"机构筹码", L"RSI"})
        EXPECT_TRUE(is_IntegerIndicator(name)) << std::wstring(name).size();
    // Matching is case sensitive, so the lower-case name does not count, nor does an empty one.
    for (const wchar_t* name : {L"MACD", L"KDJ", L"vol", L""}) EXPECT_FALSE(is_IntegerIndicator(name));
    EXPECT_TRUE(is_VolumeIndicator(L"MAVOL"));
    // Volume names are the narrower group: AMOUNT is printed without decimals but is no volume.
    EXPECT_FALSE(is_VolumeIndicator(L"AMOUNT"));
}

// Bars of a chart: closes in cents, a base price and two decimals.
class FakeBars : public CGraphBasicData {
public:
    // The closes climb by 13 cents from 10.00 and wrap before 12.00, so the first bar and with it
    // the base price is exactly 10.00.
    FakeBars() : CGraphBasicData(nullptr) {
        for (int i = 0; i < 30; ++i) closes.push_back(1000 + (i * 13) % 200);
        first_index_ = 0;
        last_index_ = 29;
    }
    // Read from closes on each call, so a test that changes the first close also changes the base
    // price.
    double get_BasePrice() const override { return closes[static_cast<std::size_t>(first_index_)] / 100.0; }
    std::int64_t get_Int64Value(int index, const std::wstring& key) const override {
        // Only the close key is served; any other key or an index outside the bars gives the empty
        // value.
        if (key != L"ShouPanJia" || index < 0 || index >= static_cast<int>(closes.size())) return kEmptyInt64;
        return closes[static_cast<std::size_t>(index)];
    }
    std::vector<std::int64_t> closes;
};

// A window whose painting is supplied by the test. It counts finished paints, so repaint() can
// wait for a new one instead of for a fixed time.
class AxisWindow : public plat::Window {
public:
    std::function<void(plat::Canvas&, const plat::Rect&)> painter;
    int paints = 0;
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == plat::WM_PAINT && painter) {
            if (plat::Canvas* dc = paintCanvas()) {
                // The update rectangle is far larger than the window, so the painter cannot skip
                // anything as lying outside it.
                painter(*dc, {0, 0, 10000, 10000});
                ++paints;
                return 0;
            }
        }
        return plat::Window::handleMessage(m);
    }
    bool repaint() {
        const int before = paints;
        invalidate(true);
        // Waits for the count to pass the one taken before invalidate(); a paint that happened
        // earlier does not satisfy it.
        return testkit::pumpUntil([&] { return paints > before; });
    }
    // Destroyed here because virtual calls no longer reach this class's handleMessage once its
    // destructor has ended.
    ~AxisWindow() override { destroy(); }
};

class ValueAxisPaint : public ::testing::Test {
protected:
    void SetUp() override { testkit::uiApp(); }
    // A member, so it is built before SetUp() starts the application and outlives the windows a
    // test body creates.
    testkit::UiHome home_;
};

TEST_F(ValueAxisPaint, TicksGridAndCursorLabelOnTheWindow) {
    AxisWindow window;
    ASSERT_TRUE(window.create(nullptr, plat::Rect::fromSize(0, 0, 700, 420), plat::ws::Frameless | plat::ws::Visible));
    FakeBars bars;
    CY_Coordinate<FakeBars> axis(&window, &bars);
    axis.grid = true;
    const plat::Rect graph{10, 10, 600, 410};
    axis.set_Rect(graph);
    EXPECT_EQ(axis.set_Range(12.0, 10.0), 2);
    // The background is kept in a variable because the pixels between the grid dots are compared
    // with it later.
    const plat::Color back = IGetColor(L"BeiJingYanSe");
    window.painter = [&](plat::Canvas& dc, const plat::Rect& update) {
        dc.fillRect({0, 0, 700, 420}, back);
        axis.Paint(update, dc);
        axis.draw_GridDots(dc);
    };
    ASSERT_TRUE(window.repaint());
    const auto& ticks = axis.get_Ticks();
    ASSERT_EQ(ticks.size(), 11u);
    EXPECT_EQ(ticks.front().text, L"12.00");
    EXPECT_EQ(ticks.front().colour, kLinearTickColour);
    plat::Image shot = window.grab();
    // The mask drops the top byte, leaving the three colour bytes that pixelColor is compared on.
    const plat::Color dot = IGetColor(L"BianKuangYanSe") & 0xFFFFFF;
    const int left = axis.get_Rect().left;
    const int row = ticks[3].y;
    // The dots start two columns left of the strip and go on every third column, so left - 2 and
    // left - 5 are dots and left - 3 is a gap.
    EXPECT_EQ(shot.pixelColor(left - 2, row), dot);
    EXPECT_EQ(shot.pixelColor(left - 5, row), dot);
    EXPECT_EQ(shot.pixelColor(left - 3, row), back & 0xFFFFFF) << "one dot every three pixels";

    // The pointer over the graph puts the boxed value on the axis.
    axis.on_MouseMove(300, 200);
    const plat::Rect label = axis.get_LabelRect();
    ASSERT_FALSE(label.isEmpty());
    EXPECT_LE(label.top, 200);
    EXPECT_GE(label.bottom, 200);
    // Inside the box, below its frame and above the text.
    const plat::Point inside{left + 2, label.top + 3};
    const plat::Color label_back = IGetColor(L"K-YouBiaoBeiJingYanSe") & 0xFFFFFF;
    shot = window.grab();
    ASSERT_TRUE(shot.save(std::string(KLINE_SHOT_DIR) + "kline_value_axis.png"));
    // The label may reach the window only after further messages, so the pixel is polled rather
    // than read once.
    EXPECT_TRUE(testkit::pumpUntil([&] { return window.grab().pixelColor(inside.x, inside.y) == label_back; }));
    // Moving on restores the axis under the old label.
    axis.on_MouseMove(300, 300);
    // The new label is 100 rows lower, so the old point has to lose the label colour for the strip
    // to count as restored.
    EXPECT_TRUE(testkit::pumpUntil([&] { return window.grab().pixelColor(inside.x, inside.y) != label_back; }));
    shot = window.grab();
    // Writes to the same name as the earlier shot, so the picture that stays is the one after the
    // second move.
    ASSERT_TRUE(shot.save(std::string(KLINE_SHOT_DIR) + "kline_value_axis.png"));
}

TEST_F(ValueAxisPaint, PercentAndLogKindsAndTheHiddenAxis) {
    FakeBars bars;  // base price 10.00
    // Works without a window: ticks need only the rectangle, the range and the bars, and Paint()
    // is given a canvas below.
    CY_Coordinate<FakeBars> axis(nullptr, &bars);
    axis.set_Rect({10, 10, 600, 410});
    axis.set_Range(11.0, 9.0);
    axis.state.mode = kAxisPercent;
    ASSERT_TRUE(axis.update_Ticks());
    const auto& ticks = axis.get_Ticks();
    bool base_seen = false;
    for (const auto& t : ticks) {
        EXPECT_EQ(t.text.back(), L'%');
        EXPECT_NE(t.text.front(), L'-') << "below the base the numbers stay positive";
        if (t.text == L"0.00%") {
            base_seen = true;
            EXPECT_EQ(t.colour, axis.state.colours[AXIS_TEXT]);
        }
    }
    EXPECT_TRUE(base_seen);
    // The order is that of calc_PercentTicks: the base, then the ticks above it, then those below.
    // The second is therefore a rise and the last a fall.
    EXPECT_EQ(ticks.front().colour, axis.state.colours[AXIS_TEXT]) << "the base comes first";
    EXPECT_EQ(ticks[1].colour, axis.state.colours[AXIS_RISE]);
    EXPECT_EQ(ticks.back().colour, axis.state.colours[AXIS_FALL]);

    bars.closes[0] = 0;  // a zero base: no percentages rather than a division
    EXPECT_FALSE(axis.update_Ticks());
    EXPECT_TRUE(axis.get_Ticks().empty());

    // The first close is still 0 here; a logarithmic axis has no use for the base price and gets
    // its ticks all the same.
    axis.state.mode = kAxisLog;
    ASSERT_TRUE(axis.update_Ticks());
    // The tick holds ln 11, and its label is raised back to the price.
    EXPECT_EQ(axis.get_Ticks().front().text, L"11.00");

    axis.state.side = kAxisHidden;
    // The side takes effect on the rectangle only when it is laid out again.
    axis.set_Rect({10, 10, 600, 410});
    EXPECT_TRUE(axis.get_Rect().isEmpty());
    EXPECT_FALSE(axis.update_Ticks());
    plat::Image image(700, 420);
    plat::Canvas dc(image);
    dc.fillRect({0, 0, 700, 420}, 0);
    // The pointer is put over the graph so that a cursor label would be drawn if the hidden side
    // did not prevent it.
    axis.cursor_point = {300, 200};
    axis.Paint({0, 0, 700, 420}, dc);
    for (int x = 0; x < 700; x += 7)
        for (int y = 0; y < 420; y += 7) ASSERT_EQ(image.pixelColor(x, y), 0u) << x << "," << y;
}

}  // namespace
