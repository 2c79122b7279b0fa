#include "reply_decoders.h"

#include "feedgate/api/record_codec.h"
#include "pipe_message.h"

namespace feedport {

using feedgate::ByteReader;

namespace {

// Fills a fresh default T from a usable reply; any shortfall gives the
// default T instead of a partial one.
template <typename T, typename Fill>
std::shared_ptr<T> decodeWith(const Reply& reply, PipeCommand request, Fill fill) {
    auto result = std::make_shared<T>();
    auto in = usableReply(reply, request);
    if (!in) return result;
    T value{};
    if (fill(*in, value) && in->ok()) *result = std::move(value);
    return result;
}

template <typename T>
bool readSizedList(ByteReader& in, std::vector<T>& out) {
    std::uint32_t count = 0;
    if (!readCount(in, 4, count)) return false;
    out.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        T item{};
        if (!readSizedRecord(in, item)) return false;
        out.push_back(item);
    }
    return true;
}

template <typename T, typename Container>
bool readBlocks(ByteReader& in, Container& out) {
    std::uint32_t count = 0;
    if (!readCount(in, feedgate::RecordSize<T>, count)) return false;
    return feedgate::DecodeList<T>(in, count, out);
}

// One field in the width and signedness of its own type (flags are a byte,
// texts are flagged); false only where a text cannot be read.
bool readField(ByteReader& in, std::uint8_t& v) { return v = in.u8(), true; }
bool readField(ByteReader& in, bool& v) { return v = in.u8() != 0, true; }
bool readField(ByteReader& in, std::int32_t& v) { return v = in.i32(), true; }
bool readField(ByteReader& in, std::uint32_t& v) { return v = in.u32(), true; }
bool readField(ByteReader& in, std::int64_t& v) { return v = in.i64(), true; }
bool readField(ByteReader& in, std::uint64_t& v) { return v = in.u64(), true; }
bool readField(ByteReader& in, std::wstring& v) { return readFlagged(in, v); }

// A record's fields in their wire order: the one list a decoder gives.
template <typename... F>
bool readFields(ByteReader& in, F&... fields) {
    return (readField(in, fields) && ...) && in.ok();
}

// A count, then that many items of at least `least` bytes, each read by `item`.
template <typename Container, typename Item>
bool readItems(ByteReader& in, std::size_t least, Container& out, Item item) {
    std::uint32_t count = 0;
    if (!readCount(in, least, count)) return false;
    out.resize(count);
    for (auto& v : out)
        if (!item(v)) return false;
    return in.ok();
}

bool readExchange(ByteReader& in, stExchangeInfo& r) {
    r.code = in.i32();
    if (!readBareText(in, r.name) || !readBareText(in, r.desc)) return false;
    r.trade_mins = in.i32();
    r.min_index_begin = in.i32();
    r.close_minute = in.i32();
    r.interval_count = in.i32();
    for (int i = 0; i < stExchangeInfo::kMaxSessions; ++i) {
        if (!readBareText(in, r.open_interval[i])) return false;
        r.open_begin[i] = in.i32();
        r.open_end[i] = in.i32();
        r.open_gap[i] = in.i32();
    }
    return in.ok();
}

bool readCell(ByteReader& in, stTitleFetchData& c) {
    c.changed = in.u8() != 0;
    c.direction = in.i32();
    c.colour = in.i32();
    c.attribute = in.i32();
    return readFlagged(in, c.text);
}

// Smallest cell: u8, three i32 and a flag byte.
constexpr std::size_t kMinCell = 14;

bool readCells(ByteReader& in, std::vector<stTitleFetchData>& out) {
    std::uint32_t count = 0;
    if (!readCount(in, kMinCell, count)) return false;
    out.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        stTitleFetchData cell;  // "--", colour 3
        if (!readCell(in, cell)) return false;
        out.push_back(std::move(cell));
    }
    return true;
}

