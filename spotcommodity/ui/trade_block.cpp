/*
 * Turns what the user picks and types in the order-entry panel into orders for the facade. Control
 * notifications reach handleMessage and update shared members: the price kind, the order type, the
 * quantity and one price for each side. The captions, the info line and the order are built from
 * these; placeOrder takes the stored side prices and does not read the price box again.
 * createPanel has to run first, since it makes the controls the rest works on. Arriving results
 * are posted to the window, so the facade handles them in the window's own message handling.
 */
#include "ui/trade_block.h"

#include <algorithm>
#include <cwchar>

#include "conditions/condition_mgr.h"
#include "conditions/condition_rules.h"  // displayCode
#include "facade/spot_trade_mgr.h"
#include "pages/query_copies.h"
#include "panel/order_entry_rules.h"
#include "platform/text/text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/message.h"
#include "store/query_result.h"
#include "ui/condition_dialog.h"
#include "ui/spot_look.h"
#include "ui/ui_messages.h"

namespace {

constexpr int kCommodity = 3000;
constexpr int kType = 3002;
constexpr int kPrice = 3005;
constexpr int kBuy = 3013;
constexpr int kSell = 3017;
constexpr int kReset = 3025;
constexpr int kCondition = 3026;
constexpr int kVolume = 3027;
constexpr int kPriceSpin = 3011;
constexpr int kVolumeSpin = 3016;
constexpr int kPicker = CInputSpirit::kEditId;  // the price picker's box (edit 3005 stays unused)
// placeOrder cuts a larger typed quantity down to this, which also keeps the conversion from long
// to int in range.
constexpr int kMaxVolume = 100000000;

// Dialog units of the panel's font to pixels (6 x 12 base units).
constexpr plat::Rect dlu(int x, int y, int w, int h) { return {x * 3 / 2, y * 3 / 2, (x + w) * 3 / 2, (y + h) * 3 / 2}; }

// Integer division rounds each edge down: this gives left 30, top 81, right 192 and bottom 94 (63
// * 3 / 2 is 94.5). updateInfoLine invalidates just this strip, so the text has to stay inside it.
constexpr plat::Rect kInfoRect = dlu(20, 54, 108, 9);

const struct {
    const wchar_t* text;
    plat::Rect rect;
} kLabels[] = {{L"商品代码：", dlu(11, 16, 43, 14)},
               {L"价    格：", dlu(14, 36, 43, 14)},
               {L"数    量：", dlu(14, 66, 43, 14)},
               {L"类    型：", dlu(13, 88, 40, 13)}};

plat::Rect shifted(plat::Rect r, int dx) {
    r.left += dx;
    r.right += dx;
    return r;
}

}  // namespace

CTrade_Block::CTrade_Block(CSpotTrade_Mgr& facade, spot::QueryCopies& pages) : facade_(facade), pages_(pages) {}

// Disconnecting comes first so that later results are not posted to a window that is going away.
// The window is destroyed here, not left to the base class, because during this body messages
// still reach this class's handleMessage and the controls still exist.
CTrade_Block::~CTrade_Block() {
    connection_.disconnect();
    destroy();
}

bool CTrade_Block::createPanel(plat::Window& host) {
    if (!create(&host, plat::Rect::fromSize(0, 0, kSize.cx, kSize.cy), plat::ws::Child)) return false;
    buildControls();
    price_ = 0;
    volumeValue_ = 0;
    // A wide starting range for both spins; spinOverLimits narrows the price spin once a known
    // commodity is shown.
    priceSpin_.setRange(0.001, 100000, 0.01);
    priceSpin_.setPos(price_);
    volumeSpin_.setRange(0.001, 100000, 1);
    volumeSpin_.setPos(volumeValue_);
    refillCommodities();
    if (commodity_.count() > 0) commodity_.setCurSel(0);
    updateControl();
    // This follows the refill, which may have stored market prices: the panel starts at zero on
    // both sides until a choice or a typed number supplies a price.
    buyPrice_ = sellPrice_ = 0;
    buy_.setText(spot::buyCaption(0, 2));
    sell_.setText(spot::sellCaption(0, 2));
    volume_.setText(std::to_wstring(volumeValue_));
    if (!connection_.connected()) {
        // The slot captures the handle and not the panel, so it touches no member on the thread
        // that raises the signal. The connected() test keeps a second createPanel call from adding
        // a second slot, which would post each result twice.
        const plat::Handle self = handle();
        connection_ = QueryResult::instance()->connect(
            [self](int kind) { plat::post(self, UM_SPOT_RESULT, static_cast<plat::WParam>(kind), 0); });
    }
    return true;
}

