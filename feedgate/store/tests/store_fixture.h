#pragma once
// A seeded install folder in a temporary directory for each test: the
// configuration, static and client databases of a small synthetic market,
// the registry closed and the static data manager reset.

#include <string>

#include <gtest/gtest.h>

#include "feedgate/store/db_mgr.h"
#include "feedgate/store/static_data_mgr.h"
#include "testkit/world/world.h"

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static const testkit::world::World& world();
    static CStaticDataMgr& mgr() { return CStaticDataMgr::Instance(); }
    // Everything written to the ".di.err" logs so far.
    std::string errorLog() const;
    std::string path(const std::string& relative) const { return root_ + relative; }
    void setUser(const std::string& name, const std::string& cookie = "");
    static std::string readFile(const std::string& path);

    std::string root_;
};
