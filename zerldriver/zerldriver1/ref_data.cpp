/*
 * Decodes the reference records of a market into a map keyed by code and sends it on the reference
 * signal. No state is kept between payloads, so each map holds just what one payload brought, and
 * it is sent even when empty.
 */
#include "ref_data.h"

#include <cstring>

#include "block_container.h"
#include "data_signals.h"
#include "node_paths.h"
#include "packed_price.h"
#include "packet_format.h"
#include "quote_part.h"
#include "record_format.h"
#include "zerldriver2.h"

using namespace zerl;
using namespace zerl::rec;

CRef::CRef(const NodePath& path, const std::string& codeText, int requestType)
    : CRequest(path, codeText, requestType) {}

void CRef::Publish() { DataSignals::Instance().ref(m_market, std::make_shared<RefMap>()); }

bool CRef::Decode(const std::string& in, std::string&) { return HandleNodeData(in) != 0; }

int CRef::HandleNodeData(const std::string& input) {
    const std::string payload = EndsWith(Path(), kPathFull) ? UnpackBlock(input) : input;
    auto map = std::make_shared<RefMap>();
    // A length that is not a multiple of 40 rejects the whole payload: 85 bytes yield no entries,
    // not two.
    if (!payload.empty() && payload.size() % kRefRecordSize == 0) {
        const int service = QvZerldriver_GetServiceID(m_market);
        const bool futures = service >= 10 && service <= 14;
        for (std::size_t off = 0; off < payload.size(); off += kRefRecordSize) {
            const auto* r = reinterpret_cast<const unsigned char*>(payload.data() + off);
            std::size_t n = 0;
            while (n < kRefCodeSize && r[n]) ++n;  // an unterminated code ends at the field
            const std::string code(reinterpret_cast<const char*>(r), n);
            const PackedPrice p1 = getU32(r + kRefPrice1);
            // A zero first price drops the record, except in services 12 and 13 for codes of 6
            // characters or more. An empty price (bit 31) does not count as zero, so such a record
            // stays and its price becomes NaN.
            if (PackedPriceIsZero(p1) && !((service == 12 || service == 13) && code.size() >= 6)) continue;
            data::CRefData entry;
            entry.refWord = getU32(r + kRefWord);
            entry.refPrice1 = static_cast<float>(PackedPriceToFloat64(p1));
            entry.refPrice2 = static_cast<float>(PackedPriceToFloat64(getU32(r + kRefPrice2)));
            entry.refPrice3 = static_cast<float>(PackedPriceToFloat64(getU32(r + kRefPrice3)));
            // The four bytes are copied as they are, with no packed-price decoding.
            std::memcpy(&entry.refValue, r + kRefValue, 4);
            if (futures) {
                entry.refFuturesPrice = entry.refPrice1;
                std::memcpy(&entry.refFuturesValue, r + kRefFuturesValue, 4);
            }
            (*map)[code] = entry;
        }
    }
    DataSignals::Instance().ref(m_market, map);
    return map->empty() ? 0 : 1;
}
