/*
 * Holds the one table of data-API calls that the indicator menu uses, built from the Feedport
 * entries on first access.
 */
#include "menu_data_api.h"

#include <utility>

#include "feedgate/api/feedgate_api.h"

namespace {

KMenuDataApi& kmenuCurrentApi() {
    static KMenuDataApi api = feedportKMenuDataApi();
    return api;
}

}  // namespace

KMenuDataApi feedportKMenuDataApi() {
    KMenuDataApi api;
    api.getUserIndex = [](int kind) { return GetUserIndex(kind); };
    api.userIndexNoticeRegister = [](const UserIndexNoticeSlot& slot) { return UpdateUserIndexNoticeRegister(slot); };
    return api;
}

const KMenuDataApi& kmenuDataApi() { return kmenuCurrentApi(); }

// Assigns into the shared table, so references already returned by kmenuDataApi see the new
// entries.
void setKMenuDataApi(KMenuDataApi api) { kmenuCurrentApi() = std::move(api); }
