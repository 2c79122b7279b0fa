/*
 * Turns the XML of a shareholder or finance document into season lists, then places the seasons
 * under the K-line bars of their calendar quarters. The read functions append to the caller's
 * list. The layout functions look up the quarter mark of a season, drop the season when there is
 * none, and otherwise build its column. They scale in a second pass, because a ratio needs the
 * extremes of the columns that were placed; a season without a mark does not affect the scale.
 */
#include "analysis_seasons.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <sstream>

#include <boost/lexical_cast.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "datahelpers/qvtime.h"
#include "qvutility.h"
#include "text/property_tree_xml.h"

namespace {

using boost::property_tree::ptree;

// lexical_cast takes the whole text or throws, so an empty text, "1,200" or a number too large for
// T gives 0, and one bad figure does not stop the reading.
template <class T>
T analysisSeasonNumber(const std::string& text) {
    try {
        return boost::lexical_cast<T>(text);
    } catch (const boost::bad_lexical_cast&) {
        return T{};
    }
}

// Document text (UTF-8) as the system shows it: through the narrow code page.
std::wstring analysisSeasonText(const std::string& utf8) { return string2wstring(wstring2string(utf8string2wstring(utf8))); }

// The returned list lives inside document, so the caller must keep document alive while walking
// it. get_child throws when Infos.seasons is absent.
const ptree& analysisSeasonList(const std::string& text, ptree& document) {
    plat::xml::readPropertyTree(text, document, "analysis seasons answer");
    return document.get_child("Infos.seasons");
}

bool analysisSameQuarter(std::int64_t a, std::int64_t b) {
    const std::time_t ta = static_cast<std::time_t>(a), tb = static_cast<std::time_t>(b);
    std::tm ma{}, mb{};
    if (localtime_r(&ta, &ma) == nullptr || localtime_r(&tb, &mb) == nullptr) return false;
    // tm_mon counts from 0, so dividing by 3 numbers the quarters 0 to 3: March (2) gives 0, April
    // (3) gives 1.
    return ma.tm_year == mb.tm_year && ma.tm_mon / 3 == mb.tm_mon / 3;
}

// The season's bars run from the previous mark to mark k: with marks at bars 9 and 70, k = 1 gives
// first_bar 9 and last_bar 70. The first mark has no predecessor, so its group starts at the
// area's left edge. k must be a valid index, so callers rule out -1 first.
stSeasonColumn analysisSeasonColumn(const std::vector<stQuarterMark>& marks, int k, std::int64_t date,
                            const std::wstring& label) {
    stSeasonColumn column;
    column.date = date;
    column.label = label;
    column.last_bar = marks[static_cast<std::size_t>(k)].index;
    column.first_bar = k == 0 ? -1 : marks[static_cast<std::size_t>(k - 1)].index;
    return column;
}

}  // namespace

std::int64_t read_SeasonDate(const std::string& text) {
    if (text.empty()) return 0;
    std::string digits = text;
    digits.erase(std::remove(digits.begin(), digits.end(), '-'), digits.end());
    return qvdate_to_time_t(static_cast<qvdate>(analysisSeasonNumber<std::uint32_t>(digits)));
}

void read_HolderSeasons(const std::string& text, std::vector<stHolderSeason>& out) {
    ptree document;
    for (const auto& [name, node] : analysisSeasonList(text, document)) {
        (void)name;
        stHolderSeason season;
        season.date = read_SeasonDate(node.get<std::string>("date"));
        season.report_date = analysisSeasonText(node.get<std::string>("report_date"));
        season.holders = analysisSeasonNumber<std::int32_t>(node.get<std::string>("holders"));
        season.person_num = analysisSeasonNumber<double>(node.get<std::string>("person_num"));
        for (const auto& [holder_name, holder] : node.get_child("ten_holders")) {
            (void)holder_name;
            stTopHolder top;
            top.name = analysisSeasonText(holder.get<std::string>("name"));
            top.number = analysisSeasonNumber<double>(holder.get<std::string>("number"));
            season.ten_holders.push_back(std::move(top));
        }
        // Added only when complete, so an element missing half-way leaves no partial season in the
        // list.
        out.push_back(std::move(season));
    }
}

bool is_CumulativeReport(const std::wstring& report_date) {
    if (report_date.empty()) return false;
    for (const wchar_t* word : {L"中期", L"前3季", L"年度"})
        if (report_date.find(word) != std::wstring::npos) return true;
    return false;
}

