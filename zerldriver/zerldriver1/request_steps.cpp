/*
 * Turns a REQ_PARM into node paths and sends one message per path. The Req functions start from
 * begin, build their paths and then either request or withdraw. A request goes through
 * nodeRequestStep, which registers and subscribes the node before sending; a withdrawal only sends
 * a message of type 104. The outgoing call and the clock are function objects that can be
 * replaced, and both are shared by the whole process.
 */
#include "request_steps.h"

#include <chrono>
#include <cstring>

#include "feedhost.h"
#include "market_data.h"
#include "record_format.h"
#include "ref_data.h"
#include "request_handler.h"
#include "snapshot.h"
#include "stk_his_data.h"
#include "time_stamp.h"
#include "zerldriver2.h"

using namespace zerl::rec;

namespace {

// A function-local static is built on first use, so the setter and send reach one initialised
// object whatever the static initialisation order.
SendFunction& sender() {
    static SendFunction send = [](const std::string& service, const std::vector<std::uint16_t>& path, int type,
                                  int extra, std::uint32_t word, std::int64_t wide) {
        return QvZerldriver_Send(service, path, type, extra, word, wide);
    };
    return send;
}

std::function<std::int64_t()>& requestClock() {
    static std::function<std::int64_t()> now;
    return now;
}

// Day number given to 1970-01-01; RequestNow adds it as whole days to the Unix clock.
constexpr std::int64_t kUnixEpochDay = 2440588;
constexpr std::int64_t kEightHours = 28800000000LL;

enum class PacketFor { Delta, Full, Series };

// Holds parm by reference, so the caller's REQ_PARM must outlive the Request.
struct Request {
    const REQ_PARM& parm;
    std::string market;
    std::string code;
    std::uint16_t svc;
};

Request begin(const REQ_PARM& parm) {
    Request r{parm, FieldText(parm.market, sizeof parm.market), FieldText(parm.code, sizeof parm.code), 0};
    if (r.market.size() > 2) r.market.resize(2);
    r.svc = static_cast<std::uint16_t>(QvZerldriver_GetServiceID(r.market));
    return r;
}

int send(const Request& r, const NodePath& path, int type, int extra, std::uint32_t word, std::int64_t wide) {
    return sender()(r.market, path, type, extra, word, wide);
}

// The node request step for one path: find or make the node, subscribe,
// set its header by mode, send.
template <class Node>
int nodeRequestStep(const Request& r, std::uint8_t mode, const NodePath& path, int type, int extra) {
    auto& host = CFeedhost::Instance();
    // A node already at this path is reused as it is; Node and the constructor arguments count
    // only when the path is new. ReqTick and ReqTrend meet on one tick node this way.
    auto node = host.FindNode(path);
    if (!node) {
        node = std::make_shared<Node>(path, r.market + r.code, r.parm.type);
        host.AddNode(path, node);
    }
    // Registered and subscribed before the send, so that a quick reply finds its node.
    node->OnSubscribe();
    // Modes 0 and 1 resume from the caller's generation and sequence, mode 3 leaves the node's
    // header alone, and other modes put a default header in place.
    if (mode != 3) {
        NodeHeader h;
        if (mode == 0 || mode == 1) {
            h.generation = r.parm.generation;
            h.sequence = static_cast<std::int64_t>(r.parm.sequence);
        }
        host.SetNodeHeader(path, h);
    }
    send(r, path, type, extra, r.parm.generation, static_cast<std::int64_t>(r.parm.sequence));
    return 1;
}

// A series (trend, tick, history) node with its count.
int seriesStep(const Request& r, std::uint8_t mode, const NodePath& path, int count) {
    // A zero count wins over the mode and sends a plain 102. Otherwise mode 1 sends 103 without
    // the count, and the rest send 105 with the count as the extra argument.
    if (count == 0) return nodeRequestStep<CStkHisData>(r, mode, path, 102, 0);
    if (mode == 1) return nodeRequestStep<CStkHisData>(r, mode, path, 103, 0);
    return nodeRequestStep<CStkHisData>(r, mode, path, 105, count);
}

int withdrawStep(const Request& r, const NodePath& path) { return send(r, path, 104, 0, 0, 0) != -1 ? 1 : 0; }

NodePath fixedPath(std::uint16_t svc, std::uint16_t kind, std::uint16_t last) { return {3, svc, kind, last}; }

// W + extra elements after the count: svc, the code elements, then `tail`.
NodePath codePath(const Request& r, std::initializer_list<std::uint16_t> tail) {
    const auto elements = CodeElements(r.code);
    NodePath path;
    // The first element counts those after it: code "600000" gives 3 elements, so with a tail of
    // two it is 1 + 3 + 2 = 6 and the path holds 7.
    path.push_back(static_cast<std::uint16_t>(1 + elements.size() + tail.size()));
    path.push_back(r.svc);
    path.insert(path.end(), elements.begin(), elements.end());
    path.insert(path.end(), tail);
    return path;
}

}  // namespace

// A null function puts the default back, so sender() is not left empty, which would throw when
// called.
void SetRequestSender(SendFunction send) {
    if (send)
        sender() = std::move(send);
    else
        sender() = [](const std::string& s, const std::vector<std::uint16_t>& p, int t, int e, std::uint32_t w,
                      std::int64_t x) { return QvZerldriver_Send(s, p, t, e, w, x); };
}

void SetRequestClock(std::function<std::int64_t()> now) { requestClock() = std::move(now); }

