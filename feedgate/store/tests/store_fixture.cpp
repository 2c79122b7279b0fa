/*
 * Builds and removes the install folder around each test. SetUp closes the registry and points the
 * path manager to a new folder before seeding it, then resets the services and the manager so that
 * nothing read from an earlier folder remains. TearDown closes connections before deleting the
 * files.
 */
#include "store_fixture.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdlib.h>
#include <string>

#include "feedgate/store/static_services.h"
#include "feedgate/store/store_log.h"
#include "qvutility.h"
#include "testkit/seed/seed.h"

// The world is built once and shared by all tests as a constant, so a test that wants changes
// copies from it.
const testkit::world::World& StoreTest::world() {
    static const testkit::world::World w(testkit::world::WorldConfig::small());
    return w;
}

void StoreTest::SetUp() {
    // mkdtemp writes the final name over the X characters, hence the modifiable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "talvor-store-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    g_dbmgr.CloseAllDB();
    g_dbmgr.SetReleaseWait(5000);
    CQvPathMgr::Instance().SetRootPath(root_);
    g_set_log_path("");
    ASSERT_TRUE(testkit::seed::writeInstall(world(), root_, testkit::seed::SeedOptions{}));
    fgstore::resetStoreServices();
    mgr().ResetState();
}

void StoreTest::TearDown() {
    g_dbmgr.CloseAllDB();
    mgr().ResetState();
    fgstore::setAlertSink(nullptr);
    fgstore::resetStoreServices();
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing during clean-up.
    std::filesystem::remove_all(root_, ec);
}

std::string StoreTest::readFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string StoreTest::errorLog() const {
    std::string text;
    std::error_code ec;
    // A missing Log folder yields an empty iteration, so no log reads as an empty text.
    for (const auto& entry : std::filesystem::directory_iterator(root_ + "/Log", ec))
        if (entry.path().string().ends_with(".di.err")) text += readFile(entry.path().string());
    return text;
}

void StoreTest::setUser(const std::string& name, const std::string& cookie) {
    stUserInfo user;
    std::strncpy(user.username, name.c_str(), sizeof user.username - 1);
    std::strncpy(user.cookie, cookie.c_str(), sizeof user.cookie - 1);
    mgr().SetUserInfo(&user, false);
}
