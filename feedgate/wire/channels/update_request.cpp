// Continuing a stored request after an answer, so that its next send asks
// only for what came after the data just received.

#include <cstring>

#include "feedgate/wire/channels/network_io.h"
#include "feedgate/wire/wire_codec.h"

namespace fw = feedgate::wire;

namespace {

// The first instant of the year 3001 in yyyymmddhhmmssmmm form. newer() treats a request holding
// it as having no real time yet, so an answer's time replaces it.
constexpr std::uint64_t kOpenEnd = 30010101000000000ULL;

// Little-endian access at an offset, checked against the size.
template <typename T>
bool get(const std::uint8_t* data, std::size_t size, std::size_t offset, T& out) {
    // Testing offset first keeps size - offset from wrapping below zero.
    if (!data || offset > size || sizeof(T) > size - offset) return false;
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<std::uint64_t>(data[offset + i]) << (8 * i);
    // The bytes are gathered unsigned, and the cast restores the sign: FF FF FF FF read as a
    // 32-bit integer gives -1.
    out = static_cast<T>(v);
    return true;
}

// Writes a value at an offset counted from the end of the frame header. A value that would not fit
// entirely leaves the frame unchanged, so a request is never lengthened here.
template <typename T>
bool put(std::vector<std::uint8_t>& frame, std::size_t offset, T value) {
    offset += fw::kFrameHeaderSize;
    if (offset > frame.size() || sizeof(T) > frame.size() - offset) return false;
    const auto v = static_cast<std::uint64_t>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) frame[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
    return true;
}

// The reading counterpart of put(), with the same body-relative offsets.
template <typename T>
bool field(const std::vector<std::uint8_t>& frame, std::size_t offset, T& out) {
    if (frame.size() < fw::kFrameHeaderSize) return false;
    return get(frame.data() + fw::kFrameHeaderSize, frame.size() - fw::kFrameHeaderSize, offset, out);
}

// An equal time is not newer, so an answer that brings nothing later leaves the request alone.
bool newer(std::uint64_t answer, std::uint64_t request) { return answer > request || request == kOpenEnd; }

// The time of the last record of a body: count at count_at (uint16), records
// of `size` bytes from `first`, the time at the record's start.
bool lastTime(const std::uint8_t* p, std::size_t n, std::size_t count_at, std::size_t first, std::size_t size,
              std::uint16_t& count, std::int64_t& time) {
    // A count of zero has to stop here, because count - 1 is used to find the last record. With a
    // count of 3 the time is read at first + 2 * size.
    if (!get(p, n, count_at, count) || count == 0) return false;
    return get(p, n, first + (static_cast<std::size_t>(count) - 1) * size, time);
}

}  // namespace

