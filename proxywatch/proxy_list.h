#pragma once
// The proxy-list text of the user's settings ("host:port" for every scheme,
// or "scheme=host:port" pieces separated by ';') and what it selects.

#include <cstdint>
#include <string>

namespace proxywatch {

enum SchemeFlag : std::uint32_t {
    kFlagDirect = 0x01,
    kFlagHttp = 0x02,
    kFlagHttps = 0x04,
    kFlagFtp = 0x08,
    kFlagSocks = 0x10,
};

struct ProxyTexts {
    std::uint32_t flags = 0;
    std::string http, https, ftp, socks;  // narrow system code page
};

// Applies a proxy list to `texts`: the flags are rebuilt from the list and
// the text of each scheme it names is replaced; other texts keep their old
// contents. Scheme names are case-sensitive ("HTTP" names nothing).
void ApplyProxyList(const std::string& list, ProxyTexts& texts);

}  // namespace proxywatch
