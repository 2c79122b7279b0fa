#pragma once
// The layout of every composite reply: one function per record lists its
// items in their wire order. The host writes a reply and the client reads
// it by walking the same function with a writing or a reading visitor, so
// the two ends cannot disagree on a field.
//
// A visitor V offers (each returns false once its bytes run out; a writer
// always returns true):
// - fields(f...): scalars in the width of their own type (bool and uint8_t a
//   byte, 32- and 64-bit integers, double); std::wstring as a flagged text,
//   std::string as a bare text;
// - blocks<T>(list): a u32 count, then each record as a block;
// - sizedList(list): a u32 count, then each record as a sized record;
// - sized(record): one sized record;
// - block(record): one record as a block;
// - bytes(array): a byte array of fixed length;
// - items(list, least, layout): a u32 count of items of at least `least`
//   bytes each, then each item by layout(v, item);
// - present(pointer, layout): a flag byte, then the record when the flag
//   is 1;
// - shared(pointer, layout): the record a shared pointer holds (a missing
//   one goes as a default record, and comes back as a new one).
//
// Threads: any; the functions hold no state.

#include <concepts>
#include <cstdint>
#include <type_traits>

#include "feedgate/api/feedgate_records.h"

namespace feedport::layout {

// R is T or const T: one layout serves the writer (const records) and the
// reader (records being filled).
template <class R, class T>
concept Of = std::same_as<std::remove_const_t<R>, T>;

// Smallest encoded items, the bound a reader checks a count against.
constexpr std::size_t kMinCell = 14;        // a byte, three i32 and a flag byte
constexpr std::size_t kMinEvent = 40;       // the 33-byte head, three flag bytes and the direction
constexpr std::size_t kMinRankingItem = 18; // four i32 and two flag bytes
constexpr std::size_t kMinUserIndex = 13;   // i32, a flag byte and i64
constexpr std::size_t kMinUserIndexFile = 18;

// The tags of the values of a static-data reply (std::any elements).
enum ValueTag : std::uint32_t {
    kTagInt8 = 1,
    kTagUInt8 = 2,
    kTagInt16 = 3,
    kTagUInt16 = 4,
    kTagInt32 = 5,
    kTagUInt32 = 6,
    kTagInt64 = 7,
    kTagUInt64 = 8,
    kTagFloat = 9,
    kTagDouble = 10,
    kTagText = 11,
    kTagWideText = 12,  // sent as GBK, read back as a narrow text
    kTagUInt64Too = 13,
};

// ---- Quote cells and pages ------------------------------------------------

template <class V, Of<stTitleFetchData> R>
bool fields(V& v, R& c) {
    return v.fields(c.changed, c.direction, c.colour, c.attribute, c.text);
}

template <class V, Of<std::vector<stTitleFetchData>> R>
bool fields(V& v, R& cells) {
    return v.items(cells, kMinCell, [](V& v, auto& c) { return fields(v, c); });
}

template <class V, Of<std::vector<std::uint32_t>> R>
bool fields(V& v, R& ids) {
    return v.items(ids, 4, [](V& v, auto& id) { return v.fields(id); });
}

template <class V, Of<std::vector<double>> R>
bool fields(V& v, R& values) {
    return v.items(values, 8, [](V& v, auto& value) { return v.fields(value); });
}

template <class V, Of<stQuoteListFetchData> R>
bool fields(V& v, R& r) {
    // A missing row goes as a row without cells.
    return v.fields(r.count) &&
           v.items(r.rows, 4, [](V& v, auto& row) { return v.shared(row, [](V& v, auto& cells) { return fields(v, cells); }); }) &&
           fields(v, r.ids) && fields(v, r.extra_ids);
}

// ---- Commodities and exchanges --------------------------------------------

template <class V, Of<stCommodityFetchData> R>
bool fields(V& v, R& r) {
    return v.fields(r.count) && v.sizedList(r.items);
}

template <class V, Of<std::vector<stCommodityState>> R>
bool fields(V& v, R& states) {
    return v.items(states, 8, [](V& v, auto& s) { return v.fields(s.id) && v.template blocks<stBlock>(s.blocks); });
}

template <class V, Of<stExchangeInfo> R>
bool fields(V& v, R& r) {
    if (!v.fields(r.code, r.name, r.desc, r.trade_mins, r.min_index_begin, r.close_minute, r.interval_count))
        return false;
    for (int i = 0; i < stExchangeInfo::kMaxSessions; ++i)
        if (!v.fields(r.open_interval[i], r.open_begin[i], r.open_end[i], r.open_gap[i])) return false;
    return true;
}

template <class V, Of<stQuoteExt> R>
bool fields(V& v, R& r) {
    return v.block(r.quote) && v.bytes(r.change_flags) &&
           v.fields(r.change, r.change_rate, r.amplitude, r.average_price, r.entrust_ratio, r.entrust_difference,
                    r.amount_delta, r.deal_count_delta, r.projected_volume, r.limit_up, r.limit_down,
                    r.bid_volume_sum, r.ask_volume_sum) &&
           v.present(r.commodity, [](V& v, auto& c) { return v.sized(c); }) &&
           v.present(r.exchange, [](V& v, auto& e) { return fields(v, e); });
}

// ---- Charts ---------------------------------------------------------------

template <class V, Of<stKchartFetchData> R>
bool fields(V& v, R& r) {
    return v.template blocks<stHistory_T>(r.items) &&
           v.fields(r.count, r.fetch_begin, r.fetch_end, r.begin_time, r.end_time, r.total_count);
}

template <class V, Of<stMinchartFetchData> R>
bool fields(V& v, R& r) {
    return v.template blocks<stMinute_T>(r.items) &&
           v.fields(r.count, r.fetch_begin, r.fetch_end, r.time, r.begin_time, r.end_time, r.total_count,
                    r.last_close, r.high, r.low);
}

template <class V, Of<stDealchartFetchData> R>
bool fields(V& v, R& r) {
    return v.template blocks<stDeal_T>(r.items) &&
           v.fields(r.count, r.fetch_begin, r.fetch_end, r.begin_time, r.end_time, r.total_count, r.last_close,
                    r.requested);
}

template <class V, Of<stPriceStatchartFetchData> R>
bool fields(V& v, R& r) {
    return v.template blocks<stPriceStat_T>(r.items) && v.fields(r.count, r.last_close, r.last, r.volume);
}

template <class V, Of<stMarketMonitorFetchData> R>
bool fields(V& v, R& r) {
    return v.items(r.events, kMinEvent,
                   [](V& v, auto& e) {
                       return v.fields(e.time, e.cid, e.event_type, e.price, e.volume, e.increase_ratio,
                                       e.increase_speed, e.name, e.event_name, e.text, e.direction);
                   }) &&
           v.fields(r.count, r.fetch_begin, r.fetch_end, r.begin_time, r.end_time, r.total_count);
}

// ---- Index lists ----------------------------------------------------------

template <class V, Of<stIndexRankingFetchData> R>
bool fields(V& v, R& r) {
    return v.fields(r.count) && v.items(r.items, kMinRankingItem, [](V& v, auto& i) {
        return v.fields(i.stockid, i.stockcode, i.market, i.indexid, i.indexname, i.ratetype);
    });
}

template <class V, Of<stUserIndex> R>
bool fields(V& v, R& r) {
    return v.fields(r.count, r.type) && v.items(r.items, kMinUserIndex, [](V& v, auto& i) {
        return v.fields(i.indexid, i.indexname, i.indextime);
    });
}

template <class V, Of<stUserIndexFile> R>
bool fields(V& v, R& r) {
    return v.fields(r.count, r.type) && v.items(r.items, kMinUserIndexFile, [](V& v, auto& i) {
        return v.fields(i.indexid, i.indexname, i.indexclass, i.filepath, i.indextime);
    });
}

}  // namespace feedport::layout
