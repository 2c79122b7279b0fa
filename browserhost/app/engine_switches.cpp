#include "app/engine_switches.h"

#include <array>

#include "ui/web/web_view.h"

namespace browserhost {

namespace {

struct SwitchSetting {
    const char* name;
    plat::WebSetting setting;
    bool inverted;  // the switch turns the setting off
};

// Switches of the engine's browser settings that this engine has; the
// others (fonts, encoding detection, caret browsing, Java, style sheets,
// page cache, databases, application cache, compositing and painting
// details, developer tools) have no setting here and are ignored; the XSS
// auditor's setting is still named by the engine but does nothing, so its
// switch is ignored too.
constexpr std::array<SwitchSetting, 13> kSwitchSettings{{
    {"javascript-disabled", plat::WebSetting::JavascriptEnabled, true},
    {"javascript-open-windows-disallowed", plat::WebSetting::JavascriptCanOpenWindows, true},
    {"javascript-access-clipboard-disallowed", plat::WebSetting::JavascriptCanAccessClipboard, true},
    {"dom-paste-disabled", plat::WebSetting::JavascriptCanPaste, true},
    {"plugins-disabled", plat::WebSetting::PluginsEnabled, true},
    {"universal-access-from-file-urls-allowed", plat::WebSetting::LocalContentCanAccessRemoteUrls, false},
    {"file-access-from-file-urls-allowed", plat::WebSetting::LocalContentCanAccessFileUrls, false},
    {"image-load-disabled", plat::WebSetting::AutoLoadImages, true},
    {"tab-to-links-disabled", plat::WebSetting::LinksIncludedInFocusChain, true},
    {"hyperlink-auditing-disabled", plat::WebSetting::HyperlinkAuditingEnabled, true},
    {"local-storage-disabled", plat::WebSetting::LocalStorageEnabled, true},
    {"webgl-disabled", plat::WebSetting::WebGLEnabled, true},
    {"accelerated-2d-canvas-disabled", plat::WebSetting::Accelerated2dCanvasEnabled, true},
}};

}  // namespace

std::map<std::string, std::string> readSwitches(const std::vector<std::string>& arguments) {
    std::map<std::string, std::string> switches;
    for (const std::string& a : arguments) {
        if (a.rfind("--", 0) != 0 || a.size() == 2) continue;
        const std::size_t eq = a.find('=');
        if (eq == std::string::npos)
            switches[a.substr(2)] = "";
        else
            switches[a.substr(2, eq - 2)] = a.substr(eq + 1);
    }
    return switches;
}

void applyBrowserSwitches(plat::WebView& view, const std::map<std::string, std::string>& switches) {
    for (const SwitchSetting& s : kSwitchSettings) {
        const bool present = switches.count(s.name) > 0;
        view.setSetting(s.setting, s.inverted ? !present : present);
    }
    if (auto it = switches.find("fullscreen-enabled"); it != switches.end())
        view.setSetting(plat::WebSetting::FullScreenSupportEnabled, true);
    if (auto it = switches.find("default-encoding"); it != switches.end()) view.setDefaultTextEncoding(it->second);
    view.setSetting(plat::WebSetting::JavascriptCanOpenWindows, true);
}

std::vector<std::string> engineFlags(const std::map<std::string, std::string>& switches) {
    std::vector<std::string> flags{"--disable-web-security", "--lang=zh-CN"};
    const auto type = switches.find("proxy-type");
    if (type == switches.end()) return flags;
    const auto config = switches.find("proxy-config");
    const std::string value = config == switches.end() ? std::string() : config->second;
    if (type->second == "direct") {
        flags.push_back("--no-proxy-server");
    } else if (type->second == "named" && !value.empty()) {
        flags.push_back("--proxy-server=" + value);
    } else if (type->second == "pac" && !value.empty()) {
        flags.push_back("--proxy-pac-url=" + value);
    }
    return flags;
}

}  // namespace browserhost
