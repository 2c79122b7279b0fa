#include "work_box.h"

#include <algorithm>
#include <chrono>

#include "main_frame.h"
#include "main_tab_controller.h"
#include "news/news_hosts.h"
#include "process_msg.h"
#include "qv_timer.h"
#include "qvutility.h"
#include "talvor_view.h"
#include "text/text.h"
#include "tool_box.h"
#include "ui/app_focus.h"
#include "ui/ipc.h"
#include "ui/message_ids.h"
#include "ui/program_messages.h"
#include "ui/soft_check.h"

namespace {

// The page's typed text of a tool-box request: "name#address", reserve "1".
constexpr MSGTYPE kWorkboxRequestType = 3;

// How long a browser program asked to close may take before it is killed: it
// closes in well under a second, but one asked while its page engine starts
// closes once the engine is up, which a loaded machine may take seconds to do.
constexpr std::chrono::seconds kCloseBound(10);

std::unique_ptr<QvWorkBox>& workboxInstance() {
    static std::unique_ptr<QvWorkBox> pane;
    return pane;
}

std::wstring& workboxParameter() {
    static std::wstring parameter;
    return parameter;
}

plat::WParam workboxPack(int lo, int hi) {
    return plat::makeWParam(static_cast<std::uint16_t>(lo), static_cast<std::uint16_t>(hi));
}

}  // namespace

namespace toolbox {
WorkboxSlideStep workboxSlideStep(const plat::Rect& target, const plat::Rect& window, bool visible, bool opening) {
    // At least a pixel, so that a very low pane still ends its slide.
    const int step = std::max((target.bottom - target.top) / 5, 1);
    if (!opening) {
        const int bottom = window.bottom - step;
        return {bottom, bottom < window.top};
    }
    if (!visible) return {target.top + step, false};
    const int bottom = window.bottom + step;
    if (bottom >= target.bottom) return {target.bottom, true};
    return {bottom, false};
}
}  // namespace toolbox

QvWorkBox::QvWorkBox()
    : readyTimer_(std::make_unique<QvTimer>(kReadyMs)),
      slideTimer_(std::make_unique<QvTimer>(kSlideMs)),
      closeTimer_(std::make_unique<QvTimer>(kCloseMs)),
      focusTimer_(std::make_unique<QvTimer>(kFocusSettleMs)) {
    create(nullptr, plat::Rect{0, 0, 0, 0}, plat::ws::Frameless | plat::ws::Tool | plat::ws::NoActivate);
    plat::hearApplicationFocus(handle());
    readyTimer_->connect([this] { OnReadyTimer(); });
    slideTimer_->connect([this] { OnSlideTimer(); });
    closeTimer_->connect([this] { OnCloseTimer(); });
    focusTimer_->connect([this] { OnFocusTimer(); });
}

QvWorkBox::~QvWorkBox() {
    readyTimer_->Stop();
    ready_ = true;
    slideTimer_->Stop();
    closeTimer_->Stop();
    focusTimer_->Stop();
    EndBrowsers();
    destroy();
}

void QvWorkBox::EndBrowsers() {
    CloseBrowser();
    // The programs asked to close are reaped; one that hangs is ended.
    const auto end = [](plat::sys::Process& p) {
        if (p.pid() <= 0 || p.wait(kCloseBound)) return;
        p.kill();
        p.wait(kCloseBound);
    };
    for (plat::sys::Process& p : closedBrowsers_) end(p);
    end(browser_);
}

QvWorkBox& QvWorkBox::GetInstance() {
    std::unique_ptr<QvWorkBox>& pane = workboxInstance();
    if (!pane) pane.reset(new QvWorkBox);
    return *pane;
}

bool QvWorkBox::Exists() { return workboxInstance() != nullptr; }

void QvWorkBox::Release() { workboxInstance().reset(); }

void QvWorkBox::SetRect(const plat::Rect& target) {
    if (target == target_) return;
    target_ = target;
    move(plat::Rect{target.left, target.top, target.right, isVisible() ? target.bottom : target.top + 1}, false);
}

void QvWorkBox::Toggle(const plat::Rect& target) {
    if (isVisible()) {
        Show(false);
        return;
    }
    SetRect(target);
    Show(true);
}

