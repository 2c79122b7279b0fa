#include "reply_encoders.h"

#include <cstring>
#include <string>

#include "text/text.h"

namespace feedhost::reply {

namespace {

void putCell(HostMessage& m, const stTitleFetchData& c) {
    m.boolean(c.changed).i32(c.direction).i32(c.colour).i32(c.attribute).flagged(c.text);
}

void putCells(HostMessage& m, const std::vector<stTitleFetchData>* cells) {
    if (!cells) {
        m.u32(0);
        return;
    }
    m.u32(static_cast<std::uint32_t>(cells->size()));
    for (const auto& c : *cells) putCell(m, c);
}

// One element with the value tag the client reads; a type without a tag
// goes as "not present".
void putTagged(HostMessage& m, const std::any& v) {
    const std::type_info& t = v.type();
    auto begin = [&m](std::uint32_t tag) { m.u8(1).u32(tag); };
    if (t == typeid(std::int8_t) || t == typeid(char)) {
        begin(1);
        m.u8(static_cast<std::uint8_t>(t == typeid(char) ? std::any_cast<char>(v)
                                                         : std::any_cast<std::int8_t>(v)));
    } else if (t == typeid(std::uint8_t)) {
        begin(2), m.u8(std::any_cast<std::uint8_t>(v));
    } else if (t == typeid(bool)) {
        begin(2), m.u8(std::any_cast<bool>(v) ? 1 : 0);
    } else if (t == typeid(std::int16_t)) {
        begin(3), m.u16(static_cast<std::uint16_t>(std::any_cast<std::int16_t>(v)));
    } else if (t == typeid(std::uint16_t)) {
        begin(4), m.u16(std::any_cast<std::uint16_t>(v));
    } else if (t == typeid(std::int32_t)) {
        begin(5), m.i32(std::any_cast<std::int32_t>(v));
    } else if (t == typeid(std::uint32_t)) {
        begin(6), m.u32(std::any_cast<std::uint32_t>(v));
    } else if (t == typeid(long) || t == typeid(long long)) {
        begin(7), m.i64(t == typeid(long) ? std::any_cast<long>(v) : std::any_cast<long long>(v));
    } else if (t == typeid(unsigned long) || t == typeid(unsigned long long)) {
        begin(8), m.u64(t == typeid(unsigned long) ? std::any_cast<unsigned long>(v)
                                                   : std::any_cast<unsigned long long>(v));
    } else if (t == typeid(float)) {
        const float f = std::any_cast<float>(v);
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        begin(9), m.u32(bits);
    } else if (t == typeid(double)) {
        begin(10), m.f64(std::any_cast<double>(v));
    } else if (t == typeid(std::string)) {
        begin(11), m.bare(std::any_cast<const std::string&>(v));
    } else if (t == typeid(std::wstring)) {
        begin(12), m.bare(plat::text::toGbk(std::any_cast<const std::wstring&>(v)));
    } else {
        m.u8(0);  // empty, or a type the client cannot hold
    }
}

}  // namespace

void put(HostMessage& m, bool v) {
    m.boolean(v);
}
void put(HostMessage& m, std::int32_t v) {
    m.i32(v);
}
void put(HostMessage& m, eModifyBlockTypeResult v) {
    m.i32(static_cast<std::int32_t>(v));
}

void put(HostMessage& m, const stCommodity& r) {
    m.sized(r);
}
void put(HostMessage& m, const stMarketStatus_T& r) {
    m.sized(r);
}
void put(HostMessage& m, const stBlock& r) {
    m.sized(r);
}

void put(HostMessage& m, const stCommodityFetchData& r) {
    m.i32(r.count).sizedList(r.items);
}
void put(HostMessage& m, const std::vector<stBlock>& r) {
    m.sizedList(r);
}
void put(HostMessage& m, const std::vector<stAllocate_T>& r) {
    m.sizedList(r);
}

void put(HostMessage& m, const std::vector<stCommodityState>& r) {
    m.u32(static_cast<std::uint32_t>(r.size()));
    for (const auto& s : r) m.u32(s.id).blockList(s.blocks);
}
void put(HostMessage& m, const std::vector<stQuote_T>& r) {
    m.blockList(r);
}
void put(HostMessage& m, const std::vector<stFullSort_T>& r) {
    m.blockList(r);
}
void put(HostMessage& m, const std::vector<stTitle>& r) {
    m.blockList(r);
}
void put(HostMessage& m, const std::vector<std::uint32_t>& r) {
    m.u32List(r);
}
void put(HostMessage& m, const std::vector<double>& r) {
    m.u32(static_cast<std::uint32_t>(r.size()));
    for (double v : r) m.f64(v);
}

void put(HostMessage& m, const stExchangeInfo& r) {
    m.i32(r.code).bare(r.name).bare(r.desc);
    m.i32(r.trade_mins).i32(r.min_index_begin).i32(r.close_minute).i32(r.interval_count);
    for (int i = 0; i < stExchangeInfo::kMaxSessions; ++i)
        m.bare(r.open_interval[i]).i32(r.open_begin[i]).i32(r.open_end[i]).i32(r.open_gap[i]);
}

void put(HostMessage& m, const stQuoteExt& r) {
    m.block(r.quote);
    m.bytes(r.change_flags, sizeof r.change_flags);
    m.i32(r.change).i32(r.change_rate).i32(r.amplitude).i32(r.average_price).i32(r.entrust_ratio);
    m.i64(r.entrust_difference).u64(r.amount_delta).i32(r.deal_count_delta).u64(r.projected_volume);
    m.i32(r.limit_up).i32(r.limit_down).u64(r.bid_volume_sum).u64(r.ask_volume_sum);
    if (r.commodity)
        m.u8(1).sized(*r.commodity);
    else
        m.u8(0);
    if (r.exchange) {
        m.u8(1);
        put(m, *r.exchange);
    } else {
        m.u8(0);
    }
}

void put(HostMessage& m, const std::vector<std::any>& r) {
    m.u32(static_cast<std::uint32_t>(r.size()));
    for (const auto& v : r) putTagged(m, v);
}

void put(HostMessage& m, const std::vector<stTitleFetchData>& r) {
    putCells(m, &r);
}

void put(HostMessage& m, const stQuoteListFetchData& r) {
    m.u32(r.count).u32(static_cast<std::uint32_t>(r.rows.size()));
    for (const auto& row : r.rows) putCells(m, row.get());
    m.u32List(r.ids).u32List(r.extra_ids);
}

void put(HostMessage& m, const stKchartFetchData& r) {
    m.blockList(r.items);
    m.i32(r.count)
        .boolean(r.fetch_begin)
        .boolean(r.fetch_end)
        .u64(r.begin_time)
        .u64(r.end_time)
        .i32(r.total_count);
}

void put(HostMessage& m, const stMinchartFetchData& r) {
    m.blockList(r.items);
    m.i32(r.count).boolean(r.fetch_begin).boolean(r.fetch_end).i64(r.time).i64(r.begin_time).i64(r.end_time);
    m.i32(r.total_count).i32(r.last_close).i32(r.high).i32(r.low);
}

void put(HostMessage& m, const stDealchartFetchData& r) {
    m.blockList(r.items);
    m.i32(r.count).boolean(r.fetch_begin).boolean(r.fetch_end).i64(r.begin_time).i64(r.end_time);
    m.i32(r.total_count).i32(r.last_close).boolean(r.requested);
}

void put(HostMessage& m, const stPriceStatchartFetchData& r) {
    m.blockList(r.items);
    m.i32(r.count).i32(r.last_close).i32(r.last).i64(r.volume);
}

void put(HostMessage& m, const stMarketMonitorFetchData& r) {
    m.u32(static_cast<std::uint32_t>(r.events.size()));
    for (const auto& e : r.events) {
        m.u64(e.time).u32(e.cid).u8(e.event_type).i32(e.price).i64(e.volume).i32(e.increase_ratio);
        m.i32(e.increase_speed).flagged(e.name).flagged(e.event_name).flagged(e.text).i32(e.direction);
    }
    m.i32(r.count)
        .boolean(r.fetch_begin)
        .boolean(r.fetch_end)
        .u64(r.begin_time)
        .u64(r.end_time)
        .i32(r.total_count);
}

void put(HostMessage& m, const stIndexRankingFetchData& r) {
    m.i32(r.count).u32(static_cast<std::uint32_t>(r.items.size()));
    for (const auto& i : r.items)
        m.i32(i.stockid)
            .flagged(i.stockcode)
            .i32(i.market)
            .i32(i.indexid)
            .flagged(i.indexname)
            .i32(i.ratetype);
}

void put(HostMessage& m, const stUserIndex& r) {
    m.i32(r.count).i32(r.type).u32(static_cast<std::uint32_t>(r.items.size()));
    for (const auto& i : r.items) m.i32(i.indexid).flagged(i.indexname).i64(i.indextime);
}

void put(HostMessage& m, const stUserIndexFile& r) {
    m.i32(r.count).i32(r.type).u32(static_cast<std::uint32_t>(r.items.size()));
    for (const auto& i : r.items)
        m.i32(i.indexid).flagged(i.indexname).i32(i.indexclass).flagged(i.filepath).i64(i.indextime);
}

}  // namespace feedhost::reply
