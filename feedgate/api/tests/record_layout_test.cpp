// The layout of every record that crosses the pipe, field by field: offset
// and width as the Windows records have them. The codec writes a record's
// bytes as its in-memory layout (RecordCodec.RoundTripEveryFixedRecord), so a
// field moved, widened or reordered fails here by name, at compile time.
#include <cstddef>

#include "feedgate/api/feedgate_records.h"

#define FIELD(Record, field, offset, size)                                      \
    static_assert(offsetof(Record, field) == (offset), #Record "::" #field " moved"); \
    static_assert(sizeof(Record::field) == (size), #Record "::" #field " changed its width")

// stCommodity: 156 bytes
static_assert(sizeof(stCommodity) == 156);
FIELD(stCommodity, code, 0, 64);
FIELD(stCommodity, name, 64, 64);
FIELD(stCommodity, id, 128, 4);
FIELD(stCommodity, market, 132, 2);
FIELD(stCommodity, exchange, 134, 2);
FIELD(stCommodity, type, 136, 4);
FIELD(stCommodity, status, 140, 4);
FIELD(stCommodity, scale, 144, 4);
FIELD(stCommodity, custom, 148, 1);
FIELD(stCommodity, padding, 149, 3);
FIELD(stCommodity, moneysign, 152, 4);

// stBlock: 124 bytes
static_assert(sizeof(stBlock) == 124);
FIELD(stBlock, id, 0, 4);
FIELD(stBlock, kind, 4, 4);
FIELD(stBlock, blockno, 8, 32);
FIELD(stBlock, name, 40, 64);
FIELD(stBlock, market, 104, 2);
FIELD(stBlock, padding, 106, 2);
FIELD(stBlock, index_id, 108, 4);
FIELD(stBlock, attr, 112, 4);
FIELD(stBlock, count, 116, 4);
FIELD(stBlock, extra, 120, 4);

// stMarketStatus_T: 11 bytes
static_assert(sizeof(stMarketStatus_T) == 11);
FIELD(stMarketStatus_T, time, 0, 8);
FIELD(stMarketStatus_T, market_id, 8, 2);
FIELD(stMarketStatus_T, market_status, 10, 1);

// stQuote_T: 240 bytes
static_assert(sizeof(stQuote_T) == 240);
FIELD(stQuote_T, cid, 0, 4);
FIELD(stQuote_T, time, 4, 8);
FIELD(stQuote_T, last, 12, 4);
FIELD(stQuote_T, amount, 16, 8);
FIELD(stQuote_T, volume, 24, 8);
FIELD(stQuote_T, open_interest, 32, 4);
FIELD(stQuote_T, last_close, 36, 4);
FIELD(stQuote_T, open, 40, 4);
FIELD(stQuote_T, high, 44, 4);
FIELD(stQuote_T, low, 48, 4);
FIELD(stQuote_T, buy_price, 52, 20);
FIELD(stQuote_T, sell_price, 72, 20);
FIELD(stQuote_T, buy_volume, 92, 40);
FIELD(stQuote_T, sell_volume, 132, 40);
FIELD(stQuote_T, in_volume, 172, 8);
FIELD(stQuote_T, out_volume, 180, 8);
// last_volume: a bit field (the packed words are pinned by RecordCodec.GoldenBitWordsAndMarketMonitorHead)
// last_inout: a bit field (the packed words are pinned by RecordCodec.GoldenBitWordsAndMarketMonitorHead)
FIELD(stQuote_T, aux_price1, 196, 4);
FIELD(stQuote_T, aux_price2, 200, 4);
FIELD(stQuote_T, pre_settle, 204, 4);
FIELD(stQuote_T, pre_open_interest, 208, 4);
FIELD(stQuote_T, settle, 212, 4);
FIELD(stQuote_T, open_volume, 216, 4);
FIELD(stQuote_T, close_volume, 220, 4);
FIELD(stQuote_T, deal_count, 224, 4);
FIELD(stQuote_T, income_rate, 228, 4);
FIELD(stQuote_T, increase_speed, 232, 4);
FIELD(stQuote_T, rank, 236, 4);

// stFullSort_T: 20 bytes
static_assert(sizeof(stFullSort_T) == 20);
FIELD(stFullSort_T, cid, 0, 4);
FIELD(stFullSort_T, last_close, 4, 4);
FIELD(stFullSort_T, last, 8, 4);
FIELD(stFullSort_T, sort_data, 12, 8);

// stTitle: 712 bytes
static_assert(sizeof(stTitle) == 712);
FIELD(stTitle, id, 0, 4);
FIELD(stTitle, col1, 4, 4);
FIELD(stTitle, col2, 8, 4);
FIELD(stTitle, kind, 12, 4);
FIELD(stTitle, format, 16, 4);
FIELD(stTitle, col5, 20, 4);
FIELD(stTitle, name, 24, 64);
FIELD(stTitle, table, 88, 32);
FIELD(stTitle, col8, 120, 256);
FIELD(stTitle, up_colour, 376, 4);
FIELD(stTitle, down_colour, 380, 4);
FIELD(stTitle, equal_colour, 384, 4);
FIELD(stTitle, col12, 388, 64);
FIELD(stTitle, attribute, 452, 4);
FIELD(stTitle, sort_expr, 456, 256);

// stTitleDesc: 8 bytes
static_assert(sizeof(stTitleDesc) == 8);
FIELD(stTitleDesc, id, 0, 4);
FIELD(stTitleDesc, format, 4, 4);

// stHistory_T: 48 bytes
static_assert(sizeof(stHistory_T) == 48);
FIELD(stHistory_T, time, 0, 8);
FIELD(stHistory_T, close, 8, 4);
FIELD(stHistory_T, amount, 12, 8);
FIELD(stHistory_T, volume, 20, 8);
FIELD(stHistory_T, open_interest, 28, 4);
FIELD(stHistory_T, last_close, 32, 4);
FIELD(stHistory_T, open, 36, 4);
FIELD(stHistory_T, high, 40, 4);
FIELD(stHistory_T, low, 44, 4);

// stMinute_T: 40 bytes
static_assert(sizeof(stMinute_T) == 40);
FIELD(stMinute_T, time, 0, 8);
FIELD(stMinute_T, price, 8, 4);
FIELD(stMinute_T, amount, 12, 8);
FIELD(stMinute_T, volume, 20, 8);
FIELD(stMinute_T, average, 28, 4);
FIELD(stMinute_T, open_interest, 32, 4);
// red_green: a bit field (the packed words are pinned by RecordCodec.GoldenBitWordsAndMarketMonitorHead)
// index_lead: a bit field (the packed words are pinned by RecordCodec.GoldenBitWordsAndMarketMonitorHead)

// stDeal_T: 44 bytes
static_assert(sizeof(stDeal_T) == 44);
FIELD(stDeal_T, time, 0, 8);
FIELD(stDeal_T, price, 8, 4);
FIELD(stDeal_T, amount, 12, 8);
FIELD(stDeal_T, volume, 20, 8);
// trade_type1: a bit field (the packed words are pinned by RecordCodec.GoldenBitWordsAndMarketMonitorHead)
// trade_type2: a bit field (the packed words are pinned by RecordCodec.GoldenBitWordsAndMarketMonitorHead)
// deal_count: a bit field (the packed words are pinned by RecordCodec.GoldenBitWordsAndMarketMonitorHead)
FIELD(stDeal_T, interest_change, 32, 4);
FIELD(stDeal_T, open_volume, 36, 4);
FIELD(stDeal_T, close_volume, 40, 4);

// stPriceStat_T: 24 bytes
static_assert(sizeof(stPriceStat_T) == 24);
FIELD(stPriceStat_T, price, 0, 4);
FIELD(stPriceStat_T, in_volume, 4, 8);
FIELD(stPriceStat_T, volume, 12, 8);
FIELD(stPriceStat_T, deal_count, 20, 4);

// stAllocate_T: 76 bytes
static_assert(sizeof(stAllocate_T) == 76);
FIELD(stAllocate_T, type, 0, 4);
FIELD(stAllocate_T, dividend_date, 4, 8);
FIELD(stAllocate_T, alloc_interest, 12, 8);
FIELD(stAllocate_T, give, 20, 8);
FIELD(stAllocate_T, extend, 28, 8);
FIELD(stAllocate_T, match, 36, 8);
FIELD(stAllocate_T, exact_match_price, 44, 8);
FIELD(stAllocate_T, factor, 52, 8);
FIELD(stAllocate_T, cash_adjust, 60, 8);
FIELD(stAllocate_T, share_ratio, 68, 8);

// stDividedInfo_T: 12 bytes
static_assert(sizeof(stDividedInfo_T) == 12);
FIELD(stDividedInfo_T, time, 0, 8);
FIELD(stDividedInfo_T, mode, 8, 4);

// stUserInfo: 1088 bytes
static_assert(sizeof(stUserInfo) == 1088);
FIELD(stUserInfo, username, 0, 64);
FIELD(stUserInfo, cookie, 64, 1024);
