#include "web_view.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <unistd.h>

#include <QBuffer>
#include <QChildEvent>
#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QPointer>
#include <QWebChannel>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineQuotaRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include "net_errors.h"
#include "ui/image_internal.h"
#include "ui/qt_convert.h"
#include "ui/window_internal.h"
#include "web_bridge.h"

namespace plat {
namespace {

// Runs when the library loads, before the application object exists.
// The engine shares OpenGL contexts with the widgets. Chromium refuses to
// run as root with its sandbox (test machines run as root); only then is
// the sandbox turned off.
// Served resources are fetched under this scheme: a request the resource
// provider answers is redirected to the same address under it.
constexpr char kServedScheme[] = "platserved";

void prepareEngine() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (::getuid() == 0 && !std::getenv("QTWEBENGINE_DISABLE_SANDBOX")) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    // Schemes must be known before the application object exists.
    QWebEngineUrlScheme served(kServedScheme);
    served.setSyntax(QWebEngineUrlScheme::Syntax::HostAndPort);
    served.setDefaultPort(80);
    served.setFlags(QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(served);
}
Q_CONSTRUCTOR_FUNCTION(prepareEngine)

std::mutex& providerLock() {
    static std::mutex m;
    return m;
}
WebResourceProvider& providerSlot() {
    static WebResourceProvider p;
    return p;
}
WebResourceProvider currentProvider() {
    std::lock_guard<std::mutex> lock(providerLock());
    return providerSlot();
}

// Runs on the engine's IO thread.
class ServedInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl url = info.requestUrl();
        if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) return;
        const WebResourceProvider provider = currentProvider();
        if (!provider || !provider(url.toString().toStdString(), nullptr, nullptr)) return;
        QUrl served(url);
        served.setScheme(QString::fromLatin1(kServedScheme));
        info.redirect(served);
    }
};

class ServedHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        QUrl url = job->requestUrl();
        url.setScheme(QStringLiteral("http"));
        std::string mime, bytes;
        const WebResourceProvider provider = currentProvider();
        if (!provider || !provider(url.toString().toStdString(), &mime, &bytes)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* buffer = new QBuffer(job);
        buffer->setData(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
        job->reply(QByteArray::fromStdString(mime), buffer);
    }
};

std::map<std::string, QWebEngineProfile*>& profiles() {
    // Profiles outlive every page that uses them: kept for the process.
    static auto* p = new std::map<std::string, QWebEngineProfile*>;
    return *p;
}

std::atomic<int> nextBrowserId{1};

// Schemes the engine loads itself; any other is handed to the host.
bool engineScheme(const QString& scheme) {
    static const std::set<QString> known{
        QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"), QStringLiteral("data"),
        QStringLiteral("about"), QStringLiteral("blob"), QStringLiteral("qrc"), QStringLiteral("javascript"),
        QStringLiteral("ws"), QStringLiteral("wss"), QStringLiteral("filesystem"), QStringLiteral("view-source"),
        QStringLiteral("chrome"), QStringLiteral("devtools"), QString::fromLatin1(kServedScheme)};
    return known.count(scheme.toLower()) > 0;
}

}  // namespace

struct WebView::Impl {
    std::string storageName;
    std::filesystem::path storageFolder;
    WebProfileOptions profileOptions;
    std::string bridgeName = "host";
    detail::WebBridge bridge;
    QWebChannel channel;
    // The page outlives this object until the event loop deletes its view;
    // it must not keep the channel, which goes with this object.
    QPointer<QWebEnginePage> page;
    std::vector<std::pair<std::string, bool>> scripts;
    std::vector<std::pair<WebSetting, bool>> settings;
    std::string defaultEncoding;
    bool contextMenu = true;
    int browserId = nextBrowserId++;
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
};

