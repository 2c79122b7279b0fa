/*
 * Builds the settings dialog from two child pages that share one rectangle, with the tab deciding
 * which is shown. The trading page writes its controls straight into the facade whenever one
 * changes, so there is no separate saving step and OK only closes the dialog. name_ordertype links
 * the parts: it selects a wording radio, picks the captions of the close-mode group and makes the
 * facade update its own controls. Without a facade the page still opens, but only quick_order is
 * kept.
 */
#include "ui/settings_dialog.h"

#include <cwchar>

#include "facade/spot_trade_mgr.h"
#include "platform/ui/message.h"
#include "store/query_result.h"
#include "ui/dialog_descriptions.h"
#include "ui/modify_password_dialog.h"
#include "ui/radio_group.h"
#include "ui/spot_look.h"
#include "ui/ui_messages.h"

namespace {

constexpr int kTabs = 3001;
constexpr int kQuick = 3032;
constexpr int kQuantity = 3027;
constexpr int kConfirm = 3033;
constexpr int kFailure = 3034;
constexpr int kWordingOpen = 3021;
constexpr int kWordingSign = 3022;
constexpr int kCloseAny = 3023;
constexpr int kCloseTimed = 3024;
constexpr plat::Size kDialogSize = spot::dialogPixels(3038);
constexpr plat::Rect kPageRect{8, 34, 412, 252};

struct CloseModeTexts {
    const wchar_t* group;
    const wchar_t* any;
    const wchar_t* timed;
};
// Indexed by the wording: row 0 goes with "开仓/平仓", row 1 with "订立/转让".
constexpr CloseModeTexts kCloseModeTexts[2] = {{L"平仓方式", L"不指定平仓", L"指定时间平仓"},
                                               {L"转让方式", L"不指定转让", L"指定时间转让"}};

}  // namespace

// ---- The trading page --------------------------------------------------------------

CTradeSetting::CTradeSetting(CSpotTrade_Mgr* facade) : facade_(facade) {}

CTradeSetting::~CTradeSetting() { destroy(); }

bool CTradeSetting::createPage(plat::Window& parent, const plat::Rect& rect) {
    return createModeless(&parent, rect, L"", plat::ws::Child | plat::ws::Visible);
}

// Valid only once onInitDialog has made the groups; an index beyond the radios throws
// std::out_of_range from RadioGroup::radio.
plat::Button& CTradeSetting::wordingRadio(int index) { return wording_->radio(static_cast<std::size_t>(index)); }
plat::Button& CTradeSetting::closeModeRadio(int index) { return closeMode_->radio(static_cast<std::size_t>(index)); }
std::wstring CTradeSetting::closeModeCaption() const { return closeMode_ ? closeMode_->caption() : L""; }

bool CTradeSetting::onInitDialog() {
    const plat::Font font = spot::look::uiFont();
    quick_.create(*this, kQuick, {12, 12, 232, 34}, plat::BS_AUTOCHECKBOX);
    quick_.setText(L"  快捷下单功能的缺省下单数量");
    quantity_.create(*this, kQuantity, {236, 11, 300, 35}, plat::ES_NUMBER);
    confirm_.create(*this, kConfirm, {12, 44, 300, 66}, plat::BS_AUTOCHECKBOX);
    confirm_.setText(L"  下单后是否弹出确认对话框");
    failure_.create(*this, kFailure, {12, 76, 300, 98}, plat::BS_AUTOCHECKBOX);
    failure_.setText(L"  下单失败后是否使用对话框弹出错误");
    for (plat::Control* c : std::initializer_list<plat::Control*>{&quick_, &quantity_, &confirm_, &failure_})
        c->setFont(font);
    wording_ = std::make_unique<spot::RadioGroup>();
    // The order of the ids matters: the index of the checked radio is stored as name_ordertype, 0
    // for the first and 1 for the second.
    wording_->createGroup(*this, {12, 110, 196, 186}, L"界面显示", {kWordingOpen, kWordingSign},
                          {L"   开仓/平仓", L"   订立/转让"});
    closeMode_ = std::make_unique<spot::RadioGroup>();
    // Caption and texts stay empty here because setWording() fills them; it needs this group to
    // exist already.
    closeMode_->createGroup(*this, {206, 110, 392, 186}, L"", {kCloseAny, kCloseTimed}, {L"", L""});
    setWording();
    // The values into the controls; the quantity's EN_CHANGE must not read
    // the half-filled page back.
    filling_ = true;
    quick_.setChecked(quick_order != 0);
    if (facade_) {
        // Without filling_, this call would run readControls while the boxes below are still
        // unchecked, storing 0 in makesure_open and makesure_openfail before they are read.
        quantity_.setText(std::to_wstring(facade_->default_ordernum));
        confirm_.setChecked(facade_->makesure_open > 0);
        failure_.setChecked(facade_->makesure_openfail > 0);
        // Any nonzero value selects the second radio, so a stored 2 is written back as 1 by the
        // next readControls.
        wording_->setValue(facade_->name_ordertype == 0 ? 0 : 1);
        closeMode_->setValue(facade_->close_mode == 0 ? 0 : 1);
    }
    filling_ = false;
    return true;
}

void CTradeSetting::setWording() {
    // Without a facade the first row is used.
    const CloseModeTexts& t = kCloseModeTexts[facade_ && facade_->name_ordertype != 0 ? 1 : 0];
    closeMode_->setCaption(t.group);
    closeMode_->radio(0).setText(t.any);
    closeMode_->radio(1).setText(t.timed);
}

