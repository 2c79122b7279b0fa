/*
 * Turns the outcome of an outside login into an account and a passport request. The record is
 * parsed into a stLoginUser, which can then be merged into the login list. These functions keep no
 * state of their own.
 */
#include "outside_login.h"

#include "file_helpers.h"

LoginRequest BuildThirdPassportRequest(const std::string& thirdPassport, const std::string& token,
                                       const std::string& from) {
    return {thirdPassport + "fromhost=QV_talvor",
            "access_token=" + UrlEncodeComponent(token) + "&from=" + UrlEncodeComponent(from)};
}

bool ParseAuthorisationRecord(const std::string& record, stLoginUser& user) {
    const auto context = record.find("context=");
    const auto reverse = record.find("reverse=");
    std::string r;
    // In "context=T;qq;u;p;reverse=" the marks are at 0 and 17, so substr(8, 9) yields
    // "T;qq;u;p;". Requiring reverse >= context + 8 keeps the unsigned length from wrapping.
    if (context != std::string::npos && reverse != std::string::npos &&
        reverse >= context + 8)
        r = record.substr(context + 8, reverse - context - 8);
    if (!r.empty() && r.back() == ';') r.pop_back();
    if (r.empty()) return false;
    std::string fields[4];
    std::size_t start = 0;
    // Missing trailing fields stay empty and do not make the record fail.
    for (int i = 0; i < 4 && start <= r.size(); ++i) {
        const auto semi = r.find(';', start);
        fields[i] = r.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
        if (semi == std::string::npos) break;
        start = semi + 1;
    }
    // The record's order is token, kind, user, password; the struct starts with user and password.
    user = stLoginUser{fields[2], fields[3], true, fields[0], fields[1]};
    return true;
}

void RememberOutsideUser(CLoginList& list, const stLoginUser& user) {
    stLoginUser found;
    if (list.FindUser(user.username, found, user.from)) {
        list.UpdateUser(user);
        return;
    }
    list.RemoveUsersFrom(user.from);
    list.AddUser(user);
}