bool QvWorkBox::BrowserAlive() const { return browserWindow_ != 0 && plat::isWindow(browserWindow_); }

bool QvWorkBox::FromOurBrowser(plat::Handle sender) const {
    return browser_.pid() > 0 && static_cast<int>(sender >> 32) == browser_.pid();
}

void QvWorkBox::StartBrowser() {
    // Programs closed earlier are reaped once they have ended.
    std::erase_if(closedBrowsers_, [](plat::sys::Process& p) { return p.wait(std::chrono::milliseconds(0)); });
    if (browser_.pid() > 0) closedBrowsers_.push_back(std::move(browser_));
    browser_ = plat::sys::Process();
    browserWindow_ = 0;
    const std::filesystem::path folder = plat::sys::programFolder();
    const std::string address = plat::text::toUtf8(newsbox::toolboxAppsAddress());
    const std::vector<std::string> argv{(folder / "Qv3W").string(),
                                        "--kmr=" + std::to_string(handle()) + ";" + address + ";0;0;W"};
    starting_ = browser_.start(argv, folder, "/dev/null");
    if (!starting_) plat::softFailure("tool box", "the browser program did not start");
}

void QvWorkBox::Show(bool show) {
    if (show) {
        // A start whose program died is over.
        if (starting_ && !browser_.running()) starting_ = false;
        if (!BrowserAlive() && !starting_) {
            // The pane opens when the new program reports its page loaded.
            StartBrowser();
            return;
        }
        if (ready_) {
            closeTimer_->Stop();
            ready_ = false;
            readyTimer_->Start(this);
            showing_ = true;
            slideTimer_->Start(this);
        }
    } else if (isVisible() && ready_) {
        ready_ = false;
        readyTimer_->Start(this);
        showing_ = false;
        if (browserWindow_) plat::ipc::hideWindow(browserWindow_);
        slideTimer_->Start(this);
    }
    if (QvTBox* box = QvTBox::Current()) box->SetAppsChecked(showing_);
}

void QvWorkBox::OnSlideTimer() {
    still_ = false;
    const bool visible = isVisible();
    const toolbox::WorkboxSlideStep step = toolbox::workboxSlideStep(target_, windowRect(), visible, showing_);
    if (!showing_ && step.done) {
        slideTimer_->Stop();
        hide();
        closeTimer_->Start(this);
        still_ = true;
        return;
    }
    move(plat::Rect{target_.left, target_.top, target_.right, std::max(step.bottom, target_.top + 1)}, false);
    // Not kept on top of every window: the browser program's window, which
    // the pane places and raises over itself once open, must stand above
    // it. Owned by the window it opens from, the pane stays in front of it;
    // a window without an owner, shown without the focus, the window
    // manager may put under the focused window, and the browser program's
    // window, owned by the pane, with it.
    if (showing_ && !visible) {
        TieToFrame();
        show(plat::ShowCommand::ShowNoActivate);
    }
    still_ = true;
    if (showing_ && step.done) {
        slideTimer_->Stop();
        PlaceBrowser();
    }
}

void QvWorkBox::TieToFrame() {
    shell::CTalvorView* view = shell::CTalvorView::Instance();
    if (view && view->exists() && !setOwnerWindow(view->handle()))
        plat::softFailure("tool box", "the pane could not be tied to the main window");
}

void QvWorkBox::PlaceBrowser() {
    if (!browserWindow_) return;
    const plat::Rect r = windowRect();
    plat::post(browserWindow_, QV_3WMOVEWINDOW, workboxPack(r.left, r.top),
               static_cast<plat::LParam>(workboxPack(r.width(), r.height())));
    plat::ipc::raiseWindow(browserWindow_);
}

void QvWorkBox::OnReadyTimer() {
    readyTimer_->Stop();
    ready_ = true;
}

void QvWorkBox::OnCloseTimer() {
    closeTimer_->Stop();
    CloseBrowser();
}

void QvWorkBox::OnFocusTimer() {
    focusTimer_->Stop();
    ++focusLooks_;
    if (!plat::applicationActive() && !browserFocused_) HideForOtherApplication();
}