// Makes the boxes before the spins, because each spin is handed the edit it writes into; the
// picker's edit is passed on only after create_Spirit.
void CTrade_Block::buildControls() {
    const plat::Font font = spot::look::uiFont();
    commodity_.create(*this, kCommodity, dlu(55, 15, 66, 14), plat::CBS_DROPDOWN);
    // The price picker: the drop-down of price kinds hangs below the box.
    picker_.dropAbove = false;
    picker_.listHeight = 110;
    picker_.dropList->list.backColor = plat::rgb(255, 255, 255);
    picker_.dropList->list.borderColor = plat::rgb(222, 222, 222);
    picker_.itemBackColor = plat::rgb(255, 255, 255);
    picker_.itemSelBackColor = plat::rgb(209, 232, 255);
    picker_.itemTextColor = plat::rgb(0, 0, 0);
    picker_.itemSelTextColor = plat::rgb(0, 0, 0);
    // The price spin is placed from this same rectangle, written out again below, so both must
    // change together. It comes to left 83, top 52, right 174, bottom 73, and the spin takes the
    // 13 pixels from 174 to 187.
    picker_.set_Rect(shifted(dlu(52, 35, 61, 14), 5));
    picker_.create_Spirit(this);
    // Rows are added in the order of the price kinds, so a row number is the kind itself.
    // priceKindChosen and showPriceKind rely on that.
    for (int row = 0; row < spot::kPriceKindCount; ++row) picker_.add_Item(plat::text::toGbk(spot::priceKindText(row)));
    picker_.connect_Selected([this] { priceKindChosen(picker_.dropList->list.curSel); });
    volume_.create(*this, kVolume, dlu(52, 65, 61, 14), plat::ES_NUMBER);
    // The spins sit right of their boxes; the price spin writes into the picker's box.
    const plat::Rect box = shifted(dlu(52, 35, 61, 14), 5);
    priceSpin_.create(*this, kPriceSpin, {box.right, box.top, box.right + 13, box.bottom}, picker_.edit());
    const plat::Rect volumeBox = dlu(52, 65, 61, 14);
    volumeSpin_.create(*this, kVolumeSpin, {volumeBox.right, volumeBox.top, volumeBox.right + 13, volumeBox.bottom},
                       volume_);
    type_.create(*this, kType, dlu(54, 87, 66, 13), plat::CBS_DROPDOWNLIST);
    buy_.setSide(plat::rgb(72, 26, 32), plat::rgb(255, 110, 110));
    sell_.setSide(plat::rgb(22, 58, 36), spot::look::kSellText);
    buy_.create(*this, kBuy, dlu(15, 108, 47, 31), plat::BS_OWNERDRAW);
    sell_.create(*this, kSell, dlu(77, 108, 47, 31), plat::BS_OWNERDRAW);
    reset_.create(*this, kReset, dlu(16, 145, 44, 12));
    reset_.setText(L"复 位");
    condition_.create(*this, kCondition, dlu(79, 145, 44, 12));
    condition_.setText(L"条件单");
    for (plat::Control* c : std::initializer_list<plat::Control*>{&commodity_, &picker_.edit(), &volume_, &type_, &buy_,
                                                                  &sell_, &reset_, &condition_})
        c->setFont(font);
}

// Refilling drops the user's choice and goes back to the first type; typeIndex_ is set along with
// the list so that the next order carries the type shown.
void CTrade_Block::updateControl() {
    type_.resetContent();
    for (const std::wstring& text : spot::orderTypeTexts(facade_.name_ordertype)) type_.addString(text);
    type_.setCurSel(0);
    typeIndex_ = 0;
}

// Reads the text of the box and not the selected row, so a code typed by hand counts as well as a
// picked line.
std::wstring CTrade_Block::comboCode() const {
    return spot::codeOfLine(commodity_.windowText());
}

// Gives both sides the same price, as a typed number has no separate buy and sell value. Zero or
// less is shown in the captions but does not replace the stored side prices.
void CTrade_Block::setCaptions(double price) {
    const int d = facade_.get_decimalCommodity(comboCode());
    buy_.setText(spot::buyCaption(price, d));
    sell_.setText(spot::sellCaption(price, d));
    if (price > 0) buyPrice_ = sellPrice_ = price;
}

