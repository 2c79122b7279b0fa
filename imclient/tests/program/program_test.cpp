// The QirvoIMClient program as a real process: one instance per user, a
// second start asks the first to come forward and ends.
#include <fstream>
#include <signal.h>
#include <sstream>

#include <gtest/gtest.h>

#include "system/system.h"
#include "testkit/support/processes.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/wait_for.h"

namespace imtest {
namespace {

namespace fs = std::filesystem;

class Program : public ::testing::Test {
protected:
    void TearDown() override {
        for (auto* process : {&first_, &second_}) {
            if (process->pid() > 0 && process->running()) {
                process->terminate();
                if (!process->wait(std::chrono::seconds(10))) process->kill(), process->wait();
            }
        }
        std::error_code ec;
        fs::remove(config_, ec);
    }

    void writeConfig(const char* singleInstance) {
        std::ofstream(config_) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AppOptions>\n"
                               << "  <AppOption id=\"SingleInstance\" option=\"" << singleInstance << "\"/>\n"
                               << "</AppOptions>\n";
    }

    bool start(plat::sys::Process& process, const fs::path& output) {
        return process.start({(testkit::testBinFolder() / "QirvoIMClient").string()}, {}, output);
    }

    static std::string read(const fs::path& file) {
        std::ifstream in(file);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static bool says(const fs::path& file, const std::string& text) {
        return read(file).find(text) != std::string::npos;
    }

    const fs::path config_ = testkit::testFolders().home / "imconfig.xml";
    const fs::path out1_ = testkit::testFolders().temp / "first.txt";
    const fs::path out2_ = testkit::testFolders().temp / "second.txt";
    plat::sys::Process first_, second_;
};

TEST_F(Program, ASecondStartRaisesTheFirstAndEnds) {
    writeConfig("1");
    ASSERT_TRUE(start(first_, out1_));
    ASSERT_TRUE(testkit::waitFor([&] { return says(out1_, "main window ready"); }, std::chrono::seconds(30)))
        << read(out1_);
    ASSERT_TRUE(start(second_, out2_));
    ASSERT_TRUE(second_.wait(std::chrono::seconds(30)));
    EXPECT_EQ(second_.exitCode(), 0);
    EXPECT_TRUE(testkit::waitFor([&] { return says(out1_, "asked to come forward"); }, std::chrono::seconds(30)));
    EXPECT_TRUE(first_.running());
}

TEST_F(Program, SeveralInstancesRunWhenTheOptionAllowsIt) {
    writeConfig("0");
    ASSERT_TRUE(start(first_, out1_));
    ASSERT_TRUE(testkit::waitFor([&] { return says(out1_, "main window ready"); }, std::chrono::seconds(30)));
    ASSERT_TRUE(start(second_, out2_));
    EXPECT_TRUE(testkit::waitFor([&] { return says(out2_, "main window ready"); }, std::chrono::seconds(30)));
    EXPECT_TRUE(first_.running());
    EXPECT_TRUE(second_.running());
}

// The terminal stand-in starts the client with its window's handle: the
// client announces its main window (45700); ending the stand-in asks the
// client to quit (45704), and both end.
TEST_F(Program, TheTerminalStandInStartsTheClientAndHearsItsMessages) {
    writeConfig("0");
    const fs::path record = testkit::testFolders().temp / "terminal.txt";
    std::error_code ec;
    fs::remove(record, ec);  // a record of an earlier round must not be read as this one's
    plat::sys::Process standIn;
    ASSERT_TRUE(standIn.start({(testkit::testBinFolder() / "im-terminal-standin").string(), record.string(),
                               (testkit::testBinFolder() / "QirvoIMClient").string()},
                              {}, out1_));
    ASSERT_TRUE(testkit::waitFor([&] { return says(record, "\n45700 "); }, std::chrono::seconds(30))) << read(record);
    // "standin <handle>" first, then "45700 <client window> 0".
    std::istringstream lines(read(record));
    std::string word, handle;
    lines >> word >> handle;
    EXPECT_EQ(word, "standin");
    std::string id, window;
    lines >> id >> window;
    EXPECT_EQ(id, "45700");
    EXPECT_NE(window, "0");
    EXPECT_NE(window, handle);

    standIn.terminate();
    ASSERT_TRUE(standIn.wait(std::chrono::seconds(30)));
    EXPECT_EQ(standIn.exitCode(), 0);
    EXPECT_TRUE(says(record, "\nexit 0")) << read(record);
}

// Ctrl-C, a closed session or a kill: the main window goes as the
// terminal's request to end makes it go, and the program ends with 0.
TEST_F(Program, AStopSignalClosesTheClientInOrder) {
    writeConfig("0");
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ASSERT_TRUE(start(first_, out1_));
        ASSERT_TRUE(testkit::waitFor([&] { return says(out1_, "main window ready"); }, std::chrono::seconds(30)))
            << read(out1_);
        ASSERT_EQ(::kill(first_.pid(), signal), 0);
        ASSERT_TRUE(first_.wait(std::chrono::seconds(15))) << signal;
        EXPECT_EQ(first_.exitCode(), 0) << signal;
    }
}

TEST_F(Program, TheCompositionRootFillsEveryHook) {
    const auto result = plat::sys::runAndWait({(testkit::testBinFolder() / "QirvoIMClient").string(), "--unset-hooks"},
                                              std::chrono::seconds(60), {}, out1_);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(read(out1_), "");
}

}  // namespace
}  // namespace imtest
