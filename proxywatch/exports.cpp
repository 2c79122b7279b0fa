// The library's one reader and its four exports.

#include "platform/system/system.h"
#include "proxywatch/proxy_config.h"
#include "proxywatch/proxy_settings.h"
#include "proxywatch/proxywatch.h"

namespace {

int g_anchor;  // an address inside this library, to find its folder

// Built when the library is loaded, destroyed when it is unloaded.
proxywatch::CGetIEProxyConfig g_reader(proxywatch::DefaultSettingsFile(),
                                       plat::sys::moduleFolder(&g_anchor) / "talvor.log");

}  // namespace

extern "C" {

bool GetCurrentConfig(std::int32_t* kind, char* text) { return g_reader.GetCurrentConfig(kind, text); }

bool StartMonitorIEConfig(void (*onChange)()) { return g_reader.StartMonitor(onChange); }

void StopMonitorIEConfig() { g_reader.StopMonitor(); }

bool GetProxyConfig(std::int32_t scheme, char* text) { return g_reader.GetProxyConfig(scheme, text); }

}  // extern "C"
