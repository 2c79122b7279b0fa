#pragma once
// TestDns: a tiny DNS server on 127.0.0.1 (UDP) that answers A queries for
// the names it is given with 127.0.0.1 and every other name with NXDOMAIN,
// for the driver's fallback name servers.

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace testkit::driversim {

class TestDns {
public:
    explicit TestDns(std::set<std::string> names);
    ~TestDns();
    bool start();
    void stop();
    std::uint16_t port() const;
    int queries() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace testkit::driversim
