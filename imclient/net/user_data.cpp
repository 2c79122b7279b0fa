/*
 * Fetches a user's record from the configured server and turns the XML reply into named fields.
 * FetchUserData builds the address, sends the request and has parseRecord read the reply. The
 * callback's last argument is true on failure, and the record is then empty.
 */
#include "net/user_data.h"

#include <cstdio>
#include <memory>

#include "core/app_options.h"
#include "core/foundation.h"
#include "core/xml_document.h"
#include "net/ui_dispatcher.h"
#include "net/web_request.h"
#include "text/text.h"

std::string UserDataAddress(const std::wstring& user, int type) {
    std::string base = plat::text::toUtf8(GetAppOption(L"UserDataServer"));
    if (base.empty()) return {};
    if (base.find("://") == std::string::npos) base = "https://" + base;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/qirvoclient/getuserforim.aspx?username=" + UrlEncode(user) + "&type=" + std::to_string(type);
}

namespace {

bool parseRecord(const std::wstring& body, UserDataRecord& record) {
    utils::CXmlDocument doc;
    try {
        doc.LoadXml(plat::text::toUtf8(body), "IM user data from the server");
    } catch (const utils::CXmlException& e) {
        std::fprintf(stderr, "[user data] refused: %s\n", e.what());
        return false;
    }
    // Only the root's direct children are read; when a name repeats, the last one wins.
    for (utils::CXmlNode n = doc.Root().FirstChild(); n; n = n.NextSibling())
        if (!n.GetName().empty()) record.fields[n.GetName()] = n.GetText();
    return true;
}

}  // namespace

void FetchUserData(const std::wstring& user, UserDataCallback callback) {
    if (!callback) return;
    const std::string address = UserDataAddress(user, 1);
    if (address.empty()) {
        // Posted rather than called, so the callback never runs before FetchUserData returns.
        utils::CAsyncFuncWndDispatcherImpl::Instance().Post(
            [callback, user] { callback(UserDataRecord{}, user, true); });
        return;
    }
    auto request = GetWebRequestFactory().CreateRequest(
        [callback, user](const utils::THttpResponseResult& result) {
            UserDataRecord record;
            // The body is parsed only after a successful transfer with status 200.
            const bool ok = result.errorCode == 0 && result.status == 200 && parseRecord(result.body, record);
            callback(ok ? record : UserDataRecord{}, user, !ok);
        },
        "", 0);
    request->Send(address, utils::kHttpGet);
}
