#pragma once
// A small world for the run windows' tests: wave-shaped daily bars for a
// few stocks (as the data service answers them), the stocks registered
// with the engine, and the system library's condition formulas.

#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "feedgate/api/chart_records.h"
#include "quantcore/data/data_api.h"
#include "quantcore/data/stk_data.h"
#include "quantcore/store/archive_io.h"
#include "quantcore/store/formula_library.h"
#include "quantcore/store/formula_tree.h"
#include "text/text.h"

namespace evaldesk::test {

constexpr unsigned kFirstId = 931001;
constexpr int kStocks = 6;
constexpr int kBars = 160;
// The last three weeks of the bars: only some stocks cross there.
constexpr int64_t kRangeBegin = 1704153600 + 139 * 86400;
constexpr int64_t kRangeEnd = 1704153600 + 159 * 86400;

// Other tests of this binary replace the process-wide tree: the conditions
// are built again whenever they are missing.
inline void loadConditions() {
    if (CFormulaTree::instance()->GetFoumulaByName(L"均线金叉") &&
        CFormulaTree::instance()->GetFoumulaByName(L"RSI超卖"))
        return;
    std::vector<std::string> errors;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(quantcore::readWholeFile(std::string(TALVOR_FORMULA_SOURCES) + "/conditions.fml", bytes));
    auto parsed = quantcore::parse_formula_library(std::string(bytes.begin(), bytes.end()), "", errors);
    quantcore::build_formula_library(std::move(parsed), *CFormulaTree::instance(), "", errors);
    ASSERT_TRUE(errors.empty());
    ASSERT_NE(CFormulaTree::instance()->GetFoumulaByName(L"均线金叉"), nullptr);
}

// Daily bars of waves whose length and phase differ per stock, as the data
// service answers them (prices in cents, day times as YYYYMMDD000000000).
inline std::shared_ptr<stKchartFetchData> waveBars(unsigned id) {
    auto data = std::make_shared<stKchartFetchData>();
    std::tm day{};
    day.tm_year = 124;
    day.tm_mon = 0;
    day.tm_mday = 2;
    day.tm_hour = 12;
    const int offset = static_cast<int>(id - kFirstId);
    for (int i = 0; i < kBars; ++i) {
        std::tm t = day;
        t.tm_mday += i;
        std::mktime(&t);
        stHistory_T bar;
        bar.time = (static_cast<uint64_t>(t.tm_year + 1900) * 10000 + static_cast<uint64_t>(t.tm_mon + 1) * 100 +
                    static_cast<uint64_t>(t.tm_mday)) * 1000000000ULL;
        const double price = 20 + 3 * std::sin((i + 7 * offset) / (6.0 + 2 * offset)) + 0.01 * i * offset;
        bar.close = static_cast<int32_t>(price * 100);
        bar.open = bar.close - 5;
        bar.high = bar.close + 20;
        bar.low = bar.open - 20;
        bar.volume = 10000;
        data->items.push_back(bar);
    }
    return data;
}

// The system library's trading systems (MA交易系统, MACD交易系统).
inline void loadSystems() {
    if (CFormulaTree::instance()->GetFoumulaByName(L"MA交易系统")) return;
    std::vector<std::string> errors;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(quantcore::readWholeFile(std::string(TALVOR_FORMULA_SOURCES) + "/systems.fml", bytes));
    auto parsed = quantcore::parse_formula_library(std::string(bytes.begin(), bytes.end()), "", errors);
    quantcore::build_formula_library(std::move(parsed), *CFormulaTree::instance(), "", errors);
    ASSERT_TRUE(errors.empty());
    ASSERT_NE(CFormulaTree::instance()->GetFoumulaByName(L"MA交易系统"), nullptr);
}

// The world's stocks with codes and names, as the commodity table lists
// them (the data service answers `api` with them; the caller sets it).
inline void listWaveCommodities(quantcore::data::DataApi& api) {
    static const wchar_t* const names[] = {L"波浪科技", L"潮汐能源", L"涟漪医药", L"浪花银行", L"海风汽车", L"江河建设"};
    api.fetchCommodityDataByMarketID = [](unsigned) {
        auto data = std::make_shared<stCommodityFetchData>();
        for (unsigned id = kFirstId; id < kFirstId + kStocks; ++id) {
            stCommodity record;
            record.id = id;
            record.status = 1;
            record.scale = 100;
            plat::text::writeField(record.code, std::to_wstring(600000 + id - kFirstId));
            plat::text::writeField(record.name, names[id - kFirstId]);
            data->items.push_back(record);
        }
        data->count = static_cast<int32_t>(data->items.size());
        return data;
    };
}

// The world's stocks as the engine's commodity table holds them.
inline void registerWaveStocks() {
    for (unsigned id = kFirstId; id < kFirstId + kStocks; ++id) {
        stCommodity record;
        record.id = id;
        record.code[0] = u'9';
        record.status = 1;
        record.scale = 100;
        CStkData::instance().add_stk(record);
    }
}

}  // namespace evaldesk::test
