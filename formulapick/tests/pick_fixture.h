#pragma once
// What the picker's tests share: the application object, formulas in the
// process-wide store, a signed-in user, the indicator web service on a local
// server with the settings pointed at it, and no proxy from the environment.

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "feedgate/common/http_settings.h"
#include "platform/text/text.h"
#include "quantcore/data/formula_settings.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_tree.h"
#include "testkit/httpd/http_server.h"
#include "testkit/indexsvc/upload_route.h"
#include "testkit/support/test_environment.h"
#include "ui/application.h"

namespace formulapick::test {

inline plat::Application& pickApp() {
    static int argc = 1;
    static char name[] = "formulapick_tests";
    static char* argv[] = {name, nullptr};
    static plat::Application* a = new plat::Application(argc, argv, plat::Application::Options{false});
    return *a;
}

// Adds a formula to the process-wide store (which owns it).
inline CFormula* addPickFormula(int kind, const std::wstring& name, const std::wstring& group, int mainChart = 0) {
    CFormula* f = new_formula_of_kind(kind);
    f->set_name(name);
    f->SetGroup(group);
    f->m_bSystem = 1;
    f->m_strDescription = L"说明" + name;
    if (kind == FORMULA_INDICATOR) static_cast<CIndicator*>(f)->m_nMainChart = mainChart;
    CFormulaTree::instance()->AddFormula(f);
    return f;
}

class PickServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        pickApp();
        home_ = testkit::testFolders().home;
        std::filesystem::create_directories(home_ / "sys");
        std::filesystem::create_directories(home_ / "Data");
        std::ofstream(home_ / "token.dat") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<wapuser><username>"
                                           << plat::text::toUtf8(L"张 三") << "</username></wapuser>";
        route_.install(server_);
        ASSERT_TRUE(server_.start(0));
        quantcore::data::FormulaSettings settings;
        settings.index_service_address = server_.baseUrl();
        setSettings(settings);
        feedgate::common::setDnsServersPreferred(false);
    }
    void TearDown() override {
        server_.stop();
        std::error_code ec;
        for (const char* name : {"token.dat", "sys", "Data", "QvTemp", "Log"}) std::filesystem::remove_all(home_ / name, ec);
        std::filesystem::remove_all(testkit::testFolders().config / "talvor", ec);
        CFormulaTree::instance()->clear();
        quantcore::data::setFormulaSettings({});
        feedgate::common::setDnsServers(feedgate::common::kDefaultDnsServers);
        feedgate::common::setDnsServersPreferred(false);
    }
    // The service settings of this process, and in the settings file for
    // the programs the tests start.
    void setSettings(const quantcore::data::FormulaSettings& s) {
        quantcore::data::setFormulaSettings(s);
        std::ofstream(home_ / "sys" / "formula_engine.ini", std::ios::trunc)
            << "[services]\nindex_service_address=" << s.index_service_address
            << "\nfallback_dns_servers=" << s.fallback_dns_servers << "\n";
    }
    // A proxy settings file that cannot be read: no proxy configuration.
    void breakProxySettings() {
        std::filesystem::create_directories(testkit::testFolders().config / "talvor" / "proxy.ini");
    }

    testkit::ScopedEnv noProxy_[6] = {{"http_proxy", std::nullopt}, {"HTTP_PROXY", std::nullopt},
                                      {"https_proxy", std::nullopt}, {"HTTPS_PROXY", std::nullopt},
                                      {"all_proxy", std::nullopt},  {"ALL_PROXY", std::nullopt}};
    std::filesystem::path home_;
    testkit::HttpServer server_;
    testkit::indexsvc::UploadRoute route_;
};

}  // namespace formulapick::test
