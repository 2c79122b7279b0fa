#pragma once
// The quote part shared by full-market and snapshot records: un-chaining of
// a full image and conversion into a data::CReportData.

#include <memory>
#include <string>

#include "data_records.h"

// Restores, in place, the prices a full image stores as XOR differences.
// `quote` points at the quote part; `levels` is the number of slots per side
// (1 full-market, 5 snapshot). Counts beyond the slots of a side are cut to
// them, so a chain never leaves the record.
void UnchainQuote(unsigned char* quote, int levels);

// Converts a quote part; null when its time stamp is not usable.
std::shared_ptr<data::CReportData> ConvertQuote(const unsigned char* quote, int levels, bool futures);

// Byte-wise XOR of `delta` into `record` over min(sizes) bytes.
void XorInto(unsigned char* record, const unsigned char* delta, std::size_t length);

// A market is a futures service when its service id is 10 to 14.
bool IsFuturesMarket(const std::string& market);
