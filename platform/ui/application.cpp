#include "application.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QLibraryInfo>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QWidget>
#include <QPixmap>
#include <QWindow>

#include "app_focus.h"
#include "font_internal.h"
#include "image_internal.h"
#include "internal.h"
#include "key_filter_internal.h"
#include "message.h"
#include "mouse_filter_internal.h"
#include "native_theme.h"
#include "system/system.h"
#include "window.h"

namespace plat {

namespace {

Application* current = nullptr;
bool g_active = false;

std::vector<Handle>& focusListeners() {
    static std::vector<Handle> windows;
    return windows;
}

// The window system's word that the focus moved between this program and
// another reaches the windows that asked, once per change.
void applicationStateChanged(Qt::ApplicationState state) {
    const bool active = state == Qt::ApplicationActive;
    if (active == g_active) return;
    g_active = active;
    std::erase_if(focusListeners(), [](Handle h) { return Window::fromHandle(h) == nullptr; });
    // A copy: a window may close another while it hears the message.
    const std::vector<Handle> windows = focusListeners();
    for (Handle h : windows)
        if (Window::fromHandle(h)) send(h, WM_ACTIVATEAPP, active ? 1 : 0, 0);
}

// The object a key the window system hands to a top-level window goes to:
// the widget that grabs the keyboard, the focused widget of an open pop-up,
// else the window's focused widget (the window itself when none has it).
// Widgets and other objects receive their own keys.
QObject* keyReceiverOf(QObject* receiver) {
    auto* window = qobject_cast<QWindow*>(receiver);
    if (!window) return receiver;
    if (QWidget* grabber = QWidget::keyboardGrabber()) return grabber;
    if (QWidget* popup = QApplication::activePopupWidget()) return popup->focusWidget() ? popup->focusWidget() : popup;
    QObject* focus = window->focusObject();
    return focus ? focus : receiver;
}

// Hands each key to the key filters once, before Qt delivers it: a key
// event sent while another one is delivered (a widget passing the key on,
// a top-level window handing the window system's key to its focused
// widget) is not filtered again, and the filters see the widget the key is
// for.
class FilteringApplication : public QApplication {
public:
    FilteringApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* e) override {
        if ((e->type() == QEvent::MouseMove || e->type() == QEvent::MouseButtonPress) &&
            detail::filterMouseEvent(receiver, e))
            return true;
        const bool key = e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease;
        if (!key) return QApplication::notify(receiver, e);
        if (keyDepth_ == 0 && detail::filterKeyEvent(keyReceiverOf(receiver), e)) return true;
        ++keyDepth_;
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave{keyDepth_};
        return QApplication::notify(receiver, e);
    }

private:
    int keyDepth_ = 0;
};

// Qt's own texts (the file dialogs' labels and buttons, the standard
// buttons) in Chinese, as every other text of the programs; English stays
// where the installation lacks Qt's translations.
void installQtChineseTexts(QApplication& app) {
    static QTranslator translator;
    if (translator.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&translator);
}

}  // namespace

struct Application::Impl {
    int& argc;
    std::unique_ptr<QApplication> app;
    Options options;
};

Application::Application(int& argc, char** argv) : Application(argc, argv, Options{}) {}

Application::Application(int& argc, char** argv, Options options)
    : impl_(new Impl{argc, nullptr, options}) {
    // The UI lives in Chinese and in pixels; Qt's own scaling would move
    // every coordinate the system computes.
    QApplication::setAttribute(Qt::AA_Use96Dpi);
    impl_->app = std::make_unique<FilteringApplication>(impl_->argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    installQtChineseTexts(*impl_->app);
    detail::installFontSubstitutions();
    applyNativeTheme(currentNativeTheme());
    detail::createDispatcher();
    if (options.serveIpc) detail::startIpcServer();
    g_active = QGuiApplication::applicationState() == Qt::ApplicationActive;
    QObject::connect(impl_->app.get(), &QGuiApplication::applicationStateChanged, impl_->app.get(),
                     &applicationStateChanged);
    current = this;
}

Application::~Application() {
    // Destroyed windows leave their widgets to be deleted by the loop, which
    // no longer runs: they go now, web pages with them, so that the web
    // engine, which Qt stops as the application ends, stops with no page
    // left and its threads are gone before the process exits.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (impl_->options.serveIpc) detail::stopIpcServer();
    detail::destroyDispatcher();
    current = nullptr;
}

Application* Application::instance() { return current; }

namespace {

// The program loop's state: quitting is asked of the loop that runs, and a
// quit asked before it runs makes it end at once (as a posted quit message
// would), without touching the modal loops that run meanwhile.
int g_execDepth = 0;
std::optional<int> g_pendingQuit;
int g_stopSignal = 0;

// Ends every loop of the UI thread and makes the next ones end at once.
void endEveryLoop() { QCoreApplication::exit(0); }

}  // namespace

int Application::exec() {
    if (g_stopSignal) {
        endEveryLoop();
        return 0;
    }
    if (g_pendingQuit) {
        const int code = *g_pendingQuit;
        g_pendingQuit.reset();
        return code;
    }
    ++g_execDepth;
    const int code = QApplication::exec();
    --g_execDepth;
    if (g_stopSignal) {
        // Qt lets loops run again once its main loop is over; the close that
        // follows a stop signal must not wait on one.
        endEveryLoop();
        // What other programs sent before the signal is still handled (a
        // peer announcing its window, to be told to end at the close): a
        // message read from a socket goes to its window in a second round.
        for (int round = 0; round < 2; ++round) processEvents();
    }
    return code;
}

void Application::closeOnStopSignal() {
    const int pipe = sys::stopSignalPipe();
    if (pipe < 0 || !impl_->app) return;
    auto* notifier = new QSocketNotifier(pipe, QSocketNotifier::Read, impl_->app.get());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        const int signal = sys::readStopSignal();
        if (signal == 0 || g_stopSignal) return;
        g_stopSignal = signal;
        notifier->setEnabled(false);
        endEveryLoop();
    });
}

int Application::stopSignal() { return g_stopSignal; }

void Application::processEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void Application::waitForEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void Application::quit(int code) {
    if (g_execDepth > 0) QCoreApplication::exit(code);
    else g_pendingQuit = code;
}

bool Application::isUiThread() { return detail::isUiThread(); }

void Application::setWindowIcon(const Image& icon) {
    QApplication::setWindowIcon(icon.isNull() ? QIcon() : QIcon(QPixmap::fromImage(icon.impl().image)));
}

bool applicationActive() { return g_active; }

void hearApplicationFocus(Handle window) {
    std::vector<Handle>& windows = focusListeners();
    if (window != 0 && std::find(windows.begin(), windows.end(), window) == windows.end()) windows.push_back(window);
}

void Application::postTask(std::function<void()> task) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
    }
}

void Application::postTaskAfter(std::chrono::milliseconds delay, std::function<void()> task) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // A timer belongs to the thread that starts it: the UI thread starts it.
    QMetaObject::invokeMethod(
        app, [app, delay, task = std::move(task)]() mutable { QTimer::singleShot(delay, app, std::move(task)); },
        Qt::QueuedConnection);
}

}  // namespace plat
