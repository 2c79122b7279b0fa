#include "user_record.h"

#include "feedgate/common/http_session.h"
#include "text/text.h"
#include "token_files.h"

stUserInfo MakeUserInfo(const std::filesystem::path& tokenFile) {
    stUserInfo info{};
    plat::text::writeField(info.username, "default");
    const CTokenReader token(tokenFile);
    const std::string user = token.GetUserName();
    if (!user.empty()) plat::text::writeField(info.username, plat::text::utf8ToGbk(user));
    const std::string loginState = token.GetLoginStateCookie(), snap = token.GetSnapCookie();
    const std::string cookie = "LoginStateCookie=" + loginState + ";" + "SnapCookie=" + snap + ";";
    // A cookie line that does not fit would be sent cut in the middle of a
    // value, and a value with a ";" (a token written before such values were
    // refused) would add cookies of the passport's choosing: the data service
    // then gets no cookie rather than a wrong one.
    if (cookie.size() < sizeof info.cookie && feedgate::common::isCookieValue(loginState) &&
        feedgate::common::isCookieValue(snap))
        plat::text::writeField(info.cookie, cookie);
    return info;
}
