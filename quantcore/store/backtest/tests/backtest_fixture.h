#pragma once
// Small fixtures for the back-test engines: a stock with hand-made daily bars
// in the bar cache, formulas of each kind with named output lines, and the
// output lines of a run with hand-made series.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "feedgate/api/commodity_records.h"
#include "quantcore/data/stk_data.h"
#include "quantcore/language/data_array.h"
#include "quantcore/language/result_item.h"
#include "quantcore/store/formula.h"

namespace backtest_fixture {

// 09:00 China time on 2026-01-05, a Monday.
inline constexpr int64_t kDay0 = 1767574800;
inline constexpr int64_t kDay = 86400;

inline int64_t dayTime(int d) {
    return kDay0 + d * kDay;
}

// Flat bars: open = close = price, high = price + 0.1, low = price - 0.1.
inline std::vector<tagSTKDATA> flatBars(int count, float price = 10.0f) {
    std::vector<tagSTKDATA> bars(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        bars[i].time = dayTime(i);
        bars[i].open = bars[i].close = price;
        bars[i].high = price + 0.1f;
        bars[i].low = price - 0.1f;
        bars[i].volume = 1000;
    }
    return bars;
}

inline void setBar(std::vector<tagSTKDATA>& bars, int i, float open, float high, float low, float close) {
    bars[i].open = open;
    bars[i].high = high;
    bars[i].low = low;
    bars[i].close = close;
}

// Puts the stock and its bars of one period into the process-wide cache.
inline void putStock(unsigned id, const std::vector<tagSTKDATA>& bars, eTimePeriod_T period = PERIOD_DAY) {
    stCommodity record;
    const std::string code = "6" + std::to_string(100000 + id % 100000).substr(1);
    for (size_t i = 0; i < code.size(); ++i) record.code[i] = static_cast<char16_t>(code[i]);
    record.id = id;
    record.status = 1;
    record.scale = 100;
    CStkData::instance().add_stk(record);
    CStkHisData history(period, DIVIDED_FORWARD);
    history.bars() = bars;
    CStkData::instance().set_hisdata(id, history);
}

// The output lines of one run; flags are 1 on the given bars, else 0.
class Lines {
public:
    void add(const std::wstring& name, const std::vector<float>& values, int begin = 0) {
        auto series = std::make_unique<CDataArray>(static_cast<int>(values.size()), begin);
        for (size_t i = 0; i < values.size(); ++i) series->m_pData[i] = values[i];
        auto item = std::make_unique<CFormulaResultItem>();
        item->m_strName = name;
        item->m_pData = series.get();
        m_items.push_back(item.get());
        m_series.push_back(std::move(series));
        m_owned.push_back(std::move(item));
    }
    void addFlags(const std::wstring& name, int count, const std::vector<int>& on) {
        std::vector<float> values(static_cast<size_t>(count), 0.0f);
        for (int i : on) values[i] = 1.0f;
        add(name, values);
    }
    const std::vector<CFormulaResultItem*>& items() const { return m_items; }
    CFormulaResultItem& operator[](size_t i) { return *m_items[i]; }

private:
    std::vector<std::unique_ptr<CDataArray>> m_series;
    std::vector<std::unique_ptr<CFormulaResultItem>> m_owned;
    std::vector<CFormulaResultItem*> m_items;
};

// A formula of the kind with output lines named as the run's lines.
inline std::unique_ptr<CFormula> formulaFor(int kind, const Lines& lines, int serial = 7) {
    std::unique_ptr<CFormula> f(new_formula_of_kind(kind));
    f->m_nID = serial;
    f->m_strName = L"TEST";
    for (CFormulaResultItem* line : lines.items()) {
        auto out = std::make_unique<CFormulaResultItem>();
        out->m_strName = line->m_strName;
        f->m_vecOutput.push_back(std::move(out));
    }
    return f;
}

}  // namespace backtest_fixture
