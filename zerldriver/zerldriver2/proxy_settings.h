#pragma once
// ProxySettings: how a connection reaches its server.

#include <string>

namespace zerl {

enum ProxyType { kProxyNone = 0, kProxySocks4 = 1, kProxySocks4a = 2, kProxySocks5 = 3, kProxyHttp = 4 };

struct ProxySettings {
    int type = kProxyNone;
    std::string host;
    int port = 0;
    std::string user;
    // Kept as the Base64 text user.set stores; decoded only at the moment a
    // connection hands it to libcurl, so no plain copy lives in the settings.
    std::string passwordBase64;
};

}  // namespace zerl
