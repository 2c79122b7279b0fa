// The value axis rows and labels of the time-share, and the price view's
// points, sticks, day gaps, selection marks and hit tests; flat stretches
// drawn as one stroke.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "full_width.h"
#include "minute_fixture.h"
#include "segment_ends.h"
#include "testkit/support/ui_home.h"
#include "theme.h"
#include "time_chart_view.h"
#include "time_share_ticks.h"
#include "ui/image.h"

namespace {

using tstest::at;
using tstest::day;
using tstest::minute;

TEST(TimeShareTicks, RowsAreSymmetricAroundThePreviousClose) {
    struct Case {
        int height;
        double high, low;
        std::int64_t prev_close;
        std::vector<double> values;  // upwards from the close, then downwards
    };
    const Case cases[] = {
        {100, 11.0, 9.0, 1000, {10.0, 10.5, 11.0, 9.5, 9.0}},  // 4 rows: two ticks each side
        {47, 11.0, 9.0, 1000, {10.0, 11.0, 9.0}},              // 1 row counts as 2
        // Eight rows want a step of half a unit: one unit, so fewer ticks.
        {200, 10.02, 9.98, 1000, {10.0, 10.01, 10.02, 9.99, 9.98}},
    };
    for (const auto& c : cases) {
        std::vector<stTimeShareTick> ticks;
        ASSERT_TRUE(calc_TimeShareTicks(0, c.height, c.high, c.low, c.prev_close, 2, ticks)) << c.height;
        ASSERT_EQ(ticks.size(), c.values.size()) << c.height;
        for (std::size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i].value, c.values[i], 1e-9) << i;
        EXPECT_EQ(ticks[0].row, static_cast<int>(c.height / 2.0 + 0.5));
        EXPECT_EQ(ticks[0].direction, TICK_FLAT);
        EXPECT_EQ(ticks[1].direction, TICK_RISING);
        EXPECT_EQ(ticks.back().direction, TICK_FALLING);
        EXPECT_EQ(ticks.back().row, c.height);
    }
    std::vector<stTimeShareTick> none;
    EXPECT_FALSE(calc_TimeShareTicks(0, 100, 11, 9, kEmptyInt64, 2, none));
    EXPECT_FALSE(calc_TimeShareTicks(0, 100, 11, 9, 1200, 2, none));  // close outside the range
    EXPECT_FALSE(calc_TimeShareTicks(0, 23, 11, 9, 1000, 2, none));
    EXPECT_TRUE(none.empty());
}

TEST(TimeShareTicks, LabelsEmphasisScalingAndPercentages) {
    const stAxisColours colours{1, 2, 3, 4};
    std::vector<stTimeShareTick> ticks;
    ASSERT_TRUE(calc_TimeShareTicks(0, 100, 11.0, 9.0, 1000, 2, ticks));
    const auto price = build_PriceLabels(ticks, 11.0, 2, 1000, colours);
    ASSERT_EQ(price.size(), 5u);
    const std::vector<std::wstring> texts = {L"10.00", L"10.50", L"11.00", L"9.50", L"9.00"};
    const std::vector<bool> emphasised = {true, false, true, false, true};
    const std::vector<plat::Color> colour = {2, 1, 1, 3, 3};
    for (std::size_t i = 0; i < price.size(); ++i) {
        EXPECT_EQ(price[i].text, texts[i]);
        EXPECT_EQ(price[i].noon_break, emphasised[i]) << i;
        EXPECT_EQ(price[i].colour, colour[i]) << i;
    }
    const auto percent = build_PercentLabels(ticks, 2, 1000, colours);
    // The size of the change, unsigned both ways: the colour tells a fall.
    const std::vector<std::wstring> ptexts = {L"0.00%", L"5.00%", L"10.00%", L"5.00%", L"10.00%"};
    const std::vector<plat::Color> pcolour = {4, 1, 1, 3, 3};
    for (std::size_t i = 0; i < percent.size(); ++i) {
        EXPECT_EQ(percent[i].text, ptexts[i]);
        EXPECT_EQ(percent[i].colour, pcolour[i]) << i;
        EXPECT_FALSE(percent[i].noon_break);
    }

    struct Case {
        double value, high;
        bool percent;
        int digits;
        std::wstring text;
    };
    const Case cases[] = {
        {12345678, 25000000, false, 0, L"123457"},  // divided by 100
        {0, 25000000, false, 0, L"\u00D7100"},
        {0, 5e12, false, 0, L"\u00D7100000"},      // the multiplier is capped
        {1.0, 0, true, 2, L"1.00%"},
        {-3.456, 10, false, 3, L"-3.456"},
        {0, 10, false, 2, L"0.00"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_AxisLabel(c.value, c.high, c.percent, c.digits), c.text) << c.value;
}

TEST(FullWidth, CapitalsAndDigitsOnly) {
    const std::pair<wchar_t, wchar_t> cases[] = {{L'A', L'\uFF21'}, {L'Z', L'\uFF3A'}, {L'0', L'\uFF10'},
                                                 {L'9', L'\uFF19'}, {L'a', L'a'}, {L'@', L'@'},
                                                 {L'中', L'中'}, {L' ', L' '}};
    for (const auto& [in, out] : cases) EXPECT_EQ(to_FullWidth(in), out) << static_cast<int>(in);
}

class PriceView : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp();
        api.exchange(1, {{930, 1130}, {1300, 1500}});
        api.commodity(1, 1, 1, u"Bank");
    }
    // Goods 1 over the given minutes, on a view of the given rectangle.
    std::unique_ptr<CTimeChartData> load(const std::vector<stMinute_T>& minutes, int days) {
        api.answer(1, minutes, 1000);
        auto d = std::make_unique<CTimeChartData>(nullptr);
        d->change_Stock(1);
        d->clear_Data();
        d->set_RequestedDays(days);
        d->fetch_Data(false, 0);
        return d;
    }
    testkit::UiHome home_;  // the installation's theme, as the program reads it
    tstest::MinuteApi api;
};