bool readU32s(ByteReader& in, std::vector<std::uint32_t>& out) {
    return readItems(in, 4, out, [&in](std::uint32_t& v) { return readField(in, v); });
}

std::any readTagged(ByteReader& in) {
    switch (in.u32()) {
        case 1: return static_cast<std::int8_t>(in.u8());
        case 2: return in.u8();
        case 3: return static_cast<std::int16_t>(in.u16());
        case 4: return in.u16();
        case 5: return in.i32();
        case 6: return in.u32();
        case 7: return in.i64();
        case 8:
        case 13: return in.u64();
        case 9: {
            const std::uint32_t bits = in.u32();
            float f;
            std::memcpy(&f, &bits, sizeof f);
            return f;
        }
        case 10: return in.f64();
        case 11:
        case 12: {
            std::string s;
            readBareText(in, s);
            return s;
        }
        default: return {};
    }
}

}  // namespace

bool decodeBool(const Reply& reply, PipeCommand request) {
    auto in = usableReply(reply, request);
    if (!in) return false;
    const std::uint8_t v = in->u8();
    return in->ok() && v != 0;
}

std::int32_t decodeInt(const Reply& reply, PipeCommand request) { return decodeInt(reply, request, 0); }

std::int32_t decodeInt(const Reply& reply, PipeCommand request, std::int32_t fallback) {
    auto in = usableReply(reply, request);
    if (!in) return fallback;
    const std::int32_t v = in->i32();
    return in->ok() ? v : fallback;
}

std::shared_ptr<stCommodity> decodeCommodity(const Reply& reply, PipeCommand request) {
    return decodeWith<stCommodity>(reply, request, [](ByteReader& in, stCommodity& r) { return readSizedRecord(in, r); });
}

std::shared_ptr<stMarketStatus_T> decodeMarketStatus(const Reply& reply) {
    return decodeWith<stMarketStatus_T>(reply, kFetchMarketStatus,
                                        [](ByteReader& in, stMarketStatus_T& r) { return readSizedRecord(in, r); });
}

std::shared_ptr<stBlock> decodeBlock(const Reply& reply) {
    return decodeWith<stBlock>(reply, kFetchBlockData, [](ByteReader& in, stBlock& r) { return readSizedRecord(in, r); });
}

std::shared_ptr<stCommodityFetchData> decodeCommodityFetchData(const Reply& reply, PipeCommand request) {
    return decodeWith<stCommodityFetchData>(reply, request, [](ByteReader& in, stCommodityFetchData& r) {
        r.count = in.i32();
        return readSizedList(in, r.items);
    });
}

std::shared_ptr<std::vector<stBlock>> decodeBlockList(const Reply& reply, PipeCommand request) {
    return decodeWith<std::vector<stBlock>>(reply, request, readSizedList<stBlock>);
}

std::shared_ptr<std::vector<stAllocate_T>> decodeAllocateList(const Reply& reply) {
    return decodeWith<std::vector<stAllocate_T>>(reply, kFetchAllocateData, readSizedList<stAllocate_T>);
}

std::shared_ptr<std::vector<stCommodityState>> decodeCommodityState(const Reply& reply) {
    return decodeWith<std::vector<stCommodityState>>(reply, kFetchCommodityState,
                                                     [](ByteReader& in, std::vector<stCommodityState>& out) {
        return readItems(in, 8, out, [&in](stCommodityState& s) {
            return readField(in, s.id) && readBlocks<stBlock>(in, s.blocks);
        });
    });
}

std::shared_ptr<std::vector<stQuote_T>> decodeQuoteList(const Reply& reply, PipeCommand request) {
    return decodeWith<std::vector<stQuote_T>>(reply, request, readBlocks<stQuote_T, std::vector<stQuote_T>>);
}

std::shared_ptr<std::vector<stFullSort_T>> decodeFullSortList(const Reply& reply) {
    return decodeWith<std::vector<stFullSort_T>>(reply, kFetchFullSortDataBlock,
                                                 readBlocks<stFullSort_T, std::vector<stFullSort_T>>);
}

