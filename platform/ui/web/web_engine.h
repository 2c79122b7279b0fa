#pragma once
// Between the web view and the engine library. The engine (QtWebEngine and
// the hundreds of thousands of relocations it brings) is loaded with the
// first page a process makes, not with the program: a program whose user
// opens no web page never pays for it. `plat_web` holds the view and its
// settings; `plat_web_engine` (kWebEngineLibrary, beside `plat_web`) holds
// the pages. Private to the two libraries.
//
// Threads: UI thread.

#include <functional>
#include <string>

#include "web_view.h"

class QObject;
class QWidget;

namespace plat::detail {

// The engine side of one view: its page, bridge and channel.
class WebPageEngine {
public:
    virtual ~WebPageEngine() = default;
    // Makes the view's widget and page from the view's settings.
    virtual QWidget* createWidget(QWidget* parent) = 0;
    // The widget exists: input reaches the view's window through
    // `inputFilter`, and the page's signals become notifications.
    virtual void watch(QObject* inputFilter) = 0;
    // The page goes with its window (see WebView::releasePage).
    virtual void releasePage() = 0;
    virtual void applySetting(WebSetting setting, bool on) = 0;
    virtual void copySelection() = 0;
    virtual void navigate(const std::wstring& url) = 0;
    virtual void setHtml(const std::wstring& html, const std::wstring& baseUrl) = 0;
    virtual std::wstring url() const = 0;
    virtual std::wstring title() const = 0;
    virtual void reload() = 0;
    virtual void stop() = 0;
    virtual bool goBack() = 0;
    virtual bool goForward() = 0;
    virtual bool isLoading() const = 0;
    virtual void runScript(const std::wstring& script, std::function<void(const std::string&)> done) = 0;
    virtual void postToPage(const std::string& event, const std::string& json) = 0;
};

// What the engine library gives, from its function kWebEngineApiSymbol.
struct WebEngineApi {
    // Once, right after loading: where the engine reads the process's
    // resource provider.
    void (*start)(WebResourceProvider (*currentProvider)());
    // The page side of `view`; its settings are view.webImpl().
    WebPageEngine* (*makePage)(WebView& view);
};

inline constexpr char kWebEngineLibrary[] = "libplat_web_engine.so";
inline constexpr char kWebEngineApiSymbol[] = "platWebEngineApi";

}  // namespace plat::detail