void read_FinanceSeasons(const std::string& text, std::vector<stFinanceSeason>& out) {
    ptree document;
    for (const auto& [name, node] : analysisSeasonList(text, document)) {
        (void)name;
        stFinanceSeason season;
        season.date = read_SeasonDate(node.get<std::string>("date"));
        season.report_date = analysisSeasonText(node.get<std::string>("report_date"));
        // Skipped before the figures are read, so a cumulative report that lacks one of them does
        // not throw.
        if (is_CumulativeReport(season.report_date)) continue;
        season.eps = analysisSeasonNumber<double>(node.get<std::string>("eps"));
        season.revenue = analysisSeasonNumber<double>(node.get<std::string>("revenue"));
        season.profit = analysisSeasonNumber<double>(node.get<std::string>("profit"));
        season.cash_flow = analysisSeasonNumber<double>(node.get<std::string>("cash_flow"));
        season.debt = analysisSeasonNumber<double>(node.get<std::string>("debt"));
        out.push_back(std::move(season));
    }
}

int find_SeasonMark(const std::vector<stQuarterMark>& marks, std::int64_t date, int first_shown) {
    for (std::size_t k = 0; k < marks.size(); ++k) {
        if (!analysisSameQuarter(marks[k].time, date)) continue;
        // When the shown range starts inside a quarter's first month, say at bar 50 in mid-April,
        // quarter_Marks puts a mark at bar 49, left of the range. Taking it would place the April
        // to June season there instead of at the mark that closes the quarter.
        if (k == 0 && marks[k].index < first_shown) continue;
        return static_cast<int>(k);
    }
    return -1;
}

bool layout_HolderColumns(const std::vector<stHolderSeason>& seasons, const std::vector<stQuarterMark>& marks,
                          int first_shown, std::vector<stSeasonColumn>& columns) {
    columns.clear();
    if (marks.empty() || seasons.empty()) return false;
    // The series keys 0 and 1 index these arrays directly. Both extremes start at 0, so without
    // negative values the base is 0, and 50 and 100 holders give ratios 0.5 and 1.
    double highest[2] = {0, 0}, lowest[2] = {0, 0};
    for (const auto& season : seasons) {
        const int k = find_SeasonMark(marks, season.date, first_shown);
        if (k < 0) continue;
        stSeasonColumn column = analysisSeasonColumn(marks, k, season.date, season.report_date);
        column.values = {{kSeriesHolders, static_cast<double>(season.holders), 0},
                         {kSeriesPersonNum, season.person_num, 0}};
        for (const auto& v : column.values) {
            highest[v.series] = std::max(highest[v.series], v.value);
            lowest[v.series] = std::min(lowest[v.series], v.value);
        }
        columns.push_back(std::move(column));
    }
    for (auto& column : columns)
        for (auto& v : column.values) {
            const double base = 0.95 * lowest[v.series];
            const double span = highest[v.series] - base;
            // A series of zeros only has no scale: its bars stay empty.
            v.defined = span != 0;
            v.ratio = v.defined ? static_cast<float>((v.value - base) / span) : 0.0f;
        }
    return true;
}

bool layout_FinanceColumns(const std::vector<stFinanceSeason>& seasons, const std::vector<stQuarterMark>& marks,
                           int first_shown, stFinanceLayout& layout) {
    layout = {};
    if (marks.empty() || seasons.empty()) return false;
    // Maps the keys 2, 3 and 5 to places 0, 1 and 2. A further series would land in place 2 and
    // share the cash flow scale.
    const auto slot = [](int series) { return series == kSeriesEps ? 0 : series == kSeriesRevenue ? 1 : 2; };
    double highest[3] = {0, 0, 0}, lowest[3] = {0, 0, 0};
    for (const auto& season : seasons) {
        const int k = find_SeasonMark(marks, season.date, first_shown);
        if (k < 0) continue;
        stSeasonColumn column = analysisSeasonColumn(marks, k, season.date, season.report_date);
        column.values = {{kSeriesEps, season.eps, 0}, {kSeriesRevenue, season.revenue, 0},
                         {kSeriesCashFlow, season.cash_flow, 0}};
        for (const auto& v : column.values) {
            const int s = slot(v.series);
            // Gains and losses keep separate extremes, so a large loss does not shrink the gains.
            // Zero goes with the losses and sets has_negative.
            if (v.value > 0) {
                highest[s] = std::max(highest[s], v.value);
                layout.has_positive = true;
            } else {
                lowest[s] = std::min(lowest[s], v.value);
                layout.has_negative = true;
            }
        }
        layout.columns.push_back(std::move(column));
    }
    constexpr double kShorterBars = static_cast<double>(0.7f);
    for (auto& column : layout.columns)
        for (auto& v : column.values) {
            const int s = slot(v.series);
            const double scale = v.value > 0 ? highest[s] : std::fabs(lowest[s]);
            // 0 over a zero scale: an empty bar rather than a made-up height.
            v.defined = scale != 0;
            double ratio = v.defined ? v.value / scale : 0;
            // Only values equal to the series' largest gain or loss keep full height. Earnings of
            // 2.0 and 1.0 give 1 and 0.5 * 0.7 = 0.35. A loss keeps its minus sign, which tells
            // the financial view to hang the bar.
            if (-1 < ratio && ratio < 1) ratio *= kShorterBars;
            v.ratio = static_cast<float>(ratio);
        }
    return true;
}
