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

// Where one value of a text begins and ends, in bytes of the wide text
// (twice the character position); the padding before a value is not part
// of it. The report window keeps them beside its text.
struct EvalValueSpan {
    int32_t begin = 0;
    int32_t end = 0;
    bool operator==(const EvalValueSpan&) const = default;
};

// Both texts are empty for an index at or past the number of summaries.
// `spans`, when given, receives one span per value written, the commodity
// line counting as one, in the order they stand in the text.
std::wstring build_eval_summary_text(const std::vector<stTradeTestSummary>& summaries, size_t index,
                                     const std::wstring& systemName, const CommodityNames& names,
                                     std::vector<EvalValueSpan>* spans = nullptr);
std::wstring build_eval_report_text(const std::vector<stTradeTestSummary>& summaries, size_t index,
                                    const CommodityNames& names, std::vector<EvalValueSpan>* spans = nullptr);

// The trade type's name ("多头建仓" .. "空头横盘平仓"); "" outside 0..15.
std::wstring eval_trade_type_name(int kind);
inline bool eval_trade_opens(int kind) { return kind == 0 || kind == 8; }

// Entry list: "品种", "利润率", "年回报", "胜率", "成功率", "交易数".
inline constexpr int kEvalEntryColumns = 6;
std::wstring eval_entry_cell(const stTradeTestSummary& s, int column, const std::wstring& name);
// Blue for the overall entry; else red, green or black by net profit (0x00BBGGRR).
uint32_t eval_entry_colour(const stTradeTestSummary& s);
// The row's picture in the lists' 16-pixel strip: the overall entry's or a
// commodity's.
inline constexpr int kEvalIconOverall = 34;
inline constexpr int kEvalIconCommodity = 0;
int eval_entry_icon(const stTradeTestSummary& s);

// Trade list: "时间", "品种", "类型", "价格", "交易量", "收益".
inline constexpr int kEvalTradeColumns = 6;
std::wstring eval_trade_cell(const stTradeTestResultDetail& t, int column, const std::wstring& name);
uint32_t eval_trade_colour(const stTradeTestResultDetail& t);
// An opening trade's picture, or a closing trade's by its profit.
inline constexpr int kEvalIconOpening = 44;
inline constexpr int kEvalIconGain = 8;
inline constexpr int kEvalIconLoss = 9;
inline constexpr int kEvalIconEven = 10;
int eval_trade_icon(const stTradeTestResultDetail& t);

// "系统交易评价 - " and the system name, cut to 30 characters and "...".
std::wstring eval_result_title(const std::wstring& systemName);

}  // namespace evaldesk
