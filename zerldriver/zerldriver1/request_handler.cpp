/*
 * Connects the host's requests and the driver's node packets to the shared node registry. Requests
 * are routed by type to the request steps; packets are parsed into header, path and body and
 * handed to the node registered under that path. Both directions hold m_lock for their whole run,
 * which is also what guards CFeedhost.
 */
#include "request_handler.h"

#include "feedhost.h"
#include "packet_format.h"
#include "request_steps.h"
#include "stk_his_data.h"
#include "zerldriver2.h"

using namespace zerl;

RequestHandler* RequestHandler::m_pIns = nullptr;

RequestHandler* RequestHandler::GetInstance() {
    static std::once_flag once;  // the first call may come from two threads
    std::call_once(once, [] {
        // The exception is swallowed inside the lambda, so call_once counts the attempt as done:
        // after a failed construction every later call returns null and none tries again.
        try {
            m_pIns = new RequestHandler();
        } catch (...) {
            m_pIns = nullptr;
        }
    });
    return m_pIns;
}

RequestHandler::RequestHandler() {
    // The callbacks capture `this`, so the handler must outlive the registrations.
    InvalidNodeRegister([this](const char* p, int n) { OnInvalidNode(p, n); });
    NodeDataRegister([this](const char* p, int n) { OnNodeData(p, n); });
    NodeDataSegRegister([this](const char* p, int n) { OnNodeDataSeg(p, n); });
}

RequestHandler::~RequestHandler() = default;

int RequestHandler::OnRequestData(const REQ_PARM& parm, bool withdraw) {
    std::lock_guard<std::mutex> hold(m_lock);
    switch (parm.type) {
        case 1: DoReqRport(parm, false, withdraw); break;
        case 210: DoReqRport(parm, true, withdraw); break;
        case 4: DoReqTick(parm, withdraw); break;
        case 5:
        case 6:
        case 12: DoReqHis(parm, withdraw); break;
        case 104: DoReqQuote(parm, withdraw); break;
        case 105: DoReqTrend(parm, withdraw); break;
        default: break;
    }
    // Unknown types and the results of the DoReq calls are not reported back.
    return 1;
}

int RequestHandler::DoReqRport(const REQ_PARM& parm, bool refOnly, bool withdraw) {
    return ReqReport(parm, refOnly, withdraw);
}
int RequestHandler::DoReqQuote(const REQ_PARM& parm, bool withdraw) { return ReqQuote(parm, withdraw); }
int RequestHandler::DoReqTick(const REQ_PARM& parm, bool withdraw) { return ReqTick(parm, withdraw); }
int RequestHandler::DoReqTrend(const REQ_PARM& parm, bool withdraw) { return ReqTrend(parm, withdraw); }
int RequestHandler::DoReqHis(const REQ_PARM& parm, bool withdraw) { return ReqHistory(parm, withdraw); }

void RequestHandler::OnInvalidNode(const char*, int) {}

namespace {

// Reads the node header, path and body of a node packet whose path count is
// at `pathOffset`. False when a length does not hold.
bool readNodePacket(const char* packet, int length, std::size_t pathOffset, NodeHeader& h, NodePath& path,
                    std::string& body) {
    // The two extra bytes let the path count be read. All checks come before the first output is
    // written, so a rejected packet leaves h, path and body untouched.
    if (!packet || length < 0 || static_cast<std::size_t>(length) < pathOffset + 2) return false;
    // The frame's own length bounds the body, and never beyond the bytes given.
    const std::size_t total = std::min<std::size_t>(getU32(packet), static_cast<std::size_t>(length));
    const std::size_t n = getU16(packet + pathOffset);
    if (n > kMaxPathElements) return false;
    const std::size_t bodyStart = pathOffset + 2 + 2 * n;
    // Keeps the path reads inside the packet and the unsigned subtraction for the body from
    // wrapping. Equality is allowed and gives an empty body, which CMarketData acts on for its
    // delta node. With 3 elements the path takes 2 + 6 = 8 bytes.
    if (bodyStart > total) return false;
    // Element 0 holds the count, so the path ends up with n + 1 elements and matches the
    // registry's keys.
    path.assign(1, static_cast<std::uint16_t>(n));
    for (std::size_t i = 0; i < n; ++i) path.push_back(getU16(packet + pathOffset + 2 + 2 * i));
    h.generation = getU32(packet + 12);
    h.sequence = static_cast<std::int64_t>(getU64(packet + 16));
    h.flags = getU32(packet + 24);
    h.keepCount = getU16(packet + 28);
    h.recordSize = getU16(packet + 30);
    body.assign(packet + bodyStart, total - bodyStart);
    return true;
}

}  // namespace

void RequestHandler::OnNodeData(const char* packet, int length) {
    std::lock_guard<std::mutex> hold(m_lock);
    NodeHeader h;
    NodePath path;
    std::string body;
    if (!readNodePacket(packet, length, kNodePathOffset, h, path, body)) return;
    auto& host = CFeedhost::Instance();
    if (!host.FindNode(path)) return;
    // The mask passes on the bit itself, 0x80000 or 0, not 1 or 0.
    host.DeliverNodeData(path, h, body, h.flags & 0x80000);
}

void RequestHandler::OnNodeDataSeg(const char* packet, int length) {
    std::lock_guard<std::mutex> hold(m_lock);
    NodeHeader h;
    NodePath path;
    std::string body;
    if (!readNodePacket(packet, length, kNodeSegPathOffset, h, path, body)) return;
    auto& host = CFeedhost::Instance();
    // The cast gives null both for an unknown path and for a node that is not a CRequest; either
    // way the packet is dropped.
    auto node = std::dynamic_pointer_cast<CRequest>(host.FindNode(path));
    if (!node) return;
    if (node->Kind() == 4) {
        // A counted trend request answered on the shared tick node.
        node->SetRequestType(105);
        // Done, like the type change, before delivery, so the node receives the segment as type
        // 105 with sequence 0.
        h.sequence = 0;
    }
    host.DeliverNodeData(path, h, body, h.flags & 0x80000);
}
