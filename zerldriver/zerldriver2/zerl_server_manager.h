#pragma once
// ZerlServerManager: the servers and services of service.xml, the start-up
// test links and logins, and the lookups of Send and GetServiceID.
//
// Thread safety: both maps are filled (Load) and emptied (Clear) on the
// host's thread while no worker runs; lookups read them without a lock.
// Per-service rights are guarded inside ZerlService.

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "zerl_server.h"
#include "zerl_service.h"

namespace zerl {

class ZerlServerManager {
public:
    static ZerlServerManager& Instance();
    virtual ~ZerlServerManager();

    int Load();
    // Downloads the list into `file` (through a temporary file renamed over
    // it only after a complete, parsable answer with status 200).
    bool Refresh(const std::filesystem::path& file, int version);
    // Replaces both maps with the list in `file`. A list that is missing or
    // not well formed (no root Zerl, a number that is not a decimal integer
    // in range) leaves both maps empty and returns false.
    bool Parse(const std::filesystem::path& file);
    void Clear();

    void StartTestLinks();
    void OnTestLinkDone(int serverId);
    void WaitAndLogin();

    int ServicesOfServer(int serverId, std::vector<int>& out);
    void SetAccess(int serviceId, int serverId, bool granted);
    ZerlServer* BestServerOf(const std::string& service);
    int GetServiceID(const std::string& service);
    ZerlServer* FindServer(int serverId);
    ZerlService* FindService(const std::string& name);
    void Dump();

    int PendingTests() const { return m_pendingTests; }
    std::size_t ServerCount() const { return m_servers.size(); }
    const std::map<int, std::unique_ptr<ZerlServer>>& Servers() const { return m_servers; }

    // Longest wait for the test replies (10,000 ms by default).
    void SetTestWaitLimit(int ms) { m_testWaitLimit = ms; }

private:
    ZerlServerManager();

    std::map<int, std::unique_ptr<ZerlServer>> m_servers;
    std::map<std::string, std::unique_ptr<ZerlService>> m_services;
    std::atomic<int> m_pendingTests{0};
    int m_testWaitLimit = 10000;
};

// Parses a service list held in memory into the given maps (for Parse and for
// checking a download before it replaces the stored list).
bool ParseServiceList(const std::string& xml, std::map<int, std::unique_ptr<ZerlServer>>& servers,
                      std::map<std::string, std::unique_ptr<ZerlService>>& services, std::string& error);

}  // namespace zerl
