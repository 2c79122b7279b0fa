/*
 * Turns the raw quote part of a record into the host's report structure. A full image goes through
 * UnchainQuote once, which leaves plain prices in the buffer; deltas are then XORed onto that
 * plain form with XorInto, and ConvertQuote reads the result without changing it. Sell slots come
 * first and buy slots follow from index `levels`.
 */
#include "quote_part.h"

#include <cstring>

#include "packed_price.h"
#include "packet_format.h"
#include "record_format.h"
#include "zerldriver2.h"

using namespace zerl;
using namespace zerl::rec;

namespace {

unsigned char* slot(unsigned char* quote, int i) { return quote + kQuoteSlots + kSlotSize * i; }
const unsigned char* slot(const unsigned char* quote, int i) { return quote + kQuoteSlots + kSlotSize * i; }

float toFloat(std::uint32_t price) { return static_cast<float>(PackedPriceToFloat64(price)); }

}  // namespace

void UnchainQuote(unsigned char* q, int levels) {
    const std::uint32_t p0 = getU32(q + kQuotePrice0);
    // Each of the three prices is chained to price 0 directly, not to its neighbour.
    for (int i = 1; i <= 3; ++i) putU32(q + kQuotePrice0 + 4 * i, getU32(q + kQuotePrice0 + 4 * i) ^ p0);
    const int sells = std::min<int>(q[kQuoteSellCount], levels);
    for (int i = 1; i < sells; ++i) putU32(slot(q, i), getU32(slot(q, i)) ^ getU32(slot(q, i - 1)));
    // Buy prices chain the other way: the last counted slot is plain and the loop runs down to the
    // first. With 5 levels and 3 buys, slot 7 is plain, slot 6 is restored from it, then slot 5
    // from slot 6. A count of 0 or 1 does nothing.
    const int buys = std::min<int>(q[kQuoteBuyCount], levels);
    for (int k = buys - 2; k >= 0; --k)
        putU32(slot(q, levels + k), getU32(slot(q, levels + k)) ^ getU32(slot(q, levels + k + 1)));
}

std::shared_ptr<data::CReportData> ConvertQuote(const unsigned char* q, int levels, bool futures) {
    const std::int64_t time = static_cast<std::int64_t>(getU64(q + kQuoteTime));
    if (!TimeStampUsable(time)) return nullptr;
    auto r = std::make_shared<data::CReportData>(levels);
    r->time = time;
    r->minutesTag = 480;
    r->price0 = toFloat(getU32(q + kQuotePrice0));
    r->price1 = toFloat(getU32(q + kQuotePrice0 + 4));
    r->price2 = toFloat(getU32(q + kQuotePrice0 + 8));
    r->price3 = toFloat(getU32(q + kQuotePrice0 + 12));
    r->quantity0 = static_cast<float>(static_cast<std::int64_t>(getU64(q + kQuoteQuantity0)));
    r->quantity1 = static_cast<float>(static_cast<std::int64_t>(getU64(q + kQuoteQuantity1)));
    if (futures) {
        r->price4 = toFloat(getU32(q + kQuotePrice4));
        r->futuresQuantity = r->quantity1;
    }
    r->extraWord = getU32(q + kQuoteExtraWord);
    std::memcpy(r->extraBytes, q + kQuoteExtraBytes, sizeof r->extraBytes);
    r->extraByte = q[kQuoteExtraByte];
    // All slots are converted, whatever the record's sell and buy counts say.
    for (int i = 0; i < levels; ++i) {
        r->sellLevels[i] = {toFloat(getU32(slot(q, i))), static_cast<float>(static_cast<std::int32_t>(getU32(slot(q, i) + 4)))};
        r->buyLevels[i] = {toFloat(getU32(slot(q, levels + i))),
                           static_cast<float>(static_cast<std::int32_t>(getU32(slot(q, levels + i) + 4)))};
    }
    return r;
}

void XorInto(unsigned char* record, const unsigned char* delta, std::size_t length) {
    std::size_t k = 0;
    // Copies through memcpy because records sit at unaligned offsets; 83 bytes take 20 words and 3
    // single bytes.
    for (; k + 4 <= length; k += 4) {
        std::uint32_t a, b;
        std::memcpy(&a, record + k, 4);
        std::memcpy(&b, delta + k, 4);
        a ^= b;
        std::memcpy(record + k, &a, 4);
    }
    for (; k < length; ++k) record[k] ^= delta[k];
}

bool IsFuturesMarket(const std::string& market) {
    const int id = QvZerldriver_GetServiceID(market);
    return id >= 10 && id <= 14;
}
