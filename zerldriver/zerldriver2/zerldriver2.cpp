// The exports of QvZerldriver2 and the request frame.
#include "zerldriver2.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "datahelpers/qvlog.h"
#include "iocp_reactor.h"
#include "node_signals.h"
#include "packet_format.h"
#include "zerl_server_manager.h"
#include "zerl_settings.h"

namespace zerl {

NodeSignals& NodeSignals::Instance() {
    static NodeSignals signals;
    return signals;
}

std::string BuildRequestFrame(const std::vector<std::uint16_t>& path, int type, int extra, std::uint32_t word,
                              std::int64_t wide) {
    if (path.empty() || path[0] > path.size() - 1) return {};
    const std::size_t n = path[0];
    std::size_t pathOffset = 0, length = 0;
    switch (type) {
        case 102:
        case 103: pathOffset = 24; break;
        case 104: pathOffset = 12; break;
        case 105:
        case 110: pathOffset = 28; break;
        default: return {};
    }
    length = pathOffset + 2 * (n + 1);
    std::string frame = makePacket(static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(type));
    if (pathOffset >= 24) {
        putU32(&frame[12], word);
        putU64(&frame[16], static_cast<std::uint64_t>(wide));
    }
    if (pathOffset == 28) putU32(&frame[24], static_cast<std::uint32_t>(extra));
    for (std::size_t i = 0; i <= n; ++i) putU16(&frame[pathOffset + 2 * i], path[i]);
    return frame;
}

namespace {
std::mutex g_lifecycle;  // Init and Fini of different host threads
bool g_running = false;

void finiLocked() {
    IOCPReactor::Instance().Stop();
    ZerlServerManager::Instance().Clear();
    g_running = false;
}
}  // namespace

}  // namespace zerl

using namespace zerl;

void QvZerldriver_Init() {
    std::lock_guard<std::mutex> hold(g_lifecycle);
    if (g_running) finiLocked();
    InitLog(1, "QvZerldriver", "log", nullptr, 3145728, 2);
    auto& settings = ZerlSettingsManager::Instance();
    settings.Reset();
    settings.LoadSettings();
    settings.LoadUserSet();
    IOCPReactor::Instance().Start();
    auto& manager = ZerlServerManager::Instance();
    manager.Load();
    manager.StartTestLinks();
    manager.WaitAndLogin();
    g_running = true;
}

void QvZerldriver_Fini() {
    std::lock_guard<std::mutex> hold(g_lifecycle);
    finiLocked();
}

int QvZerldriver_Send(std::string service, std::vector<std::uint16_t> path, int type, int extra,
                      std::uint32_t word, std::int64_t wide) {
    ZerlServer* server = ZerlServerManager::Instance().BestServerOf(service);
    if (!server) return -1;
    if (path.empty() || path[0] > path.size() - 1) return -1;
    const std::string frame = BuildRequestFrame(path, type, extra, word, wide);
    if (frame.empty()) return server->HasContext() ? 0 : -1;  // a type without a frame sends nothing
    return server->SendFrame(frame.data(), static_cast<int>(frame.size()));
}

int QvZerldriver_GetServiceID(std::string service) { return ZerlServerManager::Instance().GetServiceID(service); }

void QvZerldriverTest() {
    QvZerldriver_Init();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    ZerlServerManager::Instance().Dump();
    std::vector<std::uint16_t> path{6, 11, 0, 0, 0, 10, 0xFFFE};
    const char* code = "au1310";
    for (int i = 0; i < 3; ++i)
        path[2 + i] = static_cast<std::uint16_t>(static_cast<unsigned char>(code[2 * i]) |
                                                 (static_cast<unsigned char>(code[2 * i + 1]) << 8));
    QvZerldriver_Send("SQ", path, 103, 0, 0, 0);
    path[6] = 0xFFFF;
    QvZerldriver_Send("SQ", path, 102, 0, 0, 0);
}

boost::signals2::connection InvalidNodeRegister(const NodeSlot& slot) {
    return NodeSignals::Instance().invalidNode.connect(slot);
}
boost::signals2::connection NodeDataRegister(const NodeSlot& slot) {
    return NodeSignals::Instance().nodeData.connect(slot);
}
boost::signals2::connection NodeDataSegRegister(const NodeSlot& slot) {
    return NodeSignals::Instance().nodeDataSeg.connect(slot);
}
