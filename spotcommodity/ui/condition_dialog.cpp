/*
 * Edits one conditional order in a modal dialog and saves it to the condition store. form_ is the
 * working copy in between: setCode or setRecord has to fill it before runModal, onInitDialog
 * completes it and copies it into the controls, and the message handlers read the controls back
 * into it. The order price takes its own path through the price box, where priceMode holds the
 * chosen row or -1 for a typed number. onOK checks the form and then adds or modifies the record;
 * if there is a problem, the dialog stays open.
 */
#include "ui/condition_dialog.h"

#include <cwchar>

#include "conditions/condition_mgr.h"
#include "display/number_text.h"
#include "facade/spot_trade_mgr.h"
#include "panel/order_entry_rules.h"
#include "platform/text/text.h"
#include "platform/ui/message.h"
#include "ui/dialog_descriptions.h"
#include "ui/radio_group.h"
#include "ui/spot_look.h"
#include "ui/ui_messages.h"

namespace {

constexpr int kPriceKind = 3000;
constexpr int kComparison = 3002;
constexpr int kValidity = 3003;
constexpr int kThreshold = 3005;
constexpr int kCount = 3027;
constexpr int kQuantity = 3028;
constexpr int kTime = 3043;
constexpr int kThresholdSpin = 3011;
constexpr int kCountSpin = 3012;
constexpr int kPriceSpin = 3013;
constexpr int kQuantitySpin = 3014;
constexpr plat::Size kSize = spot::dialogPixels(3046);

// Captions that paint() draws straight onto the dialog. They are not child windows, so
// enableByKind cannot grey them.
const struct {
    const wchar_t* text;
    plat::Rect rect;
} kLabels[] = {{L"连续", {254, 56, 282, 80}},        {L"笔", {336, 56, 350, 80}},
               {L"时（本地时间）", {286, 120, 420, 144}}, {L"下单价格：", {350, 160, 470, 182}},
               {L"数量：", {350, 212, 470, 234}},       {L"有效期：", {12, 246, 70, 270}}};

plat::DateTime toDateTime(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

// std::tm counts years from 1900 and months from 0, so March 2024 goes in as 124 and 2.
std::time_t fromDateTime(const plat::DateTime& d) {
    std::tm local{};
    local.tm_year = d.year - 1900;
    local.tm_mon = d.month - 1;
    local.tm_mday = d.day;
    local.tm_hour = d.hour;
    local.tm_min = d.minute;
    local.tm_sec = d.second;
    // -1 lets mktime decide whether daylight saving applies. A fixed 0 would shift summer times by
    // an hour in zones that use it.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// The text must be a number as a whole: "12.5" passes, "12.5x" and "" do not. A failed call may
// still have changed out (12.5 in the second case), so callers use it only after true.
bool parseNumber(const std::wstring& text, double& out) {
    if (text.empty()) return false;
    wchar_t* end = nullptr;
    out = std::wcstod(text.c_str(), &end);
    return end != text.c_str() && *end == L'\0';
}

std::wstring fixed2(double value) { return spot::fixedText(value, 2); }

}  // namespace

CSet_ConditionDlg::CSet_ConditionDlg(CSpotTrade_Mgr* facade, CCondition_Mgr& store) : facade_(facade), store_(store) {
    // The drop-down of price kinds hangs below the box.
    price_.dropAbove = false;
}

// The window goes first, while the controls and radio groups still exist; members are destroyed
// after this body has run.
CSet_ConditionDlg::~CSet_ConditionDlg() { destroy(); }

// The two flags tell onInitDialog whether to keep the stored threshold and time or to put the
// market price and the current time in their place, so this has to run before runModal.
void CSet_ConditionDlg::setRecord(const ConditionRec& rec) {
    form_ = spot::formForRecord(rec, tookThreshold_, tookTime_);
}

int CSet_ConditionDlg::runModal(plat::Window* owner) { return doModal(owner, kSize, L"条件单设置"); }

// The radio groups are made in onInitDialog. Until then the pointers are null and these three
// accessors must not be called.
plat::Button& CSet_ConditionDlg::kindRadio(int index) { return kind_->radio(static_cast<std::size_t>(index)); }
plat::Button& CSet_ConditionDlg::directionRadio(int index) {
    return direction_->radio(static_cast<std::size_t>(index));
}
plat::Button& CSet_ConditionDlg::typeRadio(int index) { return type_->radio(static_cast<std::size_t>(index)); }

bool CSet_ConditionDlg::onInitDialog() {
    const plat::Font font = spot::look::uiFont();
    kind_ = std::make_unique<spot::RadioGroup>();
    kind_->createGroup(*this, {12, 50, 170, 150}, L"条件", {3019, 3020, 3021},
                       {L" 价格条件", L" 交易所开盘时", L" 时间到达 "});
    direction_ = std::make_unique<spot::RadioGroup>();
    direction_->createGroup(*this, {12, 160, 170, 236}, L"买卖", {3022, 3023}, {L"买入", L"卖出"});
    type_ = std::make_unique<spot::RadioGroup>();
    type_->createGroup(*this, {180, 160, 340, 262}, L"类型", {3025, 3026, 3024}, {L"开仓", L"平仓", L"平今"});
    priceKind_.create(*this, kPriceKind, {180, 56, 250, 80}, plat::CBS_DROPDOWNLIST);
    count_.create(*this, kCount, {284, 56, 320, 80}, plat::ES_NUMBER);
    comparison_.create(*this, kComparison, {352, 56, 398, 80}, plat::CBS_DROPDOWNLIST);
    threshold_.create(*this, kThreshold, {402, 56, 464, 80});
    time_.create(*this, kTime, {180, 120, 280, 144}, plat::DTS_TIMEFORMAT);
    // Starting at 2 January keeps fromDateTime above zero in zones ahead of UTC: midnight in UTC+8
    // gives 57600, while 1 January would give -28800.
    time_.setRange({1970, 1, 2}, {2099, 12, 31, 23, 59, 59});
    quantity_.create(*this, kQuantity, {355, 236, 460, 260}, plat::ES_NUMBER);
    validity_.create(*this, kValidity, {72, 246, 170, 270}, plat::CBS_DROPDOWNLIST);
    ok_.create(*this, plat::IDOK, {150, 292, 230, 318}, plat::BS_DEFPUSHBUTTON);
    ok_.setText(L"确定");
    cancel_.create(*this, plat::IDCANCEL, {250, 292, 330, 318});
    cancel_.setText(L"取消");
    for (plat::Control* c : std::initializer_list<plat::Control*>{&priceKind_, &count_, &comparison_, &threshold_,
                                                                  &time_, &quantity_, &validity_, &ok_, &cancel_})
        c->setFont(font);

    // The price box in place of the hidden order-price edit.
    price_.listHeight = 110;
    price_.dropList->list.backColor = plat::rgb(255, 255, 255);
    price_.dropList->list.borderColor = plat::rgb(222, 222, 222);
    price_.itemBackColor = plat::rgb(255, 255, 255);
    price_.itemSelBackColor = plat::rgb(209, 232, 255);
    price_.itemTextColor = plat::rgb(0, 0, 0);
    price_.itemSelTextColor = plat::rgb(0, 0, 0);
    price_.set_Rect({355, 184, 460, 208});
    price_.create_Spirit(this);
    // A spin is handed the box it steps, so the boxes are created first. The threshold and price
    // ranges set below hold until spinsOverLimits finds the commodity's own limits.
    countSpin_.create(*this, kCountSpin, {320, 56, 333, 80}, count_);
    thresholdSpin_.create(*this, kThresholdSpin, {464, 56, 477, 80}, threshold_);
    priceSpin_.create(*this, kPriceSpin, {460, 184, 473, 208}, price_.edit());
    quantitySpin_.create(*this, kQuantitySpin, {460, 236, 473, 260}, quantity_);
    countSpin_.setRange(1, 1000, 1);
    thresholdSpin_.setRange(0.001, 100000, 0.01);
    priceSpin_.setRange(0.001, 100000, 0.01);
    quantitySpin_.setRange(0.001, 100000, 1);
    price_.edit().setFont(font);
    for (const wchar_t* name : kPriceModeNames) price_.add_Item(plat::text::toGbk(name));
    // A picked row becomes priceMode and so ends the typed state. Negative rows are dropped,
    // because -1 in the form would mean a typed price.
    price_.connect_Selected([this] {
        const int sel = price_.dropList ? price_.dropList->list.curSel : 0;
        if (sel < 0) return;
        form_.priceMode = sel;
        rebuildHeader();
    });

    // Rows count from 0 but the names are used from 1, so row 0 shows name 1. form_.priceKind
    // holds the row, which is why price lookups pass priceKind + 1.
    for (int k = 1; k <= 3; ++k) priceKind_.addString(kPriceKindNames[static_cast<std::size_t>(k)]);
    comparison_.addString(L">=");
    comparison_.addString(L"<=");
    validity_.addString(L"当日有效");
    validity_.addString(L"永久有效");
    priceKind_.setCurSel(form_.kindIndex == 0 && tookThreshold_ ? form_.priceKind : 0);
    comparison_.setCurSel(tookThreshold_ ? form_.comparison : 0);
    validity_.setCurSel(0);
    // This reset comes before the price lookup below, which depends on it: with no stored
    // threshold the lookup asks for kind 1, matching the selected row 0.
    if (!tookThreshold_) form_.priceKind = 0;
    if (!tookTime_) form_.time = std::time(nullptr);

    if (facade_) {
        if (!tookThreshold_) form_.threshold = facade_->get_priceBycode(form_.code, form_.priceKind + 1);
        if (const GoodsInfoRecord* goods = facade_->get_CommodityInfo(form_.code)) form_.orderPrice = goods->SP_D;
        spinsOverLimits();
    }
    price_.set_curSel(form_.priceMode);
    writeControls();
    enableByKind();
    rebuildHeader();
    spot::modalShown(*this);
    return true;
}

// The quantity is written last because handleMessage answers its change with readControls. Written
// earlier, it could make the form take over boxes that are not filled yet.
void CSet_ConditionDlg::writeControls() {
    kind_->setValue(form_.kindIndex);
    direction_->setValue(form_.direction);
    type_->setValue(form_.orderType);
    count_.setText(std::to_wstring(form_.count));
    threshold_.setText(fixed2(form_.threshold));
    time_.setValue(toDateTime(form_.time));
    quantity_.setText(std::to_wstring(form_.quantity));
}

// Copies the controls into the form without judging them. A radio group with no choice keeps the
// old value, a combo box with no selection counts as row 0, and empty or unreadable numbers become
// 0 for onOK to check. priceMode and orderPrice are left alone, since they follow the price box.
void CSet_ConditionDlg::readControls() {
    if (kind_->value() >= 0) form_.kindIndex = kind_->value();
    form_.priceKind = std::max(0, priceKind_.curSel());
    form_.count = static_cast<int>(std::wcstol(count_.text().c_str(), nullptr, 10));
    form_.comparison = std::max(0, comparison_.curSel());
    double threshold = 0;
    form_.threshold = parseNumber(threshold_.text(), threshold) ? threshold : 0;
    form_.time = fromDateTime(time_.value());
    if (direction_->value() >= 0) form_.direction = direction_->value();
    if (type_->value() >= 0) form_.orderType = type_->value();
    form_.quantity = static_cast<int>(std::wcstol(quantity_.text().c_str(), nullptr, 10));
    form_.validity = std::max(0, validity_.curSel());
}

// Kind 0 uses the price row and kind 2 the time. Kind 1, the exchange opening, needs neither, so
// both are disabled.
void CSet_ConditionDlg::enableByKind() {
    const bool price = form_.kindIndex == 0;
    priceKind_.enable(price);
    comparison_.enable(price);
    count_.enable(price);
    threshold_.enable(price);
    time_.enable(form_.kindIndex == 2);
}

// The 46-pixel strip covers the title, which paint() draws between 6 and 44, so the controls below
// need no repaint. Without a facade the header keeps its last text.
void CSet_ConditionDlg::rebuildHeader() {
    if (!facade_) return;
    header_ = spot::conditionHeader(form_);
    invalidate({0, 0, kSize.cx, 46});
}

void CSet_ConditionDlg::spinsOverLimits() {
    const GoodsInfoRecord* goods = facade_ ? facade_->get_CommodityInfo(form_.code) : nullptr;
    if (!goods) return;  // the initial ranges stay
    // A SPREAD of zero or less gives no usable step for the arrows, so 1 is used instead.
    const double step = goods->SPREAD > 0 ? goods->SPREAD : 1;
    thresholdSpin_.setRange(goods->SP_D, goods->SP_U, step);
    thresholdSpin_.setPos(form_.threshold);
    priceSpin_.setRange(goods->SP_D, goods->SP_U, step);
    priceSpin_.setPos(form_.orderPrice);
}

// Picking another price kind replaces the threshold with the market price of that kind, even if
// the user had typed one. Without a facade the form's previous threshold is written back.
void CSet_ConditionDlg::thresholdFromMarket() {
    form_.priceKind = std::max(0, priceKind_.curSel());
    if (facade_) form_.threshold = facade_->get_priceBycode(form_.code, form_.priceKind + 1);
    spinsOverLimits();
    threshold_.setText(fixed2(form_.threshold));
}

// Text set before the dialog is visible is ignored. A row name is left to the selection handler,
// and unfinished input such as "12x" keeps the last good price. A complete number becomes the
// order price and sets priceMode to -1.
void CSet_ConditionDlg::priceTyped() {
    if (!isVisible()) return;
    const std::wstring text = price_.edit().text();
    if (text.empty() || spot::priceKindRow(text) >= 0) return;
    double value = 0;
    if (!parseNumber(text, value)) return;
    form_.orderPrice = value;
    form_.priceMode = -1;
    rebuildHeader();
}

void CSet_ConditionDlg::onOK() {
    readControls();
    // priceTyped skips empty and unreadable text, so the form may hold an older price. If 12.5 is
    // typed and then cleared, orderPrice stays 12.5 until this turns it into 0 for the check
    // below.
    if (form_.priceMode == -1) {
        double value = 0;
        form_.orderPrice = parseNumber(price_.edit().text(), value) ? value : 0;
    }
    int focus = 0;
    // An empty result means the form can be saved. Otherwise focus names the control to return to,
    // and leaving before endDialog keeps the user's input.
    const std::wstring problem = spot::conditionFormProblem(form_, focus);
    if (!problem.empty()) {
        plat::messageBox(handle(), problem, L"条件单设置", plat::MB_OK);
        if (focus == kCount) count_.setFocus();
        if (focus == kThreshold) threshold_.setFocus();
        return;
    }
    ConditionRec rec = spot::conditionRecord(form_, facade_ ? facade_->default_ordernum : 1, std::time(nullptr));
    // Id 0 marks a new condition; any other id refers to one already in the store.
    if (rec.id == 0) store_.add_Condition(rec);
    else store_.modify_Condition(rec);
    endDialog(plat::IDOK);
}

void CSet_ConditionDlg::paint() {
    plat::Canvas& c = *paintCanvas();
    c.fillRect(clientRect(), spot::look::kPanel);
    // The large font is for the header alone. It is set back before the labels, which would
    // otherwise be drawn at 26 as well.
    c.setFont(spot::look::uiFont(26, 600));
    spot::look::label(c, {12, 6, kSize.cx - 12, 44}, header_, spot::look::kTitle);
    c.setFont(spot::look::uiFont());
    for (const auto& l : kLabels) spot::look::label(c, l.rect, l.text, spot::look::kText);
    c.fillRect({12, 282, kSize.cx - 12, 283}, spot::look::kFrame);
}

plat::LResult CSet_ConditionDlg::handleMessage(plat::Message& m) {
    switch (m.id) {
    case plat::WM_PAINT: paint(); return 0;
    case plat::WM_NOTIFY: {
        // A spin steps the number in its box; the box's change re-reads it.
        const auto* header = reinterpret_cast<const plat::NotifyHeader*>(m.lparam);
        // Notifications other than a spin step go to the base class.
        if (!header || header->code != plat::UDN_DELTAPOS) return Dialog::handleMessage(m);
        const auto& step = *reinterpret_cast<const plat::NotifyUpDown*>(header);
        switch (header->idFrom) {
        case kCountSpin: return countSpin_.onDeltaPos(step);
        case kThresholdSpin: return thresholdSpin_.onDeltaPos(step);
        case kPriceSpin: return priceSpin_.onDeltaPos(step);
        case kQuantitySpin: return quantitySpin_.onDeltaPos(step);
        default: return 0;
        }
    }
    case plat::WM_COMMAND: {
        const int id = plat::loWord(m.wparam);
        const std::uint32_t code = plat::hiWord(m.wparam);
        // In Win32 a menu command also carries code 0, the value of BN_CLICKED. The non-zero
        // lparam, the control's handle, shows that a button was clicked.
        if (code == plat::BN_CLICKED && m.lparam != 0) {
            if (id == plat::IDOK) {
                onOK();
                return 0;
            }
            if (id == plat::IDCANCEL) {
                onCancel();
                return 0;
            }
            readControls();
            // These are the ids of the condition group. readControls has to come first, because
            // enableByKind looks at form_.kindIndex and not at the buttons.
            if (id == 3019 || id == 3020 || id == 3021) enableByKind();
            return 0;
        }
        if (id == kPriceKind && code == plat::CBN_SELCHANGE) thresholdFromMarket();
        else if (id == CInputSpirit::kEditId && code == plat::EN_CHANGE) priceTyped();
        else if (id == kQuantity && code == plat::EN_CHANGE && ok_.exists()) {
            // ok_ is created after the controls that readControls reads, so the exists() test
            // above drops changes that arrive while they are still being made.
            readControls();
            double value = 0;
            form_.orderPrice = parseNumber(price_.edit().text(), value) ? value : 0;
            rebuildHeader();
        }
        return 0;
    }
    default: return Dialog::handleMessage(m);
    }
}