namespace {

// Marks a call from the page to the host: a view destroyed during one must
// not delete the page under the engine's feet.
class PageCallScope {
public:
    explicit PageCallScope(WebView::Impl* w) : calls_(w ? w->pageCalls : nullptr) {
        if (calls_) ++*calls_;
    }
    ~PageCallScope() {
        if (calls_) --*calls_;
    }
    PageCallScope(const PageCallScope&) = delete;
    PageCallScope& operator=(const PageCallScope&) = delete;

private:
    std::shared_ptr<int> calls_;
};

// A frame showing the engine's error page names its error to the view. The
// page carries the error's name in its data ("errorCode":"ERR_...").
constexpr const char* kFrameErrorMarker = "\x01plat-frame-error\x01";
constexpr const char* kFrameErrorScript =
    "(function () {"
    " if (window === top || location.href.indexOf('chrome-error:') !== 0) return;"
    " document.addEventListener('DOMContentLoaded', function () {"
    "  var m = document.documentElement.outerHTML.match(/\"errorCode\":\"(ERR_[A-Z0-9_]+)\"/);"
    "  window.prompt('\\u0001plat-frame-error\\u0001' + (m ? m[1] : ''));"
    " });"
    "})();";

LResult notifyFromPage(WebView* view, NotifyHeader& record, std::int32_t code) {
    const PageCallScope call(view->webImpl());
    return view->notifyParent(record, code);
}

QWebEngineSettings::WebAttribute attributeOf(WebSetting s) {
    switch (s) {
        case WebSetting::JavascriptEnabled: return QWebEngineSettings::JavascriptEnabled;
        case WebSetting::JavascriptCanOpenWindows: return QWebEngineSettings::JavascriptCanOpenWindows;
        case WebSetting::JavascriptCanAccessClipboard: return QWebEngineSettings::JavascriptCanAccessClipboard;
        case WebSetting::JavascriptCanPaste: return QWebEngineSettings::JavascriptCanPaste;
        case WebSetting::LocalStorageEnabled: return QWebEngineSettings::LocalStorageEnabled;
        case WebSetting::LocalContentCanAccessRemoteUrls: return QWebEngineSettings::LocalContentCanAccessRemoteUrls;
        case WebSetting::LocalContentCanAccessFileUrls: return QWebEngineSettings::LocalContentCanAccessFileUrls;
        case WebSetting::AutoLoadImages: return QWebEngineSettings::AutoLoadImages;
        case WebSetting::PluginsEnabled: return QWebEngineSettings::PluginsEnabled;
        case WebSetting::WebGLEnabled: return QWebEngineSettings::WebGLEnabled;
        case WebSetting::Accelerated2dCanvasEnabled: return QWebEngineSettings::Accelerated2dCanvasEnabled;
        case WebSetting::HyperlinkAuditingEnabled: return QWebEngineSettings::HyperlinkAuditingEnabled;
        case WebSetting::LinksIncludedInFocusChain: return QWebEngineSettings::LinksIncludedInFocusChain;
        case WebSetting::FullScreenSupportEnabled: return QWebEngineSettings::FullScreenSupportEnabled;
        case WebSetting::SpatialNavigationEnabled: return QWebEngineSettings::SpatialNavigationEnabled;
    }
    return QWebEngineSettings::JavascriptEnabled;
}

// Installs the view's input filter on the widgets the engine puts inside
// the view (the one that takes input comes with the first page).
class ChildWatcher : public QObject {
public:
    explicit ChildWatcher(QObject* filter) : filter_(filter) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::ChildAdded || e->type() == QEvent::ChildPolished) {
            QObject* child = static_cast<QChildEvent*>(e)->child();
            if (child && child->isWidgetType() && filter_ && !watched_.count(child)) {
                watched_.insert(child);
                QObject::connect(child, &QObject::destroyed, this, [this, child] { watched_.erase(child); });
                child->installEventFilter(filter_);
            }
        }
        return false;
    }

private:
    QPointer<QObject> filter_;
    std::set<QObject*> watched_;
};

class Page : public QWebEnginePage {
public:
    Page(QWebEngineProfile* profile, WebView* owner, std::function<void(const QUrl&)> newWindow, QObject* parent)
        : QWebEnginePage(profile, parent), owner_(owner), newWindow_(std::move(newWindow)) {}