std::shared_ptr<std::vector<stTitle>> decodeTitleList(const Reply& reply) {
    return decodeWith<std::vector<stTitle>>(reply, kFetchAllTitle, readBlocks<stTitle, std::vector<stTitle>>);
}

std::shared_ptr<std::vector<std::uint32_t>> decodeIdList(const Reply& reply) {
    return decodeWith<std::vector<std::uint32_t>>(reply, kFetchBlockCommodity, readU32s);
}

std::shared_ptr<std::vector<double>> decodeFinancialList(const Reply& reply) {
    return decodeWith<std::vector<double>>(reply, kFetchFinancialData, [](ByteReader& in, std::vector<double>& out) {
        return readItems(in, 8, out, [&in](double& v) { return v = in.f64(), true; });
    });
}

std::shared_ptr<stExchangeInfo> decodeExchangeInfo(const Reply& reply) {
    return decodeWith<stExchangeInfo>(reply, kFetchExchangeInfo, readExchange);
}

std::shared_ptr<stQuoteExt> decodeQuoteExt(const Reply& reply) {
    return decodeWith<stQuoteExt>(reply, kFetchQuoteDataOne, [](ByteReader& in, stQuoteExt& r) {
        if (!feedgate::Decode(in, r.quote)) return false;
        for (auto& f : r.change_flags) f = in.u8();
        r.change = in.i32();
        r.change_rate = in.i32();
        r.amplitude = in.i32();
        r.average_price = in.i32();
        r.entrust_ratio = in.i32();
        r.entrust_difference = in.i64();
        r.amount_delta = in.u64();
        r.deal_count_delta = in.i32();
        r.projected_volume = in.u64();
        r.limit_up = in.i32();
        r.limit_down = in.i32();
        r.bid_volume_sum = in.u64();
        r.ask_volume_sum = in.u64();
        if (in.u8() == 1) {
            auto commodity = std::make_shared<stCommodity>();
            if (!readSizedRecord(in, *commodity)) return false;
            r.commodity = commodity;
        }
        if (in.u8() == 1) {
            auto exchange = std::make_shared<stExchangeInfo>();
            if (!readExchange(in, *exchange)) return false;
            r.exchange = exchange;
        }
        return in.ok();
    });
}

std::shared_ptr<std::vector<std::any>> decodeTaggedValues(const Reply& reply) {
    return decodeWith<std::vector<std::any>>(reply, kFetchStaticData, [](ByteReader& in, std::vector<std::any>& out) {
        std::uint32_t count = 0;
        if (!readCount(in, 1, count)) return false;
        out.reserve(count);
        for (std::uint32_t i = 0; i < count && in.ok(); ++i) out.push_back(in.u8() == 0 ? std::any{} : readTagged(in));
        return in.ok();
    });
}

std::shared_ptr<std::vector<stTitleFetchData>> decodeCellList(const Reply& reply) {
    return decodeWith<std::vector<stTitleFetchData>>(reply, kFetchTitleData, readCells);
}

std::shared_ptr<stQuoteListFetchData> decodeListPage(const Reply& reply, PipeCommand request) {
    return decodeWith<stQuoteListFetchData>(reply, request, [](ByteReader& in, stQuoteListFetchData& r) {
        r.count = in.u32();
        std::uint32_t rows = 0;
        if (!readCount(in, 4, rows)) return false;
        r.rows.reserve(rows);
        for (std::uint32_t i = 0; i < rows; ++i) {
            auto row = std::make_shared<std::vector<stTitleFetchData>>();
            if (!readCells(in, *row)) return false;
            r.rows.push_back(std::move(row));
        }
        return readU32s(in, r.ids) && readU32s(in, r.extra_ids);
    });
}