TEST_F(PriceView, MinutesSitInTheMiddleOfTheirSlotsAndDaysAreNotJoined) {
    auto minutes = day(20261211, {{930, 1130}, {1300, 1500}}, 1000);
    const auto second = day(20261214, {{930, 1130}, {1300, 1500}}, 1100);
    minutes.insert(minutes.end(), second.begin(), second.end());
    auto d = load(minutes, 2);
    d->show_sticks = true;
    d->show_average = false;  // the price line alone
    CTimeChartView view(d.get());
    view.set_Rect(-1, 0, 960, 400);  // 960 columns, 480 slots of 2
    double high = 0, low = 0;
    d->get_PriceRange(high, low);
    view.set_Range(high, low);
    const auto& p = view.price_Points();
    ASSERT_EQ(p.size(), 480u);
    EXPECT_FLOAT_EQ(view.slot_Width(), 2.f);
    EXPECT_EQ(p[0].x, 1);
    EXPECT_EQ(p[120].x, 241);  // 13:00 follows 11:29
    EXPECT_EQ(p[239].x, 479);
    EXPECT_EQ(p[240].x, 481);

    // The first minute of each day has a stick of length 0.
    const int close_row = view.value_to_Point(1, 0, 10.00).y;
    EXPECT_EQ(view.stick_Points()[0].y, close_row);
    EXPECT_EQ(view.stick_Points()[240].y, close_row);
    EXPECT_NE(view.stick_Points()[239].y, close_row);

    plat::Image image(960, 400);
    plat::Canvas dc(image);
    dc.fillRect({0, 0, 960, 400}, plat::rgb(0, 0, 0));
    view.draw(dc);
    const plat::Color line = IGetColor(L"T-ZhuXianYanSe");
    const auto lineIn = [&](int x) {
        for (int y = 0; y < 400; ++y)
            if (dc.getPixel(x, y) == line) return true;
        return false;
    };
    EXPECT_TRUE(lineIn(478));
    EXPECT_FALSE(lineIn(480));  // the gap between the two days
    EXPECT_TRUE(lineIn(482));
}

// The view builds its points when they are next read: a pushed minute
// (the last one held changed, a new one after it) is there without a paint.
TEST_F(PriceView, APushedMinuteIsInThePointsWhenNextRead) {
    const auto minutes = day(20261214, {{930, 1130}, {1300, 1500}}, 1000);
    auto d = load({minutes.begin(), minutes.begin() + 10}, 1);
    d->show_average = false;
    CTimeChartView view(d.get());
    view.set_Rect(-1, 0, 960, 400);  // 240 slots of 4
    double high = 0, low = 0;
    d->get_PriceRange(high, low);
    view.set_Range(high, low);
    ASSERT_EQ(view.price_Points().size(), 10u);
    const plat::Point last = view.price_Points()[9];

    stMinute_T changed = minutes[9];
    changed.price += 5;
    api.answer(1, {changed, minutes[10]}, 1000);
    ASSERT_TRUE(d->fetch_Data(true, 1));
    const auto& p = view.price_Points();
    ASSERT_EQ(p.size(), 11u);
    EXPECT_EQ(p[9].x, last.x);
    EXPECT_LT(p[9].y, last.y);  // a higher price, a higher row
    EXPECT_EQ(p[10].x - p[9].x, 4);
    EXPECT_EQ(view.records().back().hhmm, 940);
}

