#include "zerl_service.h"

#include "datahelpers/qvlog.h"
#include "zerl_server.h"

namespace zerl {

ZerlService::ZerlService(std::string displayName, int id) : m_id(id), m_displayName(std::move(displayName)) {}

void ZerlService::AddServer(ZerlServer* server) {
    if (server) m_servers[server->Id()] = server;
}

ZerlServer* ZerlService::FindServer(int serverId) const {
    auto it = m_servers.find(serverId);
    return it == m_servers.end() ? nullptr : it->second;
}

void ZerlService::SetAccess(int serverId, bool granted) {
    std::lock_guard<std::mutex> hold(m_lock);
    const int state = granted ? kAccessGranted : kAccessRefused;
    auto it = m_access.find(serverId);
    if (it != m_access.end())
        it->second.accessState = state;
    else
        m_access[serverId] = ServerAccess{serverId, 3, state};
    selectBestLocked();
}

void ZerlService::SelectBestServer() {
    std::lock_guard<std::mutex> hold(m_lock);
    selectBestLocked();
}

void ZerlService::selectBestLocked() {
    ZerlServer* first = nullptr;
    ZerlServer* best = nullptr;
    for (const auto& [id, server] : m_servers) {
        auto row = m_access.find(id);
        if (row == m_access.end() || row->second.accessState != kAccessGranted) continue;
        if (!first) first = server;
        const int time = server->TestLinkTime();
        if (time >= 0 && (!best || best->TestLinkTime() == 0 || time < best->TestLinkTime())) best = server;
    }
    int choice = -1;
    if (best && best->Id() > 0)
        choice = best->Id();
    else if (first && first->Id() > 0)
        choice = first->Id();
    if (choice != -1 && choice != m_best) m_best = choice;
}

int ZerlService::BestServer() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_best;
}

std::map<int, ServerAccess> ZerlService::Access() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_access;
}

void ZerlService::Dump() {
    const auto access = Access();
    WriteLog("[>>] Service [%d][%s]---------------", m_id, m_displayName.c_str());
    WriteLog("[>>] Server [%d] BestServer = %d", static_cast<int>(m_servers.size()), BestServer());
    for (const auto& [id, row] : access) {
        WriteLog("[>>] ID=%d LoginState=%d AccessState=%d", row.serverId, row.loginState, row.accessState);
        if (ZerlServer* server = FindServer(id)) server->Dump();
    }
}

}  // namespace zerl
