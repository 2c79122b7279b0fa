#include "zerl_server_manager.h"

#include <charconv>
#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include <tinyxml.h>

#include "datahelpers/qvlog.h"
#include "iocp_reactor.h"
#include "system/atomic_file.h"
#include "text/xml_text.h"
#include "zerl_settings.h"

namespace zerl {
namespace {

struct ListError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A whole attribute text as a decimal integer in [low, high].
long long number(const TiXmlElement* e, const char* name, long long low, long long high) {
    const char* text = e->Attribute(name);
    if (!text) throw ListError(std::string("missing attribute ") + name);
    const std::string_view s(text);
    long long value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty() || value < low || value > high)
        throw ListError(std::string("attribute ") + name + " is not a number: " + std::string(s));
    return value;
}

std::string text(const TiXmlElement* e, const char* name) {
    const char* v = e->Attribute(name);
    if (!v) throw ListError(std::string("missing attribute ") + name);
    return v;
}

constexpr long long kIntMin = -2147483648LL, kIntMax = 2147483647LL;

}  // namespace

bool ParseServiceList(const std::string& xml, std::map<int, std::unique_ptr<ZerlServer>>& servers,
                      std::map<std::string, std::unique_ptr<ZerlService>>& services, std::string& error) {
    servers.clear();
    services.clear();
    TiXmlDocument doc;
    plat::xml::parse(doc, xml, "service list");
    const TiXmlElement* root = doc.RootElement();
    try {
        if (doc.Error()) throw ListError(plat::xml::errorText(doc));
        if (doc.Error() || !root || std::string(root->Value()) != "Zerl") throw ListError("no root Zerl");
        (void)number(root, "V", kIntMin, kIntMax);
        for (const TiXmlElement* s = root->FirstChildElement("S"); s; s = s->NextSiblingElement("S")) {
            const int id = static_cast<int>(number(s, "ID", kIntMin, kIntMax));
            auto server = std::make_unique<ZerlServer>(id, text(s, "N"), text(s, "A"),
                                                       static_cast<int>(number(s, "P", 0, 65535)),
                                                       static_cast<int>(number(s, "T", kIntMin, kIntMax)));
            servers.emplace(id, std::move(server));  // a repeated id keeps the first
        }
        for (const TiXmlElement* t = root->FirstChildElement("T"); t; t = t->NextSiblingElement("T")) {
            (void)number(t, "ID", kIntMin, kIntMax);
            (void)text(t, "N");
            std::map<std::string, std::unique_ptr<ZerlService>> group;
            for (const TiXmlElement* s1 = t->FirstChildElement("S1"); s1; s1 = s1->NextSiblingElement("S1")) {
                const int id = static_cast<int>(number(s1, "ID", kIntMin, kIntMax));
                const std::string name = text(s1, "L");
                if (!group.count(name)) group.emplace(name, std::make_unique<ZerlService>(text(s1, "N"), id));
            }
            // The group's services join the manager (an earlier group's
            // service of the same name wins) and collect the group's servers.
            std::map<std::string, ZerlService*> adopted;
            for (auto& [name, service] : group) {
                if (!services.count(name)) {
                    adopted[name] = service.get();
                    services.emplace(name, std::move(service));
                }
            }
            for (const TiXmlElement* s2 = t->FirstChildElement("S2"); s2; s2 = s2->NextSiblingElement("S2")) {
                const int serverId = static_cast<int>(number(s2, "ID", kIntMin, kIntMax));
                auto server = servers.find(serverId);
                if (server == servers.end()) continue;
                for (auto& [name, service] : adopted) service->AddServer(server->second.get());
            }
        }
    } catch (const ListError& e) {
        error = e.what();
        services.clear();
        servers.clear();
        return false;
    }
    return true;
}

ZerlServerManager& ZerlServerManager::Instance() {
    static ZerlServerManager manager;
    return manager;
}

ZerlServerManager::ZerlServerManager() {
    IOCPReactor::Instance();  // built first, so it is destroyed after the servers
}

ZerlServerManager::~ZerlServerManager() {
    IOCPReactor::Instance().Stop();
    Clear();
}

int ZerlServerManager::Load() {
    Clear();
    const auto file = ZerlConfigFolder() / "service.xml";
    // What a refresh cut short by a kill in an earlier run left.
    plat::sys::removeStaleTemporaries(file.parent_path());
    Refresh(file, 0);
    Parse(file);
    return 1;
}

bool ZerlServerManager::Parse(const std::filesystem::path& file) {
    Clear();
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        WriteLog("[E] %d %s(%d): %s : no service list", 0, "ZerlServerManager::Parse", __LINE__,
                 file.string().c_str());
        return false;
    }
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    std::map<int, std::unique_ptr<ZerlServer>> servers;
    std::map<std::string, std::unique_ptr<ZerlService>> services;
    if (!ParseServiceList(xml, servers, services, error)) {
        WriteLog("[E] %d %s(%d): %s : %s", 0, "ZerlServerManager::Parse", __LINE__, file.string().c_str(),
                 error.c_str());
        return false;
    }
    m_servers = std::move(servers);
    m_services = std::move(services);
    return true;
}

void ZerlServerManager::Clear() {
    m_services.clear();  // services hold no ownership; drop their pointers first
    m_servers.clear();
    m_pendingTests = 0;
}

void ZerlServerManager::StartTestLinks() {
    m_pendingTests = 0;
    for (auto& [id, server] : m_servers) {
        server->StartTestLink();
        ++m_pendingTests;
    }
}

void ZerlServerManager::OnTestLinkDone(int serverId) {
    ZerlServer* server = FindServer(serverId);
    if (!server) return;
    server->SetTestLinkTime(server->ConnectTime());
    server->SetTesting(false);
    --m_pendingTests;
}

void ZerlServerManager::WaitAndLogin() {
    const auto start = std::chrono::steady_clock::now();
    while (m_pendingTests > 0 &&
           std::chrono::steady_clock::now() - start < std::chrono::milliseconds(m_testWaitLimit))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (auto& [id, server] : m_servers) server->SendLogin();
}

int ZerlServerManager::ServicesOfServer(int serverId, std::vector<int>& out) {
    for (auto& [name, service] : m_services)
        if (service->FindServer(serverId)) out.push_back(service->Id());
    return static_cast<int>(out.size());
}

void ZerlServerManager::SetAccess(int serviceId, int serverId, bool granted) {
    for (auto& [name, service] : m_services)
        if (service->Id() == serviceId) service->SetAccess(serverId, granted);
}

ZerlServer* ZerlServerManager::BestServerOf(const std::string& name) {
    ZerlService* service = FindService(name);
    if (!service) return nullptr;
    const int best = service->BestServer();
    return best == -1 ? nullptr : service->FindServer(best);
}

int ZerlServerManager::GetServiceID(const std::string& name) {
    ZerlService* service = FindService(name);
    return service ? service->Id() : -1;
}

ZerlServer* ZerlServerManager::FindServer(int serverId) {
    auto it = m_servers.find(serverId);
    return it == m_servers.end() ? nullptr : it->second.get();
}

ZerlService* ZerlServerManager::FindService(const std::string& name) {
    auto it = m_services.find(name);
    return it == m_services.end() ? nullptr : it->second.get();
}

void ZerlServerManager::Dump() {
    for (auto& [name, service] : m_services) service->Dump();
}

}  // namespace zerl