// Prices both sides by the current price kind. When pricesForKind yields nothing, both sides keep
// their earlier prices and the captions are written again from those, so the two sides change
// together or not at all.
void CTrade_Block::setSidePrices(const std::wstring& code) {
    const spot::MarketQuote quote{facade_.get_priceBycode(code, 2), facade_.get_priceBycode(code, 3),
                                  facade_.get_priceBycode(code, 1)};
    if (const auto prices = spot::pricesForKind(priceKind_, quote, pages_.commodity(code))) {
        buyPrice_ = prices->buy;
        sellPrice_ = prices->sell;
    }
    const int d = facade_.get_decimalCommodity(code);
    buy_.setText(spot::buyCaption(buyPrice_, d));
    sell_.setText(spot::sellCaption(sellPrice_, d));
}

void CTrade_Block::showPriceKind() {
    picker_.set_curSel(priceKind_);
}

// An empty list leaves the box and prices as they are. Otherwise the combo rows follow the list
// order, so a list index serves as a row number. The facade's current commodity is selected again;
// if it is not in the list, row 0 is taken, and among equal codes the last one wins. Order type
// and price kind are kept.
void CTrade_Block::refillCommodities() {
    auto& list = pages_.commodities().list;
    if (list.empty()) return;
    commodity_.resetContent();
    for (const GoodsInfoRecord& g : list) commodity_.addString(spot::commodityLine(g));
    int line = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (spot::displayCode(list[i].CO_I) == facade_.get_curCommodityCode()) line = static_cast<int>(i);
    commodity_.setCurSel(line);
    const std::wstring code = spot::displayCode(list[static_cast<std::size_t>(line)].CO_I);
    // The side prices must be set before the calls below: spinOverLimits puts the spin at the buy
    // price, and updateInfoLine works out the reference quantity from it.
    buyPrice_ = facade_.get_priceBycode(code, 3);
    sellPrice_ = facade_.get_priceBycode(code, 2);
    const int d = facade_.get_decimalCommodity(code);
    buy_.setText(spot::buyCaption(buyPrice_, d));
    sell_.setText(spot::sellCaption(sellPrice_, d));
    spinOverLimits(code);
    showPriceKind();
    updateInfoLine();
    volume_.setText(std::to_wstring(volumeValue_));
}

// An unknown code leaves the spin with its previous range and position.
void CTrade_Block::spinOverLimits(const std::wstring& code) {
    if (const GoodsInfoRecord* goods = pages_.commodity(code)) {
        priceSpin_.setRange(goods->SP_D, goods->SP_U, goods->SPREAD);
        priceSpin_.setPos(buyPrice_);
    }
}

// Brings the panel in line with the code in the box. `reset` also frees both buttons and returns
// to the first order type and price kind; `move_members` writes the stored quantity back into its
// box. While a code is being typed, both are false and the early return ignores text that does not
// yet name a known commodity.
void CTrade_Block::commodityChosen(bool reset, bool move_members) {
    const std::wstring code = comboCode();
    if (!pages_.commodity(code)) return;
    if (reset) {
        buy_.enable(true);
        sell_.enable(true);
        typeIndex_ = 0;
        type_.setCurSel(0);
        priceKind_ = 0;
    }
    // Runs after the reset above because it prices by priceKind_, and before the spin and the info
    // line because both use the buy price it stores.
    setSidePrices(code);
    spinOverLimits(code);
    showPriceKind();
    updateInfoLine();
    // volumeValue_ is the stored quantity, not the text in the box: typing alone does not change
    // it, as placeOrder is what reads the box.
    if (move_members) volume_.setText(std::to_wstring(volumeValue_));
}

// Both codes are compared in display form, so the caller may pass either form. A code that is not
// listed falls back to row 0, and the panel is reset in either case.
void CTrade_Block::selectCommodity(const std::wstring& server_or_display) {
    const std::wstring code = spot::displayCode(server_or_display);
    const auto& list = pages_.commodities().list;
    int line = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (spot::displayCode(list[i].CO_I) == code) line = static_cast<int>(i);
    if (commodity_.count() > 0) commodity_.setCurSel(line);
    commodityChosen(true, true);
}

