#include <cstring>

#include "quantcore/store/backtest/trade_records.h"

namespace {

// One row per kind; the short side's rows follow the long side's.
constexpr const wchar_t* kTradeKindLabels[kTradeKindCount] = {
    L"多头建仓", L"多头平仓", L"多头强制平仓", L"多头目标周期",
    L"多头止损平仓", L"多头目标利润", L"多头回落平仓", L"多头横盘平仓",
    L"空头建仓", L"空头平仓", L"空头强制平仓", L"空头目标周期",
    L"空头止损平仓", L"空头目标利润", L"空头回落平仓", L"空头横盘平仓",
};

}  // namespace

const wchar_t* trade_kind_label(int kind) {
    return kind >= 0 && kind < kTradeKindCount ? kTradeKindLabels[kind] : L"";
}

void copy_trade_code(char (&target)[32], const std::string& code) {
    std::memset(target, 0, sizeof target);
    std::memcpy(target, code.data(), code.size() < 31 ? code.size() : 31);
}
