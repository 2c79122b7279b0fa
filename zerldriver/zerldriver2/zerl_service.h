#pragma once
// ZerlService: one named service of the list, the servers that may serve it,
// the rights learnt per server and the best server chosen from them.
//
// Thread safety: the server map is filled on the host's thread before any
// worker runs. The access table and the best server change on workers (two
// servers of one service may answer at once) and are guarded by the
// service's own lock.

#include <map>
#include <mutex>
#include <string>

namespace zerl {

class ZerlServer;

struct ServerAccess {
    int serverId = 0;
    int loginState = 3;
    int accessState = 0;  // 3 granted, 2 refused
};

inline constexpr int kAccessGranted = 3;
inline constexpr int kAccessRefused = 2;

class ZerlService {
public:
    ZerlService(std::string displayName, int id);
    virtual ~ZerlService() = default;

    int Id() const { return m_id; }
    const std::string& DisplayName() const { return m_displayName; }

    // Not owned; the manager owns the servers.
    void AddServer(ZerlServer* server);
    const std::map<int, ZerlServer*>& Servers() const { return m_servers; }
    ZerlServer* FindServer(int serverId) const;

    void SetAccess(int serverId, bool granted);
    void SelectBestServer();
    int BestServer();
    std::map<int, ServerAccess> Access();
    void Dump();

private:
    void selectBestLocked();

    int m_id;
    std::string m_displayName;
    std::map<int, ZerlServer*> m_servers;
    std::mutex m_lock;  // m_access, m_best
    std::map<int, ServerAccess> m_access;
    int m_best = -1;
};

}  // namespace zerl
