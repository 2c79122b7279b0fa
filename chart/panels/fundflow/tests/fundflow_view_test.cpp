// The fund-flow and breakeven views: what they build from an answer and
// the shared drawing steps.
#include "fundflow_view.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "breakeven_data.h"
#include "breakeven_view.h"
#include "fundflow_fixture.h"

namespace {

using fundflowtest::FundFlowFixture;

struct FlowDay {
    double net, super_in, big_in, small_in, tiny_in, super_out, big_out, small_out, tiny_out, other;
};

std::string flowDayJson(const FlowDay& d) {
    const auto n = [](double v) { return std::to_string(static_cast<long long>(v)); };
    return "[{\"Date\":\"2024-03-01\",\"NetInflow\":" + n(d.net) + ",\"SupperIn\":" + n(d.super_in) +
           ",\"BigIn\":" + n(d.big_in) + ",\"SmallIn\":" + n(d.small_in) + ",\"TinyIn\":" + n(d.tiny_in) +
           ",\"SupperOut\":" + n(d.super_out) + ",\"BigOut\":" + n(d.big_out) + ",\"SmallOut\":" + n(d.small_out) +
           ",\"TinyOut\":" + n(d.tiny_out) + ",\"Other\":" + n(d.other) + "}]";
}

class FundFlowViews : public FundFlowFixture {
protected:
    // Delivers the answer to the data's latest request and accepts it.
    bool arrive(CBreakeven_Data& data, int type, const std::string& text, bool ok = true) {
        data.set_StockId(7);
        data.fetch_Data(3, type);
        service_.deliver(data.get_RequestNumber(), ok, text);
        return data.accept_Answer(data.get_RequestNumber());
    }
    static std::wstring amountText(const ViewRow& row) { return row.size() > 2 ? row[2].text : L""; }
};

TEST_F(FundFlowViews, FundFlowFiguresOfTheNewestDay) {
    CBreakeven_Data data(&host_);
    CFundFlow_View view(&host_, &data);
    EXPECT_EQ(view.status_Text(), L"数据获取中...");
    ASSERT_TRUE(arrive(data, 12, flowDayJson({1e6, 3e7, 1e7, 6e6, 4e6, 1e7, 5e6, 3e6, 2e6, 1e6})));
    ASSERT_EQ(view.flow_Rows().size(), 12u);
    // Bars: inflow 5000.0万 fills the band, outflow 2000.0万 is 0.4 of it.
    ASSERT_EQ(view.bars().size(), 2u);
    EXPECT_EQ(view.bars()[0].label, L"流入");
    EXPECT_FLOAT_EQ(view.bars()[0].ratio, 1.0f);
    EXPECT_EQ(CFundFlow_View::format_Amount(true, view.bars()[0].amount), L"5000.0万");
    EXPECT_FLOAT_EQ(view.bars()[1].ratio, 0.4f);
    EXPECT_EQ(CFundFlow_View::format_Amount(true, view.bars()[1].amount), L"2000.0万");
    // Summary: net inflow in red, its share of the turnover 1e6 / 7e7.
    ASSERT_EQ(view.summary().size(), 2u);
    EXPECT_EQ(view.summary()[0].label, L"净流入:");
    EXPECT_EQ(view.total_Colour(), 0x0000FFu);
    EXPECT_EQ(view.summary_Text(view.summary()[1]), L"1.43%");
    // Pie: retail in, main in, retail out, main out, other.
    ASSERT_EQ(view.slices().size(), 5u);
    const double amounts[] = {1e7, 4e7, 5e6, 1.5e7, 1e6};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(view.slices()[i].sweep, amounts[i] / 7.1e7 * 360, 1e-9);
    ASSERT_EQ(view.inflow_Rows().size(), 2u);
    ASSERT_EQ(view.outflow_Rows().size(), 2u);
    EXPECT_EQ(amountText(view.inflow_Rows()[0]), L"14.08%");
    EXPECT_EQ(amountText(view.inflow_Rows()[1]), L"56.34%");
    EXPECT_EQ(amountText(view.outflow_Rows()[1]), L"21.13%");
    // Turnover shares of main (5.5e7) and retail (1.5e7).
    EXPECT_EQ(amountText(view.flow_Rows()[0]), L"78.57%");
    EXPECT_EQ(amountText(view.flow_Rows()[1]), L"21.43%");
}

TEST_F(FundFlowViews, SummaryFollowsTheSignAndRatiosWithoutDivisorShowDashes) {
    struct Case {
        FlowDay day;
        const wchar_t* label;
        const wchar_t* net;
        const wchar_t* share;
        COLORREF colour;
        std::size_t bars_drawn;
        const wchar_t* stream;
    };
    const Case cases[] = {
        {{-3.2e8, 1e8, 0, 0, 0, 2e8, 0, 0, 0, 0}, L"净流出:", L"-3.2亿", L"106.67%", 0x00FF00, 2, L"0.00%"},
        {{1e6, 2e7, 0, 5e6, 0, 1e7, 0, 5e6, 0, 0}, L"净流入:", L"100.0万", L"2.50%", 0x0000FF, 2, L"12.50%"},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, L"净流入:", L"0.0万", L"--", 0x0000FF, 0, L"--"},
    };
    for (const auto& c : cases) {
        CBreakeven_Data data(&host_);
        CFundFlow_View view(&host_, &data);
        ASSERT_TRUE(arrive(data, 12, flowDayJson(c.day)));
        ASSERT_EQ(view.summary().size(), 2u);
        EXPECT_EQ(view.summary()[0].label, c.label);
        EXPECT_EQ(view.summary_Text(view.summary()[0]), c.net);
        EXPECT_EQ(view.summary_Text(view.summary()[1]), c.share) << c.label;
        EXPECT_EQ(view.total_Colour(), c.colour);
        std::size_t drawn = 0;
        for (const auto& bar : view.bars()) drawn += bar.ratio > 0 ? 1 : 0;
        EXPECT_EQ(drawn, c.bars_drawn);
        EXPECT_EQ(amountText(view.inflow_Rows()[0]), c.stream) << c.label;
        if (c.bars_drawn == 0) {
            EXPECT_EQ(amountText(view.flow_Rows()[0]), L"--");
            EXPECT_EQ(amountText(view.flow_Rows()[1]), L"--");
        }
    }
}

