// The test binary's private folders: where the environment points, copying
// from the build, and their removal however the binary ends.
#include "testkit/support/test_environment.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include "testkit/support/desktop_session.h"
#include "testkit/support/processes.h"
#include "testkit/support/wait_for.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Running (not a zombie waiting to be reaped).
bool alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

bool inside(const fs::path& path, const fs::path& root) {
    const fs::path relative = path.lexically_relative(root);
    return !relative.empty() && *relative.begin() != "..";
}

TEST(TestEnvironment, EveryFolderVariablePointsIntoOnePrivateRoot) {
    const testkit::TestFolders& folders = testkit::testFolders();
    ASSERT_TRUE(fs::is_directory(folders.root));
    struct Case {
        const char* variable;
        fs::path expected;
    } cases[] = {{"TALVOR_HOME", folders.home}, {"XDG_RUNTIME_DIR", folders.runtime},
                 {"XDG_CONFIG_HOME", folders.config}, {"XDG_DATA_HOME", folders.data},
                 {"TMPDIR", folders.temp}, {"XDG_CACHE_HOME", {}}, {"HOME", {}}};
    for (const Case& c : cases) {
        const fs::path value = env(c.variable);
        if (!c.expected.empty()) {
            EXPECT_EQ(value, c.expected) << c.variable;
        }
        EXPECT_TRUE(inside(value, folders.root)) << c.variable << " " << value;
        EXPECT_TRUE(fs::is_directory(value)) << c.variable;
    }
    EXPECT_TRUE(inside(fs::temp_directory_path(), folders.root));
    struct stat st {};
    ASSERT_EQ(::stat(folders.runtime.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "sockets and locks live in a folder of this user only";
    EXPECT_FALSE(folders.testBin.empty());
    EXPECT_EQ(fs::path(env("TALVOR_TEST_BIN")), folders.testBin);
}

TEST(TestEnvironment, CopiesFilesAndFoldersFromTheBuildAndNothingMissing) {
    // A stand-in build folder, so the test needs nothing from the real one.
    const fs::path bin = fs::temp_directory_path() / "bin";
    fs::create_directories(bin / "Data" / "sub");
    std::ofstream(bin / "Data" / "a.dat") << "a";
    std::ofstream(bin / "Data" / "sub" / "b.dat") << "b";
    testkit::ScopedEnv fakeBin("TALVOR_TEST_BIN", bin.string());

    EXPECT_TRUE(testkit::copyFromTestBin("Data"));  // into TALVOR_HOME
    std::ifstream b(testkit::testFolders().home / "Data" / "sub" / "b.dat");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(b), {}), "b");
    const fs::path other = fs::temp_directory_path() / "other";
    EXPECT_TRUE(testkit::copyFromTestBin("Data/a.dat", other));
    EXPECT_TRUE(fs::is_regular_file(other / "Data" / "a.dat"));
    EXPECT_FALSE(testkit::copyFromTestBin("no-such-file", other));
    EXPECT_TRUE(fs::exists(bin / "Data" / "sub" / "b.dat")) << "the source stays as it was";

    fs::remove_all(bin);
    fs::remove_all(other);
    fs::remove_all(testkit::testFolders().home / "Data");
}

TEST(TestEnvironment, ScopedEnvPutsBackWhatWasThere) {
    ::setenv("TALVOR_ENV_PROBE", "before", 1);
    {
        testkit::ScopedEnv set("TALVOR_ENV_PROBE", std::string("during"));
        EXPECT_EQ(env("TALVOR_ENV_PROBE"), "during");
        testkit::ScopedEnv removed("TALVOR_ENV_PROBE", std::nullopt);
        EXPECT_EQ(std::getenv("TALVOR_ENV_PROBE"), nullptr);
    }
    EXPECT_EQ(env("TALVOR_ENV_PROBE"), "before");
    ::unsetenv("TALVOR_ENV_PROBE");
    { testkit::ScopedEnv set("TALVOR_ENV_PROBE", std::string("x")); }
    EXPECT_EQ(std::getenv("TALVOR_ENV_PROBE"), nullptr);
}

