#include "ui/soft_check.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "system/system.h"
#include "testkit/support/wait_for.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

class SoftCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> serial{0};
        const std::string unique = std::to_string(::getpid()) + "_" + std::to_string(++serial);
        folder_ = fs::temp_directory_path() / ("plat_ui_softcheck_" + unique) / "Log";
        // Kinds are process-wide and rate-limited: each run of a test has its own.
        kind_ = "kind " + unique;
        setSoftCheckLogFolder(folder_);
    }
    void TearDown() override {
        setSoftCheckLogFolder({});
        fs::remove_all(folder_.parent_path());
    }
    // Every line logged into the folder (one date file per day).
    std::string logged() const {
        std::string all;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder_, ec)) {
            if (e.path().extension() != ".err") continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            all += s.str();
        }
        return all;
    }
    static int count(const std::string& text, const std::string& what) {
        int n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    fs::path folder_;
    std::string kind_;
};

TEST_F(SoftCheckTest, OneLinePerKindAndTheSuppressedAreToldLater) {
    const auto before = softFailureCount();
    for (int i = 0; i < 3; ++i) softFailure(kind_, "skin picture GenWindowTL.bmp did not load");
    EXPECT_EQ(softFailureCount() - before, 3u) << "suppressed lines still count";
    const std::string first = logged();
    EXPECT_EQ(count(first, kind_ + ": skin picture GenWindowTL.bmp did not load\r\n"), 1) << first;

    softFailure(kind_ + " other", "bad layout");
    EXPECT_EQ(count(logged(), kind_ + " other: bad layout"), 1) << "another kind has its own line";

    // Once the interval has passed, the next line tells what was held back.
    ASSERT_TRUE(testkit::waitFor(
        [&] {
            softFailure(kind_, "again");
            return count(logged(), kind_ + ": again") == 1;
        },
        std::chrono::seconds(5), std::chrono::milliseconds(50)));
    EXPECT_NE(logged().find("more like it suppressed"), std::string::npos) << logged();
}

// A program that moves its log (a new home) starts the new file with the
// first line of each kind, however soon after the old file's line it comes;
// what the old file held back is told there.
TEST_F(SoftCheckTest, ANewLogFolderHasTheFirstLineOfEachKind) {
    softFailure(kind_, "first");
    softFailure(kind_, "held back");
    const fs::path moved = folder_.parent_path() / "Moved";
    setSoftCheckLogFolder(moved);
    softFailure(kind_, "in the new log");
    std::string text;
    for (const auto& e : fs::directory_iterator(moved)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        text += s.str();
    }
    EXPECT_EQ(count(text, kind_ + ": in the new log\r\n"), 1) << text;
    EXPECT_EQ(count(logged(), kind_ + ": 1 more like it suppressed before the log moved"), 1) << logged();
}

// Failures that each lose something of the user's (a file not saved) are
// never held back, however many come at once.
TEST_F(SoftCheckTest, EveryLoggedFailureHasItsLine) {
    const auto before = softFailureCount();
    for (const char* file : {"1024/hq.pag", "1280/hq.pag", "1024/mine.pag"})
        logFailure(kind_, std::string("cannot save ") + file);
    const std::string text = logged();
    for (const char* file : {"1024/hq.pag", "1280/hq.pag", "1024/mine.pag"})
        EXPECT_EQ(count(text, kind_ + ": cannot save " + file + "\r\n"), 1) << text;
    EXPECT_EQ(softFailureCount() - before, 3u);
}

// A program that ends right after failures of one kind still tells how
// many were held back.
TEST_F(SoftCheckTest, TheSuppressedAreToldAtTheProcesssExit) {
    const std::string peer = (fs::read_symlink("/proc/self/exe").parent_path() / "plat_ui_test_peer").string();
    const auto run = sys::runAndWait({peer, "failures", folder_.string(), kind_, "5"}, std::chrono::seconds(60));
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0);
    const std::string text = logged();
    EXPECT_EQ(count(text, kind_ + ": failed\r\n"), 1) << text;
    EXPECT_EQ(count(text, kind_ + ": 4 more like it suppressed before the exit\r\n"), 1) << text;
}

int checkedHalf(int value) {
    PLAT_CHECK(value > 0, return -1);
    return value / 2;
}

TEST_F(SoftCheckTest, CheckRunsItsActionAndGoesOn) {
    EXPECT_EQ(checkedHalf(8), 4);
    const auto before = softFailureCount();
    // The line of this place may be held back by an earlier run in this
    // process: check until it is written.
    ASSERT_TRUE(testkit::waitFor(
        [&] {
            EXPECT_EQ(checkedHalf(0), -1);
            return logged().find("soft_check_test.cpp:") != std::string::npos;
        },
        std::chrono::seconds(5), std::chrono::milliseconds(50)));
    EXPECT_NE(logged().find("check failed: value > 0"), std::string::npos) << logged();
    EXPECT_EQ(logged().find("/tests/"), std::string::npos) << "a source place is told by its file name";
    EXPECT_GT(softFailureCount(), before);
}

TEST_F(SoftCheckTest, DroppedExceptionsAreToldByTheirText) {
    try {
        throw std::runtime_error("no such content class");
    } catch (...) {
        softDropped(kind_);
    }
    try {
        throw 42;
    } catch (...) {
        softDropped(kind_ + " odd");
    }
    const std::string text = logged();
    EXPECT_NE(text.find(kind_ + ": dropped after no such content class"), std::string::npos) << text;
    EXPECT_NE(text.find(kind_ + " odd: dropped after exception of an unknown type"), std::string::npos) << text;
}

TEST_F(SoftCheckTest, WithoutAFolderOrWithAnUnwritableOneLinesGoToStderr) {
    const struct {
        fs::path folder;
        const char* label;
    } cases[] = {{fs::path(), "no folder"}, {fs::path("/proc/plat_ui_softcheck_refused"), "unwritable"}};
    for (const auto& c : cases) {
        setSoftCheckLogFolder(c.folder);
        testing::internal::CaptureStderr();
        softFailure(kind_ + " " + c.label, "refused a message");
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(kind_ + " " + c.label + ": refused a message"), std::string::npos) << c.label << err;
    }
}

}  // namespace
}  // namespace plat
