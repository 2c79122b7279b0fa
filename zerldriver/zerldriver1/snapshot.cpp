/*
 * Keeps one quote record current across two nodes whose paths differ in the last element. The full
 * node unpacks whole images into its record and replays the deltas kept by its partner; the delta
 * node applies each new packet to the full node's record, not to its own. The full node's
 * m_applied is the sequence its record stands at, and a delta is applied only when it is the next
 * one.
 */
#include "snapshot.h"

#include "data_signals.h"
#include "node_paths.h"
#include "packed_price.h"
#include "packet_format.h"
#include "quote_part.h"
#include "record_format.h"
#include "request_steps.h"
#include "zero_suppress.h"

using namespace zerl;
using namespace zerl::rec;

CSnapshotCompress::CSnapshotCompress() : m_record(kSnapshotRecordSize, '\0') { ResetRecord(); }

// Also the base for XOR: after an image of sequence 0, delta 1 is applied on top of exactly these
// bytes.
void CSnapshotCompress::ResetRecord() {
    auto* q = reinterpret_cast<unsigned char*>(m_record.data());
    putU64(q + kQuoteTime, static_cast<std::uint64_t>(kTimeNoDate));
    for (int i = 0; i < 4; ++i) putU32(q + kQuotePrice0 + 4 * i, kEmptyPrice);
    putU32(q + kQuotePrice4, kEmptyPrice);
    putU64(q + kQuoteQuantity0, 0);
    putU64(q + kQuoteQuantity1, 0);
    putU32(q + kQuoteExtraWord, 0);
    for (int i = 0; i < 2 * kSnapshotLevels; ++i) putU32(q + kQuoteSlots + kSlotSize * i, kEmptyPrice);
}

void CSnapshotCompress::ApplyDelta(const std::string& payload) {
    std::string delta = NS_COMPRESS::UnZeroCompress(payload);
    // A short expansion leaves the rest of the record unchanged, since XOR with zero does nothing;
    // a long one is cut to the record.
    delta.resize(kSnapshotRecordSize, '\0');
    XorInto(reinterpret_cast<unsigned char*>(m_record.data()), reinterpret_cast<const unsigned char*>(delta.data()),
            kSnapshotRecordSize);
}

CSnapshot::CSnapshot(const NodePath& path, const std::string& codeText, int requestType)
    : CRequest(path, codeText, requestType) {}

void CSnapshot::Reset() {
    CRequest::Reset();
    ResetRecord();
    m_applied = 0;
}

bool CSnapshot::Decode(const std::string& in, std::string&) { return HandleNodeData(in) != 0; }

void CSnapshot::deliver() {
    auto quote = ConvertQuote(reinterpret_cast<const unsigned char*>(m_record.data()), kSnapshotLevels,
                              IsFuturesMarket(m_market));
    if (quote) DataSignals::Instance().quote(m_market, m_code, quote);
}

int CSnapshot::HandleNodeData(const std::string& input) {
    if (m_requestType != 104) return 1;
    if (EndsWith(Path(), kPathFull)) {
        const std::int64_t sequence = Header().sequence;
        m_applied = static_cast<std::uint64_t>(sequence);
        std::string payload = input;
        // Without input the newest kept segment serves as the image.
        if (payload.empty()) {
            if (Segments().empty()) return 0;
            payload = Segments().rbegin()->second;
        }
        if (sequence > 0 && !payload.empty()) {
            const std::string image = NS_COMPRESS::UnZeroCompress(payload);
            if (image.size() >= kSnapshotRecordSize) {
                m_record.assign(image, 0, kSnapshotRecordSize);
                UnchainQuote(reinterpret_cast<unsigned char*>(m_record.data()), kSnapshotLevels);
            }
        } else if (sequence == 0 && payload.empty()) {
            ResetRecord();
        } else {
            return 1;
        }
        auto delta = PartnerNode<CSnapshot>(Path(), kPathDelta);
        if (!delta) return 0;
        bool applied = false;
        std::int64_t last = 0;
        // Relies on ascending order. With the image at 5 and segments 6, 7 and 9, the first two
        // are applied, 9 is skipped because 8 is missing, and last ends at 9.
        for (const auto& [seq, bytes] : delta->Segments()) {
            if (static_cast<std::uint64_t>(seq) == m_applied + 1) {
                ApplyDelta(bytes);
                m_applied = static_cast<std::uint64_t>(seq);
                applied = true;
            }
            last = seq;
        }
        // With nothing applied, an image older than the newest kept delta is not published: image
        // 5 with only delta 8 stays silent.
        if (applied || sequence >= last) deliver();
        return 1;
    }

    if (input.empty()) return 0;
    auto full = PartnerNode<CSnapshot>(Path(), kPathFull);
    if (!full) return 0;
    const NodeHeader& h = Header();
    if (h.sequence == 0 && h.generation == 0) {
        full->ResetRecord();
        full->m_applied = 0;
        ResetRecord();
        m_applied = 0;
        return 1;
    }
    // Sequence 1 of a live generation asks for a fresh image instead of being applied.
    if (h.sequence == 1 && h.generation != 0) {
        RunSnapshotStep(full->Path(), m_market, m_code);
        return 0;
    }
    // A record at 7 accepts only 8 of the same generation; 9 would XOR against the wrong base.
    if (h.sequence > full->Header().sequence && h.generation == full->Header().generation &&
        static_cast<std::uint64_t>(h.sequence) == full->m_applied + 1) {
        full->ApplyDelta(input);
        full->m_applied = static_cast<std::uint64_t>(h.sequence);
        full->deliver();
    }
    return 1;
}