// The kind is kept even when no row is selected; it then takes effect the next time setSidePrices
// runs.
void CTrade_Block::priceKindChosen(int row) {
    if (row < 0 || row >= spot::kPriceKindCount) return;
    priceKind_ = row;
    if (commodity_.curSel() >= 0) setSidePrices(comboCode());
}

void CTrade_Block::priceTyped() {
    // Changes to the box while the panel is hidden are not user input and must not alter the
    // prices.
    if (!isVisible()) return;
    const std::wstring text = picker_.edit().text();
    // The box holds the name of a price kind. Its prices were set by setSidePrices, so they are
    // left alone here.
    if (spot::priceKindRow(text) >= 0) {
        updateInfoLine();
        return;
    }
    // An emptied box brings the captions back to the last number typed.
    if (text.empty()) {
        setCaptions(price_);
        return;
    }
    // The whole text has to be a number: "12.5" leaves `end` at the terminator and is taken, while
    // "12.5a" stops at the a and is dropped.
    wchar_t* end = nullptr;
    const double value = std::wcstod(text.c_str(), &end);
    if (end == text.c_str() || *end != L'\0') return;  // not a number: nothing changes
    price_ = value;
    setCaptions(value);
    updateInfoLine();
}

// Frees both buttons again, since fillOrder may have disabled one. A selection of -1 keeps the
// previous type.
void CTrade_Block::typeChosen() {
    const int sel = type_.curSel();
    if (sel != typeIndex_ && sel >= 0) typeIndex_ = sel;
    buy_.enable(true);
    sell_.enable(true);
    updateInfoLine();
}

void CTrade_Block::focusField(int id) {
    focused_ = id;
    // No edit with the id kPrice is created, so the focus goes to the picker's box.
    if (id == kPrice) picker_.edit().setFocus();
    else volume_.setFocus();
}

// Direction 0 buys and any other value sells. The order goes out only after checkOrder accepts it
// and, if makesure_open is positive, the user confirms.
void CTrade_Block::placeOrder(int direction) {
    focused_ = 0;
    const std::wstring volumeText = volume_.text();
    wchar_t* end = nullptr;
    // Text without digits gives 0, as does a negative number; 250 stays 250 and 200000000 becomes
    // 100000000.
    const long typed = std::wcstol(volumeText.c_str(), &end, 10);
    volumeValue_ = typed < 0 ? 0 : typed > kMaxVolume ? kMaxVolume : static_cast<int>(typed);
    if (commodity_.windowText().empty()) return;
    const std::wstring code = comboCode();
    const double price = direction == 0 ? buyPrice_ : sellPrice_;
    const int decimals = facade_.get_decimalCommodity(code);
    const auto check = spot::checkOrder(price, volumeValue_, facade_.get_priceBycode(code, 1), pages_.commodity(code),
                                        decimals);
    // The message is shown before the focus moves, so the field gets the focus once the box is
    // closed.
    if (!check.message.empty()) plat::messageBox(handle(), check.message, L"提示", plat::MB_OK);
    switch (check.check) {
    case spot::OrderCheck::FocusPrice:
    case spot::OrderCheck::IllegalTick:
    case spot::OrderCheck::BelowLimit:
    case spot::OrderCheck::AboveLimit: focusField(kPrice); return;
    case spot::OrderCheck::FocusVolume: focusField(kVolume); return;
    case spot::OrderCheck::UnknownCommodity: return;
    case spot::OrderCheck::Ok: break;
    }
    const ordersubmit order = spot::buildPanelOrder(code, price, volumeValue_, direction, typeIndex_);
    if (facade_.makesure_open > 0 &&
        plat::messageBox(handle(), spot::orderConfirmation(code, order, facade_.name_ordertype), L"确认",
                         plat::MB_OKCANCEL) != plat::IDOK)
        return;
    // The order is a local variable, so the pointer is valid only during this call. The quantity
    // is cleared after it; a failed check or a declined confirmation returns earlier and keeps the
    // quantity for another try.
    facade_.open_Order(&order);
    volumeValue_ = 0;
    volume_.setText(L"0");
}