std::shared_ptr<stKchartFetchData> decodeKchart(const Reply& reply, PipeCommand request) {
    return decodeWith<stKchartFetchData>(reply, request, [](ByteReader& in, stKchartFetchData& r) {
        return readBlocks<stHistory_T>(in, r.items) &&
               readFields(in, r.count, r.fetch_begin, r.fetch_end, r.begin_time, r.end_time, r.total_count);
    });
}

std::shared_ptr<stMinchartFetchData> decodeMinchart(const Reply& reply, PipeCommand request) {
    return decodeWith<stMinchartFetchData>(reply, request, [](ByteReader& in, stMinchartFetchData& r) {
        return readBlocks<stMinute_T>(in, r.items) &&
               readFields(in, r.count, r.fetch_begin, r.fetch_end, r.time, r.begin_time, r.end_time, r.total_count,
                          r.last_close, r.high, r.low);
    });
}

std::shared_ptr<stDealchartFetchData> decodeDealchart(const Reply& reply) {
    return decodeWith<stDealchartFetchData>(reply, kFetchDealchartData, [](ByteReader& in, stDealchartFetchData& r) {
        return readBlocks<stDeal_T>(in, r.items) &&
               readFields(in, r.count, r.fetch_begin, r.fetch_end, r.begin_time, r.end_time, r.total_count,
                          r.last_close, r.requested);
    });
}

std::shared_ptr<stPriceStatchartFetchData> decodePriceStatchart(const Reply& reply) {
    return decodeWith<stPriceStatchartFetchData>(reply, kFetchPriceStatchartData,
                                                 [](ByteReader& in, stPriceStatchartFetchData& r) {
        return readBlocks<stPriceStat_T>(in, r.items) && readFields(in, r.count, r.last_close, r.last, r.volume);
    });
}

std::shared_ptr<stMarketMonitorFetchData> decodeMarketMonitor(const Reply& reply) {
    return decodeWith<stMarketMonitorFetchData>(reply, kFetchMarketMonitor, [](ByteReader& in, stMarketMonitorFetchData& r) {
        // Smallest event: the 33-byte head, three flag bytes and the direction.
        return readItems(in, 40, r.events, [&in](stMarketMonitorEvent& e) {
                   return readFields(in, e.time, e.cid, e.event_type, e.price, e.volume, e.increase_ratio,
                                     e.increase_speed, e.name, e.event_name, e.text, e.direction);
               }) &&
               readFields(in, r.count, r.fetch_begin, r.fetch_end, r.begin_time, r.end_time, r.total_count);
    });
}

std::shared_ptr<stIndexRankingFetchData> decodeIndexRanking(const Reply& reply, PipeCommand request) {
    return decodeWith<stIndexRankingFetchData>(reply, request, [](ByteReader& in, stIndexRankingFetchData& r) {
        return readFields(in, r.count) && readItems(in, 18, r.items, [&in](stIndexRankingItem& i) {
                   return readFields(in, i.stockid, i.stockcode, i.market, i.indexid, i.indexname, i.ratetype);
               });
    });
}

std::shared_ptr<stUserIndex> decodeUserIndex(const Reply& reply) {
    return decodeWith<stUserIndex>(reply, kGetUserIndex, [](ByteReader& in, stUserIndex& r) {
        return readFields(in, r.count, r.type) && readItems(in, 13, r.items, [&in](stUserIndexItem& i) {
                   return readFields(in, i.indexid, i.indexname, i.indextime);
               });
    });
}

std::shared_ptr<stUserIndexFile> decodeUserIndexFile(const Reply& reply) {
    return decodeWith<stUserIndexFile>(reply, kGetUserIndexFile, [](ByteReader& in, stUserIndexFile& r) {
        // Each item starts from its defaults.
        return readFields(in, r.count, r.type) && readItems(in, 18, r.items, [&in](stUserIndexFileItem& i) {
                   return readFields(in, i.indexid, i.indexname, i.indexclass, i.filepath, i.indextime);
               });
    });
}

}  // namespace feedport
