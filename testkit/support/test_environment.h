// The folders of one test binary.
//
// Every test binary links testkit/support/test_environment.cpp (through
// talvor_add_tests). Before any test, and before the binary's own static
// objects are made, it creates one private temporary folder and points the
// environment into it:
//   TALVOR_HOME      <root>/home      the install root; empty, nothing copied
//   XDG_RUNTIME_DIR  <root>/run       sockets and locks (mode 0700)
//   XDG_CONFIG_HOME  <root>/config    settings, proxy.ini, registry
//   XDG_DATA_HOME    <root>/data      the user's data folder
//   XDG_CACHE_HOME   <root>/cache
//   HOME             <root>/user
//   TMPDIR           <root>/tmp       so temp_directory_path() lands inside
// and keeps TALVOR_TEST_BIN (the build's bin folder; the binary's own folder
// when unset); TALVOR_TEST_ROOT names the root. Child processes inherit all
// of it. The folder is removed whole, whatever the tests left behind: at
// exit, and by a small detached watcher when the binary ends otherwise
// (_Exit, a crash, a kill). Once the binary has ended, however it ended,
// the watcher also kills every process of this user started with this root
// (or one below it) in its environment: the servers, hosts and programs
// the tests started never outlive them.
//
// Tests copy what they need from TALVOR_TEST_BIN with copyFromTestBin and
// never write into it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace testkit {

inline constexpr const char kRootVariable[] = "TALVOR_TEST_ROOT";

struct TestFolders {
    std::filesystem::path root;     // removed at exit
    std::filesystem::path home;     // TALVOR_HOME
    std::filesystem::path runtime;  // XDG_RUNTIME_DIR
    std::filesystem::path config;   // XDG_CONFIG_HOME
    std::filesystem::path data;     // XDG_DATA_HOME
    std::filesystem::path temp;     // TMPDIR
    std::filesystem::path testBin;  // TALVOR_TEST_BIN: read only
};

// The binary's folders (made on first use at the latest).
const TestFolders& testFolders();

// Copies `relative` (a file or a whole folder) from TALVOR_TEST_BIN (as it is
// set now, else as it was at start) to the
// same place under `root` (TALVOR_HOME by default), making the folders on
// the way. False when the source is missing or a copy failed.
bool copyFromTestBin(const std::filesystem::path& relative, const std::filesystem::path& root = {});

// Sets (or, with nullopt, removes) an environment variable for a scope and
// puts back what was there before, so a test's change never reaches the
// tests after it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
        else ::unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace testkit
