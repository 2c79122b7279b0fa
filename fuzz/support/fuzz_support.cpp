/*
 * Gives the process one temporary folder tree, turns the program's home and XDG variables towards
 * it, and writes scratch files there. A function-local static owns the tree: the first call of
 * processHome builds it, later calls return the same path, and its destructor removes it at normal
 * exit. A namespace-level reference makes that first call during static initialisation.
 */
#include "fuzz_support.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <system_error>

#include "testkit/support/loaded_path_manager.h"

namespace fuzz {
namespace {

struct Home {
    std::filesystem::path path;
    Home() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/talvor-fuzz-XXXXXX";
        // mkdtemp overwrites the six X characters in place, so the string then holds the real
        // folder name.
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern;
        for (const char* sub : {"home", "run", "config", "data"}) std::filesystem::create_directories(path / sub);
        std::filesystem::permissions(path / "run", std::filesystem::perms::owner_all);
        setenv("TALVOR_HOME", (path / "home").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (path / "run").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (path / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (path / "data").c_str(), 1);
        testkit::pointLoadedPathManagerAt(path / "home");
    }
    ~Home() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

const std::filesystem::path& processHome() {
    static Home home;
    return home.path;
}

namespace {
// Made as the program starts, so whatever a target logs before it first asks
// for its home already goes there.
[[maybe_unused]] const std::filesystem::path& g_homeAtStart = processHome();
}  // namespace

std::filesystem::path writeScratch(const std::string& name, const void* data, std::size_t size) {
    const std::filesystem::path file = processHome() / name;
    // Truncating matters because successive inputs reuse one name; the stream closes on return,
    // before the caller opens the path.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return file;
}

}  // namespace fuzz
