// Built into the library that provides the data API: the functions called
// here are that library's own (Feedgate's managers, or Feedport's pipe).

#include "datahelpers/fetchindexformula.h"

#include <vector>

#include "datahelpers/kernels.h"
#include "datahelpers/titlevalue.h"
#include "feedgate/api/feedgate_api.h"

namespace {

// Source kinds of a column definition (stTitle::kind).
constexpr std::int32_t kSourceRealtime = 2;
constexpr std::int32_t kSourceFinancial = 3;

// The input arrays are locals of fromMinutes and fromBars, while the formula lives on with the
// caller. Without this its pointers would refer to freed memory.
void forgetInputs(CIndexFormula& formula) {
    for (auto& input : formula.m_inputs) input.values = nullptr;
    for (auto& pointer : formula.m_inputPointers) pointer = nullptr;
}

// Builds one array per formula input, with one value per minute, and computes over them. Data
// passed in is used as it is and fetched only when null. Without any minutes the formula stays
// loaded but not calculated.
void fromMinutes(CIndexFormula& formula, std::uint32_t id, unsigned int scale, std::int64_t time, int count,
                 std::shared_ptr<stMinchartFetchData> data) {
    std::shared_ptr<stQuoteExt> quote = FetchQuoteData(id);
    if (!data) data = FetchMinchartData(id, time, count, true, 0);
    if (!data || data->items.empty()) return;
    const int n = static_cast<int>(data->items.size());

    std::vector<std::uint64_t> times(n);
    for (int i = 0; i < n; ++i) times[i] = static_cast<std::uint64_t>(data->items[i].time);

    // Sized in full before any data() pointer is taken, as a later growth of columns could
    // invalidate references into it. Starting from kMissing lets a column be skipped without
    // leaving false zeros.
    std::vector<std::vector<double>> columns(formula.m_inputs.size(), std::vector<double>(n, kMissing));
    std::vector<double*> pointers;
    for (std::size_t c = 0; c < formula.m_inputs.size(); ++c) {
        const std::int32_t column = formula.m_inputs[c].column;
        std::vector<double>& values = columns[c];
        pointers.push_back(values.data());
        // Column 34 comes from the data set and not from its items, so every minute gets the same
        // value: a last_close of 1234 with scale 100 gives 12.34. INT32_MAX marks that there is
        // none.
        if (column == 34) {
            const double last = data->last_close == INT32_MAX ? kMissing
                                                               : data->last_close / static_cast<double>(scale);
            for (double& v : values) v = last;
            continue;
        }
        std::shared_ptr<stTitle> title = FetchTitle(static_cast<eTitleID_T>(column));
        const std::int32_t source = title ? title->kind : 0;
        if (source == kSourceRealtime) {
            for (int i = 0; i < n; ++i) {
                values[i] = GetMinchartTitleValue(data->items[i], column, scale);
                // The minute's own figure wins. Only where it is missing does the quote step in,
                // with one current value for whichever minutes lack theirs, and only if the quote
                // has a time.
                if (values[i] == kMissing && quote && quote->quote.time != 0)
                    values[i] = GetQuoteTitleValue(*quote, column);
            }
        } else if (source == kSourceFinancial) {
            // Fetched once per column and used for every bar.
            std::shared_ptr<std::vector<double>> financial =
                FetchFinancialData({static_cast<eTitleID_T>(column)}, id);
            const double v = financial && !financial->empty() ? financial->front() : kMissing;
            for (double& x : values) x = v;
        }
        // Another source has no per-bar value here: the bars stay missing.
    }
    // The order matters: Calculate reads the arrays through the pointers given to Input, so they
    // may be forgotten only afterwards.
    formula.Input(n, times.data(), pointers.data());
    formula.Calculate();
    forgetInputs(formula);
}

// Like fromMinutes, but each input is read from the bar itself, with no quote or financial data to
// fall back on. No bars again means no calculation.
void fromBars(CIndexFormula& formula, std::uint32_t id, eTimePeriod_T period, stDividedInfo_T divided,
              unsigned int scale, std::int64_t time, int count, std::shared_ptr<stKchartFetchData> data) {
    if (!data) data = FetchKchartData(id, period, divided, time, count, true, false);
    if (!data || data->items.empty()) return;
    const int n = static_cast<int>(data->items.size());

    std::vector<std::uint64_t> times(n);
    for (int i = 0; i < n; ++i) times[i] = data->items[i].time;
    std::vector<std::vector<double>> columns(formula.m_inputs.size(), std::vector<double>(n));
    std::vector<double*> pointers;
    for (std::size_t c = 0; c < formula.m_inputs.size(); ++c) {
        const std::int32_t column = formula.m_inputs[c].column;
        for (int i = 0; i < n; ++i) columns[c][i] = GetKchartTitleValue(data->items[i], column, scale);
        pointers.push_back(columns[c].data());
    }
    formula.Input(n, times.data(), pointers.data());
    formula.Calculate();
    forgetInputs(formula);
}

}  // namespace

// The result is never null. When the name does not load, the goods is unknown or no data is found,
// the formula comes back uncalculated, so callers must check for results and not for a pointer.
std::shared_ptr<CIndexFormula> FetchIndexFormula(std::uint32_t id, eTimePeriod_T period, stDividedInfo_T divided,
                                                 std::int64_t time, int count, std::wstring_view name,
                                                 std::shared_ptr<stKchartFetchData> kchart,
                                                 std::shared_ptr<stMinchartFetchData> minchart) {
    auto formula = std::make_shared<CIndexFormula>();
    if (formula->Load(name) != 0) return formula;
    std::shared_ptr<stCommodity> commodity = FetchCommodityData(id);
    if (!commodity || commodity->id == 0) return formula;
    // A scale of 0 would divide prices by zero, so 100 takes its place: 1234 then reads as 12.34.
    const unsigned int scale = commodity->scale == 0 ? 100 : commodity->scale;
    // Only the data set that fits the period is used; the other argument is ignored.
    if (period == PERIOD_TIMESHARE)
        fromMinutes(*formula, id, scale, time, count, std::move(minchart));
    else
        fromBars(*formula, id, period, divided, scale, time, count, std::move(kchart));
    return formula;
}

// With no minute data passed on, a time-share period fetches its own and kchart goes unused.
std::shared_ptr<CIndexFormula> FetchIndexFormula(std::uint32_t id, eTimePeriod_T period, stDividedInfo_T divided,
                                                 std::int64_t time, int count, std::wstring_view name,
                                                 std::shared_ptr<stKchartFetchData> kchart) {
    return FetchIndexFormula(id, period, divided, time, count, name, std::move(kchart), nullptr);
}

// Passes neither data set, so whichever the period needs is fetched.
std::shared_ptr<CIndexFormula> FetchIndexFormula(std::uint32_t id, eTimePeriod_T period, stDividedInfo_T divided,
                                                 std::int64_t time, int count, std::wstring_view name) {
    return FetchIndexFormula(id, period, divided, time, count, name, nullptr, nullptr);
}