// Run by the next test in a child copy of this binary: starts a server it
// never stops, notes its root and the server's process id, leaves a file in
// the root and ends as told.
TEST(TestEnvironment, ChildBody) {
    const std::string how = env("TALVOR_ENV_CHILD_END");
    if (how.empty()) GTEST_SKIP() << "only run as a child";
    const testkit::TestFolders& folders = testkit::testFolders();
    std::ofstream(folders.home / "left-behind") << "x";
    std::string sleep = "sleep", forever = "100000";
    char* args[] = {sleep.data(), forever.data(), nullptr};
    // Several, the last just before the end: one may still be inside execve
    // when the binary is gone.
    std::ostringstream servers;
    for (int i = 0; i < 8; ++i) {
        pid_t server = 0;
        ASSERT_EQ(::posix_spawnp(&server, "sleep", nullptr, nullptr, args, environ), 0);
        servers << server << ' ';
    }
    std::ofstream(env("TALVOR_ENV_CHILD_OUT")) << servers.str() << '\n' << folders.root.string();
    if (how == "exit") std::_Exit(0);
    if (how == "kill") ::raise(SIGKILL);
}

TEST(TestEnvironment, TheRootIsRemovedAndItsServersEndHoweverTheBinaryEnds) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    for (const char* how : {"return", "exit", "kill"}) {
        SCOPED_TRACE(how);
        const fs::path out = fs::temp_directory_path() / (std::string("child-root-") + how);
        testkit::ScopedEnv end("TALVOR_ENV_CHILD_END", std::string(how));
        testkit::ScopedEnv note("TALVOR_ENV_CHILD_OUT", out.string());
        std::vector<std::string> args = {self, "--gtest_filter=TestEnvironment.ChildBody", "--gtest_repeat=1",
                                         "--gtest_shuffle=0"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        ASSERT_EQ(::posix_spawn(&child, self.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        std::ifstream in(out);
        std::string serverLine;
        std::getline(in, serverLine);
        std::istringstream serverIds(serverLine);
        const std::vector<pid_t> servers{std::istream_iterator<pid_t>(serverIds), {}};
        const fs::path root = std::string(std::istreambuf_iterator<char>(in), {});
        ASSERT_FALSE(root.empty()) << "the child noted no root";
        ASSERT_FALSE(servers.empty());
        EXPECT_NE(root, testkit::testFolders().root);
        EXPECT_TRUE(testkit::waitFor([&] { return !fs::exists(root); }, std::chrono::seconds(10))) << root;
        // The servers the child left running ended with it (a zombie until
        // the system reaps it counts as ended).
        for (const pid_t server : servers)
            EXPECT_TRUE(testkit::waitFor([&] { return !alive(server); }, std::chrono::seconds(10))) << server;
        fs::remove(out);
    }
}

// The window manager's check window the root of `display` names, none
// when no window manager runs there or no server answers.
xcb_window_t windowManagerOf(const std::string& display) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    xcb_window_t manager = XCB_WINDOW_NONE;
    if (!xcb_connection_has_error(c)) {
        const char name[] = "_NET_SUPPORTING_WM_CHECK";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        if (atom && atom->atom != XCB_ATOM_NONE) {
            xcb_get_property_reply_t* value = xcb_get_property_reply(
                c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
            if (value && xcb_get_property_value_length(value) == sizeof(xcb_window_t))
                manager = *static_cast<const xcb_window_t*>(xcb_get_property_value(value));
            std::free(value);
        }
        std::free(atom);
    }
    xcb_disconnect(c);
    return manager;
}

// An ended process not yet reaped counts as ended.
bool processLives(pid_t pid) {
    if (pid <= 0) return false;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("State:", 0) == 0) return line.find('Z') == std::string::npos;
    return false;
}

// Run by the next test in a child copy of this binary started as a desktop
// test: notes what its environment names and whether a window manager
// runs on its display, then ends as told.
TEST(TestDesktop, ChildBody) {
    const std::string how = env("TALVOR_ENV_CHILD_END");
    if (how.empty() || env("DISPLAY").empty()) GTEST_SKIP() << "only run as a child";
    const bool managed = windowManagerOf(env("DISPLAY")) != XCB_WINDOW_NONE;
    std::ofstream(env("TALVOR_ENV_CHILD_OUT"))
        << env("DISPLAY") << '\n' << env("QT_QPA_PLATFORM") << '\n' << (managed ? "managed" : "bare") << '\n'
        << (std::getenv("TALVOR_TEST_DESKTOP") ? "asked on" : "not asked on") << '\n'
        << testkit::desktopServerProcess() << '\n';
    if (how == "exit") std::_Exit(0);
    if (how == "kill") ::raise(SIGKILL);
}

// A desktop test runs on an X server of its own with a window manager that
// has taken the screen before the first test, Qt pointed at it; the
// programs it starts do not make desktops of their own; and the server
// ends with the binary however it ends. Two binaries at once get two.
TEST(TestDesktop, EachDesktopBinaryHasItsOwnManagedServerThatEndsWithIt) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    for (const char* how : {"return", "exit", "kill"}) {
        SCOPED_TRACE(how);
        testkit::ScopedEnv end("TALVOR_ENV_CHILD_END", std::string(how));
        testkit::ScopedEnv desktop("TALVOR_TEST_DESKTOP", std::string("1"));
        testkit::ScopedEnv platform("QT_QPA_PLATFORM", std::string("offscreen"));
        std::vector<pid_t> children;
        std::vector<fs::path> outs;
        for (int i = 0; i < 2; ++i) {
            outs.push_back(fs::temp_directory_path() / (std::string("desktop-") + how + std::to_string(i)));
            testkit::ScopedEnv note("TALVOR_ENV_CHILD_OUT", outs.back().string());
            std::vector<std::string> args = {self, "--gtest_filter=TestDesktop.ChildBody", "--gtest_repeat=1",
                                             "--gtest_shuffle=0"};
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            pid_t child = 0;
            ASSERT_EQ(::posix_spawn(&child, self.c_str(), &actions, nullptr, argv.data(), environ), 0);
            posix_spawn_file_actions_destroy(&actions);
            children.push_back(child);
        }
        std::set<std::string> displays;
        for (std::size_t i = 0; i < children.size(); ++i) {
            int status = 0;
            ASSERT_EQ(::waitpid(children[i], &status, 0), children[i]);
            std::ifstream in(outs[i]);
            std::string display, platformName, managed, asked, server;
            std::getline(in, display);
            std::getline(in, platformName);
            std::getline(in, managed);
            std::getline(in, asked);
            std::getline(in, server);
            ASSERT_FALSE(display.empty()) << "the child noted nothing";
            EXPECT_EQ(platformName, "xcb");
            EXPECT_EQ(managed, "managed");
            EXPECT_EQ(asked, "not asked on");
            displays.insert(display);
            const pid_t serverPid = static_cast<pid_t>(std::atol(server.c_str()));
            // Display numbers are taken again by servers started later (other
            // test binaries run beside this one): the server is known by its
            // process.
            EXPECT_GT(serverPid, 0) << "the child named no server process";
            EXPECT_TRUE(testkit::waitFor([&] { return !processLives(serverPid); }, std::chrono::seconds(10)))
                << "the server at " << display << " outlived its binary";
            fs::remove(outs[i]);
        }
        EXPECT_EQ(displays.size(), 2u) << "two binaries shared one server";
    }
}

// The probe of processes.h finds this process's own children of a name, also
// a name with spaces and parentheses, and leaves out one that has ended but
// is not yet reaped.
TEST(Processes, LivingChildrenByNameLeavesOutEndedAndOtherNames) {
    for (const char* name : {"probe-child", "a (b) c", "x)"}) {
        SCOPED_TRACE(name);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::prctl(PR_SET_NAME, name);
            for (;;) ::pause();
        }
        EXPECT_TRUE(testkit::waitFor([&] { return testkit::livingChildren(name) == std::set<int>{child}; }));
        EXPECT_TRUE(testkit::livingChildren("probe-other").empty());
        ::kill(child, SIGKILL);
        // Ended, still a zombie until reaped.
        siginfo_t info{};
        ASSERT_EQ(::waitid(P_PID, child, &info, WEXITED | WNOWAIT), 0);
        EXPECT_TRUE(testkit::livingChildren(name).empty());
        ASSERT_EQ(::waitpid(child, nullptr, 0), child);
        EXPECT_TRUE(testkit::livingChildren(name).empty());
    }
}

}  // namespace
