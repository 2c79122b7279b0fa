/*
 * Shows the server's notice page in a browser inside a dialog that is hidden, not destroyed, when
 * its button is clicked. The page is requested while the dialog is being set up, so QueryResult
 * must already hold the server address when createHidden is called.
 */
#include "ui/web_dialog.h"

#include "platform/text/text.h"
#include "platform/ui/message.h"
#include "store/query_result.h"
#include "ui/dialog_descriptions.h"
#include "ui/spot_look.h"

namespace {
constexpr int kBrowser = 3042;
constexpr plat::Size kSize = spot::dialogPixels(3042);
}  // namespace

std::wstring CShowWebDialog::noticeAddress(const std::string& server) {
    return L"http://" + plat::text::fromUtf8(server) + L"/notice.jsp";
}

bool CShowWebDialog::createHidden(plat::Window* owner) {
    return createModeless(owner, plat::Rect::fromSize(0, 0, kSize.cx, kSize.cy), L"市场公告", plat::ws::Dialog);
}

bool CShowWebDialog::onInitDialog() {
    browser_.create(*this, kBrowser, {8, 44, kSize.cx - 8, kSize.cy - 44});
    // The button is 90 pixels wide, centred, and starts 36 pixels above the bottom edge; the
    // browser ends at 44, which leaves a gap of 8.
    close_.create(*this, plat::IDOK, {(kSize.cx - 90) / 2, kSize.cy - 36, (kSize.cx + 90) / 2, kSize.cy - 10},
                  plat::BS_DEFPUSHBUTTON);
    close_.setText(L"关    闭");
    close_.setFont(spot::look::uiFont());
    // Loaded once, when the dialog is made.
    browser_.navigate(noticeAddress(QueryResult::instance()->get_server_address()));
    return true;
}

plat::LResult CShowWebDialog::handleMessage(plat::Message& m) {
    switch (m.id) {
    case plat::WM_PAINT: {
        plat::Canvas& c = *paintCanvas();
        c.fillRect(clientRect(), spot::look::kPanel);
        c.setFont(spot::look::uiFont(20));
        spot::look::label(c, {0, 8, clientRect().right, 40}, L"公    告", spot::look::kTitle,
                          plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
        return 0;
    }
    case plat::WM_COMMAND:
        // A nonzero lparam means the command came from a control. Any other OK command goes on to
        // the base class.
        if (plat::loWord(m.wparam) == plat::IDOK && plat::hiWord(m.wparam) == plat::BN_CLICKED && m.lparam != 0) {
            hide();
            return 0;
        }
        break;
    default: break;
    }
    return Dialog::handleMessage(m);
}
