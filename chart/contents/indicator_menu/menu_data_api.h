#pragma once
// The data-API calls of the indicator menu, in one table: the user's cloud
// indicator lists and their change notice. By default every entry calls
// Feedport; a test installs its own table and puts the default back.
//
// Threads: install a table only while no menu exists.

#include <functional>
#include <memory>

#include <boost/signals2/connection.hpp>

#include "feedgate/api/index_records.h"
#include "feedgate/api/signal_types.h"

struct KMenuDataApi {
    // The user's cloud indicators of a kind (1, 2); null when unknown.
    std::function<std::shared_ptr<stUserIndex>(int)> getUserIndex;
    // The notice that the user's indicator lists changed (fired on the data
    // API's own thread).
    std::function<boost::signals2::connection(const UserIndexNoticeSlot&)> userIndexNoticeRegister;
};

const KMenuDataApi& kmenuDataApi();
KMenuDataApi feedportKMenuDataApi();
void setKMenuDataApi(KMenuDataApi api);
