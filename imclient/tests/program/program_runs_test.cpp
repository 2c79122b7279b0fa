// The QirvoIMClient program run after run, as the demo and an installation
// run it: a real process against real local XMPP servers. It signs on at the
// port the installation's settings give each time, leaves no zombie child
// while its sign-on fails and is retried, and leaves none of its files in
// the runtime folder once it has ended.
#include <atomic>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "prosody_server.h"
#include "system/process_clock.h"
#include "system/system.h"
#include "testkit/support/processes.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/wait_for.h"

namespace imtest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The children of `pid` that have ended but were never waited for.
std::vector<int> zombieChildren(int pid) {
    std::vector<int> zombies;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = plat::sys::readProcRecord(entry.path() / "stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == pid && state == 'Z')
            zombies.push_back(std::stoi(name));
    }
    return zombies;
}

// A chat server that is never there: it takes each connection and closes
// it at once, so every sign-on fails with a network error (which the
// client retries) and the test can count the attempts.
class RefusingServer {
public:
    RefusingServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            while (!stop_) {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 100) <= 0) continue;
                const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0) continue;
                ::close(client);
                ++accepted_;
            }
        });
    }
    ~RefusingServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        ::close(fd_);
    }
    int port() const { return port_; }
    int accepted() const { return accepted_; }

private:
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::thread thread_;
};

class ProgramRuns : public ::testing::Test {
protected:
    void TearDown() override {
        stop(client_);
        std::error_code ec;
        for (const char* name : {"imconfig.xml", "token.dat"}) fs::remove(home_ / name, ec);
        fs::remove_all(testkit::testFolders().data / "talvor", ec);
    }

    // The installation's options as the demo's seed writes them, and the
    // launcher's token file with the user's login cookie.
    void install(int port) {
        std::ofstream(home_ / "imconfig.xml")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AppOptions>\n"
            << "  <AppOption id=\"SingleInstance\" option=\"1\"/>\n"
            << "  <AppOption id=\"AccountDomain\" option=\"localhost\"/>\n"
            << "  <AppOption id=\"AccountResource\" option=\"talvor\"/>\n"
            << "  <AppOption id=\"Port\" option=\"" << port << "\"/>\n"
            << "</AppOptions>\n";
        std::ofstream(home_ / "token.dat")
            << "<root><username>alice</username><autologincookie>alice-cookie</autologincookie></root>";
    }

    // Starts the client as the terminal does (its window handle first; none
    // here) and waits for its main window.
    void start() {
        ASSERT_TRUE(client_.start({(testkit::testBinFolder() / "QirvoIMClient").string(), "0"}, {}, output_));
        ASSERT_TRUE(testkit::waitFor([&] { return says("main window ready") || !client_.running(); }, 30s))
            << readText(output_);
        ASSERT_TRUE(client_.running()) << readText(output_);
    }

    static void stop(plat::sys::Process& process) {
        if (process.pid() <= 0 || !process.running()) return;
        process.terminate();
        if (!process.wait(30s)) process.kill(), process.wait();
    }

    bool says(const std::string& text) const { return readText(output_).find(text) != std::string::npos; }

    static bool signedOnAt(const testkit::ProsodyServer& server) {
        return server.log().find("Authenticated as alice@localhost") != std::string::npos;
    }

    // The runtime files of the client `pid`: its socket, and the lock and
    // instance files of its single instance.
    std::vector<fs::path> runtimeFilesOf(int pid) const {
        std::vector<fs::path> present;
        const fs::path runtime = testkit::testFolders().runtime;
        for (const std::string& name : {"plat-" + std::to_string(pid) + ".sock", std::string("QirvoIM.lock"),
                                       std::string("QirvoIM.instance")}) {
            std::error_code ec;
            if (fs::exists(fs::symlink_status(runtime / name, ec))) present.push_back(runtime / name);
        }
        return present;
    }

    const fs::path home_ = testkit::testFolders().home;
    const fs::path output_ = testkit::testFolders().temp / "client.txt";
    plat::sys::Process client_;
};

// The client keeps its account, with the port of its first sign-on, in its
// data folder; the demo's server gets a new port each run and the seed
// writes it into the settings. The settings' port must win. The client runs
// under the terminal, whose end asks it to quit, so each run ends cleanly
// and stores its account as a real one does.
TEST_F(ProgramRuns, SignsOnAtThePortTheSettingsGiveOnEveryRun) {
    testkit::ProsodyServer first, second;
    for (auto* server : {&first, &second}) {
        ASSERT_TRUE(server->addUser("alice", "alice-cookie"));
        ASSERT_TRUE(server->start()) << server->log();
    }
    ASSERT_NE(first.port(), second.port());
    const fs::path record = testkit::testFolders().temp / "terminal.txt";
    auto runUntilSignedOn = [&](const testkit::ProsodyServer& server) {
        plat::sys::Process terminal;
        ASSERT_TRUE(terminal.start({(testkit::testBinFolder() / "im-terminal-standin").string(), record.string(),
                                    (testkit::testBinFolder() / "QirvoIMClient").string()},
                                   {}, output_));
        EXPECT_TRUE(testkit::waitFor([&] { return signedOnAt(server) || !terminal.running(); }, 60s));
        EXPECT_TRUE(signedOnAt(server)) << server.log() << readText(output_);
        terminal.terminate();
        ASSERT_TRUE(terminal.wait(30s));
        EXPECT_NE(readText(record).find("\nexit 0"), std::string::npos) << readText(record);
    };

    install(first.port());
    runUntilSignedOn(first);
    // The next run: the first server still answers at the stored port, but
    // the settings now name the second.
    install(second.port());
    runUntilSignedOn(second);
}

// Each sign-on used to leave a host-lookup child behind that nobody waited
// for: one zombie per attempt, one more at every retry while the server
// could not be reached.
TEST_F(ProgramRuns, NoZombieChildStaysWhileFailedSignOnsAreRetried) {
    RefusingServer server;
    ASSERT_NE(server.port(), 0);
    install(server.port());
    start();
    // The first attempt, then the retry the client makes after its countdown.
    ASSERT_TRUE(testkit::waitFor([&] { return server.accepted() >= 2 || !client_.running(); }, 120s))
        << readText(output_);
    ASSERT_TRUE(client_.running());
    EXPECT_EQ(zombieChildren(client_.pid()), std::vector<int>{});
}

// A stop signal ends the client as before, and its socket, lock and
// instance files go with it; those of a client that was killed outright are
// taken over or removed by the next start, and go when that one ends.
TEST_F(ProgramRuns, LeavesNoRuntimeFileBehind) {
    RefusingServer server;
    install(server.port());
    start();
    const int first = client_.pid();
    EXPECT_EQ(runtimeFilesOf(first).size(), 3u);
    stop(client_);
    EXPECT_EQ(runtimeFilesOf(first), std::vector<fs::path>{});

    start();
    const int killed = client_.pid();
    client_.kill();
    client_.wait();
    ASSERT_EQ(runtimeFilesOf(killed).size(), 3u) << "a killed process removes nothing itself";

    start();
    const int next = client_.pid();
    EXPECT_FALSE(fs::exists(testkit::testFolders().runtime / ("plat-" + std::to_string(killed) + ".sock")));
    stop(client_);
    EXPECT_EQ(runtimeFilesOf(killed), std::vector<fs::path>{});
    EXPECT_EQ(runtimeFilesOf(next), std::vector<fs::path>{});
}

}  // namespace
}  // namespace imtest
