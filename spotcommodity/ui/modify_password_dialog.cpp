/*
 * Checks the three password fields, sends the change and handles the answer. onOK subscribes to
 * the result store before sending; the store's signal is turned into a posted UM_PASSWORD_RESULT,
 * and onResult then reads the outcome. sent_ holds the password awaiting an answer and becomes
 * accepted_ only on success. pageMode_ decides whether success clears the form or ends the dialog.
 */
#include "ui/modify_password_dialog.h"

#include "platform/ui/message.h"
#include "protocol/operation_table.h"
#include "protocol/operations.h"
#include "store/query_result.h"
#include "ui/dialog_descriptions.h"
#include "ui/spot_look.h"
#include "ui/ui_messages.h"

namespace {

constexpr int kOldEdit = 3027;
constexpr int kNewEdit = 3005;
constexpr int kConfirmEdit = 3008;
constexpr plat::Size kSize = spot::dialogPixels(3023);

// Shared by buildControls and paint, so each label lines up with its edit; the order must match
// the edits array there.
const struct {
    const wchar_t* label;
    int top;
} kFields[] = {{L"旧密码：", 20}, {L"新密码：", 54}, {L"确认密码：", 88}};

void ask(plat::Window& owner, const std::wstring& text) {
    plat::messageBox(owner.handle(), text, L"修改密码", plat::MB_OK | plat::MB_ICONQUESTION);
}

}  // namespace

CModifyPassword::CModifyPassword(const userloginOutput* session) : session_(session) {}

CModifyPassword::~CModifyPassword() {
    // Disconnected first so that no further result is posted to a window being destroyed.
    // Destroying it here, not in the base class, lets closing messages still find this class and
    // its members.
    connection_.disconnect();
    destroy();
}

int CModifyPassword::runModal(plat::Window* owner) { return doModal(owner, kSize, L"修改密码"); }

bool CModifyPassword::createPage(plat::Window& parent, const plat::Rect& rect) {
    // Must be set before the window is created, because onInitDialog reads it.
    pageMode_ = true;
    return createModeless(&parent, rect, L"", plat::ws::Child | plat::ws::Visible);
}

void CModifyPassword::buildControls() {
    plat::Edit* edits[] = {&old_, &new_, &confirm_};
    const int ids[] = {kOldEdit, kNewEdit, kConfirmEdit};
    for (int i = 0; i < 3; ++i) {
        edits[i]->create(*this, ids[i], {110, kFields[i].top, 270, kFields[i].top + 24}, plat::ES_PASSWORD);
        edits[i]->setFont(spot::look::uiFont());
    }
    ok_.create(*this, plat::IDOK, {110, 126, 200, 152}, plat::BS_DEFPUSHBUTTON);
    ok_.setText(L"确定");
    ok_.setFont(spot::look::uiFont());
}

bool CModifyPassword::onInitDialog() {
    buildControls();
    old_.setFocus();
    if (!pageMode_) spot::modalShown(*this);
    return true;
}

void CModifyPassword::onOK() {
    const std::wstring oldText = old_.text();
    const std::wstring newText = new_.text();
    const std::wstring confirmText = confirm_.text();
    // Each failed check returns before anything is sent. The later two leave the old password in
    // place, so only the new one has to be typed again.
    if (oldText.empty()) {
        ask(*this, L"没有填写旧密码！！");
        old_.setFocus();
        new_.setText(L"");
        confirm_.setText(L"");
        return;
    }
    if (newText.empty()) {
        ask(*this, L"没有填写新密码！！");
        new_.setFocus();
        new_.setText(L"");
        confirm_.setText(L"");
        return;
    }
    if (newText != confirmText) {
        ask(*this, L"两次输入的新密码不一致！！");
        new_.setText(L"");
        confirm_.setText(L"");
        new_.setFocus();
        return;
    }
    // Subscribes at the first valid attempt and keeps that connection for retries; a second one
    // would post every answer twice. The slot captures the window handle, not this, and only
    // posts, so the answer is handled from the message queue.
    if (!connection_.connected()) {
        const plat::Handle self = handle();
        connection_ = QueryResult::instance()->connect(
            [self](int kind) { plat::post(self, UM_PASSWORD_RESULT, static_cast<plat::WParam>(kind), 0); });
    }
    change_passwordInput request;
    userloginOutput session;
    // With no session the default-constructed record supplies the name and session fields.
    if (session_) session = *session_;
    request.USER_ID = session.NAME;
    request.OLD_PASSWORD = oldText;
    request.NEW_PASSWORD = newText;
    // The login answer's RETCODE serves as the session id.
    request.SESSION_ID = session.RETCODE;
    // Kept before sending, because the edits may have changed by the time the answer comes.
    sent_ = newText;
    send_change_password(request);
}

void CModifyPassword::onResult(int kind) {
    // The store announces other kinds of result through the same signal.
    if (kind != kChangePassword) return;
    ResultHeader result;
    QueryResult::instance()->get_password(result);
    // Any nonzero code is a failure: the server's message is shown, the old password stays and the
    // form remains open for another try.
    if (result.RETCODE != 0) {
        ask(*this, result.MESSAGE);
        new_.setText(L"");
        confirm_.setText(L"");
        return;
    }
    // The only assignment to accepted_, so newPassword() is empty until a change has succeeded.
    accepted_ = sent_;
    if (pageMode_) {
        old_.setText(L"");
        new_.setText(L"");
        confirm_.setText(L"");
        ask(*this, L"密码修改成功！！");
        return;
    }
    endDialog(plat::IDOK);
}

void CModifyPassword::paint() {
    plat::Canvas& c = *paintCanvas();
    c.fillRect(clientRect(), spot::look::kPanel);
    c.setFont(spot::look::uiFont());
    for (const auto& field : kFields)
        spot::look::label(c, {20, field.top, 108, field.top + 24}, field.label, spot::look::kText,
                          plat::DT_RIGHT | plat::DT_VCENTER | plat::DT_SINGLELINE);
}

plat::LResult CModifyPassword::handleMessage(plat::Message& m) {
    switch (m.id) {
    case UM_PASSWORD_RESULT: onResult(static_cast<int>(m.wparam)); return 1;
    case plat::WM_PAINT: paint(); return 0;
    case plat::WM_COMMAND:
        // A click on the default button comes with the button's handle.
        if (plat::loWord(m.wparam) == plat::IDOK && plat::hiWord(m.wparam) == plat::BN_CLICKED && m.lparam != 0) {
            onOK();
            return 0;
        }
        return Dialog::handleMessage(m);
    default: return Dialog::handleMessage(m);
    }
}
