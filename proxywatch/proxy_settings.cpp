/*
 * Reads proxy settings from a key=value file or, when none is found, from the environment.
 * ReadProxySettings chooses the source; a path that exists but is no readable regular file gives
 * nullopt, with no fallback to the environment. Proxy values from the environment are cut down by
 * ProxyHostPort, while file values are only trimmed. From both sources an empty text ends up
 * absent.
 */
#include "proxywatch/proxy_settings.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "platform/text/text.h"

namespace proxywatch {
namespace {

std::string env(const char* lower, const char* upper) {
    const char* v = std::getenv(lower);
    // A lower-case variable set to "" counts as unset, so the capital name still gets its turn
    // unless `upper` is null.
    if ((v == nullptr || *v == '\0') && upper != nullptr) v = std::getenv(upper);
    return v ? std::string(v) : std::string();
}

std::string trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    std::size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

bool isSocks(const std::string& url) { return url.rfind("socks", 0) == 0; }

std::optional<std::wstring> presentIfAny(const std::string& utf8) {
    if (utf8.empty()) return std::nullopt;
    return plat::text::fromUtf8(utf8);
}

ProxySettings fromEnvironment() {
    // HTTP_PROXY in capitals is not taken: CGI programs set it from a
    // request header.
    const std::string http = env("http_proxy", nullptr);
    const std::string https = env("https_proxy", "HTTPS_PROXY");
    const std::string ftp = env("ftp_proxy", "FTP_PROXY");
    const std::string all = env("all_proxy", "ALL_PROXY");
    const std::string noProxy = env("no_proxy", "NO_PROXY");

    std::string list;
    // The list is then a bare "p:3128", which ApplyProxyList gives to all schemes, socks included.
    if (http.empty() && https.empty() && ftp.empty() && !all.empty() && !isSocks(all)) {
        list = ProxyHostPort(all);  // one proxy for every scheme
    } else {
        auto add = [&list](const char* scheme, const std::string& url) {
            std::string hostPort = ProxyHostPort(url);
            if (hostPort.empty()) return;
            if (!list.empty()) list += ';';
            list += std::string(scheme) + "=" + hostPort;
        };
        const std::string fallback = isSocks(all) ? std::string() : all;
        add("http", http.empty() ? fallback : http);
        add("https", https.empty() ? fallback : https);
        add("ftp", ftp.empty() ? fallback : ftp);
        if (isSocks(all)) add("socks", all);
    }
    std::string bypass = noProxy;
    for (char& c : bypass)
        if (c == ',') c = ';';

    ProxySettings s;
    s.proxy = presentIfAny(list);
    s.bypass = presentIfAny(trim(bypass));
    return s;
}

}  // namespace

std::filesystem::path DefaultSettingsFile() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base;
    // A relative or empty XDG_CONFIG_HOME is passed over.
    if (xdg != nullptr && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home && *home ? home : "/tmp") / ".config";
    }
    return base / "talvor" / "proxy.ini";
}

std::string ProxyHostPort(const std::string& url) {
    std::string s = trim(url);
    std::size_t scheme = s.find("://");
    if (scheme != std::string::npos) s = s.substr(scheme + 3);
    // The last '@' ends the user part, so a password that itself holds '@' is dropped whole. The
    // scheme has to go before the slash cut, which would otherwise leave "http:".
    std::size_t at = s.rfind('@');
    if (at != std::string::npos) s = s.substr(at + 1);
    std::size_t slash = s.find('/');
    if (slash != std::string::npos) s = s.substr(0, slash);
    return s;
}

std::optional<ProxySettings> ReadProxySettings(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return fromEnvironment();
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;

    bool enable = true;
    std::string server, override_, pac;
    bool autoDetect = false;
    for (std::string line; std::getline(in, line);) {
        line = trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == '[') continue;
        // The first '=' ends the key, so "ProxyServer=http=a:80" keeps "http=a:80" as its value.
        // When a key is repeated, the last line wins.
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = trim(line.substr(0, eq));
        const std::string value = trim(line.substr(eq + 1));
        if (key == "ProxyEnable") enable = std::atoi(value.c_str()) != 0;
        else if (key == "ProxyServer") server = value;
        else if (key == "ProxyOverride") override_ = value;
        else if (key == "AutoConfigURL") pac = value;
        else if (key == "AutoDetect") autoDetect = std::atoi(value.c_str()) != 0;
    }
    // Reaching the end of the file sets eof and fail but not bad, so this catches only a real read
    // error.
    if (in.bad()) return std::nullopt;

    ProxySettings s;
    s.autoDetect = autoDetect;
    if (enable) s.proxy = presentIfAny(server);
    s.autoConfigUrl = presentIfAny(pac);
    s.bypass = presentIfAny(override_);
    return s;
}

}  // namespace proxywatch
