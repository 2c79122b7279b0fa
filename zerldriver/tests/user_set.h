#pragma once
// user.set records for tests: the valid flag, proxy type, host, port, user
// and Base64 password at their fixed offsets (UTF-16LE texts).

#include <cstdint>
#include <string>

#include "packet_format.h"

namespace zerltest {

inline void putText16(std::string& record, std::size_t offset, const std::u16string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) zerl::putU16(&record[offset + 2 * i], text[i]);
}

inline std::string userSet(std::int32_t valid, int proxyType = 0, const std::u16string& host = u"", int port = 0,
                           const std::u16string& user = u"", const std::u16string& passwordBase64 = u"") {
    std::string record(356 + 2 * (passwordBase64.size() + 1), '\0');
    zerl::putU32(&record[0], static_cast<std::uint32_t>(valid));
    zerl::putU32(&record[188], static_cast<std::uint32_t>(proxyType));
    putText16(record, 192, host);
    zerl::putU32(&record[272], static_cast<std::uint32_t>(port));
    putText16(record, 276, user);
    putText16(record, 356, passwordBase64);
    return record;
}

}  // namespace zerltest