    // The view's settings; null once its window was destroyed.
    WebView::Impl* web() const {
        return detail::windowOfWidget(parent()) ? owner_->webImpl() : nullptr;
    }

protected:
    // A page asked for a new window: the host's handler gives the view to
    // show it in; without one a throw-away page learns its address,
    // reports it and goes. A page whose view was destroyed (its window
    // object may be gone) opens nothing.
    QWebEnginePage* createWindow(WebWindowType) override {
        if (!detail::windowOfWidget(parent())) return nullptr;
        const PageCallScope call(web());
        if (WebView::Impl* w = web(); w && w->newWindow) {
            WebView* view = w->newWindow();
            return view ? view->webImpl()->page.data() : nullptr;
        }
        auto* scout = new QWebEnginePage(profile(), this);
        auto report = newWindow_;
        connect(scout, &QWebEnginePage::urlChanged, scout, [scout, report](const QUrl& url) {
            if (url.isEmpty()) return;
            report(url);
            scout->deleteLater();
        });
        return scout;
    }

    void javaScriptAlert(const QUrl& origin, const QString& text) override {
        WebView::Impl* w = web();
        const PageCallScope call(w);
        if (w && w->dialog && w->dialog({WebDialogKind::Alert, qt::wstr(text), {}})) return;
        if (w) QWebEnginePage::javaScriptAlert(origin, text);
    }
    bool javaScriptConfirm(const QUrl& origin, const QString& text) override {
        WebView::Impl* w = web();
        const PageCallScope call(w);
        if (w && w->dialog)
            if (auto answer = w->dialog({WebDialogKind::Confirm, qt::wstr(text), {}})) return answer->accepted;
        return w ? QWebEnginePage::javaScriptConfirm(origin, text) : false;
    }
    bool javaScriptPrompt(const QUrl& origin, const QString& text, const QString& defaultValue, QString* result) override {
        WebView::Impl* w = web();
        const PageCallScope call(w);
        if (!w) return false;
        if (text.startsWith(QLatin1String(kFrameErrorMarker))) {
            // Only the engine's error page has no origin of its own; any
            // other document saying so is not believed.
            if (w->subFrameErrors && origin.isEmpty()) {
                NotifyWeb n;
                n.ok = false;
                n.subFrame = true;
                n.code = web::netErrorCode(text.mid(static_cast<qsizetype>(std::strlen(kFrameErrorMarker))).toStdString());
                notifyFromPage(owner_, n.hdr, WVN_LOADERROR);
            }
            *result = QString();
            return true;
        }
        const QString marker = QString::fromLatin1(kWebSyncCallMarker.data(), static_cast<qsizetype>(kWebSyncCallMarker.size()));
        if (text.startsWith(marker)) {
            if (!w->syncCall) return false;
            *result = QString::fromStdString(w->syncCall(text.mid(marker.size()).toStdString()));
            return true;
        }
        if (w->dialog) {
            if (auto answer = w->dialog({WebDialogKind::Prompt, qt::wstr(text), qt::wstr(defaultValue)})) {
                *result = qt::str(answer->text);
                return answer->accepted;
            }
        }
        return QWebEnginePage::javaScriptPrompt(origin, text, defaultValue, result);
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override {
        WebView::Impl* w = web();
        const PageCallScope call(w);
        if (w && w->console) w->console({static_cast<int>(level), qt::wstr(message), qt::wstr(source), line});
    }
public:
    // A navigation to a scheme the engine does not load.
    void offerExternal(const QUrl& url) {
        WebView::Impl* w = web();
        const PageCallScope call(w);
        const bool handedOn = w && w->externalScheme && w->externalScheme(qt::wstr(url.toString()));
        if (!handedOn && w) {
            NotifyWeb n;
            n.ok = false;
            n.code = -302;  // the engine's "unknown URL scheme"
            n.text = qt::wstr(url.toString());
            notifyFromPage(owner_, n.hdr, WVN_LOADERROR);
        }
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (engineScheme(url.scheme())) return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
        offerExternal(url);
        return false;
    }

private:
    WebView* owner_;
    std::function<void(const QUrl&)> newWindow_;
};

WebPermission permissionOf(QWebEnginePage::Feature f) {
    switch (f) {
        case QWebEnginePage::Geolocation: return WebPermission::Geolocation;
        case QWebEnginePage::MediaAudioCapture:
        case QWebEnginePage::MediaVideoCapture:
        case QWebEnginePage::MediaAudioVideoCapture: return WebPermission::Media;
        case QWebEnginePage::Notifications: return WebPermission::Notifications;
        default: return WebPermission::Other;
    }
}

QWebEngineProfile* profileFor(const std::string& name, const std::filesystem::path& folder,
                              const WebProfileOptions& options) {
    auto& p = profiles()[name];
    if (p) return p;
    if (name.empty()) {
        p = new QWebEngineProfile();  // off the record
    } else {
        p = new QWebEngineProfile(QString::fromStdString(name));
        // Cookies go to the file "Cookies" of this folder.
        p->setPersistentStoragePath(QString::fromStdString(folder.string()));
        p->setCachePath(QString::fromStdString((folder / "cache").string()));
    }
    if (!options.userAgent.empty()) p->setHttpUserAgent(QString::fromStdString(options.userAgent));
    if (!options.acceptLanguage.empty()) p->setHttpAcceptLanguage(QString::fromStdString(options.acceptLanguage));
    p->setUrlRequestInterceptor(new ServedInterceptor);
    p->installUrlSchemeHandler(kServedScheme, new ServedHandler(p));
    QObject::connect(p, &QWebEngineProfile::downloadRequested, p, [](QWebEngineDownloadRequest* request) {
        auto* page = dynamic_cast<Page*>(request->page());
        WebView::Impl* w = page ? page->web() : nullptr;
        std::optional<std::filesystem::path> path;
        if (w && w->download) path = w->download(qt::wstr(request->suggestedFileName()));
        if (!path) {
            request->cancel();
            return;
        }
        request->setDownloadDirectory(QString::fromStdString(path->parent_path().string()));
        request->setDownloadFileName(QString::fromStdString(path->filename().string()));
        request->accept();
    });
    return p;
}

}  // namespace

