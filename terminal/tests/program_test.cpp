// The Talvor program started as the launcher starts it: without the launch
// marker it starts the launcher and ends; with it the frame comes up, loads
// its first page, hides and closes the launcher's window, and a second
// start leaves the first one alone and ends. A cloud service that does not
// answer keeps the frame from none of this.

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "login/core/hand_over.h"
#include "login/core/stale_processes.h"
#include "login/launch/launch_arguments.h"
#include "system/ini_file.h"
#include "system/system.h"
#include "terminal/shell/talvor_app.h"
#include "testkit/support/announced_port.h"
#include "testkit/support/launcher_window.h"
#include "testkit/support/processes.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "testkit/support/wait_for.h"
#include "text/text.h"
#include "ui/ipc.h"
#include "ui/message.h"
#include "ui/message_ids.h"
#include "ui/window.h"

namespace {

namespace fs = std::filesystem;

using testkit::LauncherWindow;

// A server on 127.0.0.1 that takes connections and reads what comes but
// never answers, as an unreachable cloud service looks to a client that
// waits for its answer; it notes when a client gives up on it.
class SilentServer {
public:
    SilentServer() {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listen_, 8) != 0 || ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~SilentServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (const pollfd& p : polled_) ::close(p.fd);
    }
    std::uint16_t port() const { return port_; }
    bool asked() const { return asked_; }
    bool givenUp() const { return givenUp_; }

private:
    void serve() {
        polled_.push_back({listen_, POLLIN, 0});
        while (!stop_) {
            if (::poll(polled_.data(), polled_.size(), 20) <= 0) continue;
            for (std::size_t i = 0; i < polled_.size(); ++i) {
                if (!(polled_[i].revents & (POLLIN | POLLHUP))) continue;
                if (polled_[i].fd == listen_) {
                    const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
                    if (client >= 0) polled_.push_back({client, POLLIN, 0});
                    continue;
                }
                char buffer[4096];
                const ssize_t n = ::recv(polled_[i].fd, buffer, sizeof buffer, 0);
                if (n > 0) asked_ = true;
                else if (n == 0) {
                    givenUp_ = true;
                    polled_[i].events = 0;
                }
            }
        }
    }

    int listen_ = -1;
    std::uint16_t port_ = 0;
    std::vector<pollfd> polled_;
    std::atomic<bool> stop_{false}, asked_{false}, givenUp_{false};
    std::thread thread_;
};

// The children of `parent` and the state letter of each ('Z': ended, not
// reaped), from /proc.
std::map<int, std::pair<std::string, char>> childrenOf(int parent) {
    std::map<int, std::pair<std::string, char>> children;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        if (!std::getline(in, stat)) continue;
        const auto open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) != 2 || ppid != parent) continue;
        children[std::stoi(entry.path().filename().string())] = {stat.substr(open + 1, close - open - 1), state};
    }
    return children;
}

int childNamed(int parent, const std::string& name) {
    for (const auto& [pid, child] : childrenOf(parent))
        if (child.first == name && child.second != 'Z') return pid;
    return 0;
}

// Gone, or ended and waiting for whoever adopted it.
bool ended(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return true;
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

// The data hosts running for the installation at `home` (started with it
// as their TALVOR_HOME), ended ones aside.
std::vector<int> hostsOf(const fs::path& home) {
    std::vector<int> hosts;
    const std::string wanted = "TALVOR_HOME=" + home.string();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream comm(entry.path() / "comm");
        std::string program;
        if (!std::getline(comm, program) || program != "Feedhost" || ended(std::stoi(name))) continue;
        std::ifstream environ(entry.path() / "environ", std::ios::binary);
        for (std::string variable; std::getline(environ, variable, '\0');)
            if (variable == wanted) hosts.push_back(std::stoi(name));
    }
    return hosts;
}

// Whether the program `pid` waits for the launcher's arguments: its main
// thread blocks in a poll of two descriptors (its input and the stop
// signals' pipe) without a time limit.
bool waitsForTheLauncher(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    unsigned long long fds = 0, count = 0, limit = 0;
    if (!(in >> number >> std::hex >> fds >> count >> limit)) return false;
#ifdef SYS_poll
    if (number == SYS_poll) return count == 2 && static_cast<int>(limit) == -1;
#endif
    return number == SYS_ppoll && count == 2 && limit == 0;
}

