#pragma once
// A web view's settings and handlers, kept by the view from its
// construction on; the engine's page reads them. Private to plat_web and
// plat_web_engine.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "web_engine.h"
#include "web_view.h"

namespace plat {

struct WebView::Impl {
    std::string storageName;
    std::filesystem::path storageFolder;
    WebProfileOptions profileOptions;
    std::string bridgeName = "host";
    std::function<std::string(const std::string&, const std::string&)> bridgeHandler;
    std::vector<std::pair<std::string, bool>> scripts;
    std::vector<std::pair<WebSetting, bool>> settings;
    std::string defaultEncoding;
    bool contextMenu = true;
    int browserId = 0;
    // Calls from the page to the host under way; shared, as the host may
    // delete this object during one.
    std::shared_ptr<int> pageCalls = std::make_shared<int>(0);
    // False once the page was let go: the answers it then gives to pending
    // scripts reach no one.
    std::shared_ptr<bool> pageOpen = std::make_shared<bool>(true);

    std::function<std::string(const std::string&)> syncCall;
    std::function<std::optional<WebDialogAnswer>(const WebDialog&)> dialog;
    std::function<WebView*()> newWindow;
    std::function<void(const WebConsoleLine&)> console;
    std::function<std::optional<std::filesystem::path>(const std::wstring&)> download;
    std::function<bool(WebPermission, const std::wstring&)> permission;
    std::function<bool(const std::wstring&)> externalScheme;
    std::function<bool(const std::wstring&, std::int64_t)> quota;
    bool subFrameErrors = false;

    // The page side, from the view's creation on; null while the view has
    // no window or when the engine could not be loaded.
    std::unique_ptr<detail::WebPageEngine> engine;
};

}  // namespace plat
