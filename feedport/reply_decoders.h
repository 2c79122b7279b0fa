#pragma once
// Turning the host's replies into the data API's results. Every decoder
// takes the whole reply message and the id of the request it answers. A
// reply that is missing, repeats another id, or ends before its fields do
// gives the default result (a new default record, an empty list, 0 or
// false); a result is never null and never half filled.

#include <any>
#include <cstdint>
#include <memory>
#include <vector>

#include "feedgate/api/feedgate_records.h"
#include "pipe_commands.h"

namespace feedport {

using Reply = std::vector<std::uint8_t>;

// Scalar replies: the first payload value.
bool decodeBool(const Reply& reply, PipeCommand request);
std::int32_t decodeInt(const Reply& reply, PipeCommand request);
// `fallback` when the reply is not usable or ends before its value.
std::int32_t decodeInt(const Reply& reply, PipeCommand request, std::int32_t fallback);

// One sized record (commands 9, 11, 12, 16).
std::shared_ptr<stCommodity> decodeCommodity(const Reply& reply, PipeCommand request);
std::shared_ptr<stMarketStatus_T> decodeMarketStatus(const Reply& reply);
std::shared_ptr<stBlock> decodeBlock(const Reply& reply);

// Lists of sized records (13, 15, 17 to 20, 24). After an item whose length
// exceeds the record's size, that item and every later one are default items.
std::shared_ptr<stCommodityFetchData> decodeCommodityFetchData(const Reply& reply, PipeCommand request);
std::shared_ptr<std::vector<stBlock>> decodeBlockList(const Reply& reply, PipeCommand request);
std::shared_ptr<std::vector<stAllocate_T>> decodeAllocateList(const Reply& reply);

// Lists of blocks (14, 39, 40, 41, 43) and of scalars (21, 25).
std::shared_ptr<std::vector<stCommodityState>> decodeCommodityState(const Reply& reply);
std::shared_ptr<std::vector<stQuote_T>> decodeQuoteList(const Reply& reply, PipeCommand request);
std::shared_ptr<std::vector<stFullSort_T>> decodeFullSortList(const Reply& reply);
std::shared_ptr<std::vector<stTitle>> decodeTitleList(const Reply& reply);
std::shared_ptr<std::vector<std::uint32_t>> decodeIdList(const Reply& reply);
std::shared_ptr<std::vector<double>> decodeFinancialList(const Reply& reply);

// Composite replies.
std::shared_ptr<stExchangeInfo> decodeExchangeInfo(const Reply& reply);
std::shared_ptr<stQuoteExt> decodeQuoteExt(const Reply& reply);
// Values by tag: int8_t, uint8_t, int16_t, uint16_t, int32_t, uint32_t,
// int64_t, uint64_t, float, double, std::string; an empty std::any for an
// absent element or an unknown tag.
std::shared_ptr<std::vector<std::any>> decodeTaggedValues(const Reply& reply);
std::shared_ptr<std::vector<stTitleFetchData>> decodeCellList(const Reply& reply);
std::shared_ptr<stQuoteListFetchData> decodeListPage(const Reply& reply, PipeCommand request);
std::shared_ptr<stKchartFetchData> decodeKchart(const Reply& reply, PipeCommand request);
std::shared_ptr<stMinchartFetchData> decodeMinchart(const Reply& reply, PipeCommand request);
std::shared_ptr<stDealchartFetchData> decodeDealchart(const Reply& reply);
std::shared_ptr<stPriceStatchartFetchData> decodePriceStatchart(const Reply& reply);
std::shared_ptr<stMarketMonitorFetchData> decodeMarketMonitor(const Reply& reply);
std::shared_ptr<stIndexRankingFetchData> decodeIndexRanking(const Reply& reply, PipeCommand request);
std::shared_ptr<stUserIndex> decodeUserIndex(const Reply& reply);
std::shared_ptr<stUserIndexFile> decodeUserIndexFile(const Reply& reply);

}  // namespace feedport
