/*
 * Works out what the order panel shows and sends, in functions that keep no state between calls. A
 * price kind yields the prices of both sides, and the step yields the decimals used for captions
 * and the tick check. checkOrder then tests price and volume, and buildPanelOrder and
 * orderConfirmation turn the values into a record and its question. buildPanelOrder checks nothing
 * itself, so checkOrder has to return Ok first. The last functions word the info line, with an
 * estimate of the lots the funds can open.
 */
#include "panel/order_entry_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "conditions/condition_rules.h"  // displayCode
#include "display/number_text.h"

namespace spot {
namespace {

constexpr const wchar_t* kPriceKinds[kPriceKindCount] = {L"对手价", L"挂单价", L"最新价", L"涨停价", L"跌停价"};

std::wstring fixed(double value, int decimals) { return fixedText(value, decimals); }

}  // namespace

const wchar_t* priceKindText(int row) { return row >= 0 && row < kPriceKindCount ? kPriceKinds[row] : L""; }

int priceKindRow(const std::wstring& text) {
    for (int row = 0; row < kPriceKindCount; ++row)
        if (text == kPriceKinds[row]) return row;
    return -1;
}

// Row 0 takes the opposite quote, so a buy gets the offer and a sell the bid; row 1 swaps them.
// Only rows 3 and 4 read `goods`, so the first three work with a null record.
std::optional<SidePrices> pricesForKind(int row, const MarketQuote& quote, const GoodsInfoRecord* goods) {
    switch (row) {
    case 0: return SidePrices{quote.offer, quote.bid};
    case 1: return SidePrices{quote.bid, quote.offer};
    case 2: return SidePrices{quote.last, quote.last};
    case 3:
        if (!goods) return std::nullopt;
        return SidePrices{goods->SP_U, goods->SP_U};
    case 4:
        if (!goods) return std::nullopt;
        return SidePrices{goods->SP_D, goods->SP_D};
    default: return std::nullopt;
    }
}

int decimalsForStep(double spread) {
    if (!(spread > 0)) return 2;
    // A step beyond single precision has no decimals; converting it would
    // not give a float at all.
    if (spread > std::numeric_limits<float>::max()) return 0;
    // Using 9.999 instead of 10 keeps a power-of-ten step just under the next whole logarithm:
    // 0.01 gives 999.9, whose log10 of about 2.99996 is cut to 2 decimals. A step of 0.5 gives
    // 19.998 and so 1 decimal.
    const float q = 9.999f / static_cast<float>(spread);
    // A step so small that q leaves single precision shows 2 decimals, as
    // a step that is not positive does.
    if (!std::isfinite(q)) return 2;
    if (!(q > 0)) return 0;
    return static_cast<int>(static_cast<float>(std::log10(q)));
}

int spinDecimals(double step) {
    if (!(step > 0)) return 0;
    // A step of 0.05 gives log10(199.98), about 2.3, so 2 places. The cap below is applied before
    // the cast because converting an infinite double to int is undefined.
    const double digits = std::log10(9.999 / step);
    // A step so fine that 9.999 / step is infinite shows the most places.
    return digits > 0 ? static_cast<int>(std::min(digits, double{kMaxDecimals})) : 0;
}

// A price of 0 or less leaves the first line blank but keeps the dashes, so the caption still
// spans three lines.
std::wstring buttonPriceText(double price, int decimals) {
    if (price > 10000000) return {};
    std::wstring text;
    if (price > 0) text = fixed(price, decimals);
    return text + L"\n------\n";
}

std::wstring buyCaption(double price, int decimals) {
    return price > 10000000 ? L"买  入" : buttonPriceText(price, decimals) + L"买  入";
}

std::wstring sellCaption(double price, int decimals) {
    return price > 10000000 ? L"卖  出" : buttonPriceText(price, decimals) + L"卖  出";
}

std::vector<std::wstring> orderTypeTexts(int name_ordertype) {
    if (name_ordertype == 0) return {L"开 仓", L"平 仓", L"平 今"};
    return {L"订    立", L"转    让", L"转让今日"};
}

// Without a blank, find returns npos and substr keeps the whole text.
std::wstring codeOfLine(const std::wstring& line) { return line.substr(0, line.find(L' ')); }

std::wstring commodityLine(const GoodsInfoRecord& goods) {
    std::wstring line = displayCode(goods.CO_I);
    if (line.size() < 10) line.append(10 - line.size(), L' ');
    return cellText(line + goods.CO_N);
}

bool priceOnTick(double price, double last, double tick, int decimals) {
    const double scale = std::pow(10.0, decimals);
    const double tickUnits = std::round(tick * scale);
    if (tickUnits == 0) return true;
    const double lastUnits = std::round(last * scale), priceUnits = std::round(price * scale);
    // Beyond 2^53 scaled prices are no longer whole units and their
    // difference no longer fits: such a price (or an infinite or missing
    // one) is not on any grid we can check, so it is refused.
    constexpr double kWhole = 9007199254740992.0;
    const auto whole = [](double units) { return std::fabs(units) < kWhole; };
    if (!whole(tickUnits) || !whole(lastUnits) || !whole(priceUnits)) return false;
    const long long distance = static_cast<long long>(lastUnits) - static_cast<long long>(priceUnits);
    return distance % static_cast<long long>(tickUnits) == 0;
}

OrderCheckResult checkOrder(double price, int volume, double last, const GoodsInfoRecord* goods, int decimals) {
    if (price <= kMinOrderPrice) return {OrderCheck::FocusPrice, {}};
    // Without a record the grid is 1.0, so an off-grid price reports IllegalTick before
    // UnknownCommodity. The null test has to stay ahead of the limit checks, which dereference
    // `goods`.
    const double tick = goods ? goods->SPREAD : 1.0;
    if (!priceOnTick(price, last, tick, decimals))
        return {OrderCheck::IllegalTick, L"您填写的价格不合法，请参照该品种的最小变动价位重新填写！！"};
    if (!goods) return {OrderCheck::UnknownCommodity, {}};
    if (price < goods->SP_D)
        return {OrderCheck::BelowLimit, L"该品种的委托价格不能小于" + fixed(goods->SP_D, 2) + L"，请重新填写！！"};
    if (price > goods->SP_U)
        return {OrderCheck::AboveLimit, L"该品种的委托价格不能大于" + fixed(goods->SP_U, 2) + L"，请重新填写！！"};
    if (volume <= 0) return {OrderCheck::FocusVolume, {}};
    return {};
}

// Settle basis, close mode and time flag come out as 1, 1, 0 for type 0, as 2, 1, 0 for type 1 and
// as 2, 2, 1 for type 2.
ordersubmit buildPanelOrder(const std::wstring& code, double price, int volume, int direction, int type_index) {
    ordersubmit order;
    order.COMMODITY_ID = L"99" + code;
    order.PRICE = price;
    order.QTY = volume;
    order.BUY_SELL = direction + 1;
    order.SETTLE_BASIS = type_index == 0 ? 1 : 2;
    order.CLOSEMODE = type_index == 2 ? 2 : 1;
    order.TIMEFLAG = type_index == 2 ? 1 : 0;
    return order;
}

std::wstring settleWord(int settle_basis, int name_ordertype) {
    if (name_ordertype == 1) return settle_basis == 1 ? L"订立" : L"转让";
    return settle_basis == 1 ? L"开仓" : L"平仓";
}

std::wstring orderConfirmation(const std::wstring& code, const ordersubmit& order, int name_ordertype) {
    return L"商品代码： " + code + L"\n商品价格： " + fixed(order.PRICE, 2) + L"    商品数量： " +
           std::to_wstring(order.QTY) + L"\n买卖方式： " + (order.BUY_SELL == 1 ? L"买入" : L"卖出") + L"      " +
           settleWord(order.SETTLE_BASIS, name_ordertype) + L"\n\n         确定下委托单吗？";
}

std::wstring closingInfoLine(long bought, long sold) {
    std::wstring line = L"可转让";
    if (bought > 0) {
        line += L"买量：" + std::to_wstring(bought);
        if (sold > 0) line += L"； 卖量：" + std::to_wstring(sold);
    } else if (sold > 0) {
        line += L"卖量：" + std::to_wstring(sold);
    } else {
        line += L"  无持仓";
    }
    return line;
}

// With CT_S 10, a price of 100 and TE_T 0.1 as a percentage, one lot is worth 1000 and its fee is
// 1; BMA 20 adds a margin of 200. Funds of 1000 divided by 201 give 4.97, so 4 lots. When FE_A is
// 2, TE_T is itself the fee of one lot.
long referenceQuantity(const GoodsInfoRecord& goods, double buy_price, double usable_funds) {
    const double amount = goods.CT_S * buy_price;
    const double fee = goods.FE_A == 2 ? goods.TE_T : amount * goods.TE_T / 100;
    const double divisor = fee + amount * goods.BMA / 100;
    if (!(divisor > 0)) return 0;
    const double lots = std::floor(usable_funds / divisor);
    if (!(lots > 0)) return 0;
    // Capped before the cast because long has only 32 bits on some platforms, and converting a
    // double outside its range is undefined.
    return lots > 2147483647.0 ? 2147483647L : static_cast<long>(lots);
}

std::wstring openingInfoLine(long quantity) { return L"参考可订立量:" + std::to_wstring(quantity < 0 ? 0 : quantity); }

}  // namespace spot