void QvWorkBox::HideForOtherApplication() {
    if (!isVisible() && !showing_) return;
    slideTimer_->Stop();
    readyTimer_->Stop();
    ready_ = true;
    still_ = true;
    showing_ = false;
    if (browserWindow_) plat::ipc::hideWindow(browserWindow_);
    hide();
    if (QvTBox* box = QvTBox::Current()) box->SetAppsChecked(false);
    closeTimer_->Start(this);
}

void QvWorkBox::CloseBrowser() {
    if (browserWindow_ && plat::isWindow(browserWindow_))
        plat::ipc::closeWindow(browserWindow_);
    else if (browser_.running())
        // Its window not yet announced: a stop signal is its own close.
        browser_.terminate();
    browserWindow_ = 0;
    browserFocused_ = false;
    starting_ = false;
}

void QvWorkBox::OpenToolBoxPage(const std::wstring& name, const std::wstring& url) { OpenPage(name, url); }

void QvWorkBox::OpenPage(const std::wstring& name, const std::wstring& url) {
    const std::wstring label = plat::text::fromUtf8(kTitlePrefix) + name;
    shell::CTalvorView* view = shell::CTalvorView::Instance();
    auto* frame = view ? dynamic_cast<shell::CMainFrame*>(view->parent()) : nullptr;
    if (shell::MainTabController* tab = frame ? frame->GetTab() : nullptr)
        tab->OpenToolBoxItem(wstring2string(label), wstring2string(name), wstring2string(url));
    else
        plat::softFailure("tool box", "no main tab: the application page is not opened");
    if (Exists()) GetInstance().Show(false);
}

void QvWorkBox::SetParameter(const std::wstring& parameter) { workboxParameter() = parameter; }

const std::wstring& QvWorkBox::Parameter() { return workboxParameter(); }

plat::LResult QvWorkBox::handleMessage(plat::Message& m) {
    switch (m.id) {
        case plat::WM_ERASEBKGND: return 1;
        case plat::WM_PAINT:
            if (plat::Canvas* dc = paintCanvas()) dc->fillRect(clientRect(), plat::rgb(22, 26, 33));
            return 0;
        case plat::WM_SIZE:
            if (still_ && showing_ && !slideTimer_->IsRunning()) PlaceBrowser();
            return 0;
        case QV_3WINITFANISH: {
            const auto window = static_cast<plat::Handle>(m.wparam);
            if (window && FromOurBrowser(window)) {
                browserWindow_ = window;
                browserFocused_ = false;
                // Its program tells when its window takes or loses the focus.
                plat::ipc::watchWindow(window, handle());
            }
            return 0;
        }
        case WM_3WLOADFANISH: {
            // Only the first page of a program just started opens the pane.
            // Later loads (the page an application's request goes through)
            // would reopen a pane that request has just closed, or, with the
            // pane open, restart its guard so the request's close is lost.
            const bool opening = starting_;
            starting_ = false;
            if (opening && browserWindow_) Show(true);
            return 0;
        }
        case plat::WM_ACTIVATEAPP:
            if (m.wparam == 0) focusTimer_->Start(this);
            return 0;
        case plat::ipc::WM_WATCHEDWINDOW: {
            // Only the browser program's window, which this pane watches.
            const plat::ipc::WatchedWindowState state = plat::ipc::watchedWindowState(m.wparam, m.lparam);
            browserFocused_ = state.active && !state.gone;
            if (!browserFocused_) focusTimer_->Start(this);
            return 0;
        }
        case plat::WM_COPYDATA: {
            // Requests come only from the browser program this pane started.
            const auto sender = static_cast<plat::Handle>(m.wparam);
            if (!m.lparam || !FromOurBrowser(sender)) return 0;
            CRecvProcessMsg text(reinterpret_cast<const plat::CopyDataStruct*>(m.lparam));
            if (!text.justdoit() || text.gettype() != kWorkboxRequestType || text.getreserve() != L"1") return 1;
            const std::wstring& context = text.getcontext();
            const std::size_t hash = context.find(L'#');
            if (hash != std::wstring::npos) OpenToolBoxPage(context.substr(0, hash), context.substr(hash + 1));
            return 1;
        }
        default: break;
    }
    return Window::handleMessage(m);
}
