// Reading the shareholder and finance documents, the quarter marks over the
// shown bars, and the placement and scaling of the seasons.
#include "analysis_seasons.h"

#include <cmath>
#include <ctime>
#include <stdexcept>

#include <gtest/gtest.h>

#include "datahelpers/qvtime.h"

namespace {

std::int64_t seasonsMidnight(int yyyymmdd) { return qvdate_to_time_t(static_cast<qvdate>(yyyymmdd)); }

std::string holderSeason(const std::string& date, const std::string& holders, const std::string& person,
                         const std::string& extra = "<ten_holders><h><name>基金甲</name><number>1500.5</number></h></ten_holders>") {
    return "<s><date>" + date + "</date><report_date>2024一季</report_date><holders>" + holders +
           "</holders><person_num>" + person + "</person_num>" + extra + "</s>";
}

std::string seasonsDocument(const std::string& seasons) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><Infos><seasons>" + seasons + "</seasons></Infos>";
}

TEST(AnalysisSeasonsTest, HolderDocumentsReadByTheirRules) {
    std::vector<stHolderSeason> seasons;
    read_HolderSeasons(seasonsDocument(holderSeason("2024-03-31", "2000", "1234.9") +
                                       holderSeason("20240630", " 15", "abc") + holderSeason("", "x", "")),
                       seasons);
    ASSERT_EQ(seasons.size(), 3u);
    EXPECT_EQ(seasons[0].date, seasonsMidnight(20240331));
    EXPECT_EQ(seasons[0].holders, 2000);
    EXPECT_DOUBLE_EQ(seasons[0].person_num, 1234.9);
    EXPECT_EQ(seasons[0].report_date, L"2024一季");
    ASSERT_EQ(seasons[0].ten_holders.size(), 1u);
    EXPECT_EQ(seasons[0].ten_holders[0].name, L"基金甲");
    EXPECT_DOUBLE_EQ(seasons[0].ten_holders[0].number, 1500.5);
    EXPECT_EQ(seasons[1].date, seasonsMidnight(20240630));
    EXPECT_EQ(seasons[1].holders, 0) << "a leading blank makes no number";
    EXPECT_EQ(seasons[1].person_num, 0);
    EXPECT_EQ(seasons[2].date, 0) << "an empty date";
}

TEST(AnalysisSeasonsTest, BrokenDocumentsThrowAndKeepWhatWasRead) {
    const struct {
        const char* what;
        std::string text;
        std::size_t kept;
    } cases[] = {
        {"not XML", "<Infos><seasons><s><date>2024", 0},
        {"no seasons", "<Infos><other/></Infos>", 0},
        {"second season lacks ten_holders",
         seasonsDocument(holderSeason("2024-03-31", "1", "1") + holderSeason("2024-06-30", "1", "1", "")), 1},
    };
    for (const auto& c : cases) {
        std::vector<stHolderSeason> seasons;
        EXPECT_THROW(read_HolderSeasons(c.text, seasons), std::exception) << c.what;
        EXPECT_EQ(seasons.size(), c.kept) << c.what;
    }
}

std::string financeSeason(const std::string& date, const std::string& label, const std::string& eps,
                          const std::string& revenue = "100", const std::string& cash = "0.1") {
    return "<s><date>" + date + "</date><report_date>" + label + "</report_date><eps>" + eps + "</eps><revenue>" +
           revenue + "</revenue><profit>1</profit><cash_flow>" + cash + "</cash_flow><debt></debt></s>";
}

