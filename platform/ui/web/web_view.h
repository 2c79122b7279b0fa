#pragma once
// A web page as a child window (QtWebEngine), with a script bridge.
//
// The page reaches the host through the object `window.<bridgeName>`
// (default "host"), available once the page's scripts run:
//   host.invoke(method, argsJson, function (resultJson) { ... });
//   host.message.connect(function (event, json) { ... });
// `invoke` calls the bridge handler on the UI thread; `postToPage` raises
// `message` in the page.
//
// Notifications to the parent through WM_NOTIFY (NotifyWeb): WVN_LOADFINISHED
// (ok = the load succeeded), WVN_TITLECHANGED, WVN_URLCHANGED, and
// WVN_NEWWINDOW when the page opens a new window (text = its address; the
// parent decides where to show it).
//
// Lives in plat_web, apart from plat_ui, so that programs without web panes
// do not load the engine.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ui/controls/control.h"

namespace plat {

inline constexpr std::int32_t WVN_LOADFINISHED = -2101;
inline constexpr std::int32_t WVN_TITLECHANGED = -2102;
inline constexpr std::int32_t WVN_URLCHANGED = -2103;
inline constexpr std::int32_t WVN_NEWWINDOW = -2104;

struct NotifyWeb {
    NotifyHeader hdr;
    bool ok = true;
    std::wstring text;  // title, address
};

class WebView : public Control {
public:
    WebView();
    ~WebView() override;

    // Before create: keep cookies and cache in `folder` under the profile
    // `name` (pages of the same name share them); without it the view is
    // off the record.
    void setStorage(const std::string& name, const std::filesystem::path& folder);
    void setBridgeName(const std::string& name);
    void setBridgeHandler(std::function<std::string(const std::string& method, const std::string& argsJson)> handler);

    void navigate(const std::wstring& url);
    void setHtml(const std::wstring& html, const std::wstring& baseUrl = L"about:blank");
    std::wstring url() const;
    std::wstring title() const;
    void reload();
    void stop();
    bool goBack();
    bool goForward();
    bool isLoading() const;

    // Runs script in the page; `done` gets the result as JSON ("null" for
    // undefined) on the UI thread; it is not called once the view was
    // destroyed (what it captured may be gone with the view).
    void runScript(const std::wstring& script, std::function<void(const std::string& resultJson)> done = {});
    // Raises `message(event, json)` in the page.
    void postToPage(const std::string& event, const std::string& json);

protected:
    QWidget* createWidget(QWidget* parent) override;
    void onCreated() override;

private:
    struct Impl;
    std::unique_ptr<Impl> web_;
};

}  // namespace plat
