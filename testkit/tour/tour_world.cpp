#include "tour_world.h"

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "feedport.h"
#include "system/system.h"
#include "testkit/marketsim/market_sim.h"
#include "testkit/support/processes.h"
#include "testkit/support/wait_for.h"
#include "testkit/world/world.h"

namespace testkit::tour {

namespace fs = std::filesystem;

namespace {

// What the programs read from their installation folder besides the seed:
// the theme, the column titles, the pages, the skin, the tab scripts and the
// shipped formulas.
constexpr const char* kInstalledParts[] = {"sys", "QvPage", "pixmaps", "Data/SysFml.fal"};

}  // namespace

TourWorld::TourWorld(fs::path folder, fs::path programFolder, TourWorldOptions options)
    : folder_(std::move(folder)), programFolder_(std::move(programFolder)), options_(options) {}

TourWorld::~TourWorld() { stop(); }

bool TourWorld::start() {
    std::error_code ec;
    fs::create_directories(folder_, ec);
    const auto seeded = plat::sys::runAndWait({(programFolder_ / "talvor-seed").string(), folder_.string(), "--small"},
                                              std::chrono::seconds(120));
    if (seeded.exitCode != 0) {
        error_ = "the installation folder could not be seeded (talvor-seed ended with " + std::to_string(seeded.exitCode) + ")";
        return false;
    }
    for (const char* part : kInstalledParts) {
        const fs::path from = programFolder_ / part;
        const fs::path to = folder_ / part;
        if (!fs::exists(from, ec)) continue;  // a part not built leaves its panes to show so
        fs::create_directories(to.parent_path(), ec);
        fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        if (ec) {
            error_ = std::string("not copied into the installation: ") + part;
            return false;
        }
    }
    world_ = std::make_unique<world::World>(world::WorldConfig::small());
    marketsim::SimConfig config;
    config.start_time = options_.start * 1000;
    config.speed = options_.speed;
    market_ = std::make_unique<marketsim::MarketSim>(*world_, config);
    if (!market_->start(0)) {
        error_ = "the market-data server did not start";
        return false;
    }
    std::ofstream(folder_ / "wirelink.ini") << "servers=127.0.0.1:" << market_->port()
                                           << "\nuser=" << config.user << "\npassword=" << config.password
                                           << "\nauth_type=1\n";
    return true;
}

void TourWorld::stop() {
    // The data service this process's connection started ends with it; a
    // Feedhost that does not is ended so that nothing outlives the tour.
    FeedportFini();
    for (int pid : livingChildren("Feedhost")) ::kill(pid, SIGTERM);
    waitFor([] { return livingChildren("Feedhost").empty(); }, std::chrono::seconds(20));
    for (int pid : livingChildren("Feedhost")) ::kill(pid, SIGKILL);
    waitFor([] { return livingChildren("Feedhost").empty(); }, std::chrono::seconds(10));
    if (market_) market_->stop();
    market_.reset();
}

world::Quote TourWorld::quoteNow(std::uint32_t goods) const { return world_->quoteAt(goods, market_->now()); }

}  // namespace testkit::tour
