/*
 * Decodes packed tick, trend and bar payloads into vectors and publishes them. Decode calls
 * HandleNodeData, which takes the kind from the node's path, limits the record count and picks one
 * of three decoders. A decoder fills a new shared vector, skips records whose time stamp is
 * unusable, and emits the result with the header's generation, so a batch can hold fewer entries
 * than the payload has records.
 */
#include "stk_his_data.h"

#include <cstring>

#include "data_signals.h"
#include "packed_price.h"
#include "packet_format.h"
#include "quote_part.h"
#include "record_format.h"

using namespace zerl;
using namespace zerl::rec;

namespace {

// Reads the eight bytes as signed. A float holds whole numbers exactly only up to 16777216, so
// larger quantities are rounded.
float asFloat(const unsigned char* p) { return static_cast<float>(static_cast<std::int64_t>(getU64(p))); }

}  // namespace

CStkHisData::CStkHisData(const NodePath& path, const std::string& codeText, int requestType)
    : CRequest(path, codeText, requestType) {}

// Returns 0 for an empty path or an unknown last element. Kinds 170 and 200 are recognised here,
// but HandleNodeData has no decoder for them and returns 1 without publishing.
int CStkHisData::KindOfPath(const NodePath& path) {
    if (path.empty()) return 0;
    switch (path.back()) {
        case kPathTrend: return 105;
        case kPathTick: return 4;
        case kPathHistory5: return 5;
        case kPathHistory6: return 6;
        case kPathHistory12: return 12;
        case kPathKind170: return 170;
        case kPathKind200: return 200;
        default: return 0;
    }
}

int CStkHisData::Kind() { return KindOfPath(Path()); }

bool CStkHisData::Decode(const std::string& in, std::string&) { return HandleNodeData(in) != 0; }

int CStkHisData::HandleNodeData(const std::string& payload) {
    const int kind = Kind();
    std::size_t stride = 0;
    switch (kind) {
        case 105: stride = kTrendSize; break;
        case 4: stride = kTickSize; break;
        case 5:
        case 6:
        case 12: stride = kBarSize; break;
        default: return 1;
    }
    const std::size_t recordSize = Header().recordSize;
    // A record size of 0 would divide by zero; it gives a count of 0 instead, and the decoder then
    // publishes an empty vector.
    std::size_t count = recordSize == 0 ? 0 : payload.size() / recordSize;
    // The count comes from the header, the stride from the kind: never read
    // past the payload when the two disagree.
    count = std::min(count, payload.size() / stride);
    if (kind == 105)
        decodeTrend(payload, count);
    else if (kind == 4)
        decodeTicks(payload, count);
    else
        decodeBars(payload, count, kind);
    return 1;
}

void CStkHisData::decodeTrend(const std::string& payload, std::size_t count) {
    auto out = std::make_shared<HistoryVector>();
    // One work object serves all records; each line below overwrites its field on every pass, so
    // nothing carries over from the record before.
    data::DC_HISTORY_DATA work;
    for (std::size_t i = 0; i < count; ++i) {
        // The layout read here is an eight-byte time, four packed prices and two eight-byte
        // quantities, 40 bytes in all.
        const auto* r = reinterpret_cast<const unsigned char*>(payload.data() + i * kTrendSize);
        const std::int64_t time = static_cast<std::int64_t>(getU64(r));
        if (!TimeStampUsable(time)) continue;
        work.time = time;
        work.minutesTag = 480;
        work.open = PackedPriceToFloat(getU32(r + 8));
        work.high = PackedPriceToFloat(getU32(r + 12));
        work.low = PackedPriceToFloat(getU32(r + 16));
        work.close = PackedPriceToFloat(getU32(r + 20));
        work.quantity0 = asFloat(r + 24);
        work.quantity1 = asFloat(r + 32);
        work.copyQuantity = work.quantity1;
        out->push_back(work);
    }
    const DATA_INFO info{Header().generation, static_cast<std::uint64_t>(Header().sequence)};
    DataSignals::Instance().trend(m_market, m_code, out, info);
}

