#pragma once
// Reading the current user's proxy settings, in the shape the reader
// compares: an auto-detect flag and three texts, each present or absent.
//
// Source: the user's settings file when it exists, else the environment.
// Settings file (UTF-8, "key=value" lines; '#' and ';' start comments;
// "[section]" lines are ignored):
//   ProxyEnable=1            0 turns the proxy list off (default 1)
//   ProxyServer=http=a:80;https=b:443
//   ProxyOverride=<local>;*.example.com
//   AutoConfigURL=http://host/proxy.pac
//   AutoDetect=0
// Environment: http_proxy, https_proxy, ftp_proxy and all_proxy (a socks
// URL there is the socks proxy) give the proxy list; no_proxy the bypass
// list. URL schemes, user names and passwords are dropped: a proxy text is
// "host:port" and never carries a secret.

#include <filesystem>
#include <optional>
#include <string>

namespace proxywatch {

struct ProxySettings {
    bool autoDetect = false;
    std::optional<std::wstring> proxy;
    std::optional<std::wstring> autoConfigUrl;
    std::optional<std::wstring> bypass;
};

// $XDG_CONFIG_HOME/talvor/proxy.ini, else $HOME/.config/talvor/proxy.ini.
std::filesystem::path DefaultSettingsFile();

// Reads the settings; nullopt when the settings file exists but cannot be read.
std::optional<ProxySettings> ReadProxySettings(const std::filesystem::path& settingsFile);

// "http://user:pw@host:8080/" -> "host:8080".
std::string ProxyHostPort(const std::string& url);

}  // namespace proxywatch
