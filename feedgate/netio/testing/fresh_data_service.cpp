// Every test of a binary linking this gets a data service of its own: built
// before the test's fixture, destroyed after it, so no test sees the
// buffers, services or workers another test left behind. A fixture that
// needs the network starts it (DataService::Start) with its own channel.

#include <memory>

#include <gtest/gtest.h>

#include "feedgate/netio/data_service.h"

namespace {

class FreshDataService : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { _service = std::make_unique<DataService>(); }
    void OnTestEnd(const ::testing::TestInfo&) override { _service.reset(); }

private:
    std::unique_ptr<DataService> _service;
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshDataService);
    return true;
}();

}  // namespace
