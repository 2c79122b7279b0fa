#pragma once
// Column values (eTitleID_T) of a K-line bar, a time-share minute and a
// real-time quote as doubles: prices divided by the price scale, a price of
// INT_MAX and every column a record does not have give kMissing.

#include <cstdint>

#include "feedgate/api/chart_records.h"
#include "feedgate/api/quote_records.h"

double GetKchartTitleValue(const stHistory_T& bar, std::int32_t column, unsigned int scale);
double GetMinchartTitleValue(const stMinute_T& minute, std::int32_t column, unsigned int scale);
// Scale: the quote's commodity's, 100 when it has none.
double GetQuoteTitleValue(const stQuoteExt& quote, std::int32_t column);