std::int64_t RequestNow() {
    if (requestClock()) return requestClock()();
    // Whole seconds only: the fraction is dropped before scaling to microseconds.
    const std::int64_t seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return kUnixEpochDay * kMicrosPerDay + seconds * 1000000LL + kEightHours;
}

std::string FieldText(const char* field, std::size_t size) {
    std::size_t n = 0;
    while (n < size && field[n]) ++n;  // an unterminated field ends at its size
    return std::string(field, n);
}

std::vector<std::uint16_t> CodeElements(const std::string& code) {
    // At most 11 characters count, giving up to six elements. "600000" becomes 0x3036, 0x3030,
    // 0x3030; an odd length leaves the last high half zero.
    const std::size_t length = std::min<std::size_t>(code.size(), 11);
    std::vector<std::uint16_t> out;
    for (std::size_t i = 0; i < length; i += 2) {
        const unsigned lo = static_cast<unsigned char>(code[i]);
        const unsigned hi = i + 1 < length ? static_cast<unsigned char>(code[i + 1]) : 0;
        out.push_back(static_cast<std::uint16_t>(lo | (hi << 8)));
    }
    return out;
}

void RunSnapshotStep(const NodePath& fullPath, const std::string& market, const std::string& code) {
    REQ_PARM parm{};
    parm.type = 104;
    std::memcpy(parm.market, market.data(), std::min<std::size_t>(2, market.size()));
    std::strncpy(parm.code, code.c_str(), sizeof parm.code - 1);
    parm.mode = 2;
    // Skips begin because the service is already in the node's path, as its second element.
    Request r{parm, market, code, fullPath.size() > 1 ? fullPath[1] : static_cast<std::uint16_t>(0xFFFF)};
    nodeRequestStep<CSnapshot>(r, 2, fullPath, 102, 0);
}

int ReqReport(const REQ_PARM& parm, bool refOnly, bool withdraw) {
    const Request r = begin(parm);
    // Both reference paths come first, so refOnly can cut the list after two.
    const NodePath paths[4] = {fixedPath(r.svc, kPathRef, kPathFull), fixedPath(r.svc, kPathRef, kPathDelta),
                               fixedPath(r.svc, kPathMarket, kPathDelta), fixedPath(r.svc, kPathMarket, kPathFull)};
    const int count = refOnly ? 2 : 4;
    if (withdraw) {
        int result = 0;
        for (int i = 0; i < count; ++i) result = withdrawStep(r, paths[i]);
        return result;
    }
    nodeRequestStep<CRef>(r, parm.mode, paths[0], 103, 0);
    nodeRequestStep<CRef>(r, parm.mode, paths[1], 103, 0);
    if (!refOnly) {
        nodeRequestStep<CMarketData>(r, parm.mode, paths[2], 103, 0);
        nodeRequestStep<CMarketData>(r, parm.mode, paths[3], 102, 0);
    }
    return 1;
}

int ReqQuote(const REQ_PARM& parm, bool withdraw) {
    const Request r = begin(parm);
    // The delta path is requested before the full one: CSnapshot replays deltas from its partner
    // when an image arrives, and returns 0 if that node does not exist.
    NodePath path = codePath(r, {kPathQuote, kPathDelta});
    if (withdraw) {
        withdrawStep(r, path);
        path.back() = kPathFull;
        return withdrawStep(r, path);
    }
    if (nodeRequestStep<CSnapshot>(r, parm.mode, path, 103, 0)) {
        path.back() = kPathFull;
        nodeRequestStep<CSnapshot>(r, parm.mode, path, 102, 0);
    }
    return 1;
}

int ReqTick(const REQ_PARM& parm, bool withdraw) {
    const Request r = begin(parm);
    const NodePath path = codePath(r, {kPathTick});
    if (withdraw) return withdrawStep(r, path);
    return seriesStep(r, parm.mode, path, 0);
}

int ReqTrend(const REQ_PARM& parm, bool withdraw) {
    const Request r = begin(parm);
    NodePath path = codePath(r, {kPathTrend});
    if (withdraw) {
        withdrawStep(r, path);
        path.back() = kPathTick;
        return withdrawStep(r, path);
    }
    seriesStep(r, 0, path, 0);
    path.back() = kPathTick;
    const int count = (r.svc >= 10 && r.svc <= 14) ? 240 : 30;
    // Mode 3 keeps the header of a tick node that may already be in use. Service 12 asks for 240
    // ticks, service 1 for 30.
    seriesStep(r, 3, path, count);
    return 1;
}

int ReqHistory(const REQ_PARM& parm, bool withdraw) {
    const Request r = begin(parm);
    std::uint16_t element = 0;
    std::int64_t window = 0;
    int count = 0;
    switch (parm.type) {
        case 5: element = kPathHistory5, window = 1 * kMicrosPerDay, count = 240; break;
        case 6: element = kPathHistory6, window = 5 * kMicrosPerDay, count = 240; break;
        case 12: element = kPathHistory12, window = 100 * kMicrosPerDay, count = 100; break;
        default: return 0;
    }
    const NodePath path = codePath(r, {element});
    // The sequence is compared as a time. For type 5, one an hour old lies inside the one-day
    // window and needs only a plain request, while sequence 0 keeps the count of 240.
    if (static_cast<std::int64_t>(parm.sequence) >= RequestNow() - window) count = 0;
    if (withdraw) {
        const int result = withdrawStep(r, path);
        // The node is dropped only once the withdrawal was sent without a -1.
        if (result == 1) CFeedhost::Instance().RemoveNode(path);
        return result;
    }
    return seriesStep(r, parm.mode, path, count);
}