void setWebResourceProvider(WebResourceProvider provider) {
    std::lock_guard<std::mutex> lock(providerLock());
    providerSlot() = std::move(provider);
}

bool hasWebResourceProvider() { return static_cast<bool>(currentProvider()); }

WebView::WebView() : web_(new Impl) {}
WebView::~WebView() {
    destroy();
    if (web_->page) web_->page->setWebChannel(nullptr);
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
    web_->bridge.handler = std::move(handler);
}

QWidget* WebView::createWidget(QWidget* parent) {
    auto* view = new QWebEngineView(parent);
    QWebEngineProfile* profile = profileFor(web_->storageName, web_->storageFolder, web_->profileOptions);
    auto* page = new Page(
        profile, this,
        [this](const QUrl& url) {
            NotifyWeb n;
            n.text = qt::wstr(url.toString());
            notifyFromPage(this, n.hdr, WVN_NEWWINDOW);
        },
        view);
    view->setPage(page);
    web_->page = page;

    web_->channel.registerObject(QString::fromStdString(web_->bridgeName), &web_->bridge);
    page->setWebChannel(&web_->channel);
    QFile js(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString source;
    if (js.open(QIODevice::ReadOnly)) source = QString::fromUtf8(js.readAll());
    const QString name = QString::fromStdString(web_->bridgeName);
    source += QStringLiteral(
                  "\nnew QWebChannel(qt.webChannelTransport, function (ch) {"
                  " window.%1 = ch.objects.%1;"
                  " document.dispatchEvent(new Event('%1ready')); });")
                  .arg(name);
    QWebEngineScript script;
    script.setName(QStringLiteral("plat-bridge"));
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    page->scripts().insert(script);
    int n = 0;
    for (const auto& [source, allFrames] : web_->scripts) {
        QWebEngineScript added;
        added.setName(QStringLiteral("plat-added-%1").arg(++n));
        added.setSourceCode(QString::fromStdString(source));
        added.setInjectionPoint(QWebEngineScript::DocumentCreation);
        added.setWorldId(QWebEngineScript::MainWorld);
        added.setRunsOnSubFrames(allFrames);
        page->scripts().insert(added);
    }
    for (const auto& [setting, on] : web_->settings) page->settings()->setAttribute(attributeOf(setting), on);
    if (web_->subFrameErrors) {
        QWebEngineScript frameErrors;
        frameErrors.setName(QStringLiteral("plat-frame-errors"));
        frameErrors.setSourceCode(QString::fromLatin1(kFrameErrorScript));
        frameErrors.setInjectionPoint(QWebEngineScript::DocumentCreation);
        frameErrors.setWorldId(QWebEngineScript::MainWorld);
        frameErrors.setRunsOnSubFrames(true);
        page->scripts().insert(frameErrors);
    }
    if (!web_->contextMenu) view->setContextMenuPolicy(Qt::NoContextMenu);
    if (!web_->defaultEncoding.empty())
        page->settings()->setDefaultTextEncoding(QString::fromStdString(web_->defaultEncoding));
    return view;
}

void WebView::onCreated() {
    auto* view = static_cast<QWebEngineView*>(nativeWidget());
    auto* watcher = new ChildWatcher(impl().filter.get());
    watcher->setParent(view);
    view->installEventFilter(watcher);
    for (QObject* child : view->children())
        if (child->isWidgetType()) child->installEventFilter(impl().filter.get());
    QWebEnginePage* page = view->page();
    QObject::connect(page, &QWebEnginePage::loadingChanged, view, [this](const QWebEngineLoadingInfo& info) {
        NotifyWeb n;
        n.text = qt::wstr(info.url().toString());
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
            notifyFromPage(this, n.hdr, WVN_LOADSTARTED);
        } else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && info.errorCode() < 0) {
            // Network codes are negative; a page served with an HTTP error
            // status (positive) loaded.
            n.ok = false;
            n.code = info.errorCode();
            notifyFromPage(this, n.hdr, WVN_LOADERROR);
        }
    });
    QObject::connect(page, &QWebEnginePage::windowCloseRequested, view, [this] {
        NotifyWeb n;
        notifyFromPage(this, n.hdr, WVN_CLOSEREQUESTED);
    });
    QObject::connect(page, &QWebEnginePage::renderProcessTerminated, view,
                     [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                         NotifyWeb n;
                         n.ok = false;
                         n.code = status == QWebEnginePage::AbnormalTerminationStatus ? 0
                                  : status == QWebEnginePage::KilledTerminationStatus ? 1
                                  : status == QWebEnginePage::CrashedTerminationStatus ? 2
                                                                                       : 3;
                         notifyFromPage(this, n.hdr, WVN_RENDERERGONE);
                     });
    QObject::connect(page, &QWebEnginePage::featurePermissionRequested, view,
                     [this, page](const QUrl& origin, QWebEnginePage::Feature feature) {
                         const bool grant = web_->permission && web_->permission(permissionOf(feature), qt::wstr(origin.toString()));
                         page->setFeaturePermission(origin, feature,
                                                    grant ? QWebEnginePage::PermissionGrantedByUser
                                                          : QWebEnginePage::PermissionDeniedByUser);
                     });
    QObject::connect(page, &QWebEnginePage::quotaRequested, view, [this](QWebEngineQuotaRequest request) {
        const bool grant = web_->quota && web_->quota(qt::wstr(request.origin().toString()), request.requestedSize());
        if (grant)
            request.accept();
        else
            request.reject();
    });
    QObject::connect(view, &QWebEngineView::loadFinished, view, [this](bool ok) {
        NotifyWeb n;
        n.ok = ok;
        n.text = url();
        notifyFromPage(this, n.hdr, WVN_LOADFINISHED);
    });
    QObject::connect(view, &QWebEngineView::titleChanged, view, [this](const QString& t) {
        NotifyWeb n;
        n.text = qt::wstr(t);
        notifyFromPage(this, n.hdr, WVN_TITLECHANGED);
    });
    QObject::connect(view, &QWebEngineView::urlChanged, view, [this](const QUrl& u) {
        NotifyWeb n;
        n.text = qt::wstr(u.toString());
        notifyFromPage(this, n.hdr, WVN_URLCHANGED);
    });
}

