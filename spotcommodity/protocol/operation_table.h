#pragma once
// The operation table of the exchange protocol: an operation's position is
// its result kind, the number under which its result is stored and that
// QueryResult's result_ready carries.

#include <array>
#include <string_view>

enum ResultKind : int {
    kNetwork = 0,
    kUserLogin = 1,
    kUserLogoff = 2,
    kCheckUser = 3,
    kChangePassword = 4,
    kFirmInfo = 5,
    kOrderSubmit = 6,
    kOrderCancel = 7,
    kQueryTrade = 8,
    kSysTimeQuery = 9,
    kMyOrderQuery = 10,
    kHoldingQuery = 11,
    kMyWeekOrderQuery = 12,
    kCommodityDataQuery = 13,
    kQueryCommodity = 14,
    kUnknownReply = 15,     // a reply whose name begins no operation
    kRefreshAll = 500,      // tells query pages to refill from every stored result
};

inline constexpr std::array<std::string_view, 15> kOperationNames = {
    "netword",       "userlogin",      "userlogoff",         "check_user",       "change_password",
    "firm_info",     "ordersubmit",    "ordercancel",        "querytrade",       "sys_time_query",
    "my_order_query", "holding_query", "my_weekorder_query", "commodity_data_query", "querycommodity",
};

// The first operation whose leading characters equal the whole name (an
// empty name finds kind 0); kUnknownReply when none does.
inline int lookupResultKind(std::string_view name) {
    for (std::size_t i = 0; i < kOperationNames.size(); ++i)
        if (kOperationNames[i].substr(0, name.size()) == name) return static_cast<int>(i);
    return kUnknownReply;
}
