#include "web_view.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QWebChannel>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <QWebEnginePage>
#include <cstdlib>
#include <map>
#include <unistd.h>

#include "ui/qt_convert.h"
#include "ui/window_internal.h"
#include "web_bridge.h"

namespace plat {
namespace {

// Runs when the library loads, before the application object exists.
// The engine shares OpenGL contexts with the widgets. Chromium refuses to
// run as root with its sandbox (test machines run as root); only then is
// the sandbox turned off.
void prepareEngine() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (::getuid() == 0 && !std::getenv("QTWEBENGINE_DISABLE_SANDBOX")) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
}
Q_CONSTRUCTOR_FUNCTION(prepareEngine)

std::map<std::string, QWebEngineProfile*>& profiles() {
    // Profiles outlive every page that uses them: kept for the process.
    static auto* p = new std::map<std::string, QWebEngineProfile*>;
    return *p;
}

class Page : public QWebEnginePage {
public:
    Page(QWebEngineProfile* profile, std::function<void(const QUrl&)> newWindow, QObject* parent)
        : QWebEnginePage(profile, parent), newWindow_(std::move(newWindow)) {}

protected:
    // A page asked for a new window: a throw-away page learns its address,
    // reports it and goes. A page whose view was destroyed (its window
    // object may be gone) opens nothing.
    QWebEnginePage* createWindow(WebWindowType) override {
        if (!detail::windowOfWidget(parent())) return nullptr;
        auto* scout = new QWebEnginePage(profile(), this);
        auto report = newWindow_;
        connect(scout, &QWebEnginePage::urlChanged, scout, [scout, report](const QUrl& url) {
            if (url.isEmpty()) return;
            report(url);
            scout->deleteLater();
        });
        return scout;
    }

private:
    std::function<void(const QUrl&)> newWindow_;
};

}  // namespace

struct WebView::Impl {
    std::string storageName;
    std::filesystem::path storageFolder;
    std::string bridgeName = "host";
    detail::WebBridge bridge;
    QWebChannel channel;
    // The page outlives this object until the event loop deletes its view;
    // it must not keep the channel, which goes with this object.
    QPointer<QWebEnginePage> page;
};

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
    QWebEngineProfile* profile = nullptr;
    if (!web_->storageName.empty()) {
        auto& p = profiles()[web_->storageName];
        if (!p) {
            p = new QWebEngineProfile(QString::fromStdString(web_->storageName));
            p->setPersistentStoragePath(QString::fromStdString(web_->storageFolder.string()));
            p->setCachePath(QString::fromStdString((web_->storageFolder / "cache").string()));
        }
        profile = p;
    } else {
        auto& p = profiles()[""];
        if (!p) p = new QWebEngineProfile();  // off the record
        profile = p;
    }
    auto* page = new Page(
        profile,
        [this](const QUrl& url) {
            NotifyWeb n;
            n.text = qt::wstr(url.toString());
            notifyParent(n.hdr, WVN_NEWWINDOW);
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
    return view;
}

void WebView::onCreated() {
    auto* view = static_cast<QWebEngineView*>(nativeWidget());
    QObject::connect(view, &QWebEngineView::loadFinished, view, [this](bool ok) {
        NotifyWeb n;
        n.ok = ok;
        n.text = url();
        notifyParent(n.hdr, WVN_LOADFINISHED);
    });
    QObject::connect(view, &QWebEngineView::titleChanged, view, [this](const QString& t) {
        NotifyWeb n;
        n.text = qt::wstr(t);
        notifyParent(n.hdr, WVN_TITLECHANGED);
    });
    QObject::connect(view, &QWebEngineView::urlChanged, view, [this](const QUrl& u) {
        NotifyWeb n;
        n.text = qt::wstr(u.toString());
        notifyParent(n.hdr, WVN_URLCHANGED);
    });
}

void WebView::navigate(const std::wstring& url) {
    if (auto* view = static_cast<QWebEngineView*>(nativeWidget()))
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
    view->page()->runJavaScript(qt::str(script), [done, alive](const QVariant& v) {
        if (!done || !alive || !detail::windowOfWidget(alive)) return;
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