ino_t inodeOf(const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp(true);
        std::string pattern = (fs::temp_directory_path() / "talvor-program-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        home_ = pattern;
        env_ = std::make_unique<testkit::ScopedEnv>("TALVOR_HOME", home_.string());
        bin_ = testkit::testBinFolder();
        // Each test is a user's first start: the terminal's settings store,
        // in this binary's own configuration folder, keeps nothing of another
        // test's runs.
        std::error_code ec;
        fs::remove(shell::CTalvorApp::SettingsStore(), ec);
    }
    void TearDown() override {
        if (im_ > 0 && !ended(im_)) ::kill(im_, SIGKILL);
        for (plat::sys::Process* p : {&second_, &talvor_, &feedhost_, &market_}) {
            if (p->pid() > 0 && p->running()) p->terminate();
            if (p->pid() > 0 && !p->wait(std::chrono::seconds(10))) p->kill();
        }
        env_.reset();
        std::error_code ec;
        fs::remove_all(home_, ec);
    }
    // A seeded installation with the stand-in main tab, a market server and
    // this test's own data host serving the pipe.
    void installWithMarketAndDataHost() {
        const auto seeded = plat::sys::runAndWait(
            {(bin_ / "talvor-seed").string(), home_.string(), "--small"}, std::chrono::seconds(60));
        ASSERT_EQ(seeded.exitCode, 0);
        for (const char* f :
             {"sys/theme.ini", "sys/TitleDef.xml", "sys/TitleGrp.xml", "QvPage/1280/hq.pag", "QvPage/1024/hq.pag"})
            ASSERT_TRUE(testkit::copyFromTestBin(f, home_)) << f;
        fs::copy_file(bin_ / "libmaintab_standin.so", home_ / "libQvMainPanels.so");
        // The account service's logout at exit goes to a local port, never out.
        std::ofstream(home_ / "sys" / "talvor.ini")
            << "[Terminal]\naccount_host=http://127.0.0.1:" << testkit::freeLoopbackPort() << "\n";
        const int port = testkit::startMarketServer(market_, bin_, {}, home_ / "marketsim.out");
        ASSERT_NE(port, 0) << "the market server did not come up";
        std::ofstream(home_ / "wirelink.ini")
            << "servers=127.0.0.1:" << port << "\nuser=demo\npassword=demo\nauth_type=1\n";
        ASSERT_TRUE(feedhost_.start({(bin_ / "Feedhost").string()}, home_, "/dev/null"));
        ASSERT_TRUE(testkit::waitFor(
            [] { return fs::exists(plat::sys::runtimeFolder() / "pipe-TalvorFeedhost-"); }, std::chrono::seconds(20)));
    }
    // The real IM client in the installation, what it prints kept in the
    // file given back: it says when its window is up, and only then does
    // the terminal know the window to tell.
    fs::path installImClientNotingItsOutput() {
        const fs::path imOut = home_ / "im.out";
        std::ofstream(home_ / "QirvoIMClient") << "#!/bin/sh\nexec " << (bin_ / "QirvoIMClient").string()
                                               << " \"$@\" >>" << imOut.string() << "\n";
        fs::permissions(home_ / "QirvoIMClient", fs::perms::owner_all);
        return imOut;
    }
    // The IM client the terminal started (im_), once its window is up.
    void awaitImClientWindow(const fs::path& imOut) {
        ASSERT_TRUE(testkit::waitFor([&] { return (im_ = childNamed(talvor_.pid(), "QirvoIMClient")) != 0; },
                                     std::chrono::seconds(30)));
        ASSERT_TRUE(testkit::waitFor([&] { return read(imOut).find("main window ready") != std::string::npos; },
                                     std::chrono::seconds(30)));
    }
    std::vector<std::string> talvorArgs(plat::Handle launcher) const {
        return {(bin_ / "Talvor").string(), plat::handleToString(launcher), login::kLaunchMarker};
    }
    static std::string read(const fs::path& f) {
        std::ifstream in(f);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path home_, bin_;
    std::unique_ptr<testkit::ScopedEnv> env_;
    plat::sys::Process talvor_, second_, feedhost_, market_;
    int im_ = 0;  // an IM client the program started
};

TEST_F(ProgramTest, WithoutTheMarkerTheLauncherStartsInstead) {
    // A link, so that the stand-in finds its libraries beside its real file.
    fs::create_symlink(bin_ / "talvor-standin", home_ / "TalvorLogin");
    const auto result = plat::sys::runAndWait({(bin_ / "Talvor").string(), "123"}, std::chrono::seconds(30), {},
                                              home_ / "talvor.out");
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    // The stand-in records its (empty) arguments in its working folder.
    // The stand-in makes the file, then writes its line: wait for the line.
    EXPECT_TRUE(testkit::waitFor([&] { return read(home_ / "talvor-started.txt") == "\n"; }, std::chrono::seconds(20)))
        << "the launcher started without arguments";
    EXPECT_FALSE(plat::sys::isInstanceRunning("Talvor2011-6-7")) << "no instance was kept";
}

// Started ahead by the launcher, the program waits for its arguments before
// anything of its own: it holds no instance and writes no settings, and an
// input that ends first or a stop signal ends it (exit 0) without its start,
// which would have started the launcher for want of the marker.
TEST_F(ProgramTest, StartedAheadItWaitsAndEndsUnusedWithoutStartingAnything) {
    // A link, so that the stand-in finds its libraries beside its real file.
    fs::create_symlink(bin_ / "talvor-standin", home_ / "TalvorLogin");
    // A launcher the program would start is left to this test when it ends.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const auto launcherStarted = [&] {
        for (const auto& [pid, child] : childrenOf(::getpid()))
            if (child.first == "TalvorLogin") return true;
        return fs::exists(home_ / "talvor-started.txt");
    };
    for (const bool bySignal : {false, true}) {
        SCOPED_TRACE(bySignal ? "a stop signal" : "its input ended");
        talvor_.setInputPipe(true);
        ASSERT_TRUE(talvor_.start({(bin_ / "Talvor").string(), login::kAwaitLaunchOption}, home_));
        ASSERT_TRUE(testkit::waitFor([&] { return waitsForTheLauncher(talvor_.pid()) || !talvor_.running(); },
                                     std::chrono::seconds(60)));
        ASSERT_TRUE(talvor_.running()) << "ended before the launcher's arguments came";
        EXPECT_FALSE(plat::sys::isInstanceRunning("Talvor2011-6-7")) << "the instance was claimed while it waits";
        if (bySignal)
            ASSERT_EQ(::kill(talvor_.pid(), SIGTERM), 0);
        else
            talvor_.closeInput();
        ASSERT_TRUE(talvor_.wait(std::chrono::seconds(30)));
        EXPECT_EQ(talvor_.exitCode(), 0);
        EXPECT_FALSE(fs::exists(shell::CTalvorApp::SettingsStore())) << "its settings were written";
        EXPECT_FALSE(launcherStarted()) << "it went on to its start without the launcher's arguments";
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

// Handed the launcher's arguments, the program started ahead runs as one
// started with them: its frame takes over from the launcher's window and
// holds the instance.
TEST_F(ProgramTest, StartedAheadAndHandedTheArgumentsTheFrameTakesOver) {
    ASSERT_NO_FATAL_FAILURE(installWithMarketAndDataHost());
    LauncherWindow launcher;
    ASSERT_TRUE(launcher.create(nullptr, plat::Rect{0, 0, 300, 200}, plat::ws::Frameless | plat::ws::Visible));
    talvor_.setInputPipe(true);
    ASSERT_TRUE(talvor_.start({(bin_ / "Talvor").string(), login::kAwaitLaunchOption}, home_));
    ASSERT_TRUE(testkit::waitFor([&] { return waitsForTheLauncher(talvor_.pid()) || !talvor_.running(); },
                                 std::chrono::seconds(60)));
    const std::vector<std::string> args = talvorArgs(launcher.handle());
    ASSERT_TRUE(talvor_.writeInput(login::LaunchArgumentsText({args.begin() + 1, args.end()})));
    talvor_.closeInput();
    ASSERT_TRUE(testkit::pumpUntil([&] { return launcher.closes == 1; }, std::chrono::seconds(60)));
    EXPECT_FALSE(launcher.isVisible()) << "hidden before it is closed";
    EXPECT_TRUE(plat::sys::isInstanceRunning("Talvor2011-6-7"));
    EXPECT_TRUE(talvor_.running());
}

TEST_F(ProgramTest, WithTheMarkerTheFrameTakesOverFromTheLauncherAndStaysTheOnlyOne) {
    ASSERT_NO_FATAL_FAILURE(installWithMarketAndDataHost());

    LauncherWindow launcher;
    ASSERT_TRUE(launcher.create(nullptr, plat::Rect{0, 0, 300, 200}, plat::ws::Frameless | plat::ws::Visible));
    ASSERT_TRUE(talvor_.start(talvorArgs(launcher.handle()), home_, home_ / "talvor.out"));
    ASSERT_TRUE(testkit::pumpUntil([&] { return launcher.closes == 1; }, std::chrono::seconds(60)))
        << read(home_ / "talvor.out");
    EXPECT_FALSE(launcher.isVisible()) << "hidden before it is closed";
    EXPECT_TRUE(plat::sys::isInstanceRunning("Talvor2011-6-7"));
    EXPECT_EQ(plat::sys::getPrivateProfileInt(shell::CTalvorApp::kWorkSpaceSection, L"ApplicationFirst", 1,
                                              shell::CTalvorApp::SettingsStore()),
              0)
        << "the first start is noted";

    // A second start finds the first and ends without a window of its own.
    LauncherWindow other;
    ASSERT_TRUE(other.create(nullptr, plat::Rect{0, 0, 300, 200}, plat::ws::Frameless | plat::ws::Visible));
    ASSERT_TRUE(second_.start(talvorArgs(other.handle()), home_, home_ / "second.out"));
    ASSERT_TRUE(testkit::pumpUntil([&] { return !second_.running(); }, std::chrono::seconds(30)));
    EXPECT_EQ(second_.exitCode(), 0);
    EXPECT_TRUE(talvor_.running());
}

// The first start opens the frame maximised and notes it at once: a first
// run killed before its exit, as a program that no longer answers is ended,
// still leaves the next start to open maximised.
TEST_F(ProgramTest, AFirstRunThatNeverReachesItsExitLeavesTheNextStartMaximised) {
    ASSERT_NO_FATAL_FAILURE(installWithMarketAndDataHost());
    LauncherWindow launcher;
    ASSERT_TRUE(launcher.create(nullptr, plat::Rect{0, 0, 300, 200}, plat::ws::Frameless | plat::ws::Visible));
    ASSERT_TRUE(talvor_.start(talvorArgs(launcher.handle()), home_, home_ / "talvor.out"));
    ASSERT_TRUE(testkit::pumpUntil([&] { return launcher.closes == 1; }, std::chrono::seconds(60)))
        << read(home_ / "talvor.out");
    talvor_.kill();
    talvor_.wait();
    const fs::path store = shell::CTalvorApp::SettingsStore();
    EXPECT_EQ(plat::sys::getPrivateProfileInt(shell::CTalvorApp::kWorkSpaceSection, L"ApplicationFirst", 1, store), 0);
    EXPECT_EQ(plat::sys::getPrivateProfileInt(shell::CTalvorApp::kWorkSpaceSection, L"Maximized", 0, store), 1)
        << "the next start would open the frame at its first size";
}

// A start after the first finds the first start noted: the settings store
// stays the same file (each write renames a new one over it and flushes it
// to disk, on the way to the first board).
TEST_F(ProgramTest, ALaterStartLeavesTheSettingsStoreAsItWas) {
    ASSERT_NO_FATAL_FAILURE(installWithMarketAndDataHost());
    const fs::path store = shell::CTalvorApp::SettingsStore();
    ASSERT_TRUE(plat::sys::writePrivateProfileString(shell::CTalvorApp::kWorkSpaceSection, L"ApplicationFirst", L"0",
                                                     store));
    struct stat before {};
    ASSERT_EQ(::stat(store.c_str(), &before), 0);

    LauncherWindow launcher;
    ASSERT_TRUE(launcher.create(nullptr, plat::Rect{0, 0, 300, 200}, plat::ws::Frameless | plat::ws::Visible));
    ASSERT_TRUE(talvor_.start(talvorArgs(launcher.handle()), home_, home_ / "talvor.out"));
    ASSERT_TRUE(testkit::pumpUntil([&] { return launcher.closes == 1; }, std::chrono::seconds(60)))
        << read(home_ / "talvor.out");
    struct stat after {};
    ASSERT_EQ(::stat(store.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the store was written again with what it held";
    EXPECT_EQ(plat::sys::getPrivateProfileInt(shell::CTalvorApp::kWorkSpaceSection, L"ApplicationFirst", 1, store), 0);
}

TEST_F(ProgramTest, ACloudServiceThatDoesNotAnswerDoesNotKeepTheFrameFromTakingOver) {
    ASSERT_NO_FATAL_FAILURE(installWithMarketAndDataHost());
    // The cloud indicators' catalogue is asked of a server that never answers.
    SilentServer cloud;
    ASSERT_NE(cloud.port(), 0);
    ASSERT_TRUE(plat::sys::writePrivateProfileString(L"services", L"cloud_server_address",
                                                     L"http://127.0.0.1:" + std::to_wstring(cloud.port()),
                                                     home_ / "sys" / "formula_engine.ini"));

    LauncherWindow launcher;
    ASSERT_TRUE(launcher.create(nullptr, plat::Rect{0, 0, 300, 200}, plat::ws::Frameless | plat::ws::Visible));
    ASSERT_TRUE(talvor_.start(talvorArgs(launcher.handle()), home_, home_ / "talvor.out"));
    ASSERT_TRUE(testkit::pumpUntil([&] { return launcher.closes == 1; }, std::chrono::seconds(60)))
        << read(home_ / "talvor.out");
    // The frame took over while the catalogue was still awaited: it had not
    // waited for the service to fail.
    EXPECT_FALSE(cloud.givenUp()) << "the frame waited for the cloud service before it took over";
    // The catalogue is still asked for, once the frame is up.
    EXPECT_TRUE(testkit::waitFor([&] { return cloud.asked(); }, std::chrono::seconds(30)));
}

// Over the real program with the real IM client it starts: the frame up, a
// stop (a desktop logout, Ctrl-C, the demo's stop, a log-out's SIGTERM and
// SIGHUP together, the launcher ending a stale terminal) closes as the exit
// command does: the page shown written back, the IM client told to end and
// ended, none of their files left in the runtime folder, the exit code 0.
TEST_F(ProgramTest, AStopClosesAsTheExitCommandDoes) {
    ASSERT_NO_FATAL_FAILURE(installWithMarketAndDataHost());
    const fs::path imOut = installImClientNotingItsOutput();
    // The launcher ends the programs of its own installation only: a copy of
    // the program in this test's folder, its libraries found in the build.
    fs::copy_file(bin_ / "Talvor", home_ / "Talvor");
    const fs::path pages[] = {home_ / "QvPage" / "1024" / "hq.pag", home_ / "QvPage" / "1280" / "hq.pag"};
    const std::string ownSocket = "plat-" + std::to_string(::getpid()) + ".sock";
    const auto leftInRuntime = [&] {
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(plat::sys::runtimeFolder())) {
            const std::string name = entry.path().filename().string();
            // This test's own socket, and the data host it runs itself.
            if (name != ownSocket && name.rfind("pipe-TalvorFeedhost-", 0) != 0) left.push_back(name);
        }
        return left;
    };
    struct Stop {
        const char* name;
        std::vector<int> signals;  // sent at once, in this order
        bool staleEnd = false;     // the launcher's end of a stale program
    };
    const Stop stops[] = {
        {"SIGTERM", {SIGTERM}},
        {"SIGINT", {SIGINT}},
        {"SIGHUP", {SIGHUP}},
        {"SIGTERM and SIGHUP at once", {SIGTERM, SIGHUP}},
        {"SIGTERM twice", {SIGTERM, SIGTERM}},
        {"the launcher's end of a stale terminal", {}, true},
    };
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.name);
        LauncherWindow launcher;
        ASSERT_TRUE(launcher.create(nullptr, plat::Rect{0, 0, 300, 200}, plat::ws::Frameless | plat::ws::Visible));
        std::vector<std::string> args = talvorArgs(launcher.handle());
        std::optional<testkit::ScopedEnv> libraries;
        if (stop.staleEnd) {
            args[0] = (home_ / "Talvor").string();
            libraries.emplace("LD_LIBRARY_PATH", bin_.string());
        }
        ASSERT_TRUE(talvor_.start(args, home_, home_ / "talvor.out"));
        libraries.reset();
        ASSERT_TRUE(testkit::pumpUntil([&] { return launcher.closes == 1; }, std::chrono::seconds(60)))
            << read(home_ / "talvor.out");
        ASSERT_NO_FATAL_FAILURE(awaitImClientWindow(imOut));
        std::error_code ec;
        fs::remove(imOut, ec);
        const fs::path socket = plat::sys::runtimeFolder() / ("plat-" + std::to_string(talvor_.pid()) + ".sock");
        ASSERT_TRUE(testkit::waitFor([&] { return fs::exists(socket); }, std::chrono::seconds(30)));
        const ino_t before[] = {inodeOf(pages[0]), inodeOf(pages[1])};

        for (int signal : stop.signals) ASSERT_EQ(::kill(talvor_.pid(), signal), 0);
        if (stop.staleEnd) {
            // The launcher waits on the program's end; this test's windows
            // are served meanwhile.
            std::atomic<bool> ended{false};
            std::thread ender([&] {
                KillProcessesByName("Talvor", home_);
                ended = true;
            });
            testkit::pumpUntil([&] { return ended.load(); }, std::chrono::seconds(60));
            ender.join();
        }
        // Well inside the 15 s a stopping session gives before it kills.
        ASSERT_TRUE(talvor_.wait(std::chrono::seconds(15)));
        EXPECT_EQ(talvor_.exitCode(), 0) << read(home_ / "talvor.out");
        EXPECT_TRUE(inodeOf(pages[0]) != before[0] || inodeOf(pages[1]) != before[1]) << "the page shown was written back";
        EXPECT_TRUE(testkit::waitFor([&] { return ended(im_); }, std::chrono::seconds(15))) << "the IM client ended";
        EXPECT_FALSE(fs::exists(socket));
        EXPECT_FALSE(plat::sys::isInstanceRunning("Talvor2011-6-7"));
        EXPECT_TRUE(testkit::waitFor([&] { return leftInRuntime().empty(); }, std::chrono::seconds(15)))
            << "left in the runtime folder: " << testing::PrintToString(leftInRuntime());
        // Opened maximised (the first start, then as it was left), it notes
        // so for the next start.
        EXPECT_EQ(plat::sys::getPrivateProfileInt(shell::CTalvorApp::kWorkSpaceSection, L"Maximized", 0,
                                                  shell::CTalvorApp::SettingsStore()),
                  1);
    }
}

// A run leaves what of the user's it did not mean to change as it was. A
// page that does not read whole (one byte changed) is set aside whole, the
// user is told which page, and the installation's page of that name is
// shown and written back in its place; a formula file cut in half is said
// in the log; settings lines in another encoding than the store's keep
// their bytes when the close writes its key.
TEST_F(ProgramTest, WhatTheRunCannotReadIsToldAndWhatItDoesNotChangeStaysAsItWas) {
    ASSERT_NO_FATAL_FAILURE(installWithMarketAndDataHost());
    for (const char* f : {"sys/backup/QvPage/1280/hq.pag", "sys/backup/QvPage/1024/hq.pag"})
        ASSERT_TRUE(testkit::copyFromTestBin(f, home_)) << f;
    // The page folder goes by the screen's width: both are damaged.
    std::map<fs::path, std::string> damaged;
    for (const char* width : {"1024", "1280"}) {
        const fs::path page = home_ / "QvPage" / width / "hq.pag";
        std::string bytes = read(page);
        const std::size_t at = bytes.find("</", bytes.size() / 2);
        ASSERT_NE(at, std::string::npos);
        bytes[at + 1] = '?';
        std::ofstream(page, std::ios::binary | std::ios::trunc) << bytes;
        damaged[page] = bytes;
    }
    // The user's own UTF-8 comment and value, and a line of UTF-16 bytes,
    // around the keys the program reads and writes.
    const fs::path store = shell::CTalvorApp::SettingsStore();
    fs::create_directories(store.parent_path());
    const std::string section = plat::text::toGbk(L"[" + std::wstring(shell::CTalvorApp::kWorkSpaceSection) + L"]");
    const std::string settings = "; \xE8\xAE\xB0\xE5\xBD\x95 \xE5\xA4\x87\xE6\xB3\xA8\r\n" + section +
                                 "\r\nApplicationFirst=0\r\nNote=\xE5\x80\xBC\r\nMaximized=0\r\n\xFF\xFE[\x00x\x00]\x00\r\n";
    std::ofstream(store, std::ios::binary) << settings;
    // The user's formula file cut in half.
    const std::string formulas = read(bin_ / "Data" / "SysFml.fal");
    ASSERT_GT(formulas.size(), 64u);
    std::ofstream(home_ / "Data" / "UserFml.fal", std::ios::binary) << formulas.substr(0, formulas.size() / 2);

    LauncherWindow launcher;
    ASSERT_TRUE(launcher.create(nullptr, plat::Rect{0, 0, 300, 200}, plat::ws::Frameless | plat::ws::Visible));
    ASSERT_TRUE(talvor_.start(talvorArgs(launcher.handle()), home_, home_ / "talvor.out"));
    ASSERT_TRUE(testkit::pumpUntil([&] { return launcher.closes == 1; }, std::chrono::seconds(60)))
        << read(home_ / "talvor.out");
    fs::path shown;
    for (const auto& [page, bytes] : damaged)
        if (fs::exists(fs::path(page.string() + ".damaged"))) shown = page;
    ASSERT_FALSE(shown.empty()) << "the damaged first page was not set aside";
    EXPECT_EQ(read(shown.string() + ".damaged"), damaged[shown]);
    const fs::path shipped = home_ / "sys" / "backup" / "QvPage" / shown.parent_path().filename() / "hq.pag";
    EXPECT_EQ(read(shown), read(shipped)) << "the installation's page took its place";
    // Whether a log file in `folder` holds `text`.
    const auto logged = [&](const char* folder, const std::string& text) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(home_ / folder, ec))
            if (read(entry.path()).find(text) != std::string::npos) return true;
        return false;
    };
    // Told: the line beside the question names the page.
    EXPECT_TRUE(testkit::waitFor([&] { return logged("Log", "hq.pag.damaged"); }, std::chrono::seconds(10)))
        << "no word of the damaged page";
    // The formulas the file holds before its cut are loaded, and the
    // process log says the rest is missing.
    EXPECT_TRUE(testkit::waitFor([&] { return logged("log", "UserFml.fal: read to no end mark"); },
                                 std::chrono::seconds(60)))
        << "no word of the formula file cut short";

    ASSERT_EQ(::kill(talvor_.pid(), SIGTERM), 0);
    ASSERT_TRUE(talvor_.wait(std::chrono::seconds(15)));
    EXPECT_EQ(talvor_.exitCode(), 0) << read(home_ / "talvor.out");
    for (const auto& [page, bytes] : damaged) {
        if (page == shown) continue;
        EXPECT_EQ(read(page), bytes) << "a page the run did not show was written";
    }
    EXPECT_EQ(read(shown.string() + ".damaged"), damaged[shown]);
    const std::string written = read(shown);
    EXPECT_NE(written.find("<ClassName>CQuotationBoard</ClassName>"), std::string::npos) << written;
    EXPECT_NE(written.find("<ClassName>CQuotation</ClassName>"), std::string::npos) << written;
    EXPECT_EQ(read(store), settings);
}

