#include "web_view.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <unistd.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QWidget>

#include "system/system.h"
#include "ui/image_internal.h"
#include "ui/soft_check.h"
#include "ui/window_internal.h"
#include "web_engine.h"
#include "web_view_impl.h"

// Qt's own modules reach the process's share context through these
// (exported by Qt's GUI library, declared in a private header).
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace plat {
namespace {

// Runs when the library loads, before the application object exists.
// Chromium refuses to run as root with its sandbox (test machines run as
// root); only then is the sandbox turned off. The engine's start-up report
// (graphics set-up and its dozen Chromium switches) is for engine
// developers, not for a user's console; QT_LOGGING_RULES still shows it.
void prepareEngine() {
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    if (::getuid() == 0 && !std::getenv("QTWEBENGINE_DISABLE_SANDBOX")) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
}
Q_CONSTRUCTOR_FUNCTION(prepareEngine)

QOpenGLContext* ownShareContext = nullptr;
QtMessageHandler previousHandler = nullptr;

void dropLateAttributeWarning(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && text.contains(QLatin1String("AA_ShareOpenGLContexts"))) return;
    if (previousHandler) previousHandler(type, context, text);
}

void deleteShareContext() {
    if (qt_gl_global_share_context() == ownShareContext) qt_gl_set_global_share_context(nullptr);
    delete ownShareContext;
    ownShareContext = nullptr;
}

// The engine draws its pages with OpenGL contexts shared with the widgets'
// through one context made for the whole process. Made before the engine
// library loads, with the first page, not as the application starts (as the
// application attribute set ahead would have it): the first context loads
// the graphics driver, on a desktop without a graphics card the whole
// software renderer, a large part of a start whose first screen may show
// no page at all. Every widget context that shares with it is made after
// it: only web pages ask for one.
void shareGraphicsContexts() {
    if (qt_gl_global_share_context()) return;
    ownShareContext = new QOpenGLContext;
    ownShareContext->setFormat(QSurfaceFormat::defaultFormat());
    ownShareContext->create();
    qt_gl_set_global_share_context(ownShareContext);
    qAddPostRoutine(deleteShareContext);
    // Qt warns that the attribute comes after the application object, as
    // it does not reach contexts made before it: none shares here.
    previousHandler = qInstallMessageHandler(dropLateAttributeWarning);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qInstallMessageHandler(previousHandler);
}

std::mutex& providerLock() {
    static std::mutex m;
    return m;
}
WebResourceProvider& providerSlot() {
    static WebResourceProvider p;
    return p;
}
// Called by the engine on its threads too.
WebResourceProvider currentProvider() {
    std::lock_guard<std::mutex> lock(providerLock());
    return providerSlot();
}

std::atomic<int> nextBrowserId{1};

// The engine library beside this one, loaded once; null when it cannot be
// (a view then stays an empty window, and says so once).
const detail::WebEngineApi* webEngine() {
    static const detail::WebEngineApi* const api = []() -> const detail::WebEngineApi* {
        std::filesystem::path folder;
        Dl_info self{};
        if (::dladdr(reinterpret_cast<void*>(&currentProvider), &self) != 0 && self.dli_fname)
            folder = std::filesystem::path(self.dli_fname).parent_path();
        // Kept to the process's end: profiles and pages of the engine live
        // until the exit handlers.
        shareGraphicsContexts();
        auto* library = new sys::Library;
        if (!library->load(folder / detail::kWebEngineLibrary)) {
            softFailure("web", "the web engine is not loaded: " + library->error());
            return nullptr;
        }
        using Entry = const detail::WebEngineApi* (*)();
        const Entry entry = library->function<Entry>(detail::kWebEngineApiSymbol);
        const detail::WebEngineApi* found = entry ? entry() : nullptr;
        if (!found) {
            softFailure("web", "the web engine library has no entry");
            return nullptr;
        }
        found->start(&currentProvider);
        return found;
    }();
    return api;
}

}  // namespace

void setWebResourceProvider(WebResourceProvider provider) {
    std::lock_guard<std::mutex> lock(providerLock());
    providerSlot() = std::move(provider);
}

bool hasWebResourceProvider() { return static_cast<bool>(currentProvider()); }

WebView::WebView() : web_(new Impl) { web_->browserId = nextBrowserId++; }
WebView::~WebView() {
    destroy();
    // The engine's side goes before the settings it reads.
    web_->engine.reset();
}

void WebView::setStorage(const std::string& name, const std::filesystem::path& folder) {
    web_->storageName = name;
    web_->storageFolder = folder;
}

