#pragma once
// What the news line's and the tool box's tests share: a private
// installation whose settings point the news and report hosts at a local
// web server with the status-bar routes, the status bar's pictures copied
// in, a manual clock for the news line's rotation, and the main frame made
// offscreen with a recording of the pages the view was asked to open.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "http_server.h"
#include "main_frame.h"
#include "news/status_news.h"
#include "qvnode.h"
#include "qvnodepanel.h"
#include "status_news_routes.h"
#include "system/ini_file.h"
#include "testkit/support/ui_home.h"
#include "testkit/support/wait_for.h"

namespace newsbox_test {

// Rotation ticks on demand: time moves only when the test says so.
class ManualNewsClock {
public:
    struct Ticker : newsbox::NewsTicker {
        explicit Ticker(ManualNewsClock& clock) : clock(clock) {}
        void start(plat::Window*, unsigned periodMs, std::function<void()> tick) override {
            clock.period = periodMs;
            clock.tick = std::move(tick);
            clock.elapsed = 0;
        }
        void stop() override { clock.tick = nullptr; }
        ~Ticker() override { clock.tick = nullptr; }
        ManualNewsClock& clock;
    };
    // Moves the clock on; a tick runs for every whole period passed.
    void advance(unsigned ms) {
        elapsed += ms;
        while (tick && period && elapsed >= period) {
            elapsed -= period;
            tick();
        }
    }
    unsigned period = 0;
    unsigned elapsed = 0;
    std::function<void()> tick;
};

class NewsboxHome {
public:
    NewsboxHome() {
        testkit::uiApp(true);
        home_ = std::make_unique<testkit::UiHome>();
        const std::filesystem::path bin = std::getenv("TALVOR_TEST_BIN") ? std::getenv("TALVOR_TEST_BIN") : ".";
        std::error_code ec;
        std::filesystem::create_directories(root() / "sys" / "pic", ec);
        for (const char* pic : {"new-bg-l.png", "new-bg-c.png", "new-bg-r.png", "im.png", "new.png", "video.png",
                                "formula.png", "choice.png", "wb.png"})
            std::filesystem::copy_file(bin / "sys" / "pic" / pic, root() / "sys" / "pic" / pic, ec);
        routes_.addRoutes(server_);
        started_ = server_.start();
        const std::string url = server_.baseUrl();
        const std::wstring base(url.begin(), url.end());
        plat::sys::writePrivateProfileString(L"Terminal", L"news_host", base, settings());
        plat::sys::writePrivateProfileString(L"FinanceServices", L"report_url", base, settings());
        QvStatusNews::SetTickerFactory([this] { return std::make_unique<ManualNewsClock::Ticker>(clock_); });
    }
    ~NewsboxHome() {
        routes_.release();
        frame_.reset();
        QvStatusNews::SetTickerFactory(nullptr);
        server_.stop();
    }
    bool started() const { return started_; }
    std::filesystem::path root() const { return home_->root(); }
    std::filesystem::path settings() const { return root() / "sys" / "talvor.ini"; }
    testkit::HttpServer& server() { return server_; }
    testkit::StatusNewsRoutes& routes() { return routes_; }
    ManualNewsClock& clock() { return clock_; }

    // The main frame with its status bar; the view's web pop-ups and
    // tool-box pages are recorded.
    shell::CMainFrame& openFrame(shell::CMainFrame::Hooks hooks = {}) {
        hooks.view.openWebDialog = [this](const std::wstring& word, const std::wstring& url) {
            webDialogs.emplace_back(word, url);
        };
        frame_ = std::make_unique<shell::CMainFrame>();
        EXPECT_TRUE(frame_->Create(plat::Rect{0, 0, 1280, 800}, nullptr, std::move(hooks)));
        frame_->show();
        return *frame_;
    }
    shell::CMainFrame* frame() const { return frame_.get(); }
    // The status bar's content of that class, null when it has none.
    template <class Content>
    Content* statusContent() const {
        if (!frame_) return nullptr;
        for (QvNode* leaf : frame_->GetStatusBar()->GetPage()->GetLeafNodes())
            if (auto* c = dynamic_cast<Content*>(leaf->GetContent())) return c;
        return nullptr;
    }

    std::vector<std::pair<std::wstring, std::wstring>> webDialogs;  // (word, address)

private:
    std::unique_ptr<testkit::UiHome> home_;
    testkit::HttpServer server_;
    testkit::StatusNewsRoutes routes_;
    ManualNewsClock clock_;
    bool started_ = false;
    std::unique_ptr<shell::CMainFrame> frame_;
};

}  // namespace newsbox_test
