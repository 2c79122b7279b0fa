#pragma once
// ui::CTalvorWebBrowser: the web pages inside the IM windows. A web view
// without context menu, border or scroll bars, where Ctrl+N (without G)
// does not reach the page, and whose pages reach the window through the
// external object (the bridge `window.host`).
//
// Threads: UI thread only.
#include <functional>
#include <string>

#include "ui/web/web_view.h"

namespace ui {

class CTalvorWebBrowser : public plat::WebView {
public:
    CTalvorWebBrowser() = default;
    ~CTalvorWebBrowser() override;

    bool Create(plat::Window& parent, int id, const plat::Rect& rect);
    void Navigate(const std::wstring& url) { navigate(url); }

    // The object the pages call; none answers every call with null.
    using External = std::function<std::string(const std::string& method, const std::string& argsJson)>;
    void SetExternal(External external);
    bool HasExternal() const { return static_cast<bool>(external_); }

    // Keys the page never sees: Ctrl+N while G is not held.
    static bool IsSwallowedKey(int vk, bool control, bool gHeld);

    plat::LResult handleMessage(plat::Message& m) override;

private:
    External external_;
};

}  // namespace ui
