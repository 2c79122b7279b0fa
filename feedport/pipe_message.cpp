/*
 * Appends texts and lists to a request, stamps its header, and reads such items back from a reply.
 * finish() comes last, because the total length is known only then. For reading, usableReply
 * checks the id and gives a reader over the payload, which the item readers then move forward.
 */
#include "pipe_message.h"

#include <algorithm>
#include <cstring>

#include "text/text.h"

namespace feedport {

PipeMessage& PipeMessage::bare(std::string_view gbk) {
    // Without a NUL, find gives npos and min picks the full size.
    const std::size_t end = std::min(gbk.find('\0'), gbk.size());
    out_.bytes(gbk.data(), end);
    out_.u8(0);
    return *this;
}

PipeMessage& PipeMessage::flagged(const wchar_t* text) {
    if (!text) return u8(0);
    return u8(1).bare(plat::text::toGbk(text));
}

PipeMessage& PipeMessage::flagged(const std::wstring& text) {
    if (text.empty()) return u8(0);
    return flagged(text.c_str());  // ends at the first NUL
}

PipeMessage& PipeMessage::flagged(const std::string& gbk) {
    if (gbk.empty()) return u8(0);
    return u8(1).bare(gbk);
}

PipeMessage& PipeMessage::u32List(const std::vector<std::uint32_t>& values) {
    out_.u32(static_cast<std::uint32_t>(values.size()));
    for (std::uint32_t v : values) out_.u32(v);
    return *this;
}

std::vector<std::uint8_t> PipeMessage::finish(std::uint32_t id) {
    out_.patchU32(0, id);
    // The size already counts the 8 header bytes reserved by the constructor, so a message without
    // items states 8.
    out_.patchU32(4, static_cast<std::uint32_t>(out_.size()));
    return out_.take();
}

std::optional<feedgate::ByteReader> usableReply(const std::vector<std::uint8_t>& message, PipeCommand request) {
    if (message.size() < kHeaderSize) return std::nullopt;
    feedgate::ByteReader header(message);
    if (header.u32() != request) return std::nullopt;
    return feedgate::ByteReader(message.data() + kHeaderSize, message.size() - kHeaderSize);
}

bool readBareText(feedgate::ByteReader& in, std::string& out) {
    const std::size_t left = in.remaining();
    const auto* start = reinterpret_cast<const char*>(in.current());
    // The search stops at the last byte present, so an unterminated text fails the reader and
    // leaves `out` as it was.
    const void* nul = left ? std::memchr(start, 0, left) : nullptr;
    if (!nul) {
        in.fail();
        return false;
    }
    const std::size_t length = static_cast<const char*>(nul) - start;
    out.assign(start, length);
    // The NUL is skipped too: for the bytes a, b, 0 the text is "ab" and the reader moves by 3.
    return in.skip(length + 1);
}

bool readFlagged(feedgate::ByteReader& in, std::string& out) {
    const std::uint8_t flag = in.u8();
    if (!in.ok()) return false;
    if (flag == 0) return true;
    return readBareText(in, out);
}

bool readFlagged(feedgate::ByteReader& in, std::wstring& out) {
    std::string gbk;
    const std::uint8_t flag = in.u8();
    if (!in.ok()) return false;
    if (flag == 0) return true;
    if (!readBareText(in, gbk)) return false;
    out = plat::text::fromGbk(gbk);
    return true;
}

bool readCount(feedgate::ByteReader& in, std::size_t minItemSize, std::uint32_t& count) {
    count = in.u32();
    if (!in.ok()) return false;
    // Dividing the bytes left avoids the overflow that count * minItemSize could have. With 10
    // bytes left and items of 4, a count of 2 passes and 3 fails. A minItemSize of 0 turns the
    // check off.
    if (minItemSize > 0 && count > in.remaining() / minItemSize) {
        in.fail();
        count = 0;
        return false;
    }
    return true;
}

}  // namespace feedport
