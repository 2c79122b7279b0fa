#pragma once
// Result codes this program gives itself where the exchange gave none. They
// lie far below the exchange's own codes, so a window can tell a missing
// answer from a refusal.

#include <cstdint>
#include <string>

namespace spot {

// An order or cancel was sent and no readable answer came back: whether the
// exchange took it is unknown (the order lists are queried again).
inline constexpr std::int64_t kOutcomeUnknown = -99001;
// The request never left: the queue to an exchange that does not answer
// was full.
inline constexpr std::int64_t kRequestNotSent = -99002;
// A reply came that is empty or cannot be read (transport result).
inline constexpr std::int64_t kUnreadableReply = -99003;

inline bool isLocalResult(std::int64_t retcode) {
    return retcode == kOutcomeUnknown || retcode == kRequestNotSent || retcode == kUnreadableReply;
}

// What the user reads before the reason of a failed exchange.
inline constexpr const wchar_t* kExchangeFailed = L"与交易服务器通讯失败：";
// The installation lacks the exchange transport: nothing can be sent.
inline constexpr const wchar_t* kTradingUnavailable = L"交易通道未能加载，现货交易不可用，请重新安装软件。";

}  // namespace spot
