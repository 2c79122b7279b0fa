// The data service as one owner: every service entry is wired by Start and
// none is left empty; Stop takes the requests away from the channel that
// ends; the fault sink installed at start writes the ".di.err" log.

#include "feedgate/netio/data_service.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "feedgate/api/fault_report.h"
#include "feedgate/managers/quote_data_mgr.h"
#include "netio_fixture.h"
#include "qvutility.h"

namespace {

using netiotest::ManagerTest;

bool lists(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST_F(ManagerTest, StartWiresEveryServiceEntry) {
    EXPECT_EQ(DataService::Installed()->UnsetServiceEntries(), std::vector<std::string>{});
}

TEST_F(ManagerTest, StopTakesTheRequestsAwayFromTheEndedChannel) {
    DataService& service = *DataService::Installed();
    service.Stop();
    mgr_ = nullptr;
    EXPECT_FALSE(service.Started());
    const auto unset = service.UnsetServiceEntries();
    EXPECT_TRUE(lists(unset, "NetworkIOMgr"));
    EXPECT_TRUE(lists(unset, "QuoteMgrServices.requestQuote"));
    EXPECT_TRUE(lists(unset, "HistoryServices.requestHistory"));
    // The managers stay, and asking them for data sends nothing anywhere.
    EXPECT_NE(CQuoteDataMgr::Instance().FetchQuote(netiotest::world().commodities().front().id), nullptr);

    startService();
    EXPECT_EQ(service.UnsetServiceEntries(), std::vector<std::string>{});
}

TEST_F(ManagerTest, ReportedFaultsGoToTheErrorLogOnceStarted) {
    g_set_log_path("");  // the install folder's Log/
    fgapi::resetFaultLimits();
    fgapi::reportFault("wire answer DATA_TEST", "body refused");

    char date[16];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%Y%m%d", &local);
    std::ifstream file(root_ + "/Log/" + date + ".di.err");
    ASSERT_TRUE(file.is_open());
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("dropped wire answer DATA_TEST: body refused"), std::string::npos) << text.str();
}

}  // namespace
