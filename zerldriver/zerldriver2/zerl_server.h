#pragma once
// ZerlServer: the session with one market-data server. Connects through its
// TcpConnector, reads through an IOCPContext, measures the test link, logs
// in once per connection, asks for its rights per service, cuts the byte
// stream into packets and dispatches them: control replies here, node-data
// packets to the node signals.
//
// Locking: the server lock guards the context and the receive pass. Node
// packets are collected during the pass and raised after the lock is
// released, so a subscriber that takes its own lock never holds it in the
// opposite order to a host thread that sends through this server.
//
// A connection that ends (peer close, read error, malformed framing: a
// version below 772, a length below 12 or above the ring) is closed and
// connected again after a delay that doubles up to 30 s; the new connection
// logs in again.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "iocp_reactor.h"
#include "tcp_connector.h"
#include "zerl_mutex.h"

namespace zerl {

class ZerlServer : public IServer {
public:
    ZerlServer(int id, std::string name, std::string host, int port, int kind);
    ~ZerlServer() override;

    void StartTestLink();
    bool Connect();
    void Disconnect();
    void SendLogin();
    void Dump();

    // Sends bytes under the server lock: the bytes the socket took, 0 when
    // not connected or the send failed, -1 without a connection context.
    int SendFrame(const void* data, int length);

    void OnReceive(IOCPContext* context) override;
    void OnConnectionLost(IOCPContext* context) override;

    int Id() const { return m_id; }
    int Kind() const { return m_kind; }
    const std::string& Name() const { return m_name; }
    const std::string& Host() const { return m_host; }
    int Port() const { return m_port; }
    bool Testing() const { return m_testing; }
    int ConnectTime() const { return m_connectTime; }
    int TestLinkTime() const { return m_testLinkTime; }
    void SetTestLinkTime(int ms) { m_testLinkTime = ms; }
    void SetTesting(bool testing) { m_testing = testing; }
    bool SignedIn() const { return m_signedIn; }
    bool LoginSent() const { return m_loginSent; }
    bool HasContext();
    // Connections made so far (the first one included).
    int ConnectCount() const { return m_connectCount; }

    // Delay before the first reconnect attempt (1000 ms by default).
    static void SetReconnectDelay(int ms);

private:
    void onLoginReply(IOCPContext* context, std::uint32_t length);
    void onRightsReply(std::uint32_t length);
    void dropConnectionLocked(const char* reason);
    void scheduleReconnect();
    void reconnect();

    TcpConnector m_connector;
    std::shared_ptr<IOCPContext> m_context;
    mutex m_lock;
    int m_id;
    std::string m_name;
    std::string m_host;
    int m_port;
    int m_kind;
    std::atomic<bool> m_testing{false};
    std::atomic<int> m_connectTime{-1};
    std::atomic<int> m_testLinkTime{-1};
    std::atomic<bool> m_loginSent{false};
    std::atomic<bool> m_signedIn{false};
    std::atomic<bool> m_refused{false};
    std::atomic<int> m_connectCount{0};
    std::atomic<bool> m_reconnectPending{false};
    int m_reconnectDelay;
};

}  // namespace zerl
