#pragma once
// The installation and peers the tour walks through: the demo world (a demo
// installation seeded afresh from the synthetic market, and every local peer
// on 127.0.0.1 run inside this process), whose values stay at hand for the
// tour's checks.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace testkit::world {
class World;
struct Quote;
}  // namespace testkit::world
namespace testkit::demo {
class DemoWorld;
}

namespace testkit::tour {

struct TourWorldOptions {
    // Simulated seconds per real second; 0 holds the clock, so that what the
    // tour checks cannot move under it.
    double speed = 0;
    // The simulation's instant at start (decimal YYYYMMDDhhmmss).
    std::uint64_t start = 20261211100000ULL;
    // The small world (seconds to seed) or the full one.
    bool smallWorld = true;
    // The installation's automatic sharing switch.
    bool autoShare = false;
};

class TourWorld {
public:
    // `folder`: the installation folder, made and seeded by start().
    TourWorld(std::filesystem::path folder, std::filesystem::path programFolder,
              TourWorldOptions options = {});
    ~TourWorld();  // stops
    TourWorld(const TourWorld&) = delete;
    TourWorld& operator=(const TourWorld&) = delete;

    // Seeds the folder afresh and starts every peer; false with the reason
    // in lastError().
    bool start();
    // Ends the data service this process started and every peer.
    void stop();

    const std::filesystem::path& folder() const { return folder_; }
    const world::World& world() const;
    // The quote of a goods at the market server's current instant.
    world::Quote quoteNow(std::uint32_t goods) const;
    const std::string& lastError() const { return error_; }
    // The IM server's client port (0 when it does not run).
    std::uint16_t xmppPort() const;
    // The demo world's peers (the spot exchange, the HTTP host) for the
    // steps' checks; null before start().
    demo::DemoWorld* demo() const { return demo_.get(); }

private:
    std::filesystem::path folder_;
    std::filesystem::path programFolder_;
    TourWorldOptions options_;
    std::unique_ptr<demo::DemoWorld> demo_;
    std::string error_;
};

}  // namespace testkit::tour
