/*
 * Drives a libcurl easy handle through one connection: Connect creates the handle, performLocked
 * configures and runs it, and Send and GetSocket then work on the live connection. The address,
 * proxy and resolver setters only store values, so they must come before Connect. Close frees the
 * handle and is needed before another Connect, even after a failed one.
 */
#include "tcp_connector.h"

#include <cerrno>
#include <mutex>

#include <curl/curl.h>

#include "base64.h"
#include "datahelpers/qvlog.h"
#include "fallback_resolver.h"

namespace zerl {
namespace {

// Connectors may start on several threads at once, so call_once runs the process-wide libcurl
// setup a single time and makes the others wait for it.
void globalCurlInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

long curlProxyType(int type) {
    switch (type) {
        case kProxySocks4: return CURLPROXY_SOCKS4;
        case kProxySocks4a: return CURLPROXY_SOCKS4A;
        case kProxySocks5: return CURLPROXY_SOCKS5;
        case kProxyHttp: return CURLPROXY_HTTP;
        default: return -1;
    }
}

}  // namespace

TcpConnector::~TcpConnector() { Close(); }

void TcpConnector::SetAddress(const std::string& host, int port) {
    scoped_lock hold(m_lock);
    m_host = host;
    m_port = port;
}

void TcpConnector::SetProxy(const ProxySettings& proxy) {
    scoped_lock hold(m_lock);
    m_proxy = proxy;
}

void TcpConnector::SetFallbackResolvers(const std::string& servers) {
    scoped_lock hold(m_lock);
    m_resolvers = servers;
}

// The caller holds m_lock and has set m_curl. Connect may run this twice on the same handle, so
// the options are set anew on each run.
int TcpConnector::performLocked(const std::string& url, const std::string& resolveEntry) {
    CURL* curl = static_cast<CURL*>(m_curl);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, m_timeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM
    curl_slist* resolve = nullptr;
    if (!resolveEntry.empty()) resolve = curl_slist_append(nullptr, resolveEntry.c_str());
    curl_easy_setopt(curl, CURLOPT_RESOLVE, resolve);

    std::string password;
    if (m_proxy.type != kProxyNone) {
        const std::string proxy = m_proxy.host + ":" + std::to_string(m_proxy.port);
        curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
        password = Base64Decode(m_proxy.passwordBase64);
        // Both parts are needed: a user without a password, or the reverse, sends no credentials.
        if (!m_proxy.user.empty() && !password.empty()) {
            // Separate options, so a colon in the user name cannot shift the split.
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, m_proxy.user.c_str());
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, password.c_str());
        }
        // An unknown type gives -1 and leaves the handle's proxy type alone; the proxy host set
        // above still applies.
        const long kind = curlProxyType(m_proxy.type);
        if (kind >= 0) curl_easy_setopt(curl, CURLOPT_PROXYTYPE, kind);
        // Through an HTTP proxy the raw protocol needs a CONNECT tunnel.
        if (kind == CURLPROXY_HTTP) curl_easy_setopt(curl, CURLOPT_HTTPPROXYTUNNEL, 1L);
    }
    const CURLcode rc = curl_easy_perform(curl);
    // libcurl copied the string options when they were set, so the decoded password can be wiped
    // here.
    WipeString(password);
    // libcurl keeps only a pointer to the resolve list, so it is detached before being freed;
    // otherwise the handle would hold a dangling pointer.
    curl_easy_setopt(curl, CURLOPT_RESOLVE, nullptr);
    curl_slist_free_all(resolve);
    return rc;
}

int TcpConnector::Connect() {
    const std::string url = m_host + ":" + std::to_string(m_port);
    globalCurlInit();
    scoped_lock hold(m_lock);
    int rc = CURLE_FAILED_INIT;
    // An existing handle, connected or failed, skips the attempt and ends in the failure return.
    if (!m_curl) {
        m_curl = curl_easy_init();
        if (m_curl) {
            rc = performLocked(url, {});
            // Only a failed lookup of the server's own name leads here; a refused connection or
            // timeout gets no second attempt. The entry host:port:address makes libcurl use the
            // address found instead of asking the system resolver again.
            if (rc == CURLE_COULDNT_RESOLVE_HOST && !m_resolvers.empty()) {
                const std::string address = ResolveWithServers(m_host, m_resolvers, 5000);
                if (!address.empty())
                    rc = performLocked(url, m_host + ":" + std::to_string(m_port) + ":" + address);
            }
            if (rc == CURLE_OK) {
                m_connected = true;
                return 1;
            }
        }
    }
    WriteLog("[E] %d %s(%d): %s : connect failed!! curlerrno=%d", errno, "TcpConnector::Connect", 145,
             url.c_str(), rc);
    return 0;
}

int TcpConnector::Send(const void* data, int length) {
    if (!data || length <= 0) return 0;
    scoped_lock hold(m_lock);
    if (!m_curl || !m_connected) return 0;
    size_t sent = 0;
    const CURLcode rc = curl_easy_send(static_cast<CURL*>(m_curl), data, static_cast<size_t>(length), &sent);
    // May be less than length, as libcurl can accept part of the data. A socket that would block
    // also gives 0, the same as a failure.
    return rc == CURLE_OK ? static_cast<int>(sent) : 0;
}

void TcpConnector::Close() {
    scoped_lock hold(m_lock);
    if (!m_curl) return;
    curl_easy_cleanup(static_cast<CURL*>(m_curl));
    m_curl = nullptr;
    m_connected = false;
}

int TcpConnector::GetSocket() {
    scoped_lock hold(m_lock);
    if (!m_curl) return 0;
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(static_cast<CURL*>(m_curl), CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK ||
        socket == CURL_SOCKET_BAD)
        return 0;
    return static_cast<int>(socket);
}

bool TcpConnector::IsConnected() {
    scoped_lock hold(m_lock);
    return m_curl && m_connected;
}

}  // namespace zerl
