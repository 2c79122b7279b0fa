#include "reply_decoders.h"

#include <cstring>
#include <type_traits>

#include "feedgate/api/record_codec.h"
#include "pipe_message.h"
#include "reply_layouts.h"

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

// Reads a reply by its layout (reply_layouts.h); false once the bytes run
// out or a text cannot be read.
class Reader {
public:
    explicit Reader(ByteReader& in) : in_(in) {}

    template <class... F>
    bool fields(F&... f) {
        return (one(f) && ...) && in_.ok();
    }
    template <class T, class C>
    bool blocks(C& list) {
        return readBlocks<T>(in_, list);
    }
    template <class C>
    bool sizedList(C& list) {
        return readSizedList(in_, list);
    }
    template <class T>
    bool sized(T& record) {
        return readSizedRecord(in_, record);
    }
    template <class T>
    bool block(T& record) {
        return feedgate::Decode(in_, record);
    }
    template <std::size_t N>
    bool bytes(std::uint8_t (&array)[N]) {
        for (auto& b : array) b = in_.u8();
        return in_.ok();
    }
    // Each item starts from its defaults.
    template <class C, class L>
    bool items(C& out, std::size_t least, L layout) {
        std::uint32_t count = 0;
        if (!readCount(in_, least, count)) return false;
        out.resize(count);
        for (auto& item : out)
            if (!layout(*this, item)) return false;
        return in_.ok();
    }
    template <class P, class L>
    bool present(P& pointer, L layout) {
        if (in_.u8() != 1) return in_.ok();
        return shared(pointer, layout);
    }
    template <class P, class L>
    bool shared(P& pointer, L layout) {
        auto made = std::make_shared<typename P::element_type>();
        if (!layout(*this, *made)) return false;
        pointer = std::move(made);
        return true;
    }

private:
    template <class F>
    bool one(F& f) {
        if constexpr (std::is_same_v<F, bool>) f = in_.u8() != 0;
        else if constexpr (std::is_same_v<F, std::uint8_t>) f = in_.u8();
        else if constexpr (std::is_same_v<F, std::int32_t>) f = in_.i32();
        else if constexpr (std::is_same_v<F, std::uint32_t>) f = in_.u32();
        else if constexpr (std::is_same_v<F, std::int64_t>) f = in_.i64();
        else if constexpr (std::is_same_v<F, std::uint64_t>) f = in_.u64();
        else if constexpr (std::is_same_v<F, double>) f = in_.f64();
        else if constexpr (std::is_same_v<F, std::wstring>) return readFlagged(in_, f);
        else if constexpr (std::is_same_v<F, std::string>) return readBareText(in_, f);
        else static_assert(sizeof(F) == 0, "a field type without a wire form");
        return true;
    }

    ByteReader& in_;
};

// Fills a record by its layout.
template <typename T>
bool readLayout(ByteReader& in, T& r) {
    Reader reader(in);
    return feedport::layout::fields(reader, r);
}

std::any readTagged(ByteReader& in) {
    using namespace feedport::layout;
    switch (in.u32()) {
        case kTagInt8: return static_cast<std::int8_t>(in.u8());
        case kTagUInt8: return in.u8();
        case kTagInt16: return static_cast<std::int16_t>(in.u16());
        case kTagUInt16: return in.u16();
        case kTagInt32: return in.i32();
        case kTagUInt32: return in.u32();
        case kTagInt64: return in.i64();
        case kTagUInt64:
        case kTagUInt64Too: return in.u64();
        case kTagFloat: {
            const std::uint32_t bits = in.u32();
            float f;
            std::memcpy(&f, &bits, sizeof f);
            return f;
        }
        case kTagDouble: return in.f64();
        case kTagText:
        case kTagWideText: {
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
    return decodeWith<stCommodityFetchData>(reply, request, readLayout<stCommodityFetchData>);
}

std::shared_ptr<std::vector<stBlock>> decodeBlockList(const Reply& reply, PipeCommand request) {
    return decodeWith<std::vector<stBlock>>(reply, request, readSizedList<stBlock>);
}

std::shared_ptr<std::vector<stAllocate_T>> decodeAllocateList(const Reply& reply) {
    return decodeWith<std::vector<stAllocate_T>>(reply, kFetchAllocateData, readSizedList<stAllocate_T>);
}

std::shared_ptr<std::vector<stCommodityState>> decodeCommodityState(const Reply& reply) {
    return decodeWith<std::vector<stCommodityState>>(reply, kFetchCommodityState, readLayout<std::vector<stCommodityState>>);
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
    return decodeWith<std::vector<std::uint32_t>>(reply, kFetchBlockCommodity, readLayout<std::vector<std::uint32_t>>);
}

std::shared_ptr<std::vector<double>> decodeFinancialList(const Reply& reply) {
    return decodeWith<std::vector<double>>(reply, kFetchFinancialData, readLayout<std::vector<double>>);
}

std::shared_ptr<stExchangeInfo> decodeExchangeInfo(const Reply& reply) {
    return decodeWith<stExchangeInfo>(reply, kFetchExchangeInfo, readLayout<stExchangeInfo>);
}

std::shared_ptr<stQuoteExt> decodeQuoteExt(const Reply& reply) {
    return decodeWith<stQuoteExt>(reply, kFetchQuoteDataOne, readLayout<stQuoteExt>);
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
    return decodeWith<std::vector<stTitleFetchData>>(reply, kFetchTitleData, readLayout<std::vector<stTitleFetchData>>);
}

std::shared_ptr<stQuoteListFetchData> decodeListPage(const Reply& reply, PipeCommand request) {
    return decodeWith<stQuoteListFetchData>(reply, request, readLayout<stQuoteListFetchData>);
}

std::shared_ptr<stKchartFetchData> decodeKchart(const Reply& reply, PipeCommand request) {
    return decodeWith<stKchartFetchData>(reply, request, readLayout<stKchartFetchData>);
}

std::shared_ptr<stMinchartFetchData> decodeMinchart(const Reply& reply, PipeCommand request) {
    return decodeWith<stMinchartFetchData>(reply, request, readLayout<stMinchartFetchData>);
}

std::shared_ptr<stDealchartFetchData> decodeDealchart(const Reply& reply) {
    return decodeWith<stDealchartFetchData>(reply, kFetchDealchartData, readLayout<stDealchartFetchData>);
}

std::shared_ptr<stPriceStatchartFetchData> decodePriceStatchart(const Reply& reply) {
    return decodeWith<stPriceStatchartFetchData>(reply, kFetchPriceStatchartData, readLayout<stPriceStatchartFetchData>);
}

std::shared_ptr<stMarketMonitorFetchData> decodeMarketMonitor(const Reply& reply) {
    return decodeWith<stMarketMonitorFetchData>(reply, kFetchMarketMonitor, readLayout<stMarketMonitorFetchData>);
}

std::shared_ptr<stIndexRankingFetchData> decodeIndexRanking(const Reply& reply, PipeCommand request) {
    return decodeWith<stIndexRankingFetchData>(reply, request, readLayout<stIndexRankingFetchData>);
}

std::shared_ptr<stUserIndex> decodeUserIndex(const Reply& reply) {
    return decodeWith<stUserIndex>(reply, kGetUserIndex, readLayout<stUserIndex>);
}

std::shared_ptr<stUserIndexFile> decodeUserIndexFile(const Reply& reply) {
    return decodeWith<stUserIndexFile>(reply, kGetUserIndexFile, readLayout<stUserIndexFile>);
}

}  // namespace feedport