// Reads the whole page whichever control changed, so each control must already hold its proper
// value when this runs.
void CTradeSetting::readControls() {
    quick_order = quick_.isChecked() ? 1 : 0;
    if (!facade_) return;
    const std::wstring text = quantity_.text();
    wchar_t* end = nullptr;
    const long value = std::wcstol(text.c_str(), &end, 10);
    // The text must be a number to its end: "12" is accepted, "12a" stops at the "a". Empty text
    // needs its own test, because there end already points at the terminator.
    if (text.empty() || *end != L'\0') {
        // default_ordernum keeps its earlier value, and the settings below are still stored.
        plat::messageBox(handle(), L"请输入一个整数。", L"系统设置", plat::MB_OK | plat::MB_ICONWARNING);
    } else {
        facade_->default_ordernum = static_cast<int>(value);
    }
    facade_->makesure_open = confirm_.isChecked() ? 1 : 0;
    facade_->makesure_openfail = failure_.isChecked() ? 1 : 0;
    // value() is -1 when no radio is checked; the facade's setting is then left as it is.
    if (wording_->value() >= 0) facade_->name_ordertype = wording_->value();
    if (closeMode_->value() >= 0) facade_->close_mode = closeMode_->value();
}

void CTradeSetting::paint() { paintCanvas()->fillRect(clientRect(), spot::look::kPanel); }

plat::LResult CTradeSetting::handleMessage(plat::Message& m) {
    switch (m.id) {
    case plat::WM_PAINT: paint(); return 0;
    case plat::WM_COMMAND: {
        const int id = plat::loWord(m.wparam);
        const std::uint32_t code = plat::hiWord(m.wparam);
        // The edit box reports by EN_CHANGE, not by a click, so it is handled before the line that
        // drops other codes.
        if (id == kQuantity && code == plat::EN_CHANGE && !filling_) readControls();
        if (code != plat::BN_CLICKED) return 0;
        if (id == kQuick) quick_order = quick_.isChecked() ? 1 : 0;
        if (id == kConfirm || id == kFailure || id == kCloseAny || id == kCloseTimed) readControls();
        // The radios' parent is their RadioGroup, which passes their WM_COMMAND on to this page.
        if (id == kWordingOpen || id == kWordingSign) {
            // Must come before setWording(), which picks the captions from the name_ordertype
            // stored here; the other way round they would show the previous wording.
            readControls();
            setWording();
            // The panel's order types follow the wording.
            if (facade_) facade_->updateControl();
        }
        return 0;
    }
    default: return Dialog::handleMessage(m);
    }
}

// ---- The dialog ------------------------------------------------------------------------

CTrade_SettingDlg::CTrade_SettingDlg(CSpotTrade_Mgr* facade) : facade_(facade) {}

CTrade_SettingDlg::~CTrade_SettingDlg() {
    // The pages are children of this dialog, so they close their windows before the parent's goes.
    // password_ was also given the address of session_ and is gone before that member.
    trade_.reset();
    password_.reset();
    destroy();
}

int CTrade_SettingDlg::runModal(plat::Window* owner) { return doModal(owner, kDialogSize, L"系统设置"); }

bool CTrade_SettingDlg::onInitDialog() {
    tabs_.create(*this, kTabs, {8, 8, 412, 34});
    tabs_.setFont(spot::look::uiFont());
    tabs_.insertItem(0, L"交易设置");
    tabs_.insertItem(1, L"修改密码");
    ok_.create(*this, plat::IDOK, {170, 262, 250, 288}, plat::BS_DEFPUSHBUTTON);
    ok_.setText(L"确定");
    ok_.setFont(spot::look::uiFont());
    trade_ = std::make_unique<CTradeSetting>(facade_);
    // Set before createPage, because the page's onInitDialog copies quick_order into its check
    // box.
    trade_->quick_order = 1;
    trade_->createPage(*this, kPageRect);
    // Filled before the password page receives its address.
    QueryResult::instance()->get_session(session_);
    password_ = std::make_unique<CModifyPassword>(&session_);
    password_->createPage(*this, kPageRect);
    // Both pages lie on kPageRect, so one has to be hidden from the start.
    showPage(0);
    spot::modalShown(*this);
    return true;
}

void CTrade_SettingDlg::showPage(int index) {
    if (trade_) trade_->show(index == 0 ? plat::ShowCommand::Show : plat::ShowCommand::Hide);
    if (password_) password_->show(index == 1 ? plat::ShowCommand::Show : plat::ShowCommand::Hide);
    // Keeps the tab in step when the page is chosen by code. In Win32, setting the selection this
    // way sends no TCN_SELCHANGE, so the handler below does not call back into here.
    tabs_.setCurSel(index);
}

plat::LResult CTrade_SettingDlg::handleMessage(plat::Message& m) {
    switch (m.id) {
    case plat::WM_PAINT: {
        plat::Canvas& c = *paintCanvas();
        c.fillRect(clientRect(), spot::look::kPanel);
        // A line one pixel high, between the pages, which end at 252, and the OK button, which
        // starts at 262.
        c.fillRect({8, 256, 412, 257}, spot::look::kFrame);
        return 0;
    }
    case plat::WM_NOTIFY: {
        const auto* header = reinterpret_cast<const plat::NotifyHeader*>(m.lparam);
        // TCN_SELCHANGE arrives after the change, so curSel() is already the new tab.
        if (header && header->code == plat::TCN_SELCHANGE) showPage(tabs_.curSel());
        return 0;
    }
    case plat::WM_COMMAND:
        // Takes only a click that carries the button's handle; an IDOK command with lparam 0 goes
        // to Dialog.
        if (plat::loWord(m.wparam) == plat::IDOK && plat::hiWord(m.wparam) == plat::BN_CLICKED && m.lparam != 0) {
            endDialog(plat::IDOK);
            return 0;
        }
        return Dialog::handleMessage(m);
    default: return Dialog::handleMessage(m);
    }
}
