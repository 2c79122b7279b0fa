#pragma once
// The back-test result window's texts: the summary ("摘要") and the full
// report ("报告") of one summary entry, and the cells of the entry and trade
// lists. Commodity names and codes come through `names`.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "evaldesk/runs/trade_summary.h"

namespace evaldesk {

// Name and code of a commodity id.
using CommodityNames = std::function<std::pair<std::wstring, std::wstring>(uint32_t)>;

// Both texts are empty for an index at or past the number of summaries.
std::wstring build_eval_summary_text(const std::vector<stTradeTestSummary>& summaries, size_t index,
                                     const std::wstring& systemName, const CommodityNames& names);
std::wstring build_eval_report_text(const std::vector<stTradeTestSummary>& summaries, size_t index,
                                    const CommodityNames& names);

// The trade type's name ("多头建仓" .. "空头横盘平仓"); "" outside 0..15.
std::wstring eval_trade_type_name(int kind);
inline bool eval_trade_opens(int kind) { return kind == 0 || kind == 8; }

// Entry list: "品种", "利润率", "年回报", "胜率", "成功率", "交易数".
inline constexpr int kEvalEntryColumns = 6;
std::wstring eval_entry_cell(const stTradeTestSummary& s, int column, const std::wstring& name);
// Blue for the overall entry; else red, green or black by net profit (0x00BBGGRR).
uint32_t eval_entry_colour(const stTradeTestSummary& s);

// Trade list: "时间", "品种", "类型", "价格", "交易量", "收益".
inline constexpr int kEvalTradeColumns = 6;
std::wstring eval_trade_cell(const stTradeTestResultDetail& t, int column, const std::wstring& name);
uint32_t eval_trade_colour(const stTradeTestResultDetail& t);

// "系统交易评价 - " and the system name, cut to 30 characters and "...".
std::wstring eval_result_title(const std::wstring& systemName);

}  // namespace evaldesk
