/*
 * Runs a separate probe program against a local HTTP server and compares its whole printed report.
 * The probe is its own process because whether libcurl is loaded is a state of the process: it
 * must be absent at the start and after cleanup, and present after the request.
 */
#include <fstream>
#include <sstream>
#include <unistd.h>

#include <gtest/gtest.h>

#include "http_server.h"
#include "system/system.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The function's own address tells moduleFolder which binary to locate; the probe is expected in
// the same folder.
fs::path curlProbe() {
    return plat::sys::moduleFolder(reinterpret_cast<const void*>(&curlProbe)) / PLATFORM_CURL_PROBE;
}

TEST(LazyCurl, LibcurlLoadsWithTheFirstRequestAndCarriesEveryKindOfOption) {
    testkit::HttpServer server;
    server.route("POST", "/echo", [](const testkit::HttpRequest& request) {
        return testkit::HttpResponse{201, {}, "got " + request.body};
    });
    ASSERT_TRUE(server.start());

    const fs::path out = fs::temp_directory_path() / ("curl-probe-" + std::to_string(::getpid()) + ".txt");
    const plat::sys::ProcessResult run = plat::sys::runAndWait({curlProbe().string(), server.baseUrl() + "/echo"}, 60s, {}, out);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    std::ostringstream text;
    text << std::ifstream(out).rdbuf();
    fs::remove(out);
    EXPECT_EQ(text.str(),
              "at start: not loaded\n"
              "after cleanup: not loaded\n"
              "request: No error, status 201, body got abc\n"
              "after request: loaded\n");
}

}  // namespace
