// The engine library: pages, profiles and served resources on QtWebEngine.
// Loaded by the web view with the first page of the process (web_engine.h).

#include "web_engine.h"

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
#include "web_view_impl.h"

namespace plat {
namespace {

// Served resources are fetched under this scheme: a request the resource
// provider answers is redirected to the same address under it.
constexpr char kServedScheme[] = "platserved";

// Runs when this library loads, before the process makes any object of the
// engine: schemes must be known by then. (The application-wide settings the
// engine needs before the window system starts are made when the view's
// library loads.)
void registerServedScheme() {
    QWebEngineUrlScheme served(kServedScheme);
    served.setSyntax(QWebEngineUrlScheme::Syntax::HostAndPort);
    served.setDefaultPort(80);
    served.setFlags(QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(served);
}
Q_CONSTRUCTOR_FUNCTION(registerServedScheme)

// Where the view's library keeps the process's resource provider.
WebResourceProvider (*providerSource)() = nullptr;
WebResourceProvider currentProvider() { return providerSource ? providerSource() : WebResourceProvider(); }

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

// The page of a created view (null for one without a window).
QWebEnginePage* pageOf(WebView& view);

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
            return view ? pageOf(*view) : nullptr;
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

// The page side of one view.
class PageEngine : public detail::WebPageEngine {
public:
    explicit PageEngine(WebView& owner) : owner_(owner), web_(*owner.webImpl()) {
        bridge_.handler = [&web = web_](const std::string& method, const std::string& argsJson) {
            return web.bridgeHandler ? web.bridgeHandler(method, argsJson) : std::string("null");
        };
    }
    ~PageEngine() override {
        // A page kept for a call under way must not keep the channel, which
        // goes with this object.
        if (page_) page_->setWebChannel(nullptr);
    }

    QWebEnginePage* page() const { return page_.data(); }

    QWidget* createWidget(QWidget* parent) override {
        auto* view = new QWebEngineView(parent);
        QWebEngineProfile* profile = profileFor(web_.storageName, web_.storageFolder, web_.profileOptions);
        WebView* owner = &owner_;
        auto* page = new Page(
            profile, owner,
            [owner](const QUrl& url) {
                NotifyWeb n;
                n.text = qt::wstr(url.toString());
                notifyFromPage(owner, n.hdr, WVN_NEWWINDOW);
            },
            view);
        view->setPage(page);
        page_ = page;

        channel_.registerObject(QString::fromStdString(web_.bridgeName), &bridge_);
        page->setWebChannel(&channel_);
        QFile js(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        QString source;
        if (js.open(QIODevice::ReadOnly)) source = QString::fromUtf8(js.readAll());
        const QString name = QString::fromStdString(web_.bridgeName);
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
        for (const auto& [added, allFrames] : web_.scripts) {
            QWebEngineScript one;
            one.setName(QStringLiteral("plat-added-%1").arg(++n));
            one.setSourceCode(QString::fromStdString(added));
            one.setInjectionPoint(QWebEngineScript::DocumentCreation);
            one.setWorldId(QWebEngineScript::MainWorld);
            one.setRunsOnSubFrames(allFrames);
            page->scripts().insert(one);
        }
        for (const auto& [setting, on] : web_.settings) page->settings()->setAttribute(attributeOf(setting), on);
        if (web_.subFrameErrors) {
            QWebEngineScript frameErrors;
            frameErrors.setName(QStringLiteral("plat-frame-errors"));
            frameErrors.setSourceCode(QString::fromLatin1(kFrameErrorScript));
            frameErrors.setInjectionPoint(QWebEngineScript::DocumentCreation);
            frameErrors.setWorldId(QWebEngineScript::MainWorld);
            frameErrors.setRunsOnSubFrames(true);
            page->scripts().insert(frameErrors);
        }
        if (!web_.contextMenu) view->setContextMenuPolicy(Qt::NoContextMenu);
        if (!web_.defaultEncoding.empty())
            page->settings()->setDefaultTextEncoding(QString::fromStdString(web_.defaultEncoding));
        return view;
    }

    void watch(QObject* inputFilter) override {
        QWebEngineView* view = this->view();
        if (!view) return;
        auto* watcher = new ChildWatcher(inputFilter);
        watcher->setParent(view);
        view->installEventFilter(watcher);
        for (QObject* child : view->children())
            if (child->isWidgetType()) child->installEventFilter(inputFilter);
        QWebEnginePage* page = view->page();
        WebView* owner = &owner_;
        Impl* web = &web_;
        QObject::connect(page, &QWebEnginePage::loadingChanged, view, [owner](const QWebEngineLoadingInfo& info) {
            NotifyWeb n;
            n.text = qt::wstr(info.url().toString());
            if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
                notifyFromPage(owner, n.hdr, WVN_LOADSTARTED);
            } else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && info.errorCode() < 0) {
                // Network codes are negative; a page served with an HTTP error
                // status (positive) loaded.
                n.ok = false;
                n.code = info.errorCode();
                notifyFromPage(owner, n.hdr, WVN_LOADERROR);
            }
        });
        QObject::connect(page, &QWebEnginePage::windowCloseRequested, view, [owner] {
            NotifyWeb n;
            notifyFromPage(owner, n.hdr, WVN_CLOSEREQUESTED);
        });
        QObject::connect(page, &QWebEnginePage::renderProcessTerminated, view,
                         [owner](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                             NotifyWeb n;
                             n.ok = false;
                             n.code = status == QWebEnginePage::AbnormalTerminationStatus ? 0
                                      : status == QWebEnginePage::KilledTerminationStatus ? 1
                                      : status == QWebEnginePage::CrashedTerminationStatus ? 2
                                                                                           : 3;
                             notifyFromPage(owner, n.hdr, WVN_RENDERERGONE);
                         });
        QObject::connect(page, &QWebEnginePage::featurePermissionRequested, view,
                         [web, page](const QUrl& origin, QWebEnginePage::Feature feature) {
                             const bool grant =
                                 web->permission && web->permission(permissionOf(feature), qt::wstr(origin.toString()));
                             page->setFeaturePermission(origin, feature,
                                                        grant ? QWebEnginePage::PermissionGrantedByUser
                                                              : QWebEnginePage::PermissionDeniedByUser);
                         });
        QObject::connect(page, &QWebEnginePage::quotaRequested, view, [web](QWebEngineQuotaRequest request) {
            const bool grant = web->quota && web->quota(qt::wstr(request.origin().toString()), request.requestedSize());
            if (grant)
                request.accept();
            else
                request.reject();
        });
        QObject::connect(view, &QWebEngineView::loadFinished, view, [owner](bool ok) {
            NotifyWeb n;
            n.ok = ok;
            n.text = owner->url();
            notifyFromPage(owner, n.hdr, WVN_LOADFINISHED);
        });
        QObject::connect(view, &QWebEngineView::titleChanged, view, [owner](const QString& t) {
            NotifyWeb n;
            n.text = qt::wstr(t);
            notifyFromPage(owner, n.hdr, WVN_TITLECHANGED);
        });
        QObject::connect(view, &QWebEngineView::urlChanged, view, [owner](const QUrl& u) {
            NotifyWeb n;
            n.text = qt::wstr(u.toString());
            notifyFromPage(owner, n.hdr, WVN_URLCHANGED);
        });
    }

    // The page goes with its window, while its objects still pass signals:
    // a page left to linger until the event loop deletes the view (the
    // window's widgets are silenced and hidden by then) takes down the next
    // view the process makes. A load under way stops first. During a call
    // from the page itself the page goes as soon as that call has returned.
    void releasePage() override {
        QWebEnginePage* page = page_.data();
        if (!page) return;
        *web_.pageOpen = false;
        page->triggerAction(QWebEnginePage::Stop);
        page->setWebChannel(nullptr);
        page->disconnect();
        // The view must not keep pointing at a page that is gone.
        if (QWebEngineView* view = this->view(); view && view->page() == page) view->setPage(nullptr);
        if (*web_.pageCalls > 0)
            QMetaObject::invokeMethod(page, [page] { delete page; }, Qt::QueuedConnection);
        else
            delete page;
    }

    void applySetting(WebSetting setting, bool on) override {
        if (page_) page_->settings()->setAttribute(attributeOf(setting), on);
    }

    void copySelection() override {
        if (page_) page_->triggerAction(QWebEnginePage::Copy);
    }

    void navigate(const std::wstring& url) override {
        QWebEngineView* view = this->view();
        if (!view) return;
        // The engine silently drops addresses of schemes it does not load;
        // they take the page's external-scheme path instead.
        const QUrl given(qt::str(url));
        if (given.isValid() && given.scheme().size() > 1 && !engineScheme(given.scheme())) {
            if (auto* page = dynamic_cast<Page*>(view->page())) page->offerExternal(given);
            return;
        }
        view->load(QUrl::fromUserInput(qt::str(url)));
    }

    void setHtml(const std::wstring& html, const std::wstring& baseUrl) override {
        if (QWebEngineView* view = this->view()) view->setHtml(qt::str(html), QUrl(qt::str(baseUrl)));
    }

    std::wstring url() const override {
        const QWebEngineView* view = this->view();
        return view ? qt::wstr(view->url().toString()) : std::wstring();
    }

    std::wstring title() const override {
        const QWebEngineView* view = this->view();
        return view ? qt::wstr(view->title()) : std::wstring();
    }

    void reload() override {
        if (QWebEngineView* view = this->view()) view->reload();
    }

    void stop() override {
        if (QWebEngineView* view = this->view()) view->stop();
    }

    bool goBack() override {
        QWebEngineView* view = this->view();
        if (!view || !view->history()->canGoBack()) return false;
        view->back();
        return true;
    }

    bool goForward() override {
        QWebEngineView* view = this->view();
        if (!view || !view->history()->canGoForward()) return false;
        view->forward();
        return true;
    }

    bool isLoading() const override {
        const QWebEngineView* view = this->view();
        return view && view->page() && view->page()->isLoading();
    }

    void runScript(const std::wstring& script, std::function<void(const std::string&)> done) override {
        QWebEngineView* view = this->view();
        if (!view) {
            if (done) done("null");
            return;
        }
        // A page answers pending scripts when it goes, which may be long
        // after the view was destroyed.
        QPointer<QWidget> alive(view);
        std::shared_ptr<bool> open = web_.pageOpen;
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

    void postToPage(const std::string& event, const std::string& json) override {
        emit bridge_.message(QString::fromStdString(event), QString::fromStdString(json));
    }

private:
    using Impl = WebView::Impl;
    // The view's widget while its window exists.
    QWebEngineView* view() const { return qobject_cast<QWebEngineView*>(owner_.nativeWidget()); }

    WebView& owner_;
    Impl& web_;
    detail::WebBridge bridge_;
    QWebChannel channel_;
    // The page outlives this object until the event loop deletes its view;
    // it must not keep the channel, which goes with this object.
    QPointer<QWebEnginePage> page_;
};

QWebEnginePage* pageOf(WebView& view) {
    const WebView::Impl* web = view.webImpl();
    auto* engine = web ? static_cast<PageEngine*>(web->engine.get()) : nullptr;
    return engine ? engine->page() : nullptr;
}

void start(WebResourceProvider (*source)()) { providerSource = source; }
detail::WebPageEngine* makePage(WebView& view) { return new PageEngine(view); }

}  // namespace
}  // namespace plat

extern "C" __attribute__((visibility("default"))) const plat::detail::WebEngineApi* platWebEngineApi() {
    static const plat::detail::WebEngineApi api{&plat::start, &plat::makePage};
    return &api;
}
