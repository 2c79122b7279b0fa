/*
 * Turns the start-up arguments into the launcher's window handle and the signed-in user into the
 * record for the data service. JoinArguments supplies the text that LauncherWindowFromArguments
 * parses, while HasLaunchMarker is meant for the whole line from JoinCommandLine. The functions
 * keep no state.
 */
#include "launch.h"

#include <limits>

#include "login/core/hand_over.h"
#include "text/text.h"

namespace shell {

// Arguments are joined without quoting, so a blank inside one can't be told from a separator
// afterwards.
std::string JoinCommandLine(const std::vector<std::string>& argv) {
    std::string line;
    for (std::size_t i = 0; i < argv.size(); ++i) line += (i ? " " : "") + argv[i];
    return line;
}

std::string JoinArguments(const std::vector<std::string>& argv) {
    std::string line;
    for (std::size_t i = 1; i < argv.size(); ++i) line += (i > 1 ? " " : "") + argv[i];
    return line;
}

bool HasLaunchMarker(std::string_view commandLine) {
    return commandLine.find(login::kLaunchMarker) != std::string_view::npos;
}

plat::Handle LauncherWindowFromArguments(std::string_view arguments) {
    std::size_t i = 0;
    while (i < arguments.size() && (arguments[i] == ' ' || arguments[i] == '\t')) ++i;
    bool negative = false;
    if (i < arguments.size() && (arguments[i] == '+' || arguments[i] == '-')) negative = arguments[i++] == '-';
    constexpr std::uint64_t kLimit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    std::uint64_t value = 0;
    for (; i < arguments.size() && arguments[i] >= '0' && arguments[i] <= '9'; ++i) {
        const unsigned digit = static_cast<unsigned>(arguments[i] - '0');
        // Tests before multiplying, so the product can't wrap. At 922337203685477580 a further 7
        // still gives the exact maximum, while an 8 saturates; once there, the value stays at the
        // limit.
        value = value > (kLimit - digit) / 10 ? kLimit : value * 10 + digit;
    }
    const std::int64_t signedValue = negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
    return static_cast<plat::Handle>(signedValue);
}

std::string CookieLine(const TokenUser& user) {
    return "LoginStateCookie=" + user.autoLoginCookie + ";" + "SnapCookie=" + user.snapCookie + ";";
}

stUserInfo MakeUserInfo(const TokenUser& user) {
    stUserInfo info{};
    plat::text::writeField(info.username, plat::text::utf8ToGbk(user.name));
    const std::string cookies = CookieLine(user);
    // Strictly less leaves room for the terminator; a longer line leaves the field zero-filled.
    if (cookies.size() < sizeof info.cookie) plat::text::writeField(info.cookie, cookies);
    return info;
}

}  // namespace shell
