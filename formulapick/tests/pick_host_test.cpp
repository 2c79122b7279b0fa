// The picker libraries loaded by path into a host program of their own, as
// the outside programs load them: the upload reaches the service directly
// and through an HTTP proxy, nothing is sent without a proxy
// configuration, and the host gets text, kind and flag.
#include <chrono>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "pick_fixture.h"
#include "platform/system/system.h"
#include "test_proxy.h"
#include "testkit/support/processes.h"

namespace fs = std::filesystem;

namespace {

// Prepares an installation on disk, because the host is a process of its own and cannot see this
// process's store or settings. It reads the formula file written here and the settings file from
// the base fixture, and reports back through its output file.
class PickHost : public formulapick::test::PickServiceTest {
protected:
    void SetUp() override {
        PickServiceTest::SetUp();
        testkit::copyFromTestBin("pixmaps");
        // The installation's formula file, which the host process loads.
        CFormulaTree file;
        // MA has main chart 1 and MACD 0, which gives the flags "1" and "0" expected in the tests
        // below.
        for (auto [kind, name, main] : {std::tuple{0, L"MA", 1}, std::tuple{1, L"XG1", 0}, std::tuple{0, L"MACD", 0}}) {
            CFormula* f = new_formula_of_kind(kind);
            f->set_name(name);
            f->SetGroup(L"常用");
            f->m_bSystem = 1;
            if (kind == FORMULA_INDICATOR) static_cast<CIndicator*>(f)->m_nMainChart = main;
            file.AddFormula(f);
        }
        ASSERT_GE(file.Export(plat::text::fromUtf8((home_ / "Data" / "SysFml.fal").string())), 1);
        output_ = testkit::testFolders().temp / "pickhost.txt";
    }

    // Runs the host to its end; its output lines as key -> value (the last
    // of each key) and every "box" line in order.
    std::map<std::string, std::string> runHost(std::vector<std::string> args) {
        std::vector<std::string> argv = {(testkit::testBinFolder() / "pickhost").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        // The time limit turns a dialog that nobody closes into a failed test instead of an
        // endless wait.
        const plat::sys::ProcessResult r = plat::sys::runAndWait(argv, std::chrono::seconds(60), {}, output_);
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0);
        std::map<std::string, std::string> values;
        std::ifstream in(output_);
        boxes_.clear();
        for (std::string line; std::getline(in, line);) {
            // Splits at the first '=', so a value may contain more of them: "text=a=b" gives the
            // key "text" and the value "a=b". Lines without one are skipped.
            const auto eq = line.find('=');
            if (eq == std::string::npos) continue;
            values[line.substr(0, eq)] = line.substr(eq + 1);
            if (line.substr(0, eq) == "box") boxes_.push_back(line.substr(eq + 1));
        }
        return values;
    }
    std::string library(const char* name) const { return (testkit::testBinFolder() / name).string(); }

    fs::path output_;
    std::vector<std::string> boxes_;
};

// Each test has a fresh server, so the address carries upload number 1.
TEST_F(PickHost, UploadsDirectlyAndHandsTheAnswerToTheHost) {
    auto out = runHost({"--library", library("libFormulaPick.so"), "--pick", "MA", "--screenshot",
                        FORMULAPICK_SHOT_DIR "formulapick_host_picker.png"});
    EXPECT_EQ(out["result"], "1");
    EXPECT_EQ(out["text"], server_.baseUrl() + "/kmrindex/file/1/MA.ALG");
    EXPECT_EQ(out["kind"], "0");
    EXPECT_EQ(out["flag"], "1");
    EXPECT_EQ(boxes_, std::vector<std::string>{"上传文件成功！"});
    const auto uploads = route_.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].filename, "MA.ALG");
    EXPECT_EQ(uploads[0].username, "%D5%C5%20%C8%FD");
    EXPECT_FALSE(uploads[0].bytes.empty());
}

TEST_F(PickHost, UploadsThroughAnHttpProxy) {
    testkit::driversim::TestProxy proxy;
    ASSERT_TRUE(proxy.start());
    // Set before the host starts, so that the host inherits it. The base fixture has cleared the
    // proxy variables, which makes this the only one in force.
    testkit::ScopedEnv env("http_proxy", "http://127.0.0.1:" + std::to_string(proxy.port()));
    auto out = runHost({"--library", library("libFormulaPick.so"), "--pick", "XG1"});
    EXPECT_EQ(out["result"], "1");
    EXPECT_EQ(out["kind"], "1");
    EXPECT_EQ(out["flag"], "1");
    // The upload count alone would also pass on a direct connection; this shows the request went
    // through the proxy.
    EXPECT_EQ(proxy.lastKind(), "http");
    ASSERT_EQ(route_.uploads().size(), 1u);
    EXPECT_EQ(route_.uploads()[0].filename, "XG1.ALG");
    proxy.stop();
}

// The failed upload leaves the dialog open, and the host must still come to an end with a false
// result. "-1" and "7" are the host's own starting values, which only an OK may overwrite.
TEST_F(PickHost, NothingIsSentWithoutAProxyConfiguration) {
    breakProxySettings();
    auto out = runHost({"--library", library("libFormulaPick.so"), "--pick", "MA"});
    EXPECT_EQ(out["result"], "0");
    EXPECT_EQ(out["kind"], "-1");  // untouched
    EXPECT_EQ(out["flag"], "7");
    EXPECT_EQ(boxes_, std::vector<std::string>{"上传文件失败！"});
    // Looks at all requests, not just finished uploads, so even an attempt would show.
    EXPECT_TRUE(server_.requests().empty());
}

// Cancel ends without a box or a request and must leave the host's starting values alone.
TEST_F(PickHost, CancelLeavesTheResultsUntouched) {
    auto out = runHost({"--library", library("libFormulaPick.so"), "--cancel"});
    EXPECT_EQ(out["result"], "0");
    EXPECT_EQ(out["text"], "");
    EXPECT_EQ(out["kind"], "-1");
    EXPECT_EQ(out["flag"], "7");
    EXPECT_TRUE(server_.requests().empty());
}

// Uses the other library and its own entry point: the text is a file path instead of a web
// address. The fixture creates no "QvTemp", so the run itself has to make it.
TEST_F(PickHost, BrowserFormulaDialogWritesIntoQvTempWithoutUpload) {
    auto out = runHost({"--library", library("libqv3wformula.so"), "--entry", "ShowFormulaDlg", "--pick", "MACD"});
    EXPECT_EQ(out["result"], "1");
    EXPECT_EQ(out["text"], (home_ / "QvTemp" / "MACD.ALG").string());
    EXPECT_EQ(out["kind"], "0");
    EXPECT_EQ(out["flag"], "0");
    EXPECT_TRUE(fs::exists(home_ / "QvTemp" / "MACD.ALG"));
    EXPECT_TRUE(server_.requests().empty());
}

}  // namespace
