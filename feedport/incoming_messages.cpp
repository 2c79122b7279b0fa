/*
 * Turns one pushed message into the typed value for its signal. decodeIncoming checks the header,
 * cuts the payload to the length stated there and picks a decoder by id. The decoders read their
 * fields in wire order from that one reader. A read past the end marks the reader as failed, so
 * several fields can be read before a single ok() test.
 */
#include "incoming_messages.h"

#include "feedgate/api/byte_io.h"
#include "pipe_commands.h"
#include "pipe_message.h"
#include "text/text.h"

namespace feedport {
namespace {

using feedgate::ByteReader;

// The count is checked against the bytes left before the resize, at 4 bytes an id: with 10 bytes
// left, a count of 3 is refused and nothing is allocated.
bool readIds(ByteReader& in, std::vector<std::uint32_t>& out) {
    std::uint32_t count = 0;
    if (!readCount(in, 4, count)) return false;
    out.resize(count);
    for (auto& id : out) id = in.u32();
    return in.ok();
}

std::optional<IncomingMessage> dataArrival(ByteReader& in, std::uint32_t id) {
    DataArrival m;
    // Odd ids are pulls and even ones pushes: 65 is slot 0 pull, 66 slot 0 push, and 82 gives 17 /
    // 2 = slot 8, push.
    m.slot = static_cast<int>((id - kDataArrivalFirst) / 2);
    m.push = (id - kDataArrivalFirst) % 2 == 1;
    if (!readIds(in, m.ids)) return std::nullopt;
    m.kind = static_cast<eDataType_T>(in.u32());
    m.period = static_cast<eTimePeriod_T>(in.u32());
    m.rows = in.i32();
    m.first = in.u64();
    m.last = in.u64();
    m.count = in.i32();
    m.tag = in.u32();
    if (!in.ok()) return std::nullopt;
    return m;
}

std::optional<IncomingMessage> eventNotice(ByteReader& in) {
    EventNotice m;
    m.kind = static_cast<eEventNoticeType_T>(in.u32());
    m.value = in.i32();
    // The flag is read here because readFlagged leaves its target alone on flag 0, which would not
    // tell an absent text from an empty one.
    const std::uint8_t hasWide = in.u8();
    if (!in.ok()) return std::nullopt;
    if (hasWide != 0) {
        std::string gbk;
        if (!readBareText(in, gbk)) return std::nullopt;
        m.wide = plat::text::fromGbk(gbk);
    }
    if (!readFlagged(in, m.narrow)) return std::nullopt;
    m.extra = in.u32();
    if (!in.ok()) return std::nullopt;
    return m;
}

std::optional<IncomingMessage> fetchDataNotice(ByteReader& in) {
    FetchDataNotice m;
    if (!readIds(in, m.ids)) return std::nullopt;
    m.kind = static_cast<eDataType_T>(in.u32());
    m.period = static_cast<eTimePeriod_T>(in.u32());
    m.tag = in.u32();
    m.notice = static_cast<eEventNoticeType_T>(in.u32());
    if (!in.ok()) return std::nullopt;
    return m;
}

}  // namespace

std::optional<IncomingMessage> decodeIncoming(const std::uint8_t* message, std::size_t size) {
    if (!message || size < kHeaderSize) return std::nullopt;
    ByteReader header(message, kHeaderSize);
    const std::uint32_t id = header.u32();
    const std::uint32_t length = header.u32();
    if (length < kHeaderSize || length > size) return std::nullopt;
    // Bytes past the stated length stay out of the reader; a length of 8 gives an empty payload.
    ByteReader in(message + kHeaderSize, length - kHeaderSize);
    if (id >= kDataArrivalFirst && id <= kDataArrivalLast) return dataArrival(in, id);
    switch (id) {
        case kEventNoticeMessage: return eventNotice(in);
        case kFetchDataNoticeMessage: return fetchDataNotice(in);
        case kUserIndexNoticeMessage: {
            UserIndexNotice m;
            m.first = in.i32();
            m.second = in.i32();
            if (!in.ok()) return std::nullopt;
            return m;
        }
        default: return std::nullopt;
    }
}

}  // namespace feedport
