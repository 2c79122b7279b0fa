#pragma once
// A temporary install folder whose static database holds only the tables
// written by the test (code_info, code_future_info, ...), with the database
// registry closed and the static data manager reset around each test.

#include <string>

#include <gtest/gtest.h>

class MgraStaticDbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs statements on the static database file (created when missing).
    void execStatic(const std::string& sql);
    // code_info and code_future_info as the static database defines them.
    void createCommodityTables();
    std::string errorLog() const;

    std::string root_;
};