// Types 1 and 2 show the held volumes, the others a reference quantity at the buy price. Without
// the commodity's record or the fund record the old text stays.
void CTrade_Block::updateInfoLine() {
    const std::wstring code = comboCode();
    if (typeIndex_ == 1 || typeIndex_ == 2) {
        long bought = 0, sold = 0;
        facade_.get_volPosition(code, bought, sold);
        info_ = spot::closingInfoLine(bought, sold);
    } else {
        const GoodsInfoRecord* goods = pages_.commodity(code);
        const InformationRecord* fund = pages_.fund();
        if (!goods || !fund) return;
        info_ = spot::openingInfoLine(spot::referenceQuantity(*goods, buyPrice_, fund->UF));
    }
    invalidate(kInfoRect, true);
}

void CTrade_Block::fillOrder(const ordersubmit& order) {
    // Has to come first: it resets the type to 0 and enables both buttons, which would undo the
    // settings below.
    selectCommodity(order.COMMODITY_ID);
    // SETTLE_BASIS counts from 1 and the rows from 0, so 2 selects row 1. For that row only the
    // button of the order's own side stays enabled.
    typeIndex_ = order.SETTLE_BASIS - 1;
    type_.setCurSel(typeIndex_);
    if (typeIndex_ == 1) {
        buy_.enable(order.BUY_SELL == 1);
        sell_.enable(order.BUY_SELL != 1);
    }
    // A buy closes what was sold and a sell what was bought: with 5 bought and 3 sold, BUY_SELL 1
    // fills in 3.
    long bought = 0, sold = 0;
    facade_.get_volPosition(comboCode(), bought, sold);
    // A negative holding from the exchange is nothing to close.
    volumeValue_ = static_cast<int>(std::max(0L, order.BUY_SELL == 1 ? sold : bought));
    volumeSpin_.setRange(0.01, 100000, 1);
    volumeSpin_.setPos(volumeValue_);
    updateInfoLine();
    volume_.setText(std::to_wstring(volumeValue_));
}

void CTrade_Block::openConditionEditor() {
    CSet_ConditionDlg editor(&facade_, CCondition_Mgr::instance());
    editor.setCode(comboCode());
    editor.runModal(this);
}

void CTrade_Block::paint() {
    plat::Canvas& c = *paintCanvas();
    c.fillRect(clientRect(), spot::look::kPanel);
    c.setFont(spot::look::uiFont());
    spot::look::groupBox(c, dlu(1, 0, 134, 161), L"委  托");
    for (const auto& l : kLabels) spot::look::label(c, l.rect, l.text, spot::look::kText);
    spot::look::label(c, kInfoRect, info_, typeIndex_ == 0 ? spot::look::kBuy : spot::look::kSellText,
                      plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
}

plat::LResult CTrade_Block::handleMessage(plat::Message& m) {
    switch (m.id) {
    case UM_SPOT_RESULT: facade_.signal_CallBack(static_cast<int>(m.wparam)); return 1;
    case plat::WM_PAINT: paint(); return 0;
    case plat::WM_NOTIFY: {
        // The spins step the number in their box; the box's change does the rest.
        const auto* header = reinterpret_cast<const plat::NotifyHeader*>(m.lparam);
        // This test must precede the cast below, because only this notification carries the larger
        // NotifyUpDown structure.
        if (!header || header->code != plat::UDN_DELTAPOS) return 0;
        const auto& step = *reinterpret_cast<const plat::NotifyUpDown*>(header);
        if (header->idFrom == kPriceSpin) return priceSpin_.onDeltaPos(step);
        if (header->idFrom == kVolumeSpin) return volumeSpin_.onDeltaPos(step);
        return 0;
    }
    case plat::WM_COMMAND: {
        const int id = plat::loWord(m.wparam);
        const std::uint32_t code = plat::hiWord(m.wparam);
        if (code == plat::BN_CLICKED) {
            if (id == kBuy) placeOrder(0);
            else if (id == kSell) placeOrder(1);
            else if (id == kReset) commodityChosen(true, true);
            else if (id == kCondition) openConditionEditor();
            return 0;
        }
        if (id == kCommodity && code == plat::CBN_SELCHANGE) commodityChosen(false, true);
        else if (id == kCommodity && code == plat::CBN_EDITCHANGE) commodityChosen(false, false);
        else if (id == kType && code == plat::CBN_SELCHANGE) typeChosen();
        else if (id == kPicker && code == plat::EN_CHANGE) priceTyped();
        return 0;
    }
    default: return Window::handleMessage(m);
    }
}
