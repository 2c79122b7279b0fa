#pragma once
// What the tests that run the real data path share: ending the data service
// this process uses (Feedport's side, then every Feedhost it started), and a
// freshly seeded small installation in the test's home folder. Header-only:
// only binaries that link Feedport include it.
#include <chrono>
#include <filesystem>
#include <signal.h>
#include <system_error>

#include "feedport.h"
#include "system/system.h"
#include "testkit/support/processes.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/wait_for.h"

namespace testkit {

// Ends Feedport and waits until no Feedhost child lives, asking first and
// killing only what does not end.
inline void endFeedhostService() {
    using namespace std::chrono_literals;
    FeedportFini();
    for (int pid : livingChildren("Feedhost")) ::kill(pid, SIGTERM);
    waitFor([] { return livingChildren("Feedhost").empty(); }, 10s);
    for (int pid : livingChildren("Feedhost")) ::kill(pid, SIGKILL);
    waitFor([] { return livingChildren("Feedhost").empty(); }, 10s);
}

// Empties `home` and seeds the small world's installation into it; true
// when the seed program succeeded.
inline bool seedSmallHome(const std::filesystem::path& home) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(home, ec)) std::filesystem::remove_all(entry.path(), ec);
    const auto seeded = plat::sys::runAndWait({(testBinFolder() / "talvor-seed").string(), home.string(), "--small"},
                                              std::chrono::seconds(120));
    return seeded.exitCode == 0;
}

}  // namespace testkit
