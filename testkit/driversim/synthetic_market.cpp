/*
 * Derives every record from the seed, a security and an index, so the same request gives the same
 * bytes in any order. noise feeds lastPrice and volume, and the record builders write those values
 * into zero-filled buffers using packPrice and driverTime. The index is the version for quotes and
 * the row number for ticks, trends and bars, so row i starts from the same last price as quote
 * version i. Nothing changes after construction.
 */
#include "synthetic_market.h"

#include <cstring>

#include "encoders.h"
#include "packet_format.h"
#include "record_format.h"

namespace testkit::driversim {

using zerl::putU16;
using zerl::putU32;
using zerl::putU64;
using namespace zerl::rec;

SyntheticMarket::SyntheticMarket(std::uint32_t seed) : m_seed(seed) {
    // Prices are scaled integers: 1052 with 2 decimals means 10.52, while 51230 with 0 decimals is
    // 51230. Code 000001 exists in both SH and SZ, so a code identifies a security only together
    // with its service id.
    m_markets = {
        {"SH", 1, {{"600000", 2, 1052}, {"600036", 2, 3311}, {"601318", 2, 4876}, {"000001", 2, 321045}}},
        {"SZ", 2, {{"000001", 2, 1178}, {"000002", 2, 843}, {"300750", 2, 19550}}},
        {"SQ", 12, {{"au1310", 2, 27836}, {"cu1311", 0, 51230}, {"rb1310", 0, 3712}}},
    };
}

// The pointer refers into m_markets, so it must not outlive this object. An unknown id gives null.
const SimMarket* SyntheticMarket::marketById(int serviceId) const {
    for (const auto& m : m_markets)
        if (m.serviceId == serviceId) return &m;
    return nullptr;
}

const SimSecurity* SyntheticMarket::security(int serviceId, const std::string& code) const {
    const SimMarket* m = marketById(serviceId);
    if (!m) return nullptr;
    for (const auto& s : m->securities)
        if (s.code == code) return &s;
    return nullptr;
}

// Only the code, version and salt enter the hash, so equal codes in two markets get the same
// noise. The salt keeps price (1) and volume (2) apart, and unsigned arithmetic makes the overflow
// well defined.
std::uint32_t SyntheticMarket::noise(const std::string& code, int v, int salt) const {
    std::uint32_t h = m_seed ^ 0x9E3779B9u;
    for (char c : code) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    h ^= static_cast<std::uint32_t>(v) * 2654435761u;
    h ^= static_cast<std::uint32_t>(salt) * 40503u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return h;
}

std::int64_t SyntheticMarket::lastPrice(const SimSecurity& s, int v) const {
    // Widened to signed before subtracting, since an unsigned remainder below 10 would wrap. The
    // step is -10 to 10, so base 1052 gives 1042 to 1062.
    const std::int64_t step = static_cast<std::int64_t>(noise(s.code, v, 1) % 21) - 10;
    return std::max<std::int64_t>(1, s.basePrice + step);
}

std::int64_t SyntheticMarket::volume(const SimSecurity& s, int v) const {
    // The noise stays below the 100 added per version, so volume strictly rises: version 3 lies in
    // 1300-1399 and version 4 in 1400-1499.
    return 1000 + static_cast<std::int64_t>(v) * 100 + noise(s.code, v, 2) % 100;
}

// Writes prices in plain form; chainQuote is the separate step that chains them. The buffer needs
// room for 2 * levels slots, and bytes not written here keep their earlier content.
void SyntheticMarket::fillQuote(unsigned char* q, const SimSecurity& s, int v, int levels) const {
    const std::int64_t last = lastPrice(s, v);
    // The seconds argument may reach 3599, which driverTime simply adds up, so versions run from
    // 10:00:00 to 10:59:59 and then start over.
    putU64(q + kQuoteTime, static_cast<std::uint64_t>(driverTime(kYear, kMonth, kDay, 10, 0, v % 3600)));
    putU32(q + kQuotePrice0, packPrice(last, s.decimals));
    putU32(q + kQuotePrice0 + 4, packPrice(s.basePrice, s.decimals));
    // This price and the next lie 5 units outside both the last and the base price, so they always
    // bracket the two.
    putU32(q + kQuotePrice0 + 8, packPrice(std::max(last, s.basePrice) + 5, s.decimals));
    putU32(q + kQuotePrice0 + 12, packPrice(std::min(last, s.basePrice) - 5, s.decimals));
    putU64(q + kQuoteQuantity0, static_cast<std::uint64_t>(volume(s, v)));
    putU64(q + kQuoteQuantity1, static_cast<std::uint64_t>(volume(s, v) * last));
    putU32(q + kQuoteExtraWord, static_cast<std::uint32_t>(v));
    putU32(q + kQuotePrice4, packPrice(s.basePrice - 3, s.decimals));
    q[kQuoteExtraByte] = static_cast<unsigned char>(v & 0xFF);
    for (int i = 0; i < 16; ++i) q[kQuoteExtraBytes + i] = static_cast<unsigned char>(i + 1);
    q[kQuoteSellCount] = static_cast<unsigned char>(levels);
    q[kQuoteBuyCount] = static_cast<unsigned char>(levels);
    // All sell slots come first, then all buy slots, each side starting nearest the last price.
    // With last 1052 and three levels, sells are 1053, 1054, 1055 and buys 1051, 1050, 1049.
    for (int i = 0; i < levels; ++i) {
        unsigned char* sell = q + kQuoteSlots + kSlotSize * i;
        unsigned char* buy = q + kQuoteSlots + kSlotSize * (levels + i);
        putU32(sell, packPrice(last + 1 + i, s.decimals));
        putU32(sell + 4, static_cast<std::uint32_t>(100 * (i + 1) + v));
        putU32(buy, packPrice(last - 1 - i, s.decimals));
        putU32(buy + 4, static_cast<std::uint32_t>(200 * (i + 1) + v));
    }
}

std::string SyntheticMarket::marketRecord(const SimSecurity& s, int v) const {
    std::string r(kMarketRecordSize, '\0');
    // A longer code is cut at the field size; a shorter one keeps zero padding.
    std::memcpy(r.data(), s.code.data(), std::min(s.code.size(), kMarketCodeSize));
    fillQuote(reinterpret_cast<unsigned char*>(r.data()) + kMarketCodeSize, s, v, kMarketLevels);
    return r;
}

std::string SyntheticMarket::snapshotRecord(const SimSecurity& s, int v) const {
    std::string r(kSnapshotRecordSize, '\0');
    fillQuote(reinterpret_cast<unsigned char*>(r.data()), s, v, kSnapshotLevels);
    return r;
}

std::string SyntheticMarket::refRecord(const SimSecurity& s, bool futures) const {
    std::string r(kRefRecordSize, '\0');
    auto* b = reinterpret_cast<unsigned char*>(r.data());
    // Copies at most one byte less than the field, so a terminating zero remains.
    std::memcpy(b, s.code.data(), std::min(s.code.size(), kRefCodeSize - 1));
    putU32(b + kRefWord, 7);
    putU32(b + kRefPrice1, packPrice(s.basePrice, s.decimals));
    // Ten percent above and below the base, truncated by integer division: 1052 gives 1157 and
    // 946.
    putU32(b + kRefPrice2, packPrice(s.basePrice * 11 / 10, s.decimals));
    putU32(b + kRefPrice3, packPrice(s.basePrice * 9 / 10, s.decimals));
    const float value = 1.5f, futuresValue = futures ? 0.25f : 0.0f;
    std::memcpy(b + kRefValue, &value, 4);
    std::memcpy(b + kRefFuturesValue, &futuresValue, 4);
    return r;
}

std::string SyntheticMarket::ticks(const SimSecurity& s, int count) const {
    std::string out;
    for (int i = 0; i < count; ++i) {
        std::string r(kTickSize, '\0');
        auto* b = reinterpret_cast<unsigned char*>(r.data());
        // One tick per second from 9:30:00; tick 75 is at 9:31:15.
        putU64(b, static_cast<std::uint64_t>(driverTime(kYear, kMonth, kDay, 9, 30 + i / 60, i % 60)));
        putU32(b + 8, packPrice(lastPrice(s, i), s.decimals));
        putU64(b + 12, static_cast<std::uint64_t>(volume(s, i)));
        putU64(b + 20, static_cast<std::uint64_t>(volume(s, i) * 2));
        putU32(b + 28, packPrice(lastPrice(s, i) - 1, s.decimals));
        putU32(b + 32, 300 + i);
        putU32(b + 52, packPrice(lastPrice(s, i) + 1, s.decimals));
        putU32(b + 56, 400 + i);
        b[76] = static_cast<unsigned char>(1 + i % 2);
        out += r;
    }
    return out;
}

std::string SyntheticMarket::trend(const SimSecurity& s, int count) const {
    std::string out;
    for (int i = 0; i < count; ++i) {
        std::string r(kTrendSize, '\0');
        auto* b = reinterpret_cast<unsigned char*>(r.data());
        // The minute stays within 30-59, so point 30 has the time of point 0 again.
        putU64(b, static_cast<std::uint64_t>(driverTime(kYear, kMonth, kDay, 9, 30 + i % 30, 0)));
        putU32(b + 8, packPrice(lastPrice(s, i), s.decimals));
        putU32(b + 12, packPrice(lastPrice(s, i) + 2, s.decimals));
        putU32(b + 16, packPrice(lastPrice(s, i) - 2, s.decimals));
        // Uses the next index, so each point ends at the price the following one begins with.
        putU32(b + 20, packPrice(lastPrice(s, i + 1), s.decimals));
        putU64(b + 24, static_cast<std::uint64_t>(volume(s, i)));
        putU64(b + 32, static_cast<std::uint64_t>(volume(s, i) * 3));
        out += r;
    }
    return out;
}

std::string SyntheticMarket::bars(const SimSecurity& s, int kind, int count) const {
    std::string out;
    for (int i = 0; i < count; ++i) {
        std::string r(kBarSize, '\0');
        auto* b = reinterpret_cast<unsigned char*>(r.data());
        // Daily bars for kind 12 walk back one day each; the others are minutes.
        const std::int64_t time = kind == 12
                                      ? driverTime(kYear, kMonth, kDay) - static_cast<std::int64_t>(count - 1 - i) * 86400000000LL
                                      : driverTime(kYear, kMonth, kDay, 10, i % 60, 0);
        putU64(b, static_cast<std::uint64_t>(time));
        putU16(b + 8, static_cast<std::uint16_t>(kind));
        // The two-byte kind before this puts the later fields at unaligned offsets, hence the
        // byte-pointer writes.
        putU32(b + 10, packPrice(lastPrice(s, i), s.decimals));
        putU32(b + 14, packPrice(lastPrice(s, i) + 4, s.decimals));
        putU32(b + 18, packPrice(lastPrice(s, i) - 4, s.decimals));
        putU32(b + 22, packPrice(lastPrice(s, i + 1), s.decimals));
        putU64(b + 26, static_cast<std::uint64_t>(volume(s, i)));
        putU64(b + 34, static_cast<std::uint64_t>(volume(s, i) * 5));
        putU32(b + 42, static_cast<std::uint32_t>(i));
        out += r;
    }
    return out;
}

}  // namespace testkit::driversim