void WebView::setProfileOptions(const WebProfileOptions& options) { web_->profileOptions = options; }
void WebView::addScript(const std::string& source, bool allFrames) { web_->scripts.emplace_back(source, allFrames); }
void WebView::setSetting(WebSetting setting, bool on) {
    web_->settings.emplace_back(setting, on);
    if (web_->page) web_->page->settings()->setAttribute(attributeOf(setting), on);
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
    if (web_->page) web_->page->triggerAction(QWebEnginePage::Copy);
}
WebView::Impl* WebView::webImpl() { return web_.get(); }

LResult WebView::handleMessage(Message& m) {
    if (m.id == WM_DESTROY) releasePage();
    return Control::handleMessage(m);
}

// The page goes with its window, while its objects still pass signals: a
// page left to linger until the event loop deletes the view (the window's
// widgets are silenced and hidden by then) takes down the next view the
// process makes. A load under way stops first. During a call from the page
// itself the page goes as soon as that call has returned.
void WebView::releasePage() {
    QWebEnginePage* page = web_->page.data();
    if (!page) return;
    *web_->pageOpen = false;
    page->triggerAction(QWebEnginePage::Stop);
    page->setWebChannel(nullptr);
    page->disconnect();
    // The view must not keep pointing at a page that is gone.
    if (auto* view = qobject_cast<QWebEngineView*>(nativeWidget()); view && view->page() == page) view->setPage(nullptr);
    if (*web_->pageCalls > 0)
        QMetaObject::invokeMethod(page, [page] { delete page; }, Qt::QueuedConnection);
    else
        delete page;
}

