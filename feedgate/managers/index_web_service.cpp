/*
 * Asks CStaticDataMgr for the address and the user at each call and keeps no copy; callers append
 * a path beginning with "/", which is why closing slashes are cut.
 */
#include "feedgate/managers/index_web_service.h"

#include "feedgate/managers/index_text.h"
#include "feedgate/store/static_data_mgr.h"

namespace fgindex {

std::string IndexServiceUrl() {
    const auto values = CStaticDataMgr::Instance().ReadStringTable("IndexWebServiceURL", false);
    std::string url = values.empty() ? std::string() : values.front();
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

std::string EncodedServiceUser() {
    const std::string user = CStaticDataMgr::Instance().UserName();
    if (user.empty() || user == "default") return {};
    return EncodeURIComponent(user);
}

}  // namespace fgindex
