#pragma once
// TcpConnector: opens one TCP connection to a server through libcurl's
// connect-only mode (name resolution and proxies are libcurl's), then sends
// raw bytes on it. Receiving bypasses libcurl: the socket is read by the
// reactor (iocp_reactor.h).
//
// Thread safety: Connect, Send, Close and GetSocket take the connector's lock;
// Connect holds it for the whole connect.

#include <string>

#include "proxy_settings.h"
#include "zerl_mutex.h"

namespace zerl {

class IConnector {
public:
    virtual int GetSocket() = 0;  // the connected socket, or 0
    virtual int Connect() = 0;    // 1 connected, 0 failed
    virtual void Close() = 0;
    virtual int Send(const void* data, int length) = 0;  // bytes accepted, or 0
    virtual ~IConnector() = default;
};

class TcpConnector : public IConnector {
public:
    TcpConnector() = default;
    ~TcpConnector() override;

    void SetAddress(const std::string& host, int port);
    void SetProxy(const ProxySettings& proxy);
    // The fallback name servers (comma-separated IPv4 addresses) tried when
    // the system resolver cannot resolve the host.
    void SetFallbackResolvers(const std::string& servers);
    // Upper limit of one connect attempt, in seconds (100 by default).
    void SetConnectTimeout(long seconds) { m_timeoutSeconds = seconds; }

    int GetSocket() override;
    int Connect() override;
    void Close() override;
    int Send(const void* data, int length) override;

    bool IsConnected();

private:
    int performLocked(const std::string& url, const std::string& resolveEntry);

    void* m_curl = nullptr;  // CURL*
    bool m_connected = false;
    mutex m_lock;
    std::string m_host;
    int m_port = 0;
    ProxySettings m_proxy;
    std::string m_resolvers;
    long m_timeoutSeconds = 100;
};

}  // namespace zerl