Image WebView::grabPage() {
    Image img;
    QWidget* view = nativeWidget();
    QWidget* surface = view ? view->focusProxy() : nullptr;
    if (!surface) return img;
    img.impl().image = surface->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return img;
}

void WebView::navigate(const std::wstring& url) {
    auto* view = static_cast<QWebEngineView*>(nativeWidget());
    if (!view) return;
    // The engine silently drops addresses of schemes it does not load; they
    // take the page's external-scheme path instead.
    const QUrl given(qt::str(url));
    if (given.isValid() && given.scheme().size() > 1 && !engineScheme(given.scheme())) {
        if (auto* page = dynamic_cast<Page*>(view->page())) page->offerExternal(given);
        return;
    }
    view->load(QUrl::fromUserInput(qt::str(url)));
}

void WebView::setHtml(const std::wstring& html, const std::wstring& baseUrl) {
    if (auto* view = static_cast<QWebEngineView*>(nativeWidget())) view->setHtml(qt::str(html), QUrl(qt::str(baseUrl)));
}

std::wstring WebView::url() const {
    auto* view = static_cast<QWebEngineView*>(nativeWidget());
    return view ? qt::wstr(view->url().toString()) : std::wstring();
}

std::wstring WebView::title() const {
    auto* view = static_cast<QWebEngineView*>(nativeWidget());
    return view ? qt::wstr(view->title()) : std::wstring();
}

void WebView::reload() {
    if (auto* view = static_cast<QWebEngineView*>(nativeWidget())) view->reload();
}

void WebView::stop() {
    if (auto* view = static_cast<QWebEngineView*>(nativeWidget())) view->stop();
}

bool WebView::goBack() {
    auto* view = static_cast<QWebEngineView*>(nativeWidget());
    if (!view || !view->history()->canGoBack()) return false;
    view->back();
    return true;
}

bool WebView::goForward() {
    auto* view = static_cast<QWebEngineView*>(nativeWidget());
    if (!view || !view->history()->canGoForward()) return false;
    view->forward();
    return true;
}

bool WebView::isLoading() const {
    auto* view = static_cast<QWebEngineView*>(nativeWidget());
    return view && view->page() && view->page()->isLoading();
}

void WebView::runScript(const std::wstring& script, std::function<void(const std::string&)> done) {
    auto* view = static_cast<QWebEngineView*>(nativeWidget());
    if (!view) {
        if (done) done("null");
        return;
    }
    // A page answers pending scripts when it goes, which may be long after
    // the view was destroyed.
    QPointer<QWidget> alive(view);
    std::shared_ptr<bool> open = web_->pageOpen;
    view->page()->runJavaScript(qt::str(script), [done, alive, open](const QVariant& v) {
        if (!done || !*open || !alive || !detail::windowOfWidget(alive)) return;
        const QJsonValue value = QJsonValue::fromVariant(v);
        if (value.isUndefined() || value.isNull()) {
            done("null");
            return;
        }
        // Wrapped in an array so scalars encode, then unwrapped.
        QByteArray json = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        done(json.mid(1, json.size() - 2).toStdString());
    });
}

void WebView::postToPage(const std::string& event, const std::string& json) {
    emit web_->bridge.message(QString::fromStdString(event), QString::fromStdString(json));
}

}  // namespace plat
