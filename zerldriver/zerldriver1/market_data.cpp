/*
 * Keeps the last known record of each security of a market and reports changes to the host. Two
 * nodes cooperate: the one whose path ends in kPathFull owns the table in use, and the kPathDelta
 * one finds it as its partner and applies its payloads there. The image comes first, then the
 * segments held by the delta node are replayed, and only then does m_loaded let live deltas
 * through.
 */
#include "market_data.h"

#include "block_container.h"
#include "data_signals.h"
#include "node_paths.h"
#include "packet_format.h"
#include "quote_part.h"
#include "record_format.h"

using namespace zerl;
using namespace zerl::rec;

namespace {

// The code ends at the first NUL or after 10 bytes, so one that fills the field needs no
// terminator.
std::string codeKey(const unsigned char* record) {
    std::size_t n = 0;
    while (n < kMarketCodeSize && record[n]) ++n;
    return std::string(reinterpret_cast<const char*>(record), n);
}

}  // namespace

void CFullMarketCompress::TakeImage(const std::string& payload) {
    if (payload.size() < 4) return;
    // Tested before anything is unpacked, so another tag leaves the table as it was;
    // HandleNodeData catches the text and returns 0.
    if (getU32(payload.data()) != m_methodTag) throw "new version compress method,please updated application!";
    std::string records = UnpackBlock(payload.substr(4));
    const std::size_t count = records.size() / kMarketRecordSize;
    for (std::size_t i = 0; i < count; ++i) {
        auto* record = reinterpret_cast<unsigned char*>(&records[i * kMarketRecordSize]);
        // Prices are restored before the record is stored, because ApplyDelta later XORs onto
        // these bytes.
        UnchainQuote(record + kMarketCodeSize, kMarketLevels);
        const std::string key = codeKey(record);
        Entry& entry = m_table[key];
        if (entry.code.empty()) entry.code = key;
        entry.current.assign(reinterpret_cast<const char*>(record), kMarketRecordSize);
    }
}

void CFullMarketCompress::ApplyDelta(const std::string& payload) {
    // A payload without its leading word carries nothing.
    if (payload.size() < 4) return;
    std::string records = UnpackBlock(payload.substr(4));
    const std::size_t count = records.size() / kMarketRecordSize;
    auto* base = reinterpret_cast<unsigned char*>(records.data());
    // Each code after the first is stored XORed with the one before it. The loop must ascend so
    // that the predecessor is already plain: first bytes 0x41 and 0x03 become 0x41 and 0x42.
    for (std::size_t i = 1; i < count; ++i)
        XorInto(base + i * kMarketRecordSize, base + (i - 1) * kMarketRecordSize, kMarketCodeSize);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* record = base + i * kMarketRecordSize;
        const std::string key = codeKey(record);
        Entry& entry = m_table[key];
        entry.code = key;
        auto* current = reinterpret_cast<unsigned char*>(entry.current.data());
        // A new entry starts as 93 zero bytes, so its first XOR stores the delta's own 83 bytes.
        // The code stays out of the XOR, since XORing it with itself would clear it.
        XorInto(current + kMarketCodeSize, record + kMarketCodeSize, kMarketRecordSize - kMarketCodeSize);
        std::copy(record, record + kMarketCodeSize, current);
        entry.log.push_back(entry.current);
    }
}

CMarketData::CMarketData(const NodePath& path, const std::string& codeText, int requestType)
    : CRequest(path, codeText, requestType) {}

void CMarketData::OnSubscribe() {
    // The table in use belongs to the full node; with m_loaded at 0, live deltas are ignored until
    // an image is in.
    if (!EndsWith(Path(), kPathFull)) return;
    Reset();
    m_loaded = 0;
    m_table.clear();
}

void CMarketData::Publish() { DataSignals::Instance().report(m_market, std::make_shared<ReportMap>()); }

bool CMarketData::Decode(const std::string& in, std::string&) { return HandleNodeData(in) != 0; }

void CMarketData::ApplyDelta(const std::string& payload) {
    CFullMarketCompress::ApplyDelta(payload);
    deliverChanged();
}

void CMarketData::deliverAll() {
    const bool futures = IsFuturesMarket(m_market);
    auto map = std::make_shared<ReportMap>();
    for (auto& [key, entry] : m_table) {
        auto quote = ConvertQuote(reinterpret_cast<const unsigned char*>(entry.current.data()) + kMarketCodeSize,
                                  kMarketLevels, futures);
        if (quote) map->emplace(key, std::move(*quote));
        entry.log.clear();
    }
    DataSignals::Instance().report(m_market, map);
}

void CMarketData::deliverChanged() {
    const bool futures = IsFuturesMarket(m_market);
    auto map = std::make_shared<ReportMap>();
    for (auto& [key, entry] : m_table) {
        if (!entry.code.empty()) {
            for (const std::string& version : entry.log) {
                auto quote = ConvertQuote(reinterpret_cast<const unsigned char*>(version.data()) + kMarketCodeSize,
                                          kMarketLevels, futures);
                if (quote) map->emplace(entry.code, std::move(*quote));
            }
        }
        entry.log.clear();
    }
    DataSignals::Instance().report(m_market, map);
}

int CMarketData::HandleNodeData(const std::string& payload) {
    if (m_requestType != 1) return 0;
    try {
        if (EndsWith(Path(), kPathFull)) {
            TakeImage(payload);
            if (payload.size() > 4) deliverAll();
            auto delta = PartnerNode<CMarketData>(Path(), kPathDelta);
            if (!delta) return 0;
            std::int64_t previous = 0;
            for (const auto& [sequence, bytes] : delta->Segments()) {
                // Segments the image already covers are passed over: with the image at 100 and
                // segments 99, 100 and 101, only 101 is applied.
                if (sequence > Header().sequence && (previous == 0 || sequence == previous + 1)) ApplyDelta(bytes);
                previous = sequence;
            }
            m_loaded = 1;
            return 0;
        }
        auto full = PartnerNode<CMarketData>(Path(), kPathFull);
        if (!full) return 0;
        if (!payload.empty()) {
            if (full->m_loaded) full->ApplyDelta(payload);
        } else if (Header().sequence == 0) {
            // An empty delta body with sequence 0 empties the market: the table goes and the host
            // receives an empty map.
            full->m_table.clear();
            full->Publish();
        }
        return 0;
    } catch (const char*) {
        return 0;
    }
}
