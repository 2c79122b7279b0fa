#pragma once
// The synchronous request worker: serves the URL-fetch requests (0x0C01)
// one after the other, fetching each address into the request's text and
// reporting the outcome as event notice 100.

#include <atomic>

#include "feedgate/wire/channels/network_io.h"

// Layout of the URL-fetch record behind the frame header.
namespace feedgate::channels::url_fetch {
inline constexpr std::size_t kCallerValue = 0;
inline constexpr std::size_t kRequestNumber = 4;
inline constexpr std::size_t kUrl = 8;
inline constexpr std::size_t kUrlSize = 1024;
inline constexpr std::size_t kTimeout = kUrl + kUrlSize;
inline constexpr std::size_t kSuccess = kTimeout + 4;
inline constexpr std::size_t kRecordSize = kSuccess + 1;
}  // namespace feedgate::channels::url_fetch

class NetworkIO::SyncRequestIO : public ptask {
public:
    // Starts the worker; it does nothing until its owner is set.
    SyncRequestIO();
    ~SyncRequestIO() override;
    void SetOwner(NetworkIO* owner) { _network_io.store(owner); }

protected:
    int svc() override;

private:
    std::atomic<NetworkIO*> _network_io{nullptr};
};
