#pragma once
// Building pipe messages and reading their payloads: the primitive items
// (numbers, flagged and bare text, lists, sized records, blocks). Texts go
// on the pipe in the system code page (GBK); wide text is converted on the
// way out and back.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "feedgate/api/byte_io.h"
#include "feedgate/api/record_codec.h"
#include "pipe_commands.h"

namespace feedport {

// A request being built: the header is reserved, items are appended, and
// finish() writes the id and the total length.
class PipeMessage {
public:
    // The header's two words, written by finish().
    PipeMessage() {
        static_assert(kHeaderSize == 8);
        out_.u32(0);
        out_.u32(0);
    }

    PipeMessage& u8(std::uint8_t v) { out_.u8(v); return *this; }
    PipeMessage& boolean(bool v) { out_.u8(v ? 1 : 0); return *this; }
    PipeMessage& u16(std::uint16_t v) { out_.u16(v); return *this; }
    PipeMessage& u32(std::uint32_t v) { out_.u32(v); return *this; }
    PipeMessage& i32(std::int32_t v) { out_.i32(v); return *this; }
    PipeMessage& u64(std::uint64_t v) { out_.u64(v); return *this; }
    PipeMessage& i64(std::int64_t v) { out_.i64(v); return *this; }
    PipeMessage& f64(double v) { out_.f64(v); return *this; }
    PipeMessage& bytes(const void* data, std::size_t size) { out_.bytes(data, size); return *this; }
    // The text and its NUL, no flag. The text ends at its first NUL.
    PipeMessage& bare(std::string_view gbk);
    // Flag 1 and the text when `text` is not null (an empty text sends 1, 0).
    PipeMessage& flagged(const wchar_t* text);
    // Flag 1 and the text when the string is not empty. Text ends at its first NUL.
    PipeMessage& flagged(const std::wstring& text);
    PipeMessage& flagged(const std::string& gbk);
    PipeMessage& u32List(const std::vector<std::uint32_t>& values);
    template <typename T>
    PipeMessage& block(const T& record) {
        feedgate::Encode(out_, record);
        return *this;
    }
    // A count, then each record as a block.
    template <typename Container>
    PipeMessage& blockList(const Container& records) {
        out_.u32(static_cast<std::uint32_t>(records.size()));
        for (const auto& r : records) feedgate::Encode(out_, r);
        return *this;
    }
    // A u32 length, then the record's bytes.
    template <typename T>
    PipeMessage& sized(const T& record) {
        out_.u32(static_cast<std::uint32_t>(feedgate::RecordSize<T>));
        feedgate::Encode(out_, record);
        return *this;
    }
    // A count, then each record as a sized record.
    template <typename Container>
    PipeMessage& sizedList(const Container& records) {
        out_.u32(static_cast<std::uint32_t>(records.size()));
        for (const auto& r : records) sized(r);
        return *this;
    }

    // The whole message with its header (a command id, or the id of an
    // incoming message); the builder is spent afterwards.
    std::vector<std::uint8_t> finish(std::uint32_t id);

private:
    feedgate::ByteWriter out_;
};

// The payload of a reply when it is usable: the message is at least a
// header long and repeats the request's id. Reads never pass the bytes
// received, whatever the header's length field says.
std::optional<feedgate::ByteReader> usableReply(const std::vector<std::uint8_t>& message, PipeCommand request);

// Item readers. Each fails the reader (ok() false) when the bytes run out;
// a bare text must end with its NUL inside the bytes present.
bool readBareText(feedgate::ByteReader& in, std::string& out);
// Flag 0 leaves `out` untouched.
bool readFlagged(feedgate::ByteReader& in, std::string& out);
bool readFlagged(feedgate::ByteReader& in, std::wstring& out);

// A sized record over `record`: copied when its length is at most the
// record's size (a shorter one overwrites only the leading bytes); a longer
// one leaves the record as it was and the position on the length word.
// False when the bytes ran out.
template <typename T>
bool readSizedRecord(feedgate::ByteReader& in, T& record) {
    feedgate::ByteReader probe = in;
    const std::uint32_t length = probe.u32();
    if (!probe.ok()) {
        in.fail();
        return false;
    }
    if (length > feedgate::RecordSize<T>) return true;
    if (!probe.need(length)) {
        in.fail();
        return false;
    }
    T filled = record;
    // A whole record (every record a current host sends) is decoded where
    // it lies; only a shorter one is laid over the record's own bytes. A
    // commodity table is thousands of records read at the terminal's start.
    const bool whole = length == feedgate::RecordSize<T>;
    std::vector<std::uint8_t> bytes;
    if (!whole) {
        bytes = feedgate::EncodeRecord(record);
        std::memcpy(bytes.data(), probe.current(), length);
    }
    const std::uint8_t* data = whole ? probe.current() : bytes.data();
    if (!feedgate::DecodeRecord(data, whole ? length : bytes.size(), filled)) {
        in.fail();
        return false;
    }
    record = filled;
    in.skip(4 + length);
    return true;
}

// A count that claims more items than the bytes left could hold (each item
// at least `minItemSize` bytes) fails the reader, so no reply can make the
// client allocate beyond what it received.
bool readCount(feedgate::ByteReader& in, std::size_t minItemSize, std::uint32_t& count);

}  // namespace feedport
