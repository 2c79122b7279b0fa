/*
 * Holds the test world and the data service as lazily built, process-wide objects and, on request,
 * fills an install from that world. Later calls of seedInstall find its static already set and do
 * nothing, so state left by one input is still there for the next.
 */
#include "seeded_install.h"

#include <cstdlib>
#include <string>

#include "feedgate/managers/commodity_data_mgr.h"
#include "feedgate/netio/data_service.h"
#include "feedgate/store/db_mgr.h"
#include "feedgate/store/static_data_mgr.h"
#include "fuzz_support.h"
#include "qvutility.h"
#include "testkit/seed/seed.h"

namespace fuzz {

const testkit::world::World& world() {
    static testkit::world::World w;
    return w;
}

DataService& dataService() {
    static auto* service = new DataService;
    return *service;
}

void seedInstall() {
    static const bool done = [] {
        dataService();
        const std::string root = (processHome() / "home").string();
        // The root path is set and the install written before the database is opened and the
        // managers load from it.
        CQvPathMgr::Instance().SetRootPath(root);
        testkit::seed::SeedOptions options;
        options.serviceBaseUrl = "http://127.0.0.1:9";  // nothing listens: downloads fail at once
        if (!testkit::seed::writeInstall(world(), root, options)) std::abort();
        g_dbmgr.GetConfigDB();
        CStaticDataMgr::Instance().ResetState();
        CCommodityDataMgr::Instance().LoadCommodityData();
        return true;
    }();
    (void)done;
}

// Returns 0 when the world has no such stock.
std::uint32_t worldStock() {
    for (const auto& c : world().commodities())
        if (c.market == 1 && c.kind == testkit::world::Kind::AShare) return c.id;
    return 0;
}

}  // namespace fuzz
