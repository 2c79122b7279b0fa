/*
 * Hosts a separate browser program inside a frameless modal window and turns the page's answer
 * into a remembered account. run() opens the window, whose initialisation starts the browser with
 * the window's handle in its arguments. The browser first reports its own window, which is then
 * placed between the painted borders, and later sends a record by WM_COPYDATA. An accepted record
 * updates the login list, sets the user name and ends the dialog with IDOK. Closing the window in
 * any other way leaves the user name empty, and the browser is shut down when the window goes.
 */
#include "third_login_dialog.h"

#include <thread>

#include "launcher_pictures.h"
#include "login_list.h"
#include "login_log.h"
#include "outside_login.h"
#include "stale_processes.h"
#include "ui/ipc.h"
#include "ui/message.h"

namespace fs = std::filesystem;

namespace login::ui {

namespace {

constexpr plat::Color kBorder = plat::rgb(102, 121, 156);
constexpr plat::Color kTitle = plat::rgb(230, 236, 245);

plat::Image picture(const fs::path& file) { return plat::Image::load(file); }

}  // namespace

// Pictures that fail to load stay null; the size and paint code tests for that and uses fixed
// sizes and drawn shapes in their place.
CThirdLoginDlg::CThirdLoginDlg(const fs::path& installFolder, CLoginList& list)
    : installFolder_(installFolder), list_(list) {
    const fs::path pic = installFolder / "sys" / "pic";
    left_ = picture(pic / "share_left.png");
    center_ = picture(pic / "share_center.png");
    right_ = picture(pic / "share_right.png");
    bottom_ = picture(pic / "share_buttom.png");
    close_ = picture(pic / "htmldlgclose.png");
    closeHot_ = picture(pic / "htmldlgclose-h.png");
    titleIcon_ = picture(installFolder / "pixmaps" / "titleicon.png");
    // Without the skin's title icon the launcher's own icon stands in.
    if (titleIcon_.isNull()) {
        const plat::Image icon = picture(pictureFolder(installFolder) / "app_icon.png");
        if (!icon.isNull()) titleIcon_ = icon.scaled(20, 20);
    }
}

// The window is destroyed here and not left to the base class, because a base destructor no longer
// reaches this class's handleMessage. If WM_DESTROY then calls closeBrowser again, the second call
// finds the window handle cleared.
CThirdLoginDlg::~CThirdLoginDlg() {
    closeBrowser();
    destroy();
}

// Builds the program path and one argument whose fields are joined by semicolons. For dialog 4660
// and page U the argument reads "--kmr=4660;U;0;2;qirvo_third".
std::vector<std::string> CThirdLoginDlg::BrowserArguments(const fs::path& installFolder, std::int64_t dialog,
                                                          const std::string& url) {
    return {(installFolder / kBrowserProgram).string(),
            "--kmr=" + std::to_string(dialog) + ";" + url + ";0;2;" + kBrowserCache};
}

int CThirdLoginDlg::run() {
    return doModal(nullptr, {kWidth, kHeight}, m_caption, plat::ws::Dialog | plat::ws::Frameless);
}

bool CThirdLoginDlg::onInitDialog() {
    setCaption(m_caption);
    setCaptionHeight(center_.isNull() ? 30 : center_.height());
    // The handle goes to the browser as a number so that it can post back to this dialog. A failed
    // start is only logged: the dialog still opens, empty, and the user has to close it.
    if (!browser_.start(BrowserArguments(installFolder_, static_cast<std::int64_t>(handle()), m_url), installFolder_))
        launcherLog().Write(L"启动Qv3W失败");
    return true;
}

// Shared by hit testing and painting, so both agree on the place. With a client width of 848 and
// no picture, the button spans x 824 to 844 and y 4 to 24.
plat::Rect CThirdLoginDlg::closeRect() const {
    const plat::Rect client = clientRect();
    const int w = close_.isNull() ? 20 : close_.width();
    const int h = close_.isNull() ? 20 : close_.height();
    return {client.right - w - 4, 4, client.right - 4, 4 + h};
}

void CThirdLoginDlg::layoutBrowser() {
    // Size messages that come before the browser has reported its window have nothing to place;
    // the ready message posts a new one for this reason.
    if (!browserWindow_) return;
    const plat::Rect client = clientToScreen(clientRect());
    const int top = center_.isNull() ? 30 : center_.height();
    const int bottom = bottom_.isNull() ? 0 : 1;
    // The browser program keeps its window over this area (screen
    // coordinates) and shows it once placed.
    const int x = client.left + 1;
    // The position travels as two 16-bit halves, x low and y high: x 100 and y 200 give 200 *
    // 65536 + 100 = 13107300. The masks keep a negative x, as on a monitor to the left, from
    // spilling into the half of y. The size leaves out the two side borders, the title band and
    // the bottom line if it has a picture.
    const int y = client.top + top;
    plat::post(browserWindow_, QV_3WMOVEWINDOW,
               static_cast<plat::WParam>((static_cast<unsigned>(x) & 0xFFFF) | ((static_cast<unsigned>(y) & 0xFFFF) << 16)),
               plat::sizeToLParam(client.right - client.left - 2, client.bottom - client.top - top - bottom));
}

void CThirdLoginDlg::onCopyData(plat::Handle sender, const plat::CopyDataStruct& data) {
    // Only the browser program this dialog started may answer for the user.
    if (browser_.pid() <= 0 || static_cast<int>(sender >> 32) != browser_.pid()) {
        launcherLog().Write(L"拒绝来自其他程序的登录返回值");
        return;
    }
    // Built from pointer and length, so the record needs no terminating zero.
    const std::string record(static_cast<const char*>(data.lpData), data.cbData);
    // The record carries the account's password and token: only its size is logged.
    launcherLog().Write(L"登录返回值: %u字节", data.cbData);
    stLoginUser user;
    // An unreadable record or one without a user name leaves the dialog open, so the page can
    // still send another.
    if (!ParseAuthorisationRecord(record, user) || user.username.empty()) return;
    // The list is updated and saved before the dialog ends, so a caller that sees IDOK finds the
    // account already there.
    RememberOutsideUser(list_, user);
    list_.Save();
    userName_ = user.username;
    endDialog(plat::IDOK);
}

// Asks first and forces later: a close message, 100 ms of grace, terminate with up to 2 s, then
// kill with up to 2 s more. The waits block the UI thread, about 4 s at worst. Calling it again is
// allowed, since the handle is cleared and an ended process is skipped.
void CThirdLoginDlg::closeBrowser() {
    if (browserWindow_) plat::post(browserWindow_, plat::WM_CLOSE);
    browserWindow_ = 0;
    if (browser_.pid() > 0 && browser_.running()) {
        if (!browser_.wait(std::chrono::milliseconds(100))) {
            browser_.terminate();
            if (!browser_.wait(std::chrono::seconds(2))) browser_.kill();
            browser_.wait(std::chrono::seconds(2));
        }
    }
    KillProcessesByName(kBrowserProgram, installFolder_);
}

plat::LResult CThirdLoginDlg::handleMessage(plat::Message& m) {
    switch (m.id) {
        case plat::WM_DESTROY: closeBrowser(); break;
        case plat::WM_SIZE: layoutBrowser(); break;
        case plat::WM_COPYDATA:
            // The sender's handle comes in wparam. The message is answered with 1 whether or not
            // the record was accepted.
            if (m.lparam) onCopyData(static_cast<plat::Handle>(m.wparam), *reinterpret_cast<const plat::CopyDataStruct*>(m.lparam));
            return 1;
        case QV_3WINITFANISH:
            // Only the first ready message counts, so a later one cannot replace the browser
            // window. The posted WM_SIZE brings the placement that earlier size messages had to
            // skip.
            if (!browserReady_) {
                browserReady_ = true;
                browserWindow_ = static_cast<plat::Handle>(m.wparam);
                plat::post(handle(), plat::WM_SIZE, 0, plat::sizeToLParam(clientRect().right, clientRect().bottom));
            }
            return 0;
        case QV_3WTITLECHANGED: return 0;
        case plat::WM_PAINT: paint(*paintCanvas()); return 0;
        case plat::WM_MOUSEMOVE: {
            const plat::Point p = plat::pointFromLParam(m.lparam);
            const plat::Rect r = closeRect();
            const bool over = p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
            // Repaints only when the pointer enters or leaves the button, not on every move.
            if (over != closeHover_) {
                closeHover_ = over;
                invalidate(r);
            }
            break;
        }
        case plat::WM_LBUTTONDOWN: {
            const plat::Point p = plat::pointFromLParam(m.lparam);
            const plat::Rect r = closeRect();
            closePressed_ = p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
            break;
        }
        case plat::WM_LBUTTONUP: {
            const plat::Point p = plat::pointFromLParam(m.lparam);
            const plat::Rect r = closeRect();
            // A click counts only if it was pressed and released on the button; dragging off it
            // before the release cancels it. The close is posted, so this message is finished
            // before the window ends.
            if (closePressed_ && p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
                plat::post(handle(), plat::WM_CLOSE);
            closePressed_ = false;
            break;
        }
        default: break;
    }
    return Dialog::handleMessage(m);
}

void CThirdLoginDlg::paint(plat::Canvas& canvas) {
    const plat::Rect client = clientRect();
    const int top = center_.isNull() ? 30 : center_.height();
    canvas.fillRect(client, plat::rgb(24, 28, 35));
    if (center_.isNull()) {
        canvas.gradientFill(plat::Rect{0, 0, client.right, top}, plat::argb(255, 30, 48, 82),
                            plat::argb(255, 18, 24, 36), true);
    } else {
        const int leftWidth = left_.isNull() ? 0 : left_.width();
        const int rightWidth = right_.isNull() ? 0 : right_.width();
        if (!left_.isNull()) canvas.drawImage(left_, 0, 0);
        // The middle picture is stretched over what the two side pictures leave free; a missing
        // side picture counts as width 0.
        canvas.drawImage(center_, plat::Rect{leftWidth, 0, client.right - rightWidth, top});
        if (!right_.isNull()) canvas.drawImage(right_, client.right - rightWidth, 0);
    }
    // These one-pixel side lines lie in the columns that layoutBrowser leaves uncovered.
    canvas.fillRect(plat::Rect{0, top, 1, client.bottom}, kBorder);
    canvas.fillRect(plat::Rect{client.right - 1, top, client.right, client.bottom}, kBorder);
    if (!bottom_.isNull()) canvas.drawImage(bottom_, plat::Rect{0, client.bottom - 1, client.right, client.bottom});
    if (!titleIcon_.isNull()) canvas.drawImage(titleIcon_, 5, 5);
    const plat::Rect close = closeRect();
    // Without a hover picture the normal one stays while hovering. If the chosen picture is
    // missing, a drawn cross takes its place and shows hovering by its colour.
    const plat::Image& face = closeHover_ && !closeHot_.isNull() ? closeHot_ : close_;
    if (!face.isNull()) {
        canvas.drawImage(face, close.left, close.top);
    } else {
        canvas.setTextColor(closeHover_ ? plat::rgb(240, 72, 72) : kTitle);
        canvas.setBkMode(plat::BkMode::Transparent);
        canvas.setFont(plat::Font{L"Arial", 16, plat::FW_BOLD});
        canvas.drawText(L"×", close, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
    }
    canvas.setFont(plat::Font{L"Arial", 13, plat::FW_BOLD});
    canvas.setTextColor(kTitle);
    canvas.setBkMode(plat::BkMode::Transparent);
    // The text starts at x 40 to clear the title icon, and DT_NOPREFIX shows an ampersand in the
    // caption as it is.
    canvas.drawText(caption(), plat::Rect{40, 2, client.right, top - 1},
                    plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE | plat::DT_NOPREFIX);
}

}  // namespace login::ui
