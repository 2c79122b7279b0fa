#pragma once
// Points this process's transport at a running market-data test server with
// its demo sign-in and short reconnect pauses, as in-process tests want it.
// Header-only: only the tests that link Wirelink include it.

#include <cstdint>

#include "wirelink.h"

namespace testkit::marketsim {

inline void connectWirelinkTo(std::uint16_t port) {
    wirelink::Settings settings;
    settings.servers = {{"127.0.0.1", port}};
    settings.user = "demo";
    settings.password = "demo";
    settings.backoff_min_ms = 20;
    settings.backoff_max_ms = 100;
    wirelink::configure(settings);
}

}  // namespace testkit::marketsim
