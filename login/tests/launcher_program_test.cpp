// The TalvorLogin program as the user starts it: the whole run against the
// test host up to the main program (a stand-in that closes the launcher's
// window), and a second launcher or a running main program that makes a new
// launcher end at once.
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <vector>

#include "hand_over.h"
#include "launcher_app.h"
#include "login_list.h"
#include "temp_folder.h"
#include "testkit/httpd/login_routes.h"
#include "testkit/support/processes.h"
#include "testkit/support/test_environment.h"
#include "system/system.h"
#include "testkit/support/wait_for.h"
#include "token_files.h"
#include "ui_support.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

class LauncherProgramTest : public login::test::TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        // The data host the launcher starts outlives it; it becomes ours to end.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        install_ = dir_ / "install";
        fs::create_directories(install_ / "login");
        login::test::CopyLauncherPictures(install_);
        routes_.addAccount("zhang", {"secret", "zhang", "LS1", "SN1", "VIP", 1});
        routes_.setVersionXml("<TalvorUpgrade><CurrentAppVersion>5</CurrentAppVersion>"
                              "<CurrentConfigVersion>2</CurrentConfigVersion></TalvorUpgrade>");
        routes_.setDataVersion(4);
        routes_.addRoutes(server_);
        ASSERT_TRUE(server_.start());
        const std::string base = server_.baseUrl();
        put("install/talvor.xml",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><TalvorUpdate><Title>\xE6\x96\xB0Zerl</Title>"
            "<Version>" + base + "/update/version.xml</Version><CurrentVersion>5</CurrentVersion>"
            "<CurrentConfigVersion>2</CurrentConfigVersion><DataVersion>" + base + "/update/dataversion"
            "</DataVersion><Login>login/login.xml</Login><Passport>" + base + "/passport?</Passport>"
            "<bkgnd_login>bg-login.png</bkgnd_login><bkgnd_update>bg-update.png</bkgnd_update></TalvorUpdate>");
        put("install/sys/talvor.ini", "[TalvorLogin]\nDnsServers=127.0.0.1\nAllowPlainHttpLogin=1\nUserTypeService=" + base + "\n");
        fs::create_symlink(testkit::testBinFolder() / "talvor-standin", install_ / "Talvor");
    }
    void TearDown() override {
        for (auto* p : {&first_, &second_})
            if (p->pid() > 0 && p->running()) {
                p->kill();
                p->wait(10s);
            }
        for (int pid : testkit::livingChildren("Feedhost")) ::kill(pid, SIGTERM);
        testkit::waitFor([] { return testkit::livingChildren("Feedhost").empty(); }, 20s);
        for (int pid : testkit::livingChildren("Feedhost")) ::kill(pid, SIGKILL);
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
        server_.stop();
        TempFolderTest::TearDown();
    }

    void writeLoginList(int autoLogin) {
        put("install/login/login.xml",
            "<logininfolist><logininfo><users><username>zhang</username><password>secret</password></users>"
            "</logininfo><currentuser>zhang</currentuser><currentconfigver>4</currentconfigver><autologin>" +
                std::to_string(autoLogin) + "</autologin></logininfolist>");
    }

    bool startLauncher(plat::sys::Process& process) {
        testkit::ScopedEnv home("TALVOR_HOME", install_.string());
        return process.start({(testkit::testBinFolder() / "TalvorLogin").string()}, install_, "/dev/null");
    }

    fs::path install_;
    testkit::LoginRoutes routes_;
    testkit::HttpServer server_;
    plat::sys::Process first_, second_;
};

TEST_F(LauncherProgramTest, SignsInAndHandsOverToTheMainProgramWhichClosesIt) {
    writeLoginList(1);
    ASSERT_TRUE(startLauncher(first_));
    ASSERT_TRUE(first_.wait(120s)) << "the launcher did not end";
    EXPECT_EQ(first_.exitCode(), 0);
    std::ifstream started(install_ / "talvor-started.txt");
    std::string handle, marker, how;
    started >> handle >> marker >> how;
    EXPECT_EQ(marker, login::kLaunchMarker);
    // The program started at the launcher's first line took the arguments.
    EXPECT_EQ(how, "ahead");
    // The handle names a window of the launcher's process.
    EXPECT_EQ(std::stoll(handle) >> 32, first_.pid());
    EXPECT_EQ(CTokenReader(install_ / "token.dat").GetUserName(), "zhang");
    std::ifstream log(install_ / "Talvor.log");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\xCA\xD5\xB5\xBD\xB9\xD8\xB1\xD5\xCF\xFB\xCF\xA2"), std::string::npos);  // 收到关闭消息, in GBK
    EXPECT_EQ(text.find("secret"), std::string::npos);  // the password never reaches the log
    // The host the launcher started goes on for the main program.
    EXPECT_EQ(testkit::livingChildren("Feedhost").size(), 1u) << "the data host ended with the launcher";
}

