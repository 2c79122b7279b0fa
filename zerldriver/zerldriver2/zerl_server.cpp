#include "zerl_server.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include "base64.h"
#include "datahelpers/qvlog.h"
#include "node_signals.h"
#include "packet_format.h"
#include "zerl_server_manager.h"
#include "zerl_settings.h"

namespace zerl {
namespace {

std::atomic<int> g_reconnectDelay{1000};
constexpr int kMaxReconnectDelay = 30000;

const char* yesNo(bool b) { return b ? "TRUE" : "FALSE"; }

struct PendingPacket {
    std::uint32_t type;
    std::string bytes;
};

}  // namespace

void ZerlServer::SetReconnectDelay(int ms) { g_reconnectDelay = ms; }

ZerlServer::ZerlServer(int id, std::string name, std::string host, int port, int kind)
    : m_id(id), m_name(std::move(name)), m_host(std::move(host)), m_port(port), m_kind(kind),
      m_reconnectDelay(g_reconnectDelay) {}

ZerlServer::~ZerlServer() { Disconnect(); }

bool ZerlServer::HasContext() {
    scoped_lock hold(m_lock);
    return m_context != nullptr;
}

bool ZerlServer::Connect() {
    if (m_connector.IsConnected()) {
        scoped_lock hold(m_lock);
        if (m_context) return true;
        m_connector.Close();
    }
    auto& settings = ZerlSettingsManager::Instance();
    m_connector.SetAddress(m_host, m_port);
    m_connector.SetProxy(settings.GetProxySettings());
    m_connector.SetFallbackResolvers(settings.FallbackResolvers());
    if (!m_connector.Connect()) {
        m_connector.Close();
        return false;
    }
    scoped_lock hold(m_lock);
    if (m_context) m_context->Close();
    m_context = IOCPContext::Create(&m_connector, this);
    if (!m_context) {
        m_connector.Close();
        return false;
    }
    ++m_connectCount;
    return true;
}

void ZerlServer::Disconnect() {
    scoped_lock hold(m_lock);
    if (m_context) {
        m_context->Close();
        m_context.reset();
    }
    m_connector.Close();
    m_loginSent = false;
    m_signedIn = false;
}

void ZerlServer::StartTestLink() {
    m_testing = true;
    m_connectTime = -1;
    m_testLinkTime = -1;
    m_refused = false;
    Disconnect();
    const auto t0 = std::chrono::steady_clock::now();
    if (!Connect()) {
        scheduleReconnect();
        return;
    }
    m_connectTime = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
    scoped_lock hold(m_lock);
    if (!m_context) return;
    const std::string packet = makePacket(kHeaderSize, kPacketTestLink);
    const int sent = m_connector.Send(packet.data(), static_cast<int>(packet.size()));
    if (sent < static_cast<int>(kHeaderSize))
        WriteLog("[E] %d %s(%d): Send %d", errno, "ZerlServer::StartTestLink", 112, sent);
}

void ZerlServer::SendLogin() {
    scoped_lock hold(m_lock);
    if (!m_context || m_loginSent) return;  // one login per connection
    auto& settings = ZerlSettingsManager::Instance();
    std::string user = settings.ServiceUser();
    std::string password = settings.ServicePassword();
    std::string packet = makePacket(kLoginRequestSize, kPacketLogin);
    // Each text keeps its NUL: at most 39 characters fit the 40-byte field.
    std::memcpy(&packet[kLoginUserOffset], user.data(), std::min(user.size(), kLoginFieldSize - 1));
    std::memcpy(&packet[kLoginPasswordOffset], password.data(), std::min(password.size(), kLoginFieldSize - 1));
    putU32(&packet[kLoginProductOffset], kProductId);
    std::strcpy(&packet[kLoginClientNameOffset], kClientName);
    std::strcpy(&packet[kLoginClientVersionOffset], kClientVersion);
    m_connector.Send(packet.data(), static_cast<int>(packet.size()));
    m_loginSent = true;
    WipeString(password);
    WipeString(packet);
}

int ZerlServer::SendFrame(const void* data, int length) {
    scoped_lock hold(m_lock);
    if (!m_context) return -1;
    return m_connector.Send(data, length);
}

void ZerlServer::OnReceive(IOCPContext* context) {
    std::vector<PendingPacket> pending;
    {
        scoped_lock hold(m_lock);
        while (m_context && m_context.get() == context) {
            rbuffer& ring = m_context->Ring();
            const int held = ring.Stored();
            if (held < static_cast<int>(kHeaderSize)) break;
            unsigned char raw[kHeaderSize];
            ring.Peek(kHeaderSize, raw);
            const PacketHeader h = readHeader(raw);
            if (h.version < kProtocolVersion) {
                WriteLog("[>>] 服务器版本太旧 %d=%s(%s:%d) : %d", m_id, m_name.c_str(), m_host.c_str(), m_port,
                         h.version);
                dropConnectionLocked("version");
                break;
            }
            if (h.length < kHeaderSize || h.length > static_cast<std::uint32_t>(ring.Capacity())) {
                // Such a packet can never be cut from the stream: start afresh.
                WriteLog("[E] %d %s(%d): bad packet length %u", 0, "ZerlServer::OnReceive", __LINE__, h.length);
                dropConnectionLocked("length");
                break;
            }
            if (h.length > static_cast<std::uint32_t>(held)) {
                WriteLog("[>>] 包未收全 %d=%s(%s:%d) : %d > %d", m_id, m_name.c_str(), m_host.c_str(), m_port,
                         static_cast<int>(h.length), held);
                break;
            }
            if (h.version == kProtocolVersion && !m_loginSent && !m_testing) SendLogin();
            switch (h.type) {
                case kPacketNothing:
                case kPacketIgnored15:
                case kPacketIgnored16:
                case kPacketText21:
                    break;
                case kPacketLogin:
                    onLoginReply(context, h.length);
                    break;
                case kPacketRights:
                    onRightsReply(h.length);
                    break;
                case kPacketTestLink:
                    if (m_testing) ZerlServerManager::Instance().OnTestLinkDone(m_id);
                    break;
                case kPacketInvalidNode:
                case kPacketNodeData:
                case kPacketNodeDataSeg: {
                    std::string bytes(h.length, '\0');
                    ring.Peek(static_cast<int>(h.length), bytes.data());
                    pending.push_back({h.type, std::move(bytes)});
                    break;
                }
                default:
                    WriteLog("[>>] 未知的返回数据类型 Type = %d", h.type);
                    break;
            }
            if (!m_context || m_context.get() != context) break;
            ring.Consume(static_cast<int>(h.length));
        }
    }
    // Raised outside the server lock, in arrival order (the next read of
    // this connection is posted only after this pass returns).
    auto& signals = NodeSignals::Instance();
    for (const auto& p : pending) {
        NodeSignal& signal = p.type == kPacketInvalidNode ? signals.invalidNode
                             : p.type == kPacketNodeData  ? signals.nodeData
                                                          : signals.nodeDataSeg;
        signal(p.bytes.data(), static_cast<int>(p.bytes.size()));
    }
}

void ZerlServer::onLoginReply(IOCPContext* context, std::uint32_t length) {
    if (length < kLoginReplySize) {
        WriteLog("[E] %d %s(%d): short login reply %u", 0, "ZerlServer::OnLoginReply", __LINE__, length);
        return;
    }
    unsigned char reply[kLoginReplySize];
    context->Ring().Peek(kLoginReplySize, reply);
    const bool accepted = getU32(reply + 12) != 0;
    WriteLog("[>>] 登录 %d=%s(%s:%d) : %s", m_id, m_name.c_str(), m_host.c_str(), m_port, yesNo(accepted));
    if (!accepted) {
        m_refused = true;
        Disconnect();  // no retry
        return;
    }
    m_signedIn = true;
    std::vector<int> services;
    ZerlServerManager::Instance().ServicesOfServer(m_id, services);
    for (int service : services) {
        if (!m_context) break;
        std::string request = makePacket(kRightsRequestSize, kPacketRights);
        putU32(&request[12], static_cast<std::uint32_t>(service));
        m_connector.Send(request.data(), static_cast<int>(request.size()));
    }
    m_reconnectDelay = g_reconnectDelay;  // a good session resets the back-off
}

void ZerlServer::onRightsReply(std::uint32_t length) {
    if (length < kRightsReplySize) {
        WriteLog("[E] %d %s(%d): short rights reply %u", 0, "ZerlServer::OnRightsReply", __LINE__, length);
        return;
    }
    unsigned char reply[kRightsReplySize];
    m_context->Ring().Peek(kRightsReplySize, reply);
    const int service = static_cast<int>(getU32(reply + 12));
    const bool granted = getU32(reply + 16) != 0;
    WriteLog("[>>] 权限 %d=%s(%s:%d) : %d = %s", m_id, m_name.c_str(), m_host.c_str(), m_port, service,
             yesNo(granted));
    ZerlServerManager::Instance().SetAccess(service, m_id, granted);
}

void ZerlServer::OnConnectionLost(IOCPContext* context) {
    {
        scoped_lock hold(m_lock);
        if (!m_context || m_context.get() != context) return;
        WriteLog("[>>] 连接断开 %d=%s(%s:%d)", m_id, m_name.c_str(), m_host.c_str(), m_port);
        m_context->Close();
        m_context.reset();
        m_connector.Close();
        m_loginSent = false;
        m_signedIn = false;
    }
    scheduleReconnect();
}

void ZerlServer::dropConnectionLocked(const char* reason) {
    WriteLog("[>>] 断开重连 %d=%s(%s:%d) : %s", m_id, m_name.c_str(), m_host.c_str(), m_port, reason);
    m_context->Close();
    m_context.reset();
    m_connector.Close();
    m_loginSent = false;
    m_signedIn = false;
    scheduleReconnect();
}

void ZerlServer::scheduleReconnect() {
    if (m_refused || m_reconnectPending.exchange(true)) return;
    const int delay = m_reconnectDelay;
    m_reconnectDelay = std::min(kMaxReconnectDelay, std::max(1, delay) * 2);
    if (!IOCPReactor::Instance().Schedule(delay, [this] { reconnect(); })) m_reconnectPending = false;
}

void ZerlServer::reconnect() {
    m_reconnectPending = false;
    if (HasContext()) return;
    if (!Connect()) {
        scheduleReconnect();
        return;
    }
    // The test link of start-up is not repeated; the new connection logs in
    // at once and asks for its rights again when accepted.
    m_testing = false;
    SendLogin();
}

void ZerlServer::Dump() {
    WriteLog("[>>] SID=%d=%s(%s:%d) TestLink=%dms Signed=%s", m_id, m_name.c_str(), m_host.c_str(), m_port,
             m_testLinkTime.load(), yesNo(m_signedIn));
}

}  // namespace zerl
