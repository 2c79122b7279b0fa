#pragma once
// A tiny DNS server on 127.0.0.1 for the resolve-retry tests: it answers
// every A question with 127.0.0.1 and counts the questions.

#include <atomic>
#include <cstdint>
#include <thread>

namespace wiretest {

class DnsStub {
public:
    DnsStub();
    ~DnsStub();
    std::uint16_t port() const { return port_; }
    int questions() const { return questions_.load(); }

private:
    void run();
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> questions_{0};
    std::thread thread_;
};

}  // namespace wiretest
