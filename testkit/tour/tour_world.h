#pragma once
// The installation and peers the tour walks through: an installation folder
// seeded from the synthetic market (the program folder's pages, skin and
// settings copied in) and the market-data server run inside this process on
// 127.0.0.1, its address written into the folder's wirelink.ini. The world's
// values stay at hand for the tour's checks.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace testkit::world {
class World;
struct Quote;
}
namespace testkit::marketsim {
class MarketSim;
}

namespace testkit::tour {

struct TourWorldOptions {
    // Simulated seconds per real second; 0 holds the clock, so that what the
    // tour checks cannot move under it.
    double speed = 0;
    // The simulation's instant at start (decimal YYYYMMDDhhmmss).
    std::uint64_t start = 20261211100000ULL;
};

class TourWorld {
public:
    // `folder`: the installation folder, made and seeded by start().
    TourWorld(std::filesystem::path folder, std::filesystem::path programFolder, TourWorldOptions options = {});
    ~TourWorld();  // stops
    TourWorld(const TourWorld&) = delete;
    TourWorld& operator=(const TourWorld&) = delete;

    // Seeds the folder and starts the market server; false with the reason
    // in lastError().
    bool start();
    // Ends the data service this process started and the market server.
    void stop();

    const std::filesystem::path& folder() const { return folder_; }
    const world::World& world() const { return *world_; }
    // The quote of a goods at the market server's current instant.
    world::Quote quoteNow(std::uint32_t goods) const;
    const std::string& lastError() const { return error_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path programFolder_;
    TourWorldOptions options_;
    std::unique_ptr<world::World> world_;
    std::unique_ptr<marketsim::MarketSim> market_;
    std::string error_;
};

}  // namespace testkit::tour
