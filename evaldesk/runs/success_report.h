#pragma once
// The success-rate test's figures shown by its window: the text report over
// all per-stock records, the distribution of the entries over the test range,
// and the per-stock list's cell texts, row colours and sort order.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "quantcore/store/backtest/success_records.h"

namespace evaldesk {

// The report text of the "统计报告" tab.
std::wstring build_success_report(const std::vector<tagEXPL_RESULT>& records);

// Entries of every stock counted in 80 time buckets of the test range:
// series 0 the successful entries, series 1 the others.
struct SuccessDistribution {
    static constexpr int kBuckets = 80;
    int64_t begin_time = 0;
    int64_t end_time = 0;
    int64_t bucket_seconds = 1;
    std::array<std::array<int, kBuckets>, 2> counts{};
    std::array<int64_t, kBuckets> bucket_start{};
    int total(int series) const;
    int largest() const;
};

using SuccessDetailMap = std::map<uint32_t, std::vector<tagEXPL_ENTER_DETAIL>>;

SuccessDistribution build_success_distribution(int64_t begin, int64_t end, const SuccessDetailMap& details);

// The list's columns: code, name, successes, failures, unfinished, success
// rate, largest profit, profit 1, profit 2.
enum SuccessColumn { kSuccessCode, kSuccessName, kSuccessWins, kSuccessFails, kSuccessOpen,
                     kSuccessRate, kSuccessBest, kSuccessGain1, kSuccessGain2, kSuccessColumns };

// The list's column titles, in column order.
extern const wchar_t* const kSuccessColumnTitles[kSuccessColumns];

// Text of one cell; code and name come from the commodity table.
std::wstring success_cell_text(const tagEXPL_RESULT& record, int column, const std::wstring& code,
                               const std::wstring& name);

// Row text colour as 0x00BBGGRR: red when successes exceed failures, green
// when failures exceed successes, black otherwise.
uint32_t success_row_colour(const tagEXPL_RESULT& record);

// Whether row a goes before row b when sorting by column: code and name
// ascending as text, every other column descending.
bool success_row_before(const tagEXPL_RESULT& a, const tagEXPL_RESULT& b, int column, const std::wstring& aText,
                        const std::wstring& bText);

// The clipboard text of the list tab: a title line, the column titles and
// every row, each cell followed by a tab and each line by "\r\n".
// codeAndName answers the code and name of a commodity id.
std::wstring success_list_copy_text(
    const std::vector<tagEXPL_RESULT>& rows,
    const std::function<std::pair<std::wstring, std::wstring>(uint32_t)>& codeAndName);

}  // namespace evaldesk
