#pragma once
// The index-group association document of a commodity, fetched off the UI
// thread: "/IC_ToKMRJson/<id>.json" of the indicator web service, with its
// host name as the "Host:" header and a time-out of 10 s. The worker keeps
// only the latest request; its answer reaches the UI thread as a message
// posted to a hidden window of the fetcher, which then calls `arrived`
// (an empty body for a failed fetch).
//
// Threads: construct, request and destroy on the UI thread; the destructor
// stops and joins the worker (waiting for a transfer under way).

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// The address of the association document of a commodity.
std::string kmenu_AssociateUrl(std::uint32_t commodity);
// The document fetched now, on the calling thread; empty for commodity 0
// and on any failure.
std::string kmenu_FetchAssociate(std::uint32_t commodity);

class KMenuGroupFetch {
public:
    using Arrived = std::function<void(std::uint32_t commodity, const std::string& body)>;
    explicit KMenuGroupFetch(Arrived arrived);
    ~KMenuGroupFetch();
    KMenuGroupFetch(const KMenuGroupFetch&) = delete;
    KMenuGroupFetch& operator=(const KMenuGroupFetch&) = delete;

    void request(std::uint32_t commodity);
    // Whether a request is waiting or being fetched.
    bool busy() const;

private:
    class Receiver;
    void run();
    void deliver();

    Arrived arrived_;
    std::unique_ptr<Receiver> receiver_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::uint32_t pending_ = 0;
    bool has_pending_ = false;
    bool fetching_ = false;
    bool stop_ = false;
    std::deque<std::pair<std::uint32_t, std::string>> answers_;
    std::thread worker_;
};
