#include "user_record.h"

#include "text/text.h"
#include "token_files.h"

stUserInfo MakeUserInfo(const std::filesystem::path& tokenFile) {
    stUserInfo info{};
    plat::text::writeField(info.username, "default");
    const CTokenReader token(tokenFile);
    const std::string user = token.GetUserName();
    if (!user.empty()) plat::text::writeField(info.username, plat::text::utf8ToGbk(user));
    const std::string cookie = "LoginStateCookie=" + token.GetLoginStateCookie() + ";" +
                               "SnapCookie=" + token.GetSnapCookie() + ";";
    // A cookie line that does not fit would be sent cut in the middle of a
    // value; the data service then gets no cookie rather than a wrong one.
    if (cookie.size() < sizeof info.cookie) plat::text::writeField(info.cookie, cookie);
    return info;
}
