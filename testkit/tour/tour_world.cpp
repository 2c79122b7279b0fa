#include "tour_world.h"

#include <chrono>
#include <signal.h>
#include <thread>

#include "feedport.h"
#include "testkit/demo/demo_world.h"
#include "testkit/marketsim/market_sim.h"
#include "testkit/support/processes.h"
#include "testkit/support/wait_for.h"
#include "testkit/world/world.h"

namespace testkit::tour {

namespace fs = std::filesystem;

TourWorld::TourWorld(fs::path folder, fs::path programFolder, TourWorldOptions options)
    : folder_(std::move(folder)), programFolder_(std::move(programFolder)), options_(options) {}

TourWorld::~TourWorld() {
    stop();
}

bool TourWorld::start() {
    demo::DemoOptions o;
    o.smallWorld = options_.smallWorld;
    o.speed = options_.speed;
    o.start = options_.start;
    o.programs = programFolder_;
    o.autoShare = options_.autoShare;
    // The IM steps chat with the second demo user and post in the demo circle.
    o.withXmpp = true;
    demo_ = std::make_unique<demo::DemoWorld>(folder_, o);
    if (!demo_->seed(/*fresh=*/true) || !demo_->start()) {
        error_ = demo_->lastError();
        demo_.reset();
        return false;
    }
    return true;
}

namespace {

// Ends the programs of that name this process started that are still
// running: asked first, made to after `grace`.
void endChildren(const std::string& name, std::chrono::seconds grace) {
    for (int pid : livingChildren(name)) ::kill(pid, SIGTERM);
    waitFor([&] { return livingChildren(name).empty(); }, grace);
    for (int pid : livingChildren(name)) ::kill(pid, SIGKILL);
    waitFor([&] { return livingChildren(name).empty(); }, std::chrono::seconds(10));
}

}  // namespace

void TourWorld::stop() {
    // The data service this process's connection started ends with it; a
    // Feedhost that does not is ended so that nothing outlives the tour.
    FeedportFini();
    // The IM client the terminal started at its first showing reports to
    // the terminal's window, which the tour's own client took over for its
    // steps: nothing tells it that the terminal went.
    for (int pid : livingChildren("QirvoIMClient")) ::kill(pid, SIGTERM);
    // Every program and peer is asked to end at once and awaited together;
    // one after another, their ends added up.
    std::thread peers([this] {
        if (demo_) demo_->stop();
    });
    endChildren("Feedhost", std::chrono::seconds(20));
    endChildren("QirvoIMClient", std::chrono::seconds(10));
    peers.join();
    demo_.reset();
}

const world::World& TourWorld::world() const {
    return demo_->world();
}

world::Quote TourWorld::quoteNow(std::uint32_t goods) const {
    return demo_->world().quoteAt(goods, demo_->marketSim()->now());
}

std::uint16_t TourWorld::xmppPort() const {
    return demo_ ? demo_->ports().xmpp : 0;
}

}  // namespace testkit::tour
