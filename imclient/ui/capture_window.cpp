/*
 * Runs one capture at a time over three pieces of shared state: the frozen desktop picture, the
 * selection and the drag start. ShowCapture fills the first and empties the other two, mouse
 * messages then change the selection, and both taking and cancelling end in Finish, which drops
 * the picture and emits captureFinished. A TakeSelection that returns false never reaches Finish,
 * so the window stays up with its selection intact.
 */
#include "ui/capture_window.h"

#include <algorithm>
#include <stdlib.h>
#include <system_error>
#include <unistd.h>

#include "purple/talvor_account.h"
#include "text/text.h"
#include "ui/canvas.h"
#include "ui/desktop.h"
#include "ui/message_ids.h"

namespace ui {
namespace {

// Orders the corners so a drag in any direction gives a non-negative size: from (50,80) to (20,30)
// yields left 20, top 30, right 50, bottom 80.
plat::Rect NormalisedCaptureRect(plat::Point a, plat::Point b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Right and bottom are exclusive, so an empty rectangle contains no point.
bool CaptureRectContains(const plat::Rect& r, plat::Point p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}  // namespace

CCatchScreenDlg::~CCatchScreenDlg() { destroy(); }

void CCatchScreenDlg::ShowCapture(plat::Window*) {
    origin_ = plat::screen::virtualScreen();
    // Grabbed before show() below, since a window already on the screen would be part of its own
    // picture.
    desktop_ = plat::screen::grab(origin_);
    selection_ = {};
    dragFrom_.reset();
    if (!exists() && !create(nullptr, origin_, plat::ws::Frameless | plat::ws::Tool | plat::ws::Topmost)) return;
    move(origin_);
    setTopmost(true);
    show(plat::ShowCommand::Restore);
    bringToFront();
    invalidate();
}

void CCatchScreenDlg::SetSelection(const plat::Rect& r) {
    selection_ = r;
    invalidate();
}

bool CCatchScreenDlg::TakeSelection() {
    if (selection_.width() <= 0 || selection_.height() <= 0 || desktop_.isNull()) return false;
    const std::filesystem::path folder = Folder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // A fresh file of our own: nothing that already lies there is reused.
    std::string pattern = (folder / "capture_XXXXXX.png").string();
    // The 4 is the length of ".png", the suffix mkstemps must leave alone. It writes the chosen
    // name into pattern, so the path is built from it only afterwards.
    const int fd = ::mkstemps(pattern.data(), 4);
    if (fd < 0) return false;
    ::close(fd);
    const std::filesystem::path file(pattern);
    // The window lies exactly over the grabbed area, so window coordinates index the picture
    // without an offset.
    if (!desktop_.copy(selection_).save(file, "PNG")) {
        // mkstemps has already created the file, so a failed save must not leave it behind.
        std::filesystem::remove(file, ec);
        return false;
    }
    Finish(plat::text::fromUtf8(file.string()), 1);
    return true;
}

std::filesystem::path CCatchScreenDlg::Folder() const { return folder_.empty() ? GetTempFolder() : folder_; }

void CCatchScreenDlg::Cancel() { Finish(std::wstring(), 0); }

void CCatchScreenDlg::Finish(const std::wstring& path, int send) {
    // Esc or a right click can arrive in the middle of a drag, while the mouse is still captured.
    if (plat::Window::capture() == handle()) releaseCapture();
    dragFrom_.reset();
    hide();
    desktop_ = plat::Image();
    // Emitted last, so a slot that starts another capture finds the state already reset.
    captureFinished.emit(path, send);
}

void CCatchScreenDlg::Paint(plat::Canvas& canvas) {
    const plat::Rect all = clientRect();
    if (desktop_.isNull()) {
        canvas.fillRect(all, plat::rgb(0, 0, 0));
        return;
    }
    canvas.drawImage(desktop_, 0, 0);
    // Outside the selection the desktop is dimmed.
    canvas.fillRectArgb(all, plat::argb(110, 0, 0, 0));
    if (selection_.width() > 0 && selection_.height() > 0) {
        canvas.drawImage(desktop_, selection_, selection_);
        canvas.frameRect(selection_, plat::rgb(0, 174, 255));
    }
}

plat::LResult CCatchScreenDlg::handleMessage(plat::Message& m) {
    switch (m.id) {
        case plat::WM_PAINT:
            if (plat::Canvas* c = paintCanvas()) Paint(*c);
            return 0;
        case plat::WM_LBUTTONDOWN:
            dragFrom_ = plat::pointFromLParam(m.lparam);
            selection_ = {};
            setCapture();
            invalidate();
            return 0;
        case plat::WM_MOUSEMOVE:
            if (dragFrom_) SetSelection(NormalisedCaptureRect(*dragFrom_, plat::pointFromLParam(m.lparam)));
            return 0;
        case plat::WM_LBUTTONUP:
            if (dragFrom_) SetSelection(NormalisedCaptureRect(*dragFrom_, plat::pointFromLParam(m.lparam)));
            dragFrom_.reset();
            releaseCapture();
            return 0;
        case plat::WM_LBUTTONDBLCLK:
            if (CaptureRectContains(selection_, plat::pointFromLParam(m.lparam))) TakeSelection();
            return 0;
        case plat::WM_RBUTTONUP: Cancel(); return 0;
        case plat::WM_KEYDOWN:
            if (m.wparam == static_cast<plat::WParam>(plat::VK_ESCAPE)) Cancel();
            else if (m.wparam == static_cast<plat::WParam>(plat::VK_RETURN)) TakeSelection();
            return 0;
        // Not passed to the base class: closing counts as leaving, and the listener still gets its
        // answer.
        case plat::WM_CLOSE: Cancel(); return 0;
        default: break;
    }
    return plat::Window::handleMessage(m);
}

void RepaintShownWindows() {
    for (plat::Window* window : plat::screen::topLevelWindows()) {
        if (!window->exists() || !window->isVisible() || window->isMinimized()) continue;
        window->invalidate();
        window->update();
    }
}

CCatchScreenDlg& GetCatchScreenDlg() {
    static CCatchScreenDlg* dialog = new CCatchScreenDlg();  // lives as long as the client
    return *dialog;
}

}  // namespace ui
