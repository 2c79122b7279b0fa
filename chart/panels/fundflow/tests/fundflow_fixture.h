#pragma once
// The fund-flow tests' data service: a recording data API whose URL
// requests are answered, when the test says so, by the fund-flow routes of
// the test host (the same documents the HTTP host serves), delivered as the
// data service delivers them (event notice 100 under the data-API lock).
// The day files come over HTTP from a real local host.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <gtest/gtest.h>

#include "chart_data_api.h"
#include "fund_flow_services.h"
#include "fundflow_routes.h"
#include "http_server.h"
#include "quantcore/data/data_api.h"
#include "qvutility.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "text/text.h"
#include "theme.h"
#include "ui/window.h"

namespace fundflowtest {

namespace fs = std::filesystem;

// The trading days of the tests' goods: every weekday of the last 60 days.
inline std::vector<int> recentWeekdays() {
    std::vector<int> days;
    const std::time_t now = std::time(nullptr);
    for (int back = 60; back >= 0; --back) {
        const std::time_t t = now - static_cast<std::time_t>(back) * 86400;
        std::tm tm{};
        localtime_r(&t, &tm);
        if (tm.tm_wday == 0 || tm.tm_wday == 6) continue;
        days.push_back((tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday);
    }
    return days;
}

struct FundFlowUrlCall {
    std::uint32_t goods;
    std::string url;
    int number;
};

// The host window of the graphs: records the 45432 posts.
class FundFlowHost : public plat::Window {
public:
    std::vector<plat::WParam> arrivals;
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == 45432) arrivals.push_back(m.wparam);
        return plat::Window::handleMessage(m);
    }
    ~FundFlowHost() override { destroy(); }
};

class FundFlowServiceDouble {
public:
    explicit FundFlowServiceDouble(testkit::FundFlowRoutes& routes) : routes_(routes) {}

    void install() {
        ChartDataApi api;
        api.fetchCommodity = [this](std::uint32_t id) -> std::shared_ptr<stCommodity> {
            const auto found = codes.find(id);
            if (found == codes.end()) return nullptr;
            auto c = std::make_shared<stCommodity>();
            c->id = id;
            plat::text::writeField(c->code, 32, plat::text::fromUtf8(found->second));
            return c;
        };
        api.fetchUrl = [this](unsigned id, std::string url, int mode) {
            EXPECT_EQ(mode, 1000);
            if (url.empty()) return -1;
            calls.push_back({id, url, next});
            return next++;
        };
        api.eventNoticeRegister = [this](const EventNoticeSlot& slot) { return notices.connect(slot); };
        setChartDataApi(api);
    }

    // Delivers an answer to request `number` as the data service does.
    void deliver(int number, bool ok, const std::string& body) {
        ChartSignalLock lock;
        notices(NOTICE_URL_FETCHED, number, ok ? L"true" : L"false", body, 0);
    }

    // Answers a recorded request with the routes' document; false when the
    // routes withheld it (status "false" is delivered then).
    bool answer(const FundFlowUrlCall& call) {
        testkit::HttpRequest request;
        request.method = "GET";
        const auto path_start = call.url.find('/', call.url.find("//") + 2);
        const auto q = call.url.find('?');
        request.path = call.url.substr(path_start, q == std::string::npos ? std::string::npos : q - path_start);
        if (q != std::string::npos) {
            std::string rest = call.url.substr(q + 1);
            while (!rest.empty()) {
                const auto amp = rest.find('&');
                const std::string pair = rest.substr(0, amp);
                const auto eq = pair.find('=');
                request.query[testkit::percentDecode(pair.substr(0, eq), true)] =
                    eq == std::string::npos ? std::string() : testkit::percentDecode(pair.substr(eq + 1), true);
                rest = amp == std::string::npos ? std::string() : rest.substr(amp + 1);
            }
        }
        const testkit::HttpResponse response = routes_.answer(request);
        deliver(call.number, response.status == 200, response.status == 200 ? response.body : std::string());
        return response.status == 200;
    }
    bool answerLatest() { return !calls.empty() && answer(calls.back()); }

    std::map<std::uint32_t, std::string> codes;
    std::vector<FundFlowUrlCall> calls;
    boost::signals2::signal<EventNoticeSignature> notices;
    int next = 100;

private:
    testkit::FundFlowRoutes& routes_;
};

// An installation in the test binary's home with the theme and pictures,
// the fund-flow hosts pointed at a local HTTP host serving the routes, and
// the recording data service. Goods 7 is "600007", 8 is "000008".
class FundFlowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp();
        // Indicator panes compute offline: no data service is started.
        quantcore::data::setDataApi(quantcore::data::offlineDataApi());
        home_ = testkit::testFolders().home;
        old_root_ = CQvPathMgr::Instance().GetRootPath();
        CQvPathMgr::Instance().SetRootPath(home_.string());
        std::error_code ec;
        fs::remove_all(home_ / "fundflow_temp", ec);
        testkit::copyFromTestBin("sys/theme.ini");
        for (const char* picture : {"BEarn.png", "BEarn_S.png", "BLoss.png", "BLoss_S.png", "FundFlow_I.png", "FundFlow_O.png"})
            testkit::copyFromTestBin(fs::path("sys/pic") / picture);
        qvtheme::load(qvtheme::installedThemeFile());
        routes_.addRoutes(server_);
        ASSERT_TRUE(server_.start());
        fs::create_directories(home_ / "sys");
        std::ofstream(home_ / "sys" / "talvor.ini")
            << "[FundFlow]\norder_url=" << server_.baseUrl() << "\nfundflow_url=" << server_.baseUrl()
            << "\nfile_url=" << server_.baseUrl() << "\n";
        reloadFundFlowServices();
        service_.codes = {{7, "600007"}, {8, "000008"}, {9, "../escape"}};
        service_.install();
        ASSERT_TRUE(host_.create(nullptr, plat::Rect::fromSize(0, 0, 400, 420), plat::ws::Frameless));
    }

    void TearDown() override {
        setChartDataApi(ChartDataApi{});
        server_.stop();
        std::error_code ec;
        fs::remove(home_ / "sys" / "talvor.ini", ec);
        reloadFundFlowServices();
        CQvPathMgr::Instance().SetRootPath(old_root_);
    }

    // Requests of the HTTP host for a path.
    int served(const std::string& path) const {
        int n = 0;
        for (const auto& r : server_.requests())
            if (r.path == path) ++n;
        return n;
    }

    fs::path cacheFile(const std::string& code) const { return home_ / "fundflow_temp" / (code + ".bin"); }

    const std::vector<int> days_ = recentWeekdays();
    // Each day of the goods trades a turnover of its own.
    testkit::FundFlowRoutes routes_{[this] {
        testkit::FundFlowServiceConfig config;
        config.days = [this](const std::string& code) {
            return code == "600007" || code == "000008" ? days_ : std::vector<int>{};
        };
        config.day_amount = [](const std::string&, int date) { return 2.0e8 + 1.0e7 * (date % 17); };
        return config;
    }()};
    testkit::HttpServer server_;
    FundFlowServiceDouble service_{routes_};
    FundFlowHost host_;
    fs::path home_;
    std::string old_root_;
};

}  // namespace fundflowtest
