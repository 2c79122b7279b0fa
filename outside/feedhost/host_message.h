#pragma once
// Building the messages the host sends: replies and incoming messages. The
// header is reserved at the start and finish() writes the command id and
// the total length. Texts go on the pipe in the system code page (GBK).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "feedgate/api/byte_io.h"
#include "feedgate/api/record_codec.h"

namespace feedhost {

using Message = std::vector<std::uint8_t>;

class HostMessage {
public:
    HostMessage() {
        out_.u32(0);
        out_.u32(0);
    }

    HostMessage& u8(std::uint8_t v) {
        out_.u8(v);
        return *this;
    }
    HostMessage& boolean(bool v) {
        out_.u8(v ? 1 : 0);
        return *this;
    }
    HostMessage& u16(std::uint16_t v) {
        out_.u16(v);
        return *this;
    }
    HostMessage& u32(std::uint32_t v) {
        out_.u32(v);
        return *this;
    }
    HostMessage& i32(std::int32_t v) {
        out_.i32(v);
        return *this;
    }
    HostMessage& u64(std::uint64_t v) {
        out_.u64(v);
        return *this;
    }
    HostMessage& i64(std::int64_t v) {
        out_.i64(v);
        return *this;
    }
    HostMessage& f64(double v) {
        out_.f64(v);
        return *this;
    }
    HostMessage& bytes(const void* data, std::size_t size) {
        out_.bytes(data, size);
        return *this;
    }

    // The text and its NUL, no flag. The text ends at its first NUL.
    HostMessage& bare(std::string_view gbk);
    // Flag 1 and the text when `wide` is not null (an empty text sends 1, 0).
    HostMessage& flagged(const wchar_t* wide);
    // Flag 1 and the text when not empty, else the single byte 0.
    HostMessage& flagged(const std::wstring& wide);
    HostMessage& flagged(const std::string& gbk);

    HostMessage& u32List(const std::vector<std::uint32_t>& values);
    template <typename T>
    HostMessage& block(const T& record) {
        feedgate::Encode(out_, record);
        return *this;
    }
    // A u32 length, then the record's bytes.
    template <typename T>
    HostMessage& sized(const T& record) {
        out_.u32(static_cast<std::uint32_t>(feedgate::RecordSize<T>));
        feedgate::Encode(out_, record);
        return *this;
    }
    // A count, then each record as a block.
    template <typename Container>
    HostMessage& blocks(const Container& records) {
        out_.u32(static_cast<std::uint32_t>(records.size()));
        for (const auto& r : records) feedgate::Encode(out_, r);
        return *this;
    }
    // A count, then each record as a sized record.
    template <typename Container>
    HostMessage& sizedList(const Container& records) {
        out_.u32(static_cast<std::uint32_t>(records.size()));
        for (const auto& r : records) sized(r);
        return *this;
    }

    Message finish(std::uint32_t id);

private:
    feedgate::ByteWriter out_;
};

}  // namespace feedhost
