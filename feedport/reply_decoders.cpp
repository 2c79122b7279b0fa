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
    std::uint32_t count = 0;
    if (!readCount(in, 4, count)) return false;
    out.resize(count);
    for (auto& v : out) v = in.u32();
    return in.ok();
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
        std::uint32_t count = 0;
        if (!readCount(in, 8, count)) return false;
        out.resize(count);
        for (auto& s : out) {
            s.id = in.u32();
            if (!readBlocks<stBlock>(in, s.blocks)) return false;
        }
        return true;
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
        std::uint32_t count = 0;
        if (!readCount(in, 8, count)) return false;
        out.resize(count);
        for (auto& v : out) v = in.f64();
        return in.ok();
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
        if (!readBlocks<stHistory_T>(in, r.items)) return false;
        r.count = in.i32();
        r.fetch_begin = in.u8() != 0;
        r.fetch_end = in.u8() != 0;
        r.begin_time = in.u64();
        r.end_time = in.u64();
        r.total_count = in.i32();
        return in.ok();
    });
}

std::shared_ptr<stMinchartFetchData> decodeMinchart(const Reply& reply, PipeCommand request) {
    return decodeWith<stMinchartFetchData>(reply, request, [](ByteReader& in, stMinchartFetchData& r) {
        if (!readBlocks<stMinute_T>(in, r.items)) return false;
        r.count = in.i32();
        r.fetch_begin = in.u8() != 0;
        r.fetch_end = in.u8() != 0;
        r.time = in.i64();
        r.begin_time = in.i64();
        r.end_time = in.i64();
        r.total_count = in.i32();
        r.last_close = in.i32();
        r.high = in.i32();
        r.low = in.i32();
        return in.ok();
    });
}

std::shared_ptr<stDealchartFetchData> decodeDealchart(const Reply& reply) {
    return decodeWith<stDealchartFetchData>(reply, kFetchDealchartData, [](ByteReader& in, stDealchartFetchData& r) {
        if (!readBlocks<stDeal_T>(in, r.items)) return false;
        r.count = in.i32();
        r.fetch_begin = in.u8() != 0;
        r.fetch_end = in.u8() != 0;
        r.begin_time = in.i64();
        r.end_time = in.i64();
        r.total_count = in.i32();
        r.last_close = in.i32();
        r.requested = in.u8() != 0;
        return in.ok();
    });
}

std::shared_ptr<stPriceStatchartFetchData> decodePriceStatchart(const Reply& reply) {
    return decodeWith<stPriceStatchartFetchData>(reply, kFetchPriceStatchartData,
                                                 [](ByteReader& in, stPriceStatchartFetchData& r) {
        if (!readBlocks<stPriceStat_T>(in, r.items)) return false;
        r.count = in.i32();
        r.last_close = in.i32();
        r.last = in.i32();
        r.volume = in.i64();
        return in.ok();
    });
}

std::shared_ptr<stMarketMonitorFetchData> decodeMarketMonitor(const Reply& reply) {
    return decodeWith<stMarketMonitorFetchData>(reply, kFetchMarketMonitor, [](ByteReader& in, stMarketMonitorFetchData& r) {
        // Smallest event: the 33-byte head, three flag bytes and the direction.
        std::uint32_t count = 0;
        if (!readCount(in, 40, count)) return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            stMarketMonitorEvent e;
            e.time = in.u64();
            e.cid = in.u32();
            e.event_type = in.u8();
            e.price = in.i32();
            e.volume = in.i64();
            e.increase_ratio = in.i32();
            e.increase_speed = in.i32();
            if (!readFlagged(in, e.name) || !readFlagged(in, e.event_name) || !readFlagged(in, e.text)) return false;
            e.direction = in.i32();
            r.events.push_back(std::move(e));
        }
        r.count = in.i32();
        r.fetch_begin = in.u8() != 0;
        r.fetch_end = in.u8() != 0;
        r.begin_time = in.u64();
        r.end_time = in.u64();
        r.total_count = in.i32();
        return in.ok();
    });
}

std::shared_ptr<stIndexRankingFetchData> decodeIndexRanking(const Reply& reply, PipeCommand request) {
    return decodeWith<stIndexRankingFetchData>(reply, request, [](ByteReader& in, stIndexRankingFetchData& r) {
        r.count = in.i32();
        std::uint32_t count = 0;
        if (!readCount(in, 18, count)) return false;
        r.items.resize(count);
        for (auto& item : r.items) {
            item.stockid = in.i32();
            if (!readFlagged(in, item.stockcode)) return false;
            item.market = in.i32();
            item.indexid = in.i32();
            if (!readFlagged(in, item.indexname)) return false;
            item.ratetype = in.i32();
        }
        return in.ok();
    });
}

std::shared_ptr<stUserIndex> decodeUserIndex(const Reply& reply) {
    return decodeWith<stUserIndex>(reply, kGetUserIndex, [](ByteReader& in, stUserIndex& r) {
        r.count = in.i32();
        r.type = in.i32();
        std::uint32_t count = 0;
        if (!readCount(in, 13, count)) return false;
        r.items.resize(count);
        for (auto& item : r.items) {
            item.indexid = in.i32();
            if (!readFlagged(in, item.indexname)) return false;
            item.indextime = in.i64();
        }
        return in.ok();
    });
}

std::shared_ptr<stUserIndexFile> decodeUserIndexFile(const Reply& reply) {
    return decodeWith<stUserIndexFile>(reply, kGetUserIndexFile, [](ByteReader& in, stUserIndexFile& r) {
        r.count = in.i32();
        r.type = in.i32();
        std::uint32_t count = 0;
        if (!readCount(in, 18, count)) return false;
        r.items.resize(count);
        for (auto& item : r.items) {  // each item starts from its defaults
            item.indexid = in.i32();
            if (!readFlagged(in, item.indexname)) return false;
            item.indexclass = in.i32();
            if (!readFlagged(in, item.filepath)) return false;
            item.indextime = in.i64();
        }
        return in.ok();
    });
}

}  // namespace feedport