// A log-out signals every program at once: the terminal, its IM client and
// the data host all end, and the closing terminal, finding the host gone,
// starts no new one (one it started stayed running after the session with
// its pipe and lock in the runtime folder).
TEST_F(ProgramTest, ALogOutThatSignalsEveryProgramLeavesNoneRunning) {
    ASSERT_NO_FATAL_FAILURE(installWithMarketAndDataHost());
    const fs::path imOut = installImClientNotingItsOutput();
    LauncherWindow launcher;
    ASSERT_TRUE(launcher.create(nullptr, plat::Rect{0, 0, 300, 200}, plat::ws::Frameless | plat::ws::Visible));
    ASSERT_TRUE(talvor_.start(talvorArgs(launcher.handle()), home_, home_ / "talvor.out"));
    ASSERT_TRUE(testkit::pumpUntil([&] { return launcher.closes == 1; }, std::chrono::seconds(60)))
        << read(home_ / "talvor.out");
    ASSERT_NO_FATAL_FAILURE(awaitImClientWindow(imOut));
    ASSERT_EQ(hostsOf(home_), std::vector<int>{feedhost_.pid()});

    for (const int pid : {talvor_.pid(), im_, feedhost_.pid()}) ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(talvor_.wait(std::chrono::seconds(15)));
    EXPECT_EQ(talvor_.exitCode(), 0) << read(home_ / "talvor.out");
    ASSERT_TRUE(feedhost_.wait(std::chrono::seconds(15)));
    EXPECT_TRUE(testkit::waitFor([&] { return ended(im_); }, std::chrono::seconds(15))) << "the IM client ended";
    // The terminal is gone: a host it started is running by now.
    const std::vector<int> left = hostsOf(home_);
    EXPECT_TRUE(left.empty()) << "data hosts left running: " << testing::PrintToString(left);
    for (const int pid : left) ::kill(pid, SIGKILL);
    const std::string ownSocket = "plat-" + std::to_string(::getpid()) + ".sock";
    const auto leftInRuntime = [&] {
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(plat::sys::runtimeFolder()))
            if (entry.path().filename() != ownSocket) files.push_back(entry.path().filename().string());
        return files;
    };
    EXPECT_TRUE(testkit::waitFor([&] { return leftInRuntime().empty(); }, std::chrono::seconds(15)))
        << "left in the runtime folder: " << testing::PrintToString(leftInRuntime());
}

