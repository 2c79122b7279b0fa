/*
 * Keeps the windows of the running browser programs and passes copy-data records to them. With no
 * live window a record is queued and a program is started; its report message reaches OnReady,
 * which registers the window and sends the queue. The starting flag spans the time from start to
 * report, so records arriving meanwhile join the queue without a second start. finit returns the
 * manager to its empty state.
 */
#include "qv3w_mgr.h"

#include <algorithm>

#include "system/system.h"
#include "ui/message_ids.h"
#include "ui/soft_check.h"
#include "ui/window.h"

namespace {

// The hidden window the started browser programs report to.
class ReportWindow : public plat::Window {
public:
    // Destroying here, not in the base destructor, keeps this class's handler in place while the
    // window goes.
    ~ReportWindow() override { destroy(); }
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == QV_3WINITFANISH) {
            Qv3wMgr::Instance().OnReady(static_cast<plat::Handle>(m.wparam));
            return 0;
        }
        return Window::handleMessage(m);
    }
};

// The plain page mode: with a parent in another program the browser
// program's own window is a 1 x 1 frameless one; it reports when its first
// page is made (the hidden mode makes none until asked).
constexpr int kPageMode = 0;

}  // namespace

Qv3wMgr::Qv3wMgr() = default;
// The manager lives to the process's end, past the window system: a report
// window still there then is left to the process's exit.
Qv3wMgr::~Qv3wMgr() { (void)reports_.release(); }

Qv3wMgr& Qv3wMgr::Instance() {
    static Qv3wMgr manager;
    return manager;
}

void Qv3wMgr::init(plat::Handle mainWindow) { main_ = mainWindow; }

void Qv3wMgr::finit() {
    for (plat::Handle browser : browsers_)
        if (plat::isWindow(browser)) plat::post(browser, plat::WM_CLOSE);
    browsers_.clear();
    // A program that has not reported has no registered window to post a close to, so its process
    // is ended directly.
    if (starting_ && started_ && started_->running()) started_->terminate();
    started_.reset();
    pending_.clear();
    starting_ = false;
    reports_.reset();
    main_ = 0;
}

// A zero handle or one already listed is ignored, so a window gets a record once.
void Qv3wMgr::Register(plat::Handle browserWindow) {
    if (browserWindow && std::find(browsers_.begin(), browsers_.end(), browserWindow) == browsers_.end())
        browsers_.push_back(browserWindow);
}

void Qv3wMgr::Unregister(plat::Handle browserWindow) { std::erase(browsers_, browserWindow); }

void Qv3wMgr::dropGone() {
    std::erase_if(browsers_, [](plat::Handle h) { return !plat::isWindow(h); });
}

plat::Handle Qv3wMgr::ReportWindow() const { return reports_ && reports_->exists() ? reports_->handle() : 0; }

bool Qv3wMgr::startProgram() {
    // The report window is made at the first start and reused, since its handle goes into the
    // program's command line.
    if (!reports_) {
        reports_ = std::make_unique<::ReportWindow>();
        if (!reports_->create(nullptr, plat::Rect::fromSize(0, 0, 1, 1), plat::ws::Frameless | plat::ws::Tool)) {
            reports_.reset();
            return false;
        }
    }
    const std::filesystem::path folder = plat::sys::programFolder();
    // The argument reads "--kmr=<handle>;about:blank;0;0"; the last 0 is kPageMode.
    const std::string launch = "--kmr=" + plat::handleToString(reports_->handle()) + ";about:blank;0;" +
                               std::to_string(kPageMode);
    started_ = std::make_unique<plat::sys::Process>();
    return started_->start({(folder / "Qv3W").string(), launch}, folder, "/dev/null");
}

void Qv3wMgr::OnReady(plat::Handle browserWindow) {
    if (!browserWindow || !plat::isWindow(browserWindow)) return;
    starting_ = false;
    Register(browserWindow);
    std::vector<std::pair<std::uintptr_t, std::string>> waiting;
    // The queue is emptied before sending, so the loop runs over a list that later calls cannot
    // change.
    waiting.swap(pending_);
    for (auto& [kind, bytes] : waiting)
        plat::copyData(browserWindow, main_, kind, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

void Qv3wMgr::CopyDataTo(const plat::CopyDataStruct& record) {
    dropGone();
    if (browsers_.empty()) {
        // The bytes are copied because the record points into the caller's memory, while the queue
        // outlives this call.
        pending_.emplace_back(record.dwData, std::string(static_cast<const char*>(record.lpData), record.cbData));
        if (!starting_) {
            starting_ = startProgram();
            if (!starting_) {
                plat::softFailure("QvBrowser", "the browser program did not start");
                // Without a program no report will come, so the queue is dropped; the next record
                // tries a new start.
                pending_.clear();
            }
        }
        return;
    }
    for (plat::Handle browser : browsers_)
        plat::copyData(browser, main_, record.dwData, record.lpData, record.cbData);
}

plat::LResult Qv3wMgr::recvstateback(plat::WParam, plat::LParam lParam) {
    const auto host = static_cast<plat::Handle>(lParam);
    return host && plat::isWindow(host) ? 1 : 0;
}
