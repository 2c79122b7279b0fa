#pragma once
// The order-entry panel's rules without its windows: the price kinds, the
// button captions, the tick and limit checks, the order record, the
// confirmation question and the info line. The panel window only moves
// values between these functions and its controls.

#include <optional>
#include <string>
#include <vector>

#include "protocol/spot_records.h"

namespace spot {

// The five rows of the price picker, in row order.
inline constexpr int kPriceKindCount = 5;
const wchar_t* priceKindText(int row);
// The row whose text `text` is, or -1.
int priceKindRow(const std::wstring& text);

struct MarketQuote {
    double bid = 0;
    double offer = 0;
    double last = 0;
};

struct SidePrices {
    double buy = 0;
    double sell = 0;
};

// The prices a price kind sets; none for the limit rows without a commodity
// record or for a row outside the five.
std::optional<SidePrices> pricesForKind(int row, const MarketQuote& quote, const GoodsInfoRecord* goods);

// Price decimals of a commodity from its price step (2 for a step that is
// not positive or too small for single precision; 0 for one too large).
int decimalsForStep(double spread);
// Decimals a numeric spin shows for its step (at most kMaxDecimals).
int spinDecimals(double step);

// "<price>\n------\n" or empty (price above 10000000 or not positive).
std::wstring buttonPriceText(double price, int decimals);
std::wstring buyCaption(double price, int decimals);
std::wstring sellCaption(double price, int decimals);

// The order types of list 3002 for the facade's name_ordertype.
std::vector<std::wstring> orderTypeTexts(int name_ordertype);

// The display code of a combo line "%-10s%s": its text up to the first blank.
std::wstring codeOfLine(const std::wstring& line);
// "%-10s%s" of a commodity record.
std::wstring commodityLine(const GoodsInfoRecord& goods);

// Whether `price` lies on the tick grid through `last`. Prices are scaled by
// 10^decimals and rounded; a tick that scales to 0 cannot be checked and
// passes; a value that scales beyond 2^53 (or is not finite) fails.
bool priceOnTick(double price, double last, double tick, int decimals);

// What placing an order asks of the panel.
enum class OrderCheck {
    Ok,
    FocusPrice,       // price at most 0.001: focus only
    IllegalTick,      // message, then focus the price
    UnknownCommodity, // silently stops
    BelowLimit,       // message, then focus the price
    AboveLimit,       // message, then focus the price
    FocusVolume,      // volume not positive: focus only
};

struct OrderCheckResult {
    OrderCheck check = OrderCheck::Ok;
    std::wstring message;  // empty for the silent outcomes
};

OrderCheckResult checkOrder(double price, int volume, double last, const GoodsInfoRecord* goods, int decimals);

// The record a buy (direction 0) or a sell (1) click sends for the type
// index (0 open, 1 close, 2 close today).
ordersubmit buildPanelOrder(const std::wstring& code, double price, int volume, int direction, int type_index);

// The settle word of a settle basis for the facade's name_ordertype.
std::wstring settleWord(int settle_basis, int name_ordertype);
// The OK/Cancel question before a panel order goes out.
std::wstring orderConfirmation(const std::wstring& code, const ordersubmit& order, int name_ordertype);

// Info line for a closing type: what can be transferred.
std::wstring closingInfoLine(long bought, long sold);
// How many lots the usable funds open at `buy_price`; 0 when the divisor
// (fee plus margin of one lot) is not positive or the result is negative.
long referenceQuantity(const GoodsInfoRecord& goods, double buy_price, double usable_funds);
std::wstring openingInfoLine(long quantity);

}  // namespace spot