TEST(AnalysisSeasonsTest, FinanceDocumentsLeaveOutCumulativeReports) {
    std::vector<stFinanceSeason> seasons;
    // A cumulative season needs no figures: it is dropped before they are read.
    read_FinanceSeasons(seasonsDocument(financeSeason("2024-03-31", "2024一季度", "0.5") +
                                        "<s><date>2024-06-30</date><report_date>2024中期</report_date></s>" +
                                        financeSeason("2024-09-30", "2024前3季", "1") +
                                        financeSeason("2024-12-31", "2024年度报告", "1") +
                                        financeSeason("2024-12-31", "2024四季度", "", "1e3")),
                        seasons);
    ASSERT_EQ(seasons.size(), 2u);
    EXPECT_EQ(seasons[0].report_date, L"2024一季度");
    EXPECT_DOUBLE_EQ(seasons[0].eps, 0.5);
    EXPECT_EQ(seasons[1].eps, 0) << "empty text";
    EXPECT_DOUBLE_EQ(seasons[1].revenue, 1000);
    EXPECT_EQ(seasons[1].debt, 0);

    for (const auto& [text, cumulative] : std::vector<std::pair<std::wstring, bool>>{
             {L"", false}, {L"2024年度", true}, {L"年度", true}, {L"2024前3季", true}, {L"中期报告", true},
             {L"2024三季度", false}, {L"2024前三季", false}})
        EXPECT_EQ(is_CumulativeReport(text), cumulative);
}

// Day bars on the given YYYYMMDD dates.
stKchartFetchData seasonsBars(const std::vector<int>& days) {
    stKchartFetchData bars;
    for (int d : days) {
        stHistory_T bar;
        bar.time = static_cast<std::uint64_t>(d) * 1000000000ULL;
        bars.items.push_back(bar);
    }
    return bars;
}

TEST(AnalysisSeasonsTest, QuarterMarksOverTheShownBars) {
    const auto bars = seasonsBars({20231228, 20231229, 20240102, 20240103, 20240329, 20240401, 20240402, 20240628,
                                   20240701, 20240702});
    const struct {
        int first, last;
        std::vector<int> indexes;
    } cases[] = {
        {0, 9, {1, 4, 7, 8}},   // the closing mark is the bar before the last shown one
        {2, 9, {1, 4, 7, 8}},   // shown from a January bar: the mark before it
        {2, 3, {1, 2}},
        // Right after a call that ended in January, a range from a January
        // bar still starts with its mark: every call starts afresh.
        {3, 6, {2, 4, 5}},
        {0, 0, {}},             // a single bar 0 in December: nothing
        {5, 4, {}},             // an empty range
    };
    for (const auto& c : cases) {
        std::vector<int> got;
        for (const auto& m : quarter_Marks(bars, c.first, c.last)) got.push_back(m.index);
        EXPECT_EQ(got, c.indexes) << c.first << ".." << c.last;
    }
    // A range starting at bar 0 on a quarter's first month: the mark before the first bar.
    const auto from_january = seasonsBars({20240102, 20240103, 20240104});
    const auto marks = quarter_Marks(from_january, 0, 2);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].index, -1);
    EXPECT_EQ(marks[0].time, qvtime_to_time_t(20240102000000000ULL));
}

std::vector<stQuarterMark> seasonsMarks(const std::vector<std::pair<int, int>>& index_dates) {
    std::vector<stQuarterMark> marks;
    for (const auto& [index, date] : index_dates) marks.push_back({index, seasonsMidnight(date)});
    return marks;
}

