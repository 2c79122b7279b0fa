#pragma once
// Proxywatch: the current user's proxy settings for every HTTP user, and an
// optional watch that tells a caller when they change.
//
// The settings come from the user's proxy settings file
// ($XDG_CONFIG_HOME/talvor/proxy.ini, else ~/.config/talvor/proxy.ini) when
// it exists, otherwise from the http_proxy, https_proxy, ftp_proxy,
// all_proxy and no_proxy environment variables. Exported by name with C
// linkage; other modules may also take GetCurrentConfig by name at run time.

#include <cstdint>

extern "C" {

// Kinds answered by GetCurrentConfig; 2 to 5 are also the scheme numbers of
// GetProxyConfig.
enum ProxyKind : std::int32_t {
    kProxyNone = 0,    // nothing usable configured
    kProxyDirect = 1,  // direct connection
    kProxyHttp = 2,
    kProxySocks = 3,
    kProxyHttps = 4,
    kProxyFtp = 5,
};

// Room the text buffers must have: at most 259 bytes and the terminator are
// written.
inline constexpr int kProxyTextSize = 260;

// True with kind 1 to 5 and the proxy text ("" for 1); false with kind 0, or
// when the settings could not be read (then kind and text are untouched).
__attribute__((visibility("default"))) bool GetCurrentConfig(std::int32_t* kind, char* text);
// Starts the watch thread; the callback (may be null) runs on it after each
// change of the proxy list or the auto-configuration address.
__attribute__((visibility("default"))) bool StartMonitorIEConfig(void (*onChange)());
__attribute__((visibility("default"))) void StopMonitorIEConfig();
// The proxy text of one scheme (2, 3, 4 or 5); "" when it has none. False for
// another number or when the settings could not be read (text untouched).
__attribute__((visibility("default"))) bool GetProxyConfig(std::int32_t scheme, char* text);

}  // extern "C"
