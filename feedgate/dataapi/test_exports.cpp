// Test entry points that no module of the system calls.

#include <cstring>
#include <string>

#include "feedgate/api/feedgate_api.h"
#include "feedgate/dataapi/service_start.h"

using feedgate::dataapi::EnsureDataService;

namespace {

// The transfer description that TestUnit builds and drops.
struct TestTransfer {
    std::string url;
    char cookie[512] = {};
};

}  // namespace

// A fixed user without a session cookie: the indicator and cloud-pool
// refreshes run for this name against the configured services.
void testHistoryData() {
    EnsureDataService();
    stUserInfo user;
    std::strncpy(user.username, "test", sizeof user.username - 1);
    SetUserInfo(&user, false);
    UpdateUserIndex();
    FetchSubBlock(L"YXG");
    FetchSubBlock(L"YJY");
    UpdateCloudSelectStock();
}

// Builds a transfer description and discards it: nothing is sent, written
// or changed.
void TestUnit() {
    TestTransfer transfer;
    transfer.url = "http://127.0.0.1/test.html";
    std::strncpy(transfer.cookie, "session=test;", sizeof transfer.cookie - 1);
    (void)transfer;
}
