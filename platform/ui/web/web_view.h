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
// parent decides where to show it) unless a new-window handler makes the
// window itself. Also WVN_LOADSTARTED (text = the address), WVN_LOADERROR
// (code = the engine's network error, negative; text = the failed address,
// empty for a sub-frame; sub-frames only with reportSubFrameErrors),
// WVN_CLOSEREQUESTED (the page's script asked to close its window) and
// WVN_RENDERERGONE (code: 0 abnormal end, 1 killed, 2 crashed).
//
// Synchronous calls: a page script that calls
//   prompt(kWebSyncCallMarker + request)
// gets the text the sync-call handler returns for `request`, before the
// script goes on. Scripts added with addScript may wrap this in functions.
//
// Lives in plat_web, apart from plat_ui, so that programs without web panes
// do not load the engine; plat_web itself loads it only with the first view
// a process creates (web_engine.h).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/controls/control.h"
#include "ui/image.h"

namespace plat {

inline constexpr std::string_view kWebSyncCallMarker = "\x01plat-sync-call\x01";

inline constexpr std::int32_t WVN_LOADFINISHED = -2101;
inline constexpr std::int32_t WVN_TITLECHANGED = -2102;
inline constexpr std::int32_t WVN_URLCHANGED = -2103;
inline constexpr std::int32_t WVN_NEWWINDOW = -2104;
inline constexpr std::int32_t WVN_LOADSTARTED = -2105;
inline constexpr std::int32_t WVN_LOADERROR = -2106;
inline constexpr std::int32_t WVN_CLOSEREQUESTED = -2107;
inline constexpr std::int32_t WVN_RENDERERGONE = -2108;

struct NotifyWeb {
    NotifyHeader hdr;
    bool ok = true;
    std::wstring text;  // title, address
    int code = 0;       // WVN_LOADERROR, WVN_RENDERERGONE
    bool subFrame = false;  // WVN_LOADERROR: a frame inside the page failed
};

// Page settings that a host may switch (the engine's defaults otherwise).
enum class WebSetting {
    JavascriptEnabled,
    JavascriptCanOpenWindows,
    JavascriptCanAccessClipboard,
    JavascriptCanPaste,
    LocalStorageEnabled,
    LocalContentCanAccessRemoteUrls,
    LocalContentCanAccessFileUrls,
    AutoLoadImages,
    PluginsEnabled,
    WebGLEnabled,
    Accelerated2dCanvasEnabled,
    HyperlinkAuditingEnabled,
    LinksIncludedInFocusChain,
    FullScreenSupportEnabled,
    SpatialNavigationEnabled,
};

enum class WebDialogKind { Alert, Confirm, Prompt };
struct WebDialog {
    WebDialogKind kind = WebDialogKind::Alert;
    std::wstring text;
    std::wstring defaultText;  // prompt
};
struct WebDialogAnswer {
    bool accepted = false;
    std::wstring text;  // prompt
};

enum class WebPermission { Geolocation, Media, Notifications, Other };

// A console line of a page: level 0 info, 1 warning, 2 error.
struct WebConsoleLine {
    int level = 0;
    std::wstring message;
    std::wstring source;
    int line = 0;
};

// What a profile holds for its pages (see WebView::setProfile).
struct WebProfileOptions {
    std::string userAgent;       // empty: the engine's
    std::string acceptLanguage;  // empty: the engine's
};

// A resource served in place of the network: `mime` and `bytes` for the
// address `url`. The provider is called on engine threads (any thread) and
// must be safe to call from several at once; with null outputs it only
// answers whether it serves the address. One provider for the process.
using WebResourceProvider = std::function<bool(const std::string& url, std::string* mime, std::string* bytes)>;
void setWebResourceProvider(WebResourceProvider provider);
// Whether a provider is set (a program lists what it left empty).
bool hasWebResourceProvider();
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
    // Before create: the profile options for pages of the storage name (the
    // first view of a name decides). The profile keeps its cookies in the
    // file "Cookies" of the storage folder.
    void setProfileOptions(const WebProfileOptions& options);
    // Adds a script run at document creation in the main world of every
    // frame (`allFrames`) or of the main frame only. Before create.
    void addScript(const std::string& source, bool allFrames);
    void setSetting(WebSetting setting, bool on);
    // Off: a right click in the page shows no menu of the engine's.
    void setContextMenuEnabled(bool on);
    void setDefaultTextEncoding(const std::string& encoding);

    // Handlers, all called on the UI thread.
    // Answers synchronous calls of the page (see above).
    void setSyncCallHandler(std::function<std::string(const std::string& request)> handler);
    // Script dialogs; nothing leaves the dialog to the engine's own.
    void setDialogHandler(std::function<std::optional<WebDialogAnswer>(const WebDialog&)> handler);
    // A page opens a window by script: the handler returns a created view
    // (of the same storage name) to show it in, or null to open nothing.
    void setNewWindowHandler(std::function<WebView*()> handler);
    void setConsoleHandler(std::function<void(const WebConsoleLine&)> handler);
    // Downloads: the path to save to, or nothing to cancel. `suggestedName`
    // is the engine's suggestion as the server or page gave it.
    void setDownloadHandler(std::function<std::optional<std::filesystem::path>(const std::wstring& suggestedName)> handler);
    // Permissions a page asks for; without a handler they are refused.
    void setPermissionHandler(std::function<bool(WebPermission permission, const std::wstring& origin)> handler);
    // A navigation to a scheme the engine does not handle: the handler may
    // hand it on and returns whether it did; when it did not, the view
    // reports WVN_LOADERROR with -302 (unknown scheme). Never opened by the
    // engine on its own.
    void setExternalSchemeHandler(std::function<bool(const std::wstring& url)> handler);
    // Storage a page asks for (persistent quota): whether `bytes` are
    // granted to `origin`; without a handler every request is refused.
    void setQuotaHandler(std::function<bool(const std::wstring& origin, std::int64_t bytes)> handler);
    // Before create: a frame inside the page that fails to load is reported
    // as WVN_LOADERROR with subFrame set, as a failed main page is.
    void reportSubFrameErrors(bool on);

    // The view's serial number in this process (1, 2, ...), fixed at
    // construction.
    int browserId() const;
    // Copies the page's selection to the clipboard.
    void copySelection();
    // The page as last drawn by the engine (Window::grab does not reach
    // into the engine's surface); null before the first frame.
    Image grabPage();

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

    // For plat_web and its engine library.
    struct Impl;
    Impl* webImpl() { return web_.get(); }
    using Control::notifyParent;

    LResult handleMessage(Message& m) override;

protected:
    QWidget* createWidget(QWidget* parent) override;
    void onCreated() override;

private:
    void releasePage();
    std::unique_ptr<Impl> web_;
};

}  // namespace plat
