/*
 * Takes a sign-in from the typed fields to a reported result. onOK checks the local code and the
 * account, saves the options and sends the request, but leaves the dialog open; the reply comes
 * back through the QueryResult slot as UM_LOGIN_RESULT, and onLoginResult then closes the dialog,
 * shows an error or asks for a new password. The same class serves a modal run and a hidden dialog
 * kept between logins, with modal_ telling close which it is. Whatever the outcome of onOK, it
 * leaves a fresh code picture.
 */
#include "ui/spot_login_dialog.h"

#include "captcha/captcha_maker.h"
#include "platform/text/text.h"
#include "platform/ui/message.h"
#include "protocol/operation_table.h"
#include "protocol/operations.h"
#include "settings/spot_settings.h"
#include "store/query_result.h"
#include "ui/dialog_descriptions.h"
#include "ui/modify_password_dialog.h"
#include "ui/set_net_dialog.h"
#include "ui/spot_look.h"
#include "ui/ui_messages.h"

namespace {

constexpr int kAccount = 3027;
constexpr int kPassword = 3028;
constexpr int kCode = 3005;
constexpr int kRemember = 3032;
constexpr int kProtect = 3033;
constexpr int kNetworkButton = 3013;
constexpr plat::Size kSize = spot::dialogPixels(8002);
constexpr int kPasswordLimit = 16;
constexpr plat::Rect kAccountRect{110, 64, 272, 88};
constexpr const wchar_t* kVersion = L"3.0.11";

const struct {
    const wchar_t* label;
    int top;
} kLabels[] = {{L"用户名：", 66}, {L"密  码：", 98}, {L"验证码：", 130}};

void tell(plat::Window& owner, const std::wstring& text, std::uint32_t icon = 0) {
    plat::messageBox(owner.handle(), text, L"登录", plat::MB_OK | icon);
}

}  // namespace

CQvSpotLogin::CQvSpotLogin() = default;

// A signals2 connection does not disconnect itself when it is destroyed, so it is cut here, before
// the window goes; otherwise the slot would go on posting to a dead handle.
CQvSpotLogin::~CQvSpotLogin() {
    connection_.disconnect();
    destroy();
}

bool CQvSpotLogin::createHidden(plat::Window* owner) {
    const plat::Rect rect = plat::Rect::fromSize(0, 0, kSize.cx, kSize.cy);
    return createModeless(owner, rect, L"登  录", plat::ws::Popup | plat::ws::Frameless);
}

int CQvSpotLogin::runModal(plat::Window* owner) {
    modal_ = true;
    return doModal(owner, kSize, L"登  录", plat::ws::Popup | plat::ws::Frameless);
}

void CQvSpotLogin::close(int code) {
    if (modal_) endDialog(code);
    else hide();  // made once, kept hidden between logins
}

void showLoginDialog(plat::Window*) {
    CQvSpotLogin login;
    login.runModal(nullptr);
}

void CQvSpotLogin::buildControls() {
    const plat::Font font = spot::look::uiFont();
    account_.create(*this, kAccount, kAccountRect);
    password_.create(*this, kPassword, {110, 96, 272, 120}, plat::ES_PASSWORD);
    password_.setLimitText(kPasswordLimit);
    code_.create(*this, kCode, {110, 130, 190, 154});
    remember_.create(*this, kRemember, {110, 162, 190, 182}, plat::BS_AUTOCHECKBOX);
    remember_.setText(L"记住账号");
    protect_.create(*this, kProtect, {196, 162, 276, 182}, plat::BS_AUTOCHECKBOX);
    protect_.setText(L"保护账号");
    login_.create(*this, plat::IDOK, {36, 190, 116, 216}, plat::BS_DEFPUSHBUTTON);
    login_.setText(L"登  录");
    exit_.create(*this, plat::IDCANCEL, {128, 190, 208, 216});
    exit_.setText(L"退  出");
    network_.create(*this, kNetworkButton, {220, 190, 300, 216});
    network_.setText(L"网络设置");
    for (plat::Control* c : std::initializer_list<plat::Control*>{&account_, &password_, &code_, &remember_, &protect_,
                                                                  &login_, &exit_, &network_})
        c->setFont(font);
}

