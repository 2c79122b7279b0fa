#pragma once
// The prices a trade or an entry may take, in the order of the engine's
// price kinds 0 to 9: the signal bar's, then the following bar's.

namespace evaldesk {

inline constexpr const wchar_t* kTradePriceKinds[] = {L"本周期中价", L"本周期开盘价", L"本周期最高价", L"本周期最低价",
                                                      L"本周期收盘价", L"次周期中价", L"次周期开盘价", L"次周期最高价",
                                                      L"次周期最低价", L"次周期收盘价"};

}  // namespace evaldesk
