/*
 * Shows two server radios and keeps the answer in choice. onInitDialog checks the radio that
 * matches choice, a click on a radio writes it back at once, and onOK reads the radios once more
 * before closing with IDOK.
 */
#include "ui/set_net_dialog.h"

#include "platform/ui/message.h"
#include "ui/dialog_descriptions.h"
#include "ui/spot_look.h"
#include "ui/ui_messages.h"

namespace {
constexpr int kFirst = 3019;
constexpr int kSecond = 3022;
constexpr int kApply = 3013;
constexpr int kProxy = 3017;
}  // namespace

int CSetNetDlg::runModal(plat::Window* owner) { return doModal(owner, spot::dialogPixels(3018), L"网络设置"); }

bool CSetNetDlg::onInitDialog() {
    const plat::Font font = spot::look::uiFont();
    first_.create(*this, kFirst, {40, 36, 160, 58}, plat::BS_AUTORADIOBUTTON);
    first_.setText(L"电信服务器");
    second_.create(*this, kSecond, {160, 36, 280, 58}, plat::BS_AUTORADIOBUTTON);
    second_.setText(L"联通服务器");
    proxy_.create(*this, kProxy, {40, 76, 180, 100}, 0, plat::ws::Visible | plat::ws::Disabled);
    proxy_.setText(L"设置代理服务器");
    ok_.create(*this, plat::IDOK, {24, 128, 104, 154}, plat::BS_DEFPUSHBUTTON);
    ok_.setText(L"确  定");
    cancel_.create(*this, plat::IDCANCEL, {112, 128, 192, 154});
    cancel_.setText(L"取  消");
    apply_.create(*this, kApply, {200, 128, 280, 154});
    apply_.setText(L"应  用");
    for (plat::Button* b : {&first_, &second_, &proxy_, &ok_, &cancel_, &apply_}) b->setFont(font);
    // Any choice other than 0 or 1 leaves both radios unchecked, and onOK then keeps that value.
    first_.setChecked(choice == 0);
    second_.setChecked(choice == 1);
    spot::modalShown(*this);
    return true;
}

void CSetNetDlg::onOK() {
    if (first_.isChecked()) choice = 0;
    else if (second_.isChecked()) choice = 1;
    endDialog(plat::IDOK);
}

plat::LResult CSetNetDlg::handleMessage(plat::Message& m) {
    if (m.id == plat::WM_PAINT) {
        plat::Canvas& c = *paintCanvas();
        c.fillRect(clientRect(), spot::look::kPanel);
        spot::look::groupBox(c, {16, 10, clientRect().right - 16, 112}, L"服务器选择");
        return 0;
    }
    // In Win32 a nonzero lparam is the handle of the control that sent the notification; commands
    // without one fall through to Dialog.
    if (m.id == plat::WM_COMMAND && plat::hiWord(m.wparam) == plat::BN_CLICKED && m.lparam != 0) {
        // A click on a server reads the choice at once.
        if (plat::loWord(m.wparam) == kFirst || plat::loWord(m.wparam) == kSecond) {
            // Cancelling does not undo this, so the caller should use choice only when runModal
            // returns IDOK.
            choice = plat::loWord(m.wparam) == kFirst ? 0 : 1;
            return 0;
        }
        // Clicks on the two buttons come with the button's handle.
        if (plat::loWord(m.wparam) == plat::IDOK) {
            onOK();
            return 0;
        }
        if (plat::loWord(m.wparam) == plat::IDCANCEL) {
            onCancel();
            return 0;
        }
    }
    return Dialog::handleMessage(m);
}
