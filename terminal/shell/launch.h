#pragma once
// What the main program reads at start-up: its command line (the launcher's
// window handle and the launch marker) and the signed-in user it hands to
// the data service.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "feedgate/api/session_records.h"
#include "ui/types.h"

namespace shell {

// The whole command line: the arguments joined by single blanks.
std::string JoinCommandLine(const std::vector<std::string>& argv);
// The argument part of the command line (everything after the program).
std::string JoinArguments(const std::vector<std::string>& argv);

// The launch marker, case-sensitive, anywhere in the whole command line.
bool HasLaunchMarker(std::string_view commandLine);

// The launcher's window from the start of the argument part: leading
// blanks skipped, an optional sign, decimal digits up to the first other
// character; no digits give 0. Read as a full handle (process id and
// serial), saturating on overflow.
plat::Handle LauncherWindowFromArguments(std::string_view arguments);

// The signed-in user as the token file holds it (UTF-8 name, cookies as
// stored).
struct TokenUser {
    std::string name;
    std::string autoLoginCookie;
    std::string snapCookie;
};

// "LoginStateCookie=<auto>;SnapCookie=<snap>;"
std::string CookieLine(const TokenUser& user);

// The zero-filled record for the data service: the name in GBK, cut at a
// character boundary to 63 bytes; the cookie line when it fits in 1023
// bytes, else empty (a cut cookie would only be refused by the service).
stUserInfo MakeUserInfo(const TokenUser& user);

}  // namespace shell