// The order matters: the controls must exist before readSettings fills them, and the captcha
// settings must be in place before changeVerifyCode reads them.
bool CQvSpotLogin::onInitDialog() {
    buildControls();
    captchaSettings() = loginCaptchaSettings();
    changeVerifyCode();
    readSettings();
    // Connects only once even if the dialog is initialised again; a second connection would post
    // each result twice.
    if (!connection_.connected()) {
        const plat::Handle self = handle();
        connection_ = QueryResult::instance()->connect(
            [self](int kind) { plat::post(self, UM_LOGIN_RESULT, static_cast<plat::WParam>(kind), 0); });
    }
    if (modal_) spot::modalShown(*this);
    return true;
}

// The boxes are set before changeStyleEdit, which reads protect_ to choose the style; the text
// already put into account_ survives the field being made again.
void CQvSpotLogin::readSettings() {
    settingsPath_ = spot::settingsFile();
    const spot::LoginSettings s = spot::readLoginSettings(settingsPath_);
    remember_.setChecked(s.remember_acc);
    protect_.setChecked(s.save_acc);
    account_.setText(s.remember_acc ? s.account : L"");
    serverChoice_ = s.server_type;
    servers_ = s.servers;
    changeStyleEdit();
}

void CQvSpotLogin::writeSettings() {
    spot::LoginSettings s;
    s.remember_acc = remember_.isChecked();
    s.save_acc = protect_.isChecked();
    s.account = s.remember_acc ? account_.text() : L"";
    s.server_type = serverChoice_;
    spot::writeLoginSettings(s, settingsPath_);
}

void CQvSpotLogin::changeVerifyCode() {
    CaptchaMaker maker;
    maker.configure(captchaSettings());
    // The picture stays in memory: a file of it would be left behind by any
    // stop that ends the dialog early.
    const std::string picture = maker.generate(expected_);
    image_ = plat::Image::loadFromMemory(picture.data(), picture.size());
    invalidate();
}

void CQvSpotLogin::changeStyleEdit() {
    // The account is masked while "保护账号" is ticked: the field is made
    // again with or without the password style, keeping its text.
    const bool masked = protect_.isChecked();
    if (account_.exists() && ((account_.controlStyle() & plat::ES_PASSWORD) != 0) == masked) return;
    const std::wstring text = account_.exists() ? account_.text() : L"";
    account_.destroy();
    // The new field takes the same id and rectangle, so it stands in for the old one; its font and
    // text belong to the control and have to be set again.
    account_.create(*this, kAccount, kAccountRect, masked ? plat::ES_PASSWORD : 0);
    account_.setFont(spot::look::uiFont());
    account_.setText(text);
}

void CQvSpotLogin::onOK() {
    // expected_ holds bytes, so the typed text is turned into GBK first. The comparison is exact,
    // so letter case and spaces count.
    const std::string typed = plat::text::toGbk(code_.text());
    if (typed != expected_) {
        tell(*this, L"验证码不正确！");
        code_.setFocus();
        changeVerifyCode();
        return;
    }
    const std::wstring account = account_.text();
    if (account.empty()) {
        account_.setFocus();
        changeVerifyCode();
        return;
    }
    // Saved before the request goes out, so the options are kept even when the login is refused.
    writeSettings();
    // Kept for the second login after a password change, when the account field may no longer hold
    // what was sent.
    sentAccount_ = account;
    send_userlogin(userloginInput{account, password_.text(), kVersion});
    changeVerifyCode();
    password_.setText(L"");
    code_.setText(L"");
}

void CQvSpotLogin::onCancel() {
    writeSettings();
    // Listeners hear 2 while the dialog is still open. The picture is renewed before it is hidden,
    // so a kept dialog comes back with a new code.
    login_result(2);
    changeVerifyCode();
    close(plat::IDCANCEL);
}

