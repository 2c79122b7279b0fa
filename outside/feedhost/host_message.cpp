/*
 * Appends texts and number lists to a message whose header space is already reserved, then fills
 * that header in last. A null pointer or empty string object becomes a single 0 byte; other texts
 * become a 1 byte, the GBK bytes and a NUL.
 */
#include "host_message.h"

#include <algorithm>

#include "text/text.h"

namespace feedhost {

HostMessage& HostMessage::bare(std::string_view gbk) {
    // Without a NUL, find gives npos and min falls back to the full size.
    const std::size_t end = std::min(gbk.find('\0'), gbk.size());
    out_.bytes(gbk.data(), end);
    out_.u8(0);
    return *this;
}

HostMessage& HostMessage::flagged(const wchar_t* wide) {
    if (!wide) return u8(0);
    u8(1);
    return bare(plat::text::toGbk(wide));
}

HostMessage& HostMessage::flagged(const std::wstring& wide) {
    if (wide.empty()) return u8(0);
    return flagged(wide.c_str());  // ends at the first NUL
}

HostMessage& HostMessage::flagged(const std::string& gbk) {
    if (gbk.empty()) return u8(0);
    u8(1);
    return bare(gbk);
}

HostMessage& HostMessage::u32List(const std::vector<std::uint32_t>& values) {
    out_.u32(static_cast<std::uint32_t>(values.size()));
    for (std::uint32_t v : values) out_.u32(v);
    return *this;
}

// Call it last: the length at offset 4 counts the header too, as Host::onMessage expects of
// requests.
Message HostMessage::finish(std::uint32_t id) {
    out_.patchU32(0, id);
    out_.patchU32(4, static_cast<std::uint32_t>(out_.size()));
    return out_.take();
}

}  // namespace feedhost
