#pragma once
// ZerlSettingsManager: what the driver reads from settings.xml and user.set
// (proxy settings, the service user name and password, and our own
// settings: service-list URL, fallback name servers). One per process.
//
// settings.xml (every element optional; a missing value keeps its default):
//   <settings>
//     <trackspot market="SH" symbol="600000"/>   read, not used
//     <service user="..." password="Base64"/>    the service account
//     <servicelist url="http://host/path"/>      where service.xml comes from
//     <resolvers servers="a,b,c,d"/>             fallback name servers
//   </settings>
// The service account applies only when user.set is valid (its flag >= 1).
//
// Secrets: the service password and the proxy password are kept as the
// Base64 text the files store and decoded only where they are used (the
// login record, the proxy option of a connect). Neither is ever logged.

#include <filesystem>
#include <string>

#include "proxy_settings.h"
#include "zerl_mutex.h"

namespace zerl {

// The default service-list address (our own HTTP host); settings.xml may
// name another.
inline constexpr const char* kDefaultServiceListUrl = "http://127.0.0.1:8080/server_v4/serverlist_lumazerl.php";
inline constexpr const char* kDefaultServiceUser = "qorbt47263";
// Base64 form of the default 9-character service password.
inline constexpr const char* kDefaultServicePasswordBase64 = "WnJsOGtxMjdw";

// The configuration folder: "<install root>/Zerldriver". The install root is
// TALVOR_HOME when set, else the folder of the library itself.
std::filesystem::path ZerlConfigFolder();

class ZerlSettingsManager {
public:
    static ZerlSettingsManager& Instance();

    ZerlSettingsManager();
    virtual ~ZerlSettingsManager() = default;

    // Reads settings.xml; 1 always. A missing or unusable file keeps defaults.
    int LoadSettings();
    int LoadSettings(const std::filesystem::path& file);
    // Reads user.set; 1 when the file was opened, else 0.
    int LoadUserSet();
    int LoadUserSet(const std::filesystem::path& file);

    ProxySettings GetProxySettings();
    std::string ServiceUser();
    // Decoded service password; the caller wipes it after use (WipeString).
    std::string ServicePassword();
    std::string ServiceListUrl();
    std::string FallbackResolvers();

    // Back to the state at load (for tests and a fresh Init).
    void Reset();

private:
    mutex m_lock;
    ProxySettings m_proxy;
    std::string m_serviceUser;
    std::string m_servicePasswordBase64;
    // Values of settings.xml, applied once user.set is valid.
    std::string m_configuredUser;
    std::string m_configuredPasswordBase64;
    std::string m_serviceListUrl;
    std::string m_resolvers;
};

}  // namespace zerl