TEST_F(FundFlowViews, UnreadableAnswerKeepsWhatTheViewShowed) {
    CBreakeven_Data data(&host_);
    CFundFlow_View view(&host_, &data);
    ASSERT_TRUE(arrive(data, 12, flowDayJson({5, 10, 0, 0, 0, 5, 0, 0, 0, 0})));
    EXPECT_FALSE(arrive(data, 12, "[{\"Date\":"));
    EXPECT_EQ(view.flow_Rows().size(), 12u);
    EXPECT_FALSE(arrive(data, 12, "", false));
    EXPECT_EQ(view.bars().size(), 2u);
}

std::string breakevenAnswer(const std::string& loss, const std::string& earn) {
    return "{\"Data\":{" + loss + (loss.empty() || earn.empty() ? "" : ",") + earn + "}}";
}
std::string breakevenItem(const char* type, const char* amount) {
    return std::string("{\"type\":\"") + type + "\",\"Amount\":\"" + amount + "\",\"Average\":\"10.01\",\"Rate\":\"50.0\"}";
}

TEST_F(FundFlowViews, BreakevenGroupsRowsAndSlices) {
    CBreakeven_Data data(&host_);
    CBreakeven_View view(&host_, &data);
    EXPECT_EQ(view.group, 2);
    const std::string loss = "\"losedata\":[" + breakevenItem("散单", "12.5") + "," + breakevenItem("大单", "37.5") +
                             "," + breakevenItem("合计", "50.0") + "]";
    const std::string earn = "\"earndata\":[" + breakevenItem("小单", "abc") + "," + breakevenItem("超大单", "8") + "]";
    ASSERT_TRUE(arrive(data, 11, breakevenAnswer(loss, earn)));
    ASSERT_EQ(view.rows().size(), 3u);
    EXPECT_EQ(view.rows()[0][2].text, L"12.5");
    ASSERT_EQ(view.slices().size(), 2u);
    EXPECT_DOUBLE_EQ(view.slices()[0].sweep, 90);
    EXPECT_DOUBLE_EQ(view.slices()[1].sweep, 270);
    EXPECT_EQ(view.slices()[0].colour, 0x5FFF88u);
    EXPECT_EQ(view.total_Colour(), 0x00A62Bu);

    view.group = 1;
    view.build_Colors();
    view.build_Rows();
    view.build_Slices();
    ASSERT_EQ(view.rows().size(), 2u);
    EXPECT_EQ(view.rows()[0][2].text, L"abc");  // shown as it came, counted as 0
    ASSERT_EQ(view.slices().size(), 2u);
    EXPECT_DOUBLE_EQ(view.slices()[0].sweep, 0);
    EXPECT_DOUBLE_EQ(view.slices()[1].sweep, 360);
    EXPECT_EQ(view.slices()[1].colour, 0x000064u);
    EXPECT_EQ(view.total_Colour(), 0x0000BEu);
}