void WebView::setBridgeName(const std::string& name) {
    // The name becomes a script identifier.
    bool ok = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]));
    for (unsigned char c : name) ok = ok && (std::isalnum(c) || c == '_');
    if (ok) web_->bridgeName = name;
}

void WebView::setBridgeHandler(std::function<std::string(const std::string&, const std::string&)> handler) {
    web_->bridgeHandler = std::move(handler);
}

QWidget* WebView::createWidget(QWidget* parent) {
    web_->engine.reset();
    const detail::WebEngineApi* api = webEngine();
    if (!api) return new QWidget(parent);
    web_->engine.reset(api->makePage(*this));
    return web_->engine->createWidget(parent);
}

void WebView::onCreated() {
    if (web_->engine) web_->engine->watch(impl().filter.get());
}

void WebView::setProfileOptions(const WebProfileOptions& options) { web_->profileOptions = options; }
void WebView::addScript(const std::string& source, bool allFrames) { web_->scripts.emplace_back(source, allFrames); }
void WebView::setSetting(WebSetting setting, bool on) {
    web_->settings.emplace_back(setting, on);
    if (web_->engine) web_->engine->applySetting(setting, on);
}
void WebView::setContextMenuEnabled(bool on) {
    web_->contextMenu = on;
    if (QWidget* view = nativeWidget()) view->setContextMenuPolicy(on ? Qt::DefaultContextMenu : Qt::NoContextMenu);
}
void WebView::setDefaultTextEncoding(const std::string& encoding) { web_->defaultEncoding = encoding; }
void WebView::setSyncCallHandler(std::function<std::string(const std::string&)> handler) { web_->syncCall = std::move(handler); }
void WebView::setDialogHandler(std::function<std::optional<WebDialogAnswer>(const WebDialog&)> handler) {
    web_->dialog = std::move(handler);
}
void WebView::setNewWindowHandler(std::function<WebView*()> handler) { web_->newWindow = std::move(handler); }
void WebView::setConsoleHandler(std::function<void(const WebConsoleLine&)> handler) { web_->console = std::move(handler); }
void WebView::setDownloadHandler(std::function<std::optional<std::filesystem::path>(const std::wstring&)> handler) {
    web_->download = std::move(handler);
}
void WebView::setPermissionHandler(std::function<bool(WebPermission, const std::wstring&)> handler) {
    web_->permission = std::move(handler);
}
void WebView::setExternalSchemeHandler(std::function<bool(const std::wstring&)> handler) {
    web_->externalScheme = std::move(handler);
}
void WebView::setQuotaHandler(std::function<bool(const std::wstring&, std::int64_t)> handler) {
    web_->quota = std::move(handler);
}
void WebView::reportSubFrameErrors(bool on) { web_->subFrameErrors = on; }
int WebView::browserId() const { return web_->browserId; }
void WebView::copySelection() {
    if (web_->engine) web_->engine->copySelection();
}

LResult WebView::handleMessage(Message& m) {
    if (m.id == WM_DESTROY) releasePage();
    return Control::handleMessage(m);
}

void WebView::releasePage() {
    if (web_->engine) web_->engine->releasePage();
}

Image WebView::grabPage() {
    Image img;
    QWidget* view = nativeWidget();
    QWidget* surface = view ? view->focusProxy() : nullptr;
    if (!surface) return img;
    // Converted where it lies, as a window's picture is (see Window::grab).
    QImage page = surface->grab().toImage();
    page.convertTo(QImage::Format_ARGB32_Premultiplied);
    img.impl().image = std::move(page);
    return img;
}

void WebView::navigate(const std::wstring& url) {
    if (web_->engine) web_->engine->navigate(url);
}

void WebView::setHtml(const std::wstring& html, const std::wstring& baseUrl) {
    if (web_->engine) web_->engine->setHtml(html, baseUrl);
}

std::wstring WebView::url() const { return web_->engine ? web_->engine->url() : std::wstring(); }

std::wstring WebView::title() const { return web_->engine ? web_->engine->title() : std::wstring(); }

void WebView::reload() {
    if (web_->engine) web_->engine->reload();
}

void WebView::stop() {
    if (web_->engine) web_->engine->stop();
}

bool WebView::goBack() { return web_->engine && web_->engine->goBack(); }

bool WebView::goForward() { return web_->engine && web_->engine->goForward(); }

bool WebView::isLoading() const { return web_->engine && web_->engine->isLoading(); }

void WebView::runScript(const std::wstring& script, std::function<void(const std::string&)> done) {
    if (web_->engine) {
        web_->engine->runScript(script, std::move(done));
        return;
    }
    if (done) done("null");
}

void WebView::postToPage(const std::string& event, const std::string& json) {
    if (web_->engine) web_->engine->postToPage(event, json);
}

}  // namespace plat
