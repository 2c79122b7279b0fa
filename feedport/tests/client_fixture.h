#pragma once
// The fixture of the client tests: a fake host serving the pipe, a fresh
// TALVOR_HOME, and a host program that cannot be started, so that no test
// starts a real host by accident.

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "data_processor.h"
#include "fake_host.h"
#include "feedport.h"
#include "wait_for.h"

namespace feedport::test {

class ClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        usePrivateRuntimeFolder();
        home_ = std::make_unique<TempFolder>("home");
        ::setenv("TALVOR_HOME", home_->path().c_str(), 1);
        DataProcessor::Instance().launcher().setProgram(home_->path() / "no-host");
        // A host killed by an earlier test gives the pipe's lock back once
        // its last thread has ended.
        ASSERT_TRUE(testkit::waitFor([&] { return host_.start(); }));
    }
    void TearDown() override {
        FeedportFini();
        // The next test's hosts hear nothing of this test's user and fetches.
        DataProcessor::Instance().ForgetUserAndFetches();
        host_.stop();
    }

    std::unique_ptr<TempFolder> home_;
    FakeHost host_;
};

}  // namespace feedport::test