TEST_F(FundFlowViews, BreakevenFailuresSetTheStatus) {
    const std::string good = breakevenAnswer("\"losedata\":[" + breakevenItem("散单", "1") + "]",
                                             "\"earndata\":[" + breakevenItem("散单", "2") + "]");
    const struct {
        std::string answer;
        bool delivered_ok;
        const wchar_t* status;
        std::size_t groups;
        const char* what;
    } cases[] = {
        {"", false, L"网络异常！", 2, "withheld answer"},
        {good.substr(0, good.size() / 2), true, L"数据获取异常！", 2, "garbled answer"},
        {breakevenAnswer("", "\"earndata\":[]"), true, L"数据获取异常！", 0, "no loss list"},
        {breakevenAnswer("\"losedata\":[{\"type\":\"散单\"}]", "\"earndata\":[]"), true, L"数据获取异常！", 0,
         "loss element without keys"},
        {breakevenAnswer("\"losedata\":[]", "\"earndata\":[]"), true, L"数据获取中...", 0, "empty loss list"},
        {breakevenAnswer("\"losedata\":[" + breakevenItem("散单", "1") + "]", ""), true, L"数据获取异常！", 1,
         "no profit list"},
    };
    for (const auto& c : cases) {
        CBreakeven_Data data(&host_);
        CBreakeven_View view(&host_, &data);
        ASSERT_TRUE(arrive(data, 11, good));
        ASSERT_EQ(view.groups().size(), 2u);
        arrive(data, 11, c.answer, c.delivered_ok);
        EXPECT_EQ(view.status_Text(), c.status) << c.what;
        EXPECT_EQ(view.groups().size(), c.groups) << c.what;
        EXPECT_EQ(view.rows().size(), 1u) << c.what;  // rows are not rebuilt by a failed update
    }
}

TEST_F(FundFlowViews, ColumnsFillAWideTableAndKeepTheirWidthInANarrowOne) {
    CBreakeven_Data data(&host_);
    CBreakeven_View view(&host_, &data);
    view.set_Rect({0, 0, 2000, 300});
    const plat::Font font = qvtheme::font(L"FINA-WenBenZiTi");
    int natural_sum = 15;
    for (std::size_t i = 1; i < view.columns().size(); ++i)
        natural_sum += plat::textExtent(font, view.columns()[i].sample).cx + 3;
    const float factor = static_cast<float>(view.table_Area().width()) / static_cast<float>(natural_sum);
    EXPECT_EQ(view.columns()[0].width, 15);
    for (std::size_t i = 1; i < view.columns().size(); ++i) {
        const int natural = plat::textExtent(font, view.columns()[i].sample).cx + 3;
        EXPECT_EQ(view.columns()[i].width, static_cast<int>(static_cast<float>(natural) * factor));
    }
    EXPECT_GT(view.text_Height(), 0);
    view.set_Rect({0, 0, 40, 300});
    for (std::size_t i = 1; i < view.columns().size(); ++i) {
        const auto natural = plat::textExtent(qvtheme::font(L"FINA-WenBenZiTi"), view.columns()[i].sample).cx + 3;
        EXPECT_EQ(view.columns()[i].width, natural);
    }
}

TEST_F(FundFlowViews, SwatchesAreCentredSquaresOfAtMostElevenPixels) {
    const struct {
        plat::Rect cell;
        plat::Rect square;
    } cases[] = {{{10, 10, 30, 18}, {16, 10, 24, 18}}, {{0, 0, 40, 40}, {14, 14, 25, 25}}};
    for (const auto& c : cases) {
        plat::Image image(60, 60);
        image.fill(0x000000);
        plat::Canvas dc(image);
        CFinancial_View::draw_Swatch(dc, c.cell, 0x0000FF);
        int left = 60, top = 60, right = -1, bottom = -1;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                if (dc.getPixel(x, y) != 0x000000) {
                    left = std::min(left, x);
                    top = std::min(top, y);
                    right = std::max(right, x + 1);
                    bottom = std::max(bottom, y + 1);
                }
        EXPECT_EQ((plat::Rect{left, top, right, bottom}), c.square);
    }
    // A pie whose slices all sweep nothing draws nothing.
    plat::Image image(40, 40);
    image.fill(0x000000);
    plat::Canvas dc(image);
    CFinancial_View::draw_Pie(dc, {0, 0, 40, 40}, {{0x0000FF, 1, 0, 0}, {0x00FF00, 0, 1e-8, 0}});
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(dc.getPixel(x, y), 0x000000u);
}

}  // namespace
