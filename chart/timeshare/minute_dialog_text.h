#pragma once
// Texts of the minute-chart dialogs, apart from their windows: the short
// form of a commodity name, one field of a commodity record as text, the
// caption of a day and the quote cells of a past day built from its bar.
//
// Threads: any (pure functions; FormatString is the data API's formatter).

#include <cstdint>
#include <string>
#include <vector>

#include "feedgate/api/chart_records.h"
#include "feedgate/api/commodity_records.h"
#include "feedgate/api/title_records.h"

// Without spaces; two characters in full width with four spaces between
// them, three with one space between each pair, four in full width; any
// other length unchanged (spaces still removed).
std::wstring format_ShortName(const std::wstring& name);

// Field kinds of get_CommodityText.
enum eCommodityTextKind : int {
    COMMODITY_TEXT_MARKET = 1,
    COMMODITY_TEXT_EXCHANGE = 3,
    COMMODITY_TEXT_ID = 6,
    COMMODITY_TEXT_CODE = 7,
    COMMODITY_TEXT_NAME = 8,
    COMMODITY_TEXT_TYPE = 9,
    COMMODITY_TEXT_SCALE = 10,
    COMMODITY_TEXT_STATUS = 11,
};
// One field of the record as text; empty for any other kind.
std::wstring get_CommodityText(const stCommodity& goods, int kind);

// "YYYY/MM/DD 周X  分时图" for a time_t in local time; the weekday is left
// out when the time cannot be converted.
std::wstring minute_DayCaption(std::int64_t day_time);

// The ten quote cells of a past day: last, change, previous close, open,
// volume, turnover rate (from `float_shares`, the empty marker when not
// known), change percent, high, low and amount. Each cell starts as "--"
// with colour code 3; colour codes are 2 above the previous close, else 1,
// and 0 for neutral cells.
std::vector<stTitleFetchData> past_DayCells(const stHistory_T& bar, const stCommodity& goods, double float_shares);