// Edits the stored request in place, choosing the fields by answer type. Where a needed value lies
// outside the payload or the request, or a record count is zero, the affected fields keep their
// old values.
void NetworkIO::UpdateRequestFromResponse(std::vector<std::uint8_t>& request, const stFrameHeader_T& answer,
                                          const std::uint8_t* payload, std::int32_t length) {
    if (!payload || length <= 0) return;
    const auto n = static_cast<std::size_t>(length);
    std::uint16_t count = 0;
    std::int64_t time = 0;
    switch (answer.type) {
        case 0xC002: {
            // The header's count is capped by the number of whole quotes the payload can hold.
            const std::size_t quotes = std::min<std::size_t>(answer.record_number, n / fw::kFullQuoteSize);
            const std::size_t records = request.size() < fw::kFrameHeaderSize ? 0 : (request.size() - fw::kFrameHeaderSize) / fw::kQlReqSize;
            std::size_t from = 0;
            for (std::size_t q = 0; q < quotes; ++q) {
                std::int32_t cid = 0;
                std::int64_t qtime = 0;
                get(payload, n, q * fw::kFullQuoteSize, cid);
                get(payload, n, q * fw::kFullQuoteSize + 4, qtime);
                // The search resumes after the last match, so quotes are expected in request
                // order. For a request of A, B, C and an answer of A, C, the times of A and C are
                // updated and B keeps its own. A quote with no match leaves the starting point
                // where it was.
                for (std::size_t r = from; r < records; ++r) {
                    std::int32_t rcid = 0;
                    field(request, r * fw::kQlReqSize, rcid);
                    if (rcid == cid) {
                        put(request, r * fw::kQlReqSize + 4, qtime);
                        from = r + 1;
                        break;
                    }
                }
            }
            break;
        }
        case 0xC003:
        case 0xC00A:
            // The leading time is copied without comparing it to the request's, unlike the cases
            // that use newer().
            if (get(payload, n, 0, time)) put(request, offsetof(fw::QsReq, time), time);
            break;
        case 0xC004: {
            std::uint16_t word = 0, req_word = 0;
            if (!get(payload, n, 38, count) || count == 0) break;
            if (!get(payload, n, fw::kMinRespSize + (static_cast<std::size_t>(count) - 1) * fw::kMinSize, word)) break;
            if (!field(request, 4, req_word)) break;
            // The upper 11 bits are the index and the lower 5 belong to the request and are kept.
            // If the last record has word 321 (index 10) and the request has 99 (index 3, low bits
            // 3), the request becomes 10 * 32 + 3 = 323.
            const std::uint16_t index = word >> 5;
            if (index > (req_word >> 5)) {
                put(request, 4, static_cast<std::uint16_t>(index << 5 | (req_word & 0x1F)));
                put(request, offsetof(fw::MinReq, rows), std::int32_t{1440});
            }
            break;
        }
        case 0xC005: {
            std::int64_t start = 0;
            // Moves the start forward to the last record received and resets rows to 100, both or
            // neither.
            if (lastTime(payload, n, 30, fw::kDlRespSize, fw::kDlSize, count, time) && field(request, 4, start) &&
                newer(static_cast<std::uint64_t>(time), static_cast<std::uint64_t>(start))) {
                put(request, 4, time);
                put(request, offsetof(fw::DlReq, rows), std::int32_t{100});
            }
            break;
        }
        case 0xC006:
            if (get(payload, n, 0, time)) put(request, offsetof(fw::PsReq, time), time);
            break;
        case 0xC008: {
            std::int64_t req_time = 0;
            if (lastTime(payload, n, 26, fw::kHisRespSize, fw::kHisSize, count, time) &&
                field(request, offsetof(fw::HisReq, time), req_time) &&
                newer(static_cast<std::uint64_t>(time), static_cast<std::uint64_t>(req_time))) {
                put(request, offsetof(fw::HisReq, time), time);
                put(request, offsetof(fw::HisReq, rows), std::int32_t{100});
            }
            break;
        }
        // This type continues backwards in time, so it works from the first record of the answer
        // instead of the last.
        case 0x8008: {
            std::int32_t rows = 0;
            std::int64_t begin = 0, first = 0;
            if (!get(payload, n, 26, count) || count == 0) break;
            if (!get(payload, n, 8, begin) || !get(payload, n, fw::kHisRespSize, first)) break;
            if (!field(request, offsetof(fw::HisReq, rows), rows)) break;
            // Widened to 64 bits first, because the smallest 32-bit value has no positive
            // counterpart.
            const std::int64_t magnitude = rows < 0 ? -static_cast<std::int64_t>(rows) : rows;
            // Nothing is left to ask for when all the wanted rows came or the data reaches back to
            // the begin time; rows is then set to 0.
            if (magnitude == count || first == begin) {
                put(request, offsetof(fw::HisReq, rows), std::int32_t{0});
            } else {
                put(request, offsetof(fw::HisReq, time), first);
                // With rows at -100 and 40 records received this gives -61: the 60 still missing
                // and one more.
                put(request, offsetof(fw::HisReq, rows), static_cast<std::int32_t>(rows + count - 1));
            }
            break;
        }
        case 0xC009:
            if (get(payload, n, 0, time)) put(request, offsetof(fw::FsReq, time), time);
            break;
        case 0xC00B: {
            std::int64_t start = 0;
            // The same forward step as for 0xC005, applied to start_time.
            if (lastTime(payload, n, 26, fw::kMMRespSize, fw::kMMSize, count, time) &&
                field(request, offsetof(fw::MMReq, start_time), start) &&
                newer(static_cast<std::uint64_t>(time), static_cast<std::uint64_t>(start))) {
                put(request, offsetof(fw::MMReq, start_time), time);
                put(request, offsetof(fw::MMReq, rows), std::int32_t{100});
            }
            break;
        }
        default:
            break;
    }
}
