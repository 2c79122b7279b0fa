/*
 * Runs a demo world for as long as the object lives: the constructor starts the world's process,
 * waits for its ready file and then edits the login list, and the destructor undoes this in
 * reverse. A failed step leaves its reason in error_ instead of throwing, so callers check that
 * before using the installation. The programs started from the installation are not held as
 * children here; they are found by name when they have to end.
 */
#include "demo_session.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "stale_processes.h"
#include "testkit/support/wait_for.h"

namespace fs = std::filesystem;

namespace startbench {
namespace {

// The programs of a start, the launcher first: once it has gone, nothing
// starts the others again.
const std::vector<std::string> kPrograms{"TalvorLogin", "Talvor", "Qv3W", "QirvoIMClient", "qvpop"};
// Kept apart from kPrograms so that endPrograms can leave it running between starts.
constexpr char kDataHost[] = "Feedhost";

// Swaps the first "off" element for an "on" one and leaves the other bytes as they are. False also
// covers an unreadable file, which reads as empty text, and a list without that element.
bool turnOnAutomaticSignIn(const fs::path& loginList) {
    std::ifstream in(loginList, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string off = "<autologin>0</autologin>";
    const std::size_t at = text.find(off);
    if (at == std::string::npos) return false;
    text.replace(at, off.size(), "<autologin>1</autologin>");
    std::ofstream out(loginList, std::ios::binary | std::ios::trunc);
    return static_cast<bool>(out << text);
}

}  // namespace

DemoSession::DemoSession(fs::path folder, const fs::path& programs) : folder_(std::move(folder)) {
    std::error_code ec;
    fs::create_directories(folder_, ec);
    const fs::path ready = folder_ / "ready";
    // The wait below ends on the ready file or on the process's death, so a world that fails early
    // does not use up the three minutes.
    if (!world_.start({(programs / "talvor-demo-world").string(), installation().string(), "--programs",
                       programs.string(), "--ready", ready.string()},
                      folder_, folder_ / "world.log")) {
        error_ = "talvor-demo-world could not be started from " + programs.string();
        return;
    }
    // Seeding takes seconds; far more on a loaded machine.
    if (!testkit::waitFor([&] { return fs::exists(ready) || !world_.running(); }, std::chrono::minutes(3),
                          std::chrono::milliseconds(20)) ||
        !fs::exists(ready)) {
        error_ = "the demo world did not start (see " + (folder_ / "world.log").string() + ")";
        return;
    }
    if (!turnOnAutomaticSignIn(installation() / "login" / "login.xml"))
        error_ = "automatic sign-in could not be set";
}

DemoSession::~DemoSession() {
    // The programs go first, while the peers they talk to still serve; the folder goes last, once
    // the world has ended and no longer writes to it.
    endPrograms(false);
    world_.terminate();
    if (!world_.wait(std::chrono::minutes(1))) {
        world_.kill();
        world_.wait();
    }
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

void DemoSession::endPrograms(bool keepDataHost) {
    std::vector<std::string> names = kPrograms;
    if (!keepDataHost) names.push_back(kDataHost);
    KillProcessesByNames(names, installation());
}

}  // namespace startbench