// Handles two kinds of reply and ignores the rest. For a login, a RETCODE of 0 or less is a
// refusal and leaves the dialog open for another try. With RETCODE 1 and CHG_PWD 1 the password
// form runs; once confirmed, a second login is sent and the method returns. The reply to that one,
// with RETCODE 1 and CHG_PWD 0, passes both tests, closes the dialog and reports 1.
void CQvSpotLogin::onLoginResult(int kind) {
    if (kind == kUserLogin) {
        userloginOutput session;
        QueryResult::instance()->get_session(session);
        if (session.RETCODE <= 0) {
            tell(*this, session.MESSAGE.empty()
                            ? std::wstring(L"登录失败，交易服务器没有说明原因，请稍后再试。")
                            : session.MESSAGE);
            return;
        }
        if (session.CHG_PWD == 1) {
            CModifyPassword change(&session);
            if (change.runModal(this) == plat::IDOK) {
                // The exchange keeps the session half open until a login with
                // the new password: log in again, and report success when that
                // reply arrives.
                send_userlogin(userloginInput{sentAccount_.empty() ? session.NAME : sentAccount_,
                                              change.newPassword(), kVersion});
                return;
            }
            tell(*this, L"您没有修改密码！系统将注销！", plat::MB_ICONWARNING);
            // The dialog stays open until the log-off reply arrives; the kUserLogoff branch below
            // then reports 2 and closes it.
            send_userlogoff(session);
            return;
        }
        // A successful reply that finds the dialog hidden neither closes nor reports anything.
        // close comes first, so listeners run after the dialog was hidden or its modal run told to
        // end.
        if (exists() && isVisible()) {
            close(plat::IDOK);
            login_result(1);
        }
        return;
    }
    if (kind == kUserLogoff) {
        ResultHeader logoff;
        QueryResult::instance()->get_logoff(logoff);
        if (logoff.RETCODE != 0) tell(*this, logoff.MESSAGE);
        login_result(2);
        close(plat::IDCANCEL);
    }
}

void CQvSpotLogin::onSetNet() {
    CSetNetDlg dialog;
    dialog.choice = serverChoice_;
    if (dialog.runModal(this) != plat::IDOK) return;
    serverChoice_ = dialog.choice;
    // With three servers, choices 0 to 2 pass; any other is still stored but leaves the server
    // address as it was.
    if (serverChoice_ >= 0 && static_cast<std::size_t>(serverChoice_) < servers_.size())
        QueryResult::instance()->set_server_address(plat::text::toGbk(servers_[serverChoice_]));
}

void CQvSpotLogin::paint() {
    plat::Canvas& c = *paintCanvas();
    const plat::Rect client = clientRect();
    c.fillRect(client, spot::look::kPanel);
    c.frameRect(client, spot::look::kFrame);
    c.setFont(spot::look::uiFont(40, plat::FW_BOLD));
    spot::look::label(c, {0, 6, client.right, 52}, L"登  录", spot::look::kTitle,
                      plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
    c.fillRect({16, 54, client.right - 16, 55}, spot::look::kFrame);
    c.fillRect({16, 55, client.right - 16, 56}, plat::rgb(44, 52, 66));
    c.setFont(spot::look::uiFont());
    for (const auto& l : kLabels)
        spot::look::label(c, {30, l.top, 106, l.top + 24}, l.label, spot::look::kText,
                          plat::DT_RIGHT | plat::DT_VCENTER | plat::DT_SINGLELINE);
    c.frameRect({kCodeRect.left - 1, kCodeRect.top - 1, kCodeRect.right + 1, kCodeRect.bottom + 1}, spot::look::kFrame);
    if (!image_.isNull()) c.drawImage(image_, kCodeRect.left, kCodeRect.top);
}

plat::LResult CQvSpotLogin::handleMessage(plat::Message& m) {
    switch (m.id) {
    case UM_LOGIN_RESULT: onLoginResult(static_cast<int>(m.wparam)); return 1;
    case plat::WM_PAINT: paint(); return 0;
    case plat::WM_LBUTTONDOWN:
        // A click on the picture asks for another code; the press still goes on to the base class.
        if (kCodeRect.contains(plat::pointFromLParam(m.lparam))) changeVerifyCode();
        break;
    case plat::WM_COMMAND: {
        const int id = plat::loWord(m.wparam);
        if (plat::hiWord(m.wparam) == plat::BN_CLICKED && m.lparam != 0) {
            if (id == plat::IDOK) {
                onOK();
                return 0;
            }
            if (id == plat::IDCANCEL) {
                onCancel();
                return 0;
            }
            if (id == kProtect) {
                changeStyleEdit();
                return 0;
            }
            if (id == kNetworkButton) {
                onSetNet();
                return 0;
            }
        }
        break;
    }
    default: break;
    }
    return Dialog::handleMessage(m);
}