TEST(AnalysisSeasonsTest, SeasonsFindTheMarkOfTheirQuarter) {
    const auto marks = seasonsMarks({{9, 20231229}, {70, 20240329}, {130, 20240628}});
    const struct {
        int date;
        int first_shown;
        int mark;
    } cases[] = {
        {20240331, 0, 1},  {20240630, 0, 2}, {20231231, 0, 0},
        {20231231, 10, -1},  // only the first mark matches and it lies before the first shown bar
        {20220331, 0, -1}, {0, 0, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(find_SeasonMark(marks, seasonsMidnight(c.date), c.first_shown), c.mark) << c.date;
}

TEST(AnalysisSeasonsTest, HolderColumnsScaleFromZero) {
    const auto marks = seasonsMarks({{-1, 20231229}, {70, 20240329}, {130, 20240628}});
    std::vector<stHolderSeason> seasons(3);
    seasons[0] = {seasonsMidnight(20240331), 2000, 0, L"一季", {}};
    seasons[1] = {seasonsMidnight(20240630), 1000, 0, L"中期", {}};
    seasons[2] = {seasonsMidnight(20240630), 1000, 0, L"again", {}};  // the same quarter: a second group
    std::vector<stSeasonColumn> columns;
    ASSERT_TRUE(layout_HolderColumns(seasons, marks, 0, columns));
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0].first_bar, -1);
    EXPECT_EQ(columns[0].last_bar, 70);
    EXPECT_EQ(columns[1].first_bar, 70);
    EXPECT_EQ(columns[1].last_bar, 130);
    EXPECT_EQ(columns[2].last_bar, 130);
    EXPECT_FLOAT_EQ(columns[0].values[0].ratio, 1.0f);
    EXPECT_FLOAT_EQ(columns[1].values[0].ratio, 0.5f);
    // Every person_num is 0: 0 over 0 is no height, and the text says so.
    EXPECT_FALSE(columns[0].values[1].defined);
    EXPECT_EQ(columns[0].values[1].ratio, 0.0f);
    EXPECT_TRUE(columns[0].values[0].defined);

    EXPECT_FALSE(layout_HolderColumns({}, marks, 0, columns));
    EXPECT_TRUE(columns.empty());
    EXPECT_FALSE(layout_HolderColumns(seasons, {}, 0, columns));
}

TEST(AnalysisSeasonsTest, FinanceColumnsScaleEachSideOfZero) {
    const auto marks = seasonsMarks({{5, 20231229}, {70, 20240329}, {130, 20240628}});
    const auto season = [](int date, double eps, double revenue, double cash) {
        stFinanceSeason s;
        s.date = seasonsMidnight(date);
        s.eps = eps;
        s.revenue = revenue;
        s.cash_flow = cash;
        return s;
    };
    stFinanceLayout layout;
    // All positive: no zero line; the largest gets 1, the others 70 % of their share.
    ASSERT_TRUE(layout_FinanceColumns({season(20240331, 0.5, 100, 1), season(20240630, 0.25, 50, 2)}, marks, 0, layout));
    EXPECT_TRUE(layout.has_positive);
    EXPECT_FALSE(layout.has_negative);
    EXPECT_FLOAT_EQ(layout.columns[0].values[0].ratio, 1.0f);
    EXPECT_DOUBLE_EQ(layout.columns[1].values[0].ratio, static_cast<float>(0.5 * static_cast<double>(0.7f)));
    EXPECT_EQ(layout.columns[0].values[1].series, kSeriesRevenue);
    EXPECT_EQ(layout.columns[0].values[2].series, kSeriesCashFlow);

    // A loss: the negative side scales by the lowest value; 0 beside a loss is a real 0.
    ASSERT_TRUE(layout_FinanceColumns({season(20240331, -0.2, 100, 1), season(20240630, 0, 50, 1)}, marks, 0, layout));
    EXPECT_TRUE(layout.has_positive);
    EXPECT_TRUE(layout.has_negative);
    EXPECT_FLOAT_EQ(layout.columns[0].values[0].ratio, -1.0f);
    EXPECT_TRUE(layout.columns[1].values[0].defined);
    EXPECT_EQ(layout.columns[1].values[0].ratio, 0.0f);

    // 0 with nothing below zero in its series: 0 over 0, an empty bar and "--".
    ASSERT_TRUE(layout_FinanceColumns({season(20240331, 0, 100, 1), season(20240630, 0.3, 50, 1)}, marks, 0, layout));
    EXPECT_FALSE(layout.columns[0].values[0].defined);
    EXPECT_TRUE(layout.columns[1].values[0].defined);
}

}  // namespace
