// Drives dispatch_reply with arbitrary reply bodies. Requests the readers
// queue are dropped after each input: no request thread runs here.
#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/operations.h"
#include "transport/exchange_timer.h"
#include "transport/request_queue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool noTimer = [] {
        spot::set_timer_thread_starter([] {});
        return true;
    }();
    (void)noTimer;
    std::int64_t retcode = -1;
    dispatch_reply(0, std::string(reinterpret_cast<const char*>(data), size), retcode);
    spot::flush_requests();
    return 0;
}