void CStkHisData::decodeBars(const std::string& payload, std::size_t count, int kind) {
    const bool futures = IsFuturesMarket(m_market);
    auto out = std::make_shared<HistoryVector>();
    for (std::size_t i = 0; i < count; ++i) {
        const auto* r = reinterpret_cast<const unsigned char*>(payload.data() + i * kBarSize);
        const std::int64_t time = static_cast<std::int64_t>(getU64(r));
        if (!TimeStampUsable(time)) continue;
        // Declared inside the loop, so fields that are set only under a condition start from their
        // defaults for each bar.
        data::DC_HISTORY_DATA bar;
        bar.time = time;
        bar.minutesTag = getU16(r + 8);
        // Close is read ahead of its place in the record because a bar without an open takes all
        // four prices from it.
        bar.close = PackedPriceToFloat(getU32(r + 22));
        const PackedPrice open = getU32(r + 10);
        if (PackedPriceIsZero(open)) {
            bar.open = bar.high = bar.low = bar.close;
        } else {
            bar.open = PackedPriceToFloat(open);
            bar.high = PackedPriceToFloat(getU32(r + 14));
            bar.low = PackedPriceToFloat(getU32(r + 18));
        }
        bar.quantity0 = asFloat(r + 26);
        bar.quantity1 = asFloat(r + 34);
        if (futures) bar.copyQuantity = bar.quantity1;
        // Offset 42 is not a multiple of 4, so the word is copied as bytes and not read through a
        // cast pointer.
        std::memcpy(bar.barWord, r + 42, 4);
        out->push_back(bar);
    }
    const DATA_INFO info{Header().generation, static_cast<std::uint64_t>(Header().sequence)};
    DataSignals::Instance().history(m_market, m_code, kind, out, info);
}

void CStkHisData::decodeTicks(const std::string& payload, std::size_t count) {
    const bool futures = IsFuturesMarket(m_market);
    auto out = std::make_shared<TickVector>();
    data::DC_TICK_DATA work;
    for (std::size_t i = 0; i < count; ++i) {
        const auto* r = reinterpret_cast<const unsigned char*>(payload.data() + i * kTickSize);
        const std::int64_t time = static_cast<std::int64_t>(getU64(r));
        if (!TimeStampUsable(time)) continue;
        work.time = time;
        work.minutesTag = 480;
        work.price = PackedPriceToFloat(getU32(r + 8));
        work.quantity0 = asFloat(r + 12);
        work.quantity1 = asFloat(r + 20);
        // Outside the futures markets copyQuantity keeps its default; the trend decoder sets it
        // for every market.
        if (futures) work.copyQuantity = work.quantity1;
        work.levelPriceA = static_cast<float>(PackedPriceToFloat64(getU32(r + 52)));
        work.levelPriceB = static_cast<float>(PackedPriceToFloat64(getU32(r + 28)));
        // The volumes are signed 32-bit values, so the cast comes before the conversion to float;
        // without it a negative one would turn into a huge positive number.
        work.levelVolumeA = static_cast<float>(static_cast<std::int32_t>(getU32(r + 56)));
        work.levelVolumeB = static_cast<float>(static_cast<std::int32_t>(getU32(r + 32)));
        work.tickByte = r[76];
        // The same four bytes at offset 28 that levelPriceB is decoded from, handed on undecoded
        // as two halves.
        work.halfWord0 = getU16(r + 28);
        work.halfWord1 = getU16(r + 30);
        out->push_back(work);
    }
    DATA_INFO info{Header().generation, 0};
    // A tick node can serve a tick request or a trend request. Type 4 sends the sequence with flag
    // 1, type 105 sends sequence 0 with flag 0, so a receiver can tell the batches apart.
    if (m_requestType == 4) info.sequence = static_cast<std::uint64_t>(Header().sequence);
    DataSignals::Instance().tick(m_market, m_code, out, info, m_requestType == 105 ? 0 : 1);
}
