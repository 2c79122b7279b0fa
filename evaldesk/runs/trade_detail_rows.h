#pragma once
// The rows of the success test's trade detail window: one entry of one
// stock per row, its cell texts, picture and colour, and the stock's result
// line above the list.

#include <cstdint>
#include <string>

#include "quantcore/store/backtest/success_records.h"

namespace evaldesk {

inline constexpr int kTradeDetailColumns = 8;  // 信号日期 .. 期末价格

// An entry that has no entry price (or is not complete) is shown neutral:
// only its signal date, in black, with picture 10.
bool trade_detail_neutral(const tagEXPL_ENTER_DETAIL& entry);
std::wstring trade_detail_cell(const tagEXPL_ENTER_DETAIL& entry, int column);
int trade_detail_picture(const tagEXPL_ENTER_DETAIL& entry);     // 8 success, 9 failure, 10 neutral
uint32_t trade_detail_colour(const tagEXPL_ENTER_DETAIL& entry);  // 0x00BBGGRR
std::wstring trade_detail_summary(const std::wstring& name, const tagEXPL_RESULT& result);

}  // namespace evaldesk