// A launcher killed once it has started the data host (its first second on
// this machine) leaves nothing behind: the host it held ends, the main
// program it started ahead ends, and none of their files nor its own stays
// in the runtime folder. One that handed the run over leaves the host to
// the main program.
TEST_F(LauncherProgramTest, ALauncherKilledBeforeItsHandOverLeavesNoProcessAndNoRuntimeFile) {
    writeLoginList(0);
    const fs::path runtime = plat::sys::runtimeFolder();
    const std::string ownSocket = "plat-" + std::to_string(::getpid()) + ".sock";
    const auto leftInRuntime = [&] {
        std::vector<std::string> left;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(runtime, ec))
            if (entry.path().filename() != ownSocket) left.push_back(entry.path().filename().string());
        return left;
    };
    ASSERT_EQ(leftInRuntime(), std::vector<std::string>{});
    ASSERT_TRUE(startLauncher(first_));
    // The host serves its pipe: the launcher started it.
    ASSERT_TRUE(testkit::waitFor([&] { return fs::exists(runtime / "pipe-TalvorFeedhost-"); }, 60s));
    ASSERT_EQ(::kill(first_.pid(), SIGKILL), 0);
    ASSERT_TRUE(first_.wait(10s));
    EXPECT_TRUE(testkit::waitFor(
        [] { return testkit::livingChildren("Feedhost").empty() && testkit::livingChildren("Talvor").empty(); }, 15s))
        << "left running: " << testkit::livingChildren("Feedhost").size() << " data host(s), "
        << testkit::livingChildren("Talvor").size() << " main program(s)";
    EXPECT_TRUE(testkit::waitFor([&] { return leftInRuntime().empty(); }, 15s))
        << "left in the runtime folder: " << testing::PrintToString(leftInRuntime());
}

TEST_F(LauncherProgramTest, ASecondLauncherEndsWhileTheFirstWaitsForTheUser) {
    writeLoginList(0);
    ASSERT_TRUE(startLauncher(first_));
    ASSERT_TRUE(testkit::waitFor([] { return plat::sys::isInstanceRunning(login::ui::kLauncherInstance); }, 60s));
    ASSERT_TRUE(startLauncher(second_));
    ASSERT_TRUE(second_.wait(60s));
    EXPECT_EQ(second_.exitCode(), 0);
    EXPECT_TRUE(first_.running());
}

TEST_F(LauncherProgramTest, AStopSignalClosesTheWaitingLauncherInOrder) {
    writeLoginList(0);
    // A temporary of a login list whose save was cut short in an earlier run.
    const fs::path stale = install_ / "login" / ".login.xml.talvor-tmp-q7Rt2w";
    put("install/login/.login.xml.talvor-tmp-q7Rt2w", "<logininfolist>");
    const timespec hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, stale.c_str(), hourAgo, 0), 0);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ASSERT_TRUE(startLauncher(first_));
        ASSERT_TRUE(testkit::waitFor([] { return plat::sys::isInstanceRunning(login::ui::kLauncherInstance); }, 60s));
        ASSERT_EQ(::kill(first_.pid(), signal), 0);
        ASSERT_TRUE(first_.wait(15s)) << signal;
        EXPECT_EQ(first_.exitCode(), 0) << signal;
        EXPECT_FALSE(fs::exists(stale)) << "swept at the start";
        EXPECT_FALSE(plat::sys::isInstanceRunning(login::ui::kLauncherInstance));
    }
    std::ifstream log(install_ / "Talvor.log");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    std::size_t exits = 0;
    for (std::size_t at = text.find("TalvorLogin Exited."); at != std::string::npos;
         at = text.find("TalvorLogin Exited.", at + 1))
        ++exits;
    EXPECT_EQ(exits, 3u) << "the launcher's own end ran each time";
}

TEST_F(LauncherProgramTest, ARunningMainProgramMakesTheLauncherEnd) {
    writeLoginList(1);
    plat::sys::SingleInstanceLock main(login::ui::kMainProgramInstance);
    ASSERT_TRUE(main.acquired());
    ASSERT_TRUE(startLauncher(first_));
    ASSERT_TRUE(first_.wait(60s));
    EXPECT_EQ(first_.exitCode(), 0);
    EXPECT_FALSE(fs::exists(install_ / "QvTemp"));  // it ended before preparing anything
    EXPECT_FALSE(fs::exists(install_ / "token.dat"));
}

TEST_F(LauncherProgramTest, TheCompositionRootFillsEveryHook) {
    testkit::ScopedEnv home("TALVOR_HOME", install_.string());
    const auto result = plat::sys::runAndWait({(testkit::testBinFolder() / "TalvorLogin").string(), "--unset-hooks"},
                                              60s, install_, install_ / "hooks.out");
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    std::ifstream out(install_ / "hooks.out");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(out), {}), "");
    // It only listed: nothing of the start-up ran.
    EXPECT_FALSE(fs::exists(install_ / "QvTemp"));
}

}  // namespace
