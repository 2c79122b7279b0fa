// The library's one reader and its four exports.

#include <cstdlib>
#include <filesystem>

#include "platform/system/system.h"
#include "proxywatch/proxy_config.h"
#include "proxywatch/proxy_settings.h"
#include "proxywatch/proxywatch.h"

namespace {

int g_anchor;  // an address inside this library, to find its folder

// The log goes to the program folder: beside this library in an
// installation, or TALVOR_HOME when that names the install root (tests and
// programs run from a build's folder keep their output there).
std::filesystem::path logFile() {
    const char* home = std::getenv("TALVOR_HOME");
    const auto folder = home && *home ? std::filesystem::path(home) : plat::sys::moduleFolder(&g_anchor);
    return folder / "talvor.log";
}

// Built at the first call (the environment is complete by then; a library's
// static objects are made before the program's), destroyed when the library
// is unloaded.
proxywatch::CGetIEProxyConfig& reader() {
    static proxywatch::CGetIEProxyConfig instance(proxywatch::DefaultSettingsFile(), logFile());
    return instance;
}

}  // namespace

extern "C" {

bool GetCurrentConfig(std::int32_t* kind, char* text) { return reader().GetCurrentConfig(kind, text); }

bool StartMonitorIEConfig(void (*onChange)()) { return reader().StartMonitor(onChange); }

void StopMonitorIEConfig() { reader().StopMonitor(); }

bool GetProxyConfig(std::int32_t scheme, char* text) { return reader().GetProxyConfig(scheme, text); }

}  // extern "C"
