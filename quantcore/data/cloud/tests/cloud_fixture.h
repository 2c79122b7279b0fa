/*
 * Gives each test its own temporary folder, running server and settings, and puts the settings
 * back to defaults afterwards. A derived fixture calls this SetUp first, since the server address
 * and folder exist only from then on, and calls this TearDown last, after its own users of the
 * server are gone.
 */
#pragma once
// A local web service for the cloud tests: a testkit HTTP host on
// 127.0.0.1, the formula settings pointed at it, and a clean proxy
// environment (no settings file, no proxy variables).
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include <gtest/gtest.h>

#include "quantcore/data/cloud/url_fetch.h"
#include "quantcore/data/formula_settings.h"
#include "testkit/httpd/http_server.h"

namespace cloud_test {

class LocalService : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id separates parallel runs, the counter separates tests within one process.
        folder_ = std::filesystem::temp_directory_path() /
                  ("qcloud-" + std::to_string(::getpid()) + "-" + std::to_string(++serial_));
        std::filesystem::create_directories(folder_);
        ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
        for (const char* v : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY",
                              "ftp_proxy", "no_proxy"})
            ::unsetenv(v);
        ASSERT_TRUE(server_.start(0));
        quantcore::data::FormulaSettings s;
        // Read after the start, so the settings carry the address the server really has.
        s.index_service_address = server_.baseUrl();
        s.index_service_host = "index.test.talvor";
        s.cloud_server_address = server_.baseUrl();
        s.signing_constant = "testsign9";
        s.fallback_dns_servers = "127.0.0.1:9";
        quantcore::data::setFormulaSettings(s);
        quantcore::set_fallback_dns_in_use(false);
    }
    void TearDown() override {
        server_.stop();
        quantcore::data::setFormulaSettings({});
        quantcore::set_fallback_dns_in_use(false);
        // The folder goes last, once the server has stopped.
        std::filesystem::remove_all(folder_);
    }
    std::string url(const std::string& path) const { return server_.baseUrl() + path; }

    static inline int serial_ = 0;
    std::filesystem::path folder_;
    testkit::HttpServer server_;
};

}  // namespace cloud_test