// A program the terminal started and then lost (the IM client ended by
// itself, as one handed over to another instance does) is reaped at once;
// a temporary that a save cut short in an earlier run left is gone once the
// program has started.
TEST_F(ProgramTest, AChildThatEndsIsReapedAndStaleTemporariesGo) {
    ASSERT_NO_FATAL_FAILURE(installWithMarketAndDataHost());
    fs::create_symlink(bin_ / "QirvoIMClient", home_ / "QirvoIMClient");
    // In every folder the terminal saves into, the installation's and the
    // user's data folder.
    const fs::path userData = plat::sys::userDataFolder() / "talvor";
    const std::vector<fs::path> stale{home_ / "QvPage" / "1024" / ".hq.pag.talvor-tmp-k3Xq9Z",
                                      home_ / "Data" / "cloud_index" / ".config.ini.talvor-tmp-Ab12Cd",
                                      home_ / "trade" / ".condition.xml.talvor-tmp-q9W8e7",
                                      userData / ".settings.talvor-tmp-Zz00Yy",
                                      userData / "cache" / ".divided.htm.talvor-tmp-m5N6b7"};
    // The user's own hidden file of a like shape stays.
    const fs::path own = home_ / "QvPage" / "1024" / ".notes.abc123";
    const timespec hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    for (const fs::path& file : stale) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "<half";
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), hourAgo, 0), 0) << file;
    }
    std::ofstream(own) << "my notes";
    ASSERT_EQ(::utimensat(AT_FDCWD, own.c_str(), hourAgo, 0), 0);
    LauncherWindow launcher;
    ASSERT_TRUE(launcher.create(nullptr, plat::Rect{0, 0, 300, 200}, plat::ws::Frameless | plat::ws::Visible));
    ASSERT_TRUE(talvor_.start(talvorArgs(launcher.handle()), home_, home_ / "talvor.out"));
    ASSERT_TRUE(testkit::pumpUntil([&] { return launcher.closes == 1; }, std::chrono::seconds(60)));
    for (const fs::path& file : stale) EXPECT_FALSE(fs::exists(file)) << file;
    EXPECT_TRUE(fs::exists(own));
    int im = 0;
    ASSERT_TRUE(testkit::waitFor([&] { return (im = childNamed(talvor_.pid(), "QirvoIMClient")) != 0; },
                                 std::chrono::seconds(30)));
    im_ = im;
    ASSERT_EQ(::kill(im, SIGKILL), 0);
    EXPECT_TRUE(testkit::waitFor([&] { return !fs::exists("/proc/" + std::to_string(im)); }, std::chrono::seconds(20)))
        << "no zombie left: " << childrenOf(talvor_.pid()).size() << " children";
    EXPECT_TRUE(talvor_.running());
}

TEST_F(ProgramTest, TheCompositionRootFillsEveryHook) {
    // The installed libraries the program loads, from the build; what they
    // need beside them comes from there too.
    for (const char* lib : {"libQvBrowser.so", "libQvChart.so", "libQvSpotCommodity.so", "libQvMainPanels.so"}) {
        ASSERT_TRUE(fs::exists(bin_ / lib)) << lib;
        fs::create_symlink(bin_ / lib, home_ / lib);
    }
    testkit::ScopedEnv libraries("LD_LIBRARY_PATH", bin_.string());
    const auto result = plat::sys::runAndWait({(bin_ / "Talvor").string(), "--unset-hooks"}, std::chrono::seconds(60),
                                              home_, home_ / "hooks.out");
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    std::ifstream out(home_ / "hooks.out");
    std::vector<std::string> unset;
    // Hook names only: the program's other output (the window system's
    // notes) goes to the same file.
    for (std::string line; std::getline(out, line);)
        for (const char* table : {"services", "chart", "panels", "evaldesk"})
            if (line.rfind(table, 0) == 0) unset.push_back(line);
    EXPECT_EQ(unset, std::vector<std::string>{}) << read(home_ / "hooks.out");
}

}  // namespace
