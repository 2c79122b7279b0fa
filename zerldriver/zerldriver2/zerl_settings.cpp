#include "zerl_settings.h"

#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <iterator>
#include <vector>

#include <tinyxml.h>

#include "base64.h"
#include "fallback_resolver.h"
#include "packet_format.h"
#include "platform/text/text.h"
#include "text/xml_text.h"

namespace zerl {
namespace {

// user.set layout.
constexpr std::size_t kValidOffset = 0;
constexpr std::size_t kProxyTypeOffset = 188;
constexpr std::size_t kProxyHostOffset = 192;
constexpr std::size_t kProxyPortOffset = 272;
constexpr std::size_t kProxyUserOffset = 276;
constexpr std::size_t kProxyPasswordOffset = 356;
constexpr std::size_t kTextUnits = 40;

// UTF-16LE text from `offset`, up to its 0 unit, at most `maxUnits` units and
// never past the record; converted to the system code page.
std::string readText(const std::vector<unsigned char>& record, std::size_t offset, std::size_t maxUnits) {
    std::u16string units;
    for (std::size_t i = offset; i + 1 < record.size() && units.size() < maxUnits; i += 2) {
        const char16_t u = static_cast<char16_t>(record[i] | (record[i + 1] << 8));
        if (u == 0) break;
        units.push_back(u);
    }
    return plat::text::toGbk(plat::text::fromUtf16(units));
}

std::string attribute(const TiXmlElement* e, const char* name) {
    const char* v = e ? e->Attribute(name) : nullptr;
    return v ? std::string(v) : std::string();
}

}  // namespace

std::filesystem::path ZerlConfigFolder() {
    if (const char* home = std::getenv("TALVOR_HOME"); home && *home)
        return std::filesystem::path(home) / "Zerldriver";
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&ZerlConfigFolder), &info) && info.dli_fname)
        return std::filesystem::absolute(info.dli_fname).parent_path() / "Zerldriver";
    return std::filesystem::current_path() / "Zerldriver";
}

ZerlSettingsManager& ZerlSettingsManager::Instance() {
    static ZerlSettingsManager settings;
    return settings;
}

ZerlSettingsManager::ZerlSettingsManager() { Reset(); }

void ZerlSettingsManager::Reset() {
    scoped_lock hold(m_lock);
    m_proxy = ProxySettings{};
    m_serviceUser.clear();
    WipeString(m_servicePasswordBase64);
    m_configuredUser = kDefaultServiceUser;
    m_configuredPasswordBase64 = kDefaultServicePasswordBase64;
    m_serviceListUrl = kDefaultServiceListUrl;
    m_resolvers = kDefaultFallbackResolvers;
}

int ZerlSettingsManager::LoadSettings() { return LoadSettings(ZerlConfigFolder() / "settings.xml"); }

int ZerlSettingsManager::LoadSettings(const std::filesystem::path& file) {
    scoped_lock hold(m_lock);
    TiXmlDocument doc;
    if (!plat::xml::loadFile(doc, file)) return 1;
    const TiXmlElement* root = doc.RootElement();
    if (!root || std::string(root->Value()) != "settings") return 1;
    // trackspot (market, symbol) is read for completeness; nothing uses it.
    if (const TiXmlElement* track = root->FirstChildElement("trackspot")) {
        (void)attribute(track, "market");
        (void)attribute(track, "symbol");
    }
    if (const TiXmlElement* service = root->FirstChildElement("service")) {
        if (service->Attribute("user")) m_configuredUser = attribute(service, "user");
        if (service->Attribute("password")) m_configuredPasswordBase64 = attribute(service, "password");
    }
    if (const TiXmlElement* list = root->FirstChildElement("servicelist"); list && list->Attribute("url"))
        m_serviceListUrl = attribute(list, "url");
    if (const TiXmlElement* dns = root->FirstChildElement("resolvers"); dns && dns->Attribute("servers"))
        m_resolvers = attribute(dns, "servers");
    return 1;
}

int ZerlSettingsManager::LoadUserSet() { return LoadUserSet(ZerlConfigFolder() / "user.set"); }

int ZerlSettingsManager::LoadUserSet(const std::filesystem::path& file) {
    scoped_lock hold(m_lock);
    std::ifstream in(file, std::ios::binary);
    if (!in) return 0;
    std::vector<unsigned char> record((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A record too short for its fixed fields is not usable: settings stay empty.
    if (record.size() < kProxyPasswordOffset) return 1;
    if (static_cast<std::int32_t>(getU32(&record[kValidOffset])) < 1) return 1;
    m_serviceUser = m_configuredUser;
    m_servicePasswordBase64 = m_configuredPasswordBase64;
    m_proxy.type = static_cast<std::int32_t>(getU32(&record[kProxyTypeOffset]));
    m_proxy.host = readText(record, kProxyHostOffset, kTextUnits);
    m_proxy.port = static_cast<std::int32_t>(getU32(&record[kProxyPortOffset]));
    m_proxy.user = readText(record, kProxyUserOffset, kTextUnits);
    m_proxy.passwordBase64 = readText(record, kProxyPasswordOffset, record.size());
    std::fill(record.begin(), record.end(), 0);
    return 1;
}

ProxySettings ZerlSettingsManager::GetProxySettings() {
    scoped_lock hold(m_lock);
    return m_proxy;
}

std::string ZerlSettingsManager::ServiceUser() {
    scoped_lock hold(m_lock);
    return m_serviceUser;
}

std::string ZerlSettingsManager::ServicePassword() {
    scoped_lock hold(m_lock);
    return Base64Decode(m_servicePasswordBase64);
}

std::string ZerlSettingsManager::ServiceListUrl() {
    scoped_lock hold(m_lock);
    return m_serviceListUrl;
}

std::string ZerlSettingsManager::FallbackResolvers() {
    scoped_lock hold(m_lock);
    return m_resolvers;
}

}  // namespace zerl
