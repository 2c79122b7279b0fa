#pragma once
// The reply payload of every result type of the data API: put() appends one
// result to a reply being built. Records of fixed layout go as sized records
// or blocks, composite records by the layouts the client reads them with
// (feedport's reply_layouts.h).

#include <any>
#include <cstdint>
#include <vector>

#include "feedgate/api/feedgate_records.h"
#include "host_message.h"

namespace feedhost::reply {

// Scalars: a bool as one byte, every other as i32.
void put(HostMessage& m, bool v);
void put(HostMessage& m, std::int32_t v);
void put(HostMessage& m, eModifyBlockTypeResult v);

// Sized records.
void put(HostMessage& m, const stCommodity& r);
void put(HostMessage& m, const stMarketStatus_T& r);
void put(HostMessage& m, const stBlock& r);
// u32 count, then the items as sized records.
void put(HostMessage& m, const stCommodityFetchData& r);
void put(HostMessage& m, const std::vector<stBlock>& r);
void put(HostMessage& m, const std::vector<stAllocate_T>& r);
// Lists of blocks and of scalars.
void put(HostMessage& m, const std::vector<stCommodityState>& r);
void put(HostMessage& m, const std::vector<stQuote_T>& r);
void put(HostMessage& m, const std::vector<stFullSort_T>& r);
void put(HostMessage& m, const std::vector<stTitle>& r);
void put(HostMessage& m, const std::vector<std::uint32_t>& r);
void put(HostMessage& m, const std::vector<double>& r);

// Composite records.
void put(HostMessage& m, const stExchangeInfo& r);
void put(HostMessage& m, const stQuoteExt& r);
// One tagged value per element; an empty value, or a type without a tag,
// goes as "not present".
void put(HostMessage& m, const std::vector<std::any>& r);
void put(HostMessage& m, const std::vector<stTitleFetchData>& r);
void put(HostMessage& m, const stQuoteListFetchData& r);
void put(HostMessage& m, const stKchartFetchData& r);
void put(HostMessage& m, const stMinchartFetchData& r);
void put(HostMessage& m, const stDealchartFetchData& r);
void put(HostMessage& m, const stPriceStatchartFetchData& r);
void put(HostMessage& m, const stMarketMonitorFetchData& r);
void put(HostMessage& m, const stIndexRankingFetchData& r);
void put(HostMessage& m, const stUserIndex& r);
void put(HostMessage& m, const stUserIndexFile& r);

}  // namespace feedhost::reply
