#pragma once
// The report seasons of the shareholder and finance documents, read from
// their XML text, and their placement under the K-line bars of the
// calendar quarter each belongs to. Headless: the views call these and only
// draw the result.
//
// Document rules: every element the readers name is required (a missing
// one throws a standard exception and stops the reading, leaving the seasons
// read before it in the list); texts are taken as they stand; a number that
// is not plain decimal text reads as 0.

#include <cstdint>
#include <string>
#include <vector>

#include "analysis_draw.h"
#include "financial_data.h"

struct stTopHolder {
    std::wstring name;
    double number = 0;
};

struct stHolderSeason {
    std::int64_t date = 0;
    std::int32_t holders = 0;
    double person_num = 0;
    std::wstring report_date;
    std::vector<stTopHolder> ten_holders;
};

struct stFinanceSeason {
    std::int64_t date = 0;
    std::wstring report_date;
    double eps = 0;
    double revenue = 0;
    double profit = 0;
    double cash_flow = 0;
    double debt = 0;
};

// Appends the seasons of a shareholder document (Infos.seasons); throws
// std::exception when the text is no such document.
void read_HolderSeasons(const std::string& text, std::vector<stHolderSeason>& out);
// Appends the quarterly seasons of a finance document, leaving out the
// cumulative reports; throws like read_HolderSeasons.
void read_FinanceSeasons(const std::string& text, std::vector<stFinanceSeason>& out);
// Whether a report text names a half-year, three-quarter or annual report.
bool is_CumulativeReport(const std::wstring& report_date);

// The date element's text: '-' removed, read as YYYYMMDD, local midnight;
// 0 for an empty text, the time of date 0 for one that is no number.
std::int64_t read_SeasonDate(const std::string& text);

// The index of the first quarter mark of the season's calendar quarter; the
// first mark counts only when it lies at or after the first shown bar. -1
// when none matches.
int find_SeasonMark(const std::vector<stQuarterMark>& marks, std::int64_t date, int first_shown);

// Columns of the shareholder view (series 0 and 1) over the marks; false
// when there is no mark or no season (the columns are then empty).
bool layout_HolderColumns(const std::vector<stHolderSeason>& seasons, const std::vector<stQuarterMark>& marks,
                          int first_shown, std::vector<stSeasonColumn>& columns);

// Columns of the financial view (series 2, 3 and 5) and whether the values
// met both signs' sides; false like layout_HolderColumns.
struct stFinanceLayout {
    std::vector<stSeasonColumn> columns;
    bool has_positive = false;
    bool has_negative = false;
};
bool layout_FinanceColumns(const std::vector<stFinanceSeason>& seasons, const std::vector<stQuarterMark>& marks,
                           int first_shown, stFinanceLayout& layout);
