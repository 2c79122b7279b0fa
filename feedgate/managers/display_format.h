#pragma once
// Display text of one value of a quote list, a column table or a panel:
// prices by the commodity's scale, volumes in lots, amounts and counts in
// the units 万 (10^4) and 亿 (10^8), percentages, dates and times.
//
// Pure functions; any thread may call them.

#include <cstdint>
#include <string>

// The text (at most 63 characters) of `value` shown in display format
// `format` (eFormatType; outside 1 to 12 it is shown like 4, "%.2f") for a
// commodity of type `type` (eCommodityType_T) with price scale `scale`, in
// column `title` (eTitleID_T). DBL_MAX marks a missing value and gives "--",
// as does 0 in columns 257 and 258. Never fails.
std::wstring FormatValueString(double value, int32_t type, int32_t format, uint32_t scale, int32_t title);

// The same text; the data API's name of the routine.
std::wstring FormatString(double value, int32_t type, int32_t format, uint32_t scale, int32_t title);