TEST_F(PriceView, OneMinuteSelectionMarksAndIndexSearch) {
    auto one = load({minute(at(20261214, 930), 1010)}, 1);
    CTimeChartView single(one.get());
    single.set_Rect(-1, 0, 480, 200);
    single.set_Range(11, 9);
    ASSERT_EQ(single.price_Points().size(), 1u);
    int index = 7;
    EXPECT_TRUE(single.find_Index({300, 100}, index, true));
    EXPECT_EQ(index, 0);

    auto d = load(day(20261214, {{930, 1000}}, 1000), 1);
    CTimeChartView view(d.get());
    view.set_Rect(-1, 0, 480, 200);  // 2 columns a minute
    view.set_Range(11, 9);
    const auto& p = view.price_Points();
    ASSERT_EQ(p.size(), 30u);
    struct Case {
        int x;
        bool found;
        int index;
    };
    const Case cases[] = {{p[0].x, true, 0}, {p[5].x + 1, true, 5}, {p[29].x + 20, true, -1}, {-5, false, 0}};
    for (const auto& c : cases) {
        int i = 0;
        EXPECT_EQ(view.find_Index({c.x, 100}, i, true), c.found) << c.x;
        if (c.found) { EXPECT_EQ(i, c.index) << c.x; }
    }
    int hover = -2;
    EXPECT_TRUE(view.find_Index({p[7].x + 2, p[7].y + 1}, hover, false));
    EXPECT_EQ(hover, 7);
    EXPECT_FALSE(view.find_Index({p[7].x + 2, p[7].y + 30}, hover, false));

    // Selected: white squares on every third point.
    EXPECT_TRUE(view.hit_Test(p[10]));
    EXPECT_TRUE(view.selected);
    EXPECT_FALSE(view.hit_Test({p[10].x, p[10].y + 40}));
    view.selected = true;
    plat::Image image(480, 200);
    plat::Canvas dc(image);
    dc.fillRect({0, 0, 480, 200}, plat::rgb(0, 0, 0));
    view.draw(dc);
    const plat::Color white = plat::rgb(255, 255, 255);
    EXPECT_EQ(dc.getPixel(p[3].x - 2, p[3].y - 2), white);
    EXPECT_EQ(dc.getPixel(p[6].x - 2, p[6].y - 2), white);
    EXPECT_NE(dc.getPixel(p[4].x - 2, p[4].y - 2), white);
}

TEST_F(PriceView, SegmentHits) {
    auto d = load(day(20261214, {{930, 1000}}, 1000), 1);
    CTimeChartView view(d.get());
    view.set_Rect(-1, 0, 480, 200);
    struct Case {
        plat::Point p, a, b;
        bool hit;
    };
    const Case cases[] = {
        {{11, 11}, {10, 10}, {50, 90}, true},   // the end square
        {{30, 50}, {10, 10}, {50, 90}, true},   // on the segment
        {{36, 50}, {10, 10}, {50, 90}, false},  // 6 beside it
        {{30, 20}, {10, 20}, {50, 20}, false},  // a horizontal segment away from its ends
        {{49, 21}, {10, 20}, {50, 20}, true},
        {{80, 50}, {10, 10}, {50, 90}, false},  // outside the box
    };
    for (const auto& c : cases) EXPECT_EQ(view.hit_Segment(c.p, c.a, c.b), c.hit) << c.p.x << "," << c.p.y;
}

// A line drawn a segment a minute and the same line with its flat
// stretches joined ink the same pixels, and joining leaves fewer strokes
// only where the line runs flat to the right.
TEST(SolidSegments, JoinedFlatStretchesInkTheSamePixels) {
    testkit::uiApp();
    struct Case {
        const char* what;
        std::vector<plat::Point> points;
        std::size_t strokes;  // after joining
    };
    const Case cases[] = {
        {"flat run", {{10, 20}, {12, 20}, {13, 20}, {15, 20}}, 1},
        {"columns shared", {{10, 20}, {11, 20}, {11, 20}, {12, 20}, {12, 20}}, 2},  // the last dot stays
        {"dot first", {{10, 20}, {10, 20}, {14, 20}}, 1},
        {"steps", {{10, 20}, {14, 20}, {14, 25}, {18, 25}, {22, 25}, {25, 10}}, 4},
        {"leftwards", {{30, 20}, {25, 20}, {20, 20}}, 2},
        {"row change", {{10, 20}, {14, 20}, {18, 21}, {22, 21}}, 3},
    };
    for (const Case& c : cases) {
        std::vector<plat::Point> each, joined;
        for (std::size_t i = 1; i < c.points.size(); ++i) {
            each.push_back(c.points[i - 1]);
            each.push_back(c.points[i]);
            add_SolidSegment(joined, c.points[i - 1], c.points[i]);
        }
        EXPECT_EQ(joined.size() / 2, c.strokes) << c.what;
        plat::Image a(40, 40), b(40, 40);
        for (auto [image, ends] : {std::pair{&a, &each}, std::pair{&b, &joined}}) {
            image->fill(0);
            plat::Canvas dc(*image);
            dc.setPen({plat::PenStyle::Solid, 0, plat::rgb(255, 255, 255)});
            dc.lines(*ends);
        }
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) ASSERT_EQ(a.pixel(x, y), b.pixel(x, y)) << c.what << " at " << x << "," << y;
    }
}

}  // namespace
