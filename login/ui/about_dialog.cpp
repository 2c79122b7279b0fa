/*
 * Shows a small modal box with an icon, one line of text and an OK button. The constructor
 * composes the line, run opens the box, and onInitDialog adds the button, whose command ends the
 * modal loop from handleMessage.
 */
#include "about_dialog.h"

#include <utility>

#include "launcher_controls.h"
#include "ui/canvas.h"
#include "ui/message_ids.h"

namespace login::ui {

namespace {
constexpr int kWidth = 320;
constexpr int kHeight = 120;
constexpr plat::Rect kIconRect{20, 20, 52, 52};
// Shares its top and bottom with the 32 by 32 icon, so the vertically centred text lines up with
// the icon's middle.
constexpr plat::Rect kTextRect{68, 20, 300, 52};
constexpr plat::Rect kOkRect{220, 78, 300, 104};
}  // namespace

CAboutDlg::CAboutDlg(plat::Image icon, std::wstring product, std::wstring version)
    : icon_(std::move(icon)), line_(std::move(product)) {
    if (!version.empty()) line_ += L" " + version;
}

// Closes the window while this class's members and overrides still exist; from the base
// destructor, virtual calls would no longer reach them.
CAboutDlg::~CAboutDlg() { destroy(); }

int CAboutDlg::run(plat::Window* owner) { return doModal(owner, {kWidth, kHeight}, L"关于 TalvorLogin"); }

bool CAboutDlg::onInitDialog() {
    ok_.create(*this, plat::IDOK, kOkRect, plat::BS_DEFPUSHBUTTON);
    ok_.setText(L"确定");
    ok_.setFocus();
    return true;
}

plat::LResult CAboutDlg::handleMessage(plat::Message& m) {
    if (m.id == plat::WM_PAINT) {
        plat::Canvas& canvas = *paintCanvas();
        canvas.fillRect(clientRect(), plat::rgb(24, 28, 35));
        if (!icon_.isNull()) canvas.drawImage(icon_, kIconRect);
        canvas.setFont(defaultGuiFont());
        canvas.setBkMode(plat::BkMode::Transparent);
        canvas.setTextColor(plat::rgb(230, 236, 245));
        // DT_NOPREFIX keeps an "&" in the product name as a character instead of an underline
        // mark.
        canvas.drawText(line_, kTextRect, plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE | plat::DT_NOPREFIX);
        return 0;
    }
    if (m.id == plat::WM_COMMAND && plat::loWord(m.wparam) == plat::IDOK) {
        endDialog(plat::IDOK);
        return 0;
    }
    return Dialog::handleMessage(m);
}

}  // namespace login::ui
