// The fundamentals panes and the rating graph inside the K-line content, over
// the recording bar service and our fundamentals web services on a local
// port: the commands insert, switch and close the panes, the rating graph
// toggles and shows its data window, a new goods fetches its own documents,
// and withheld or garbled documents show their messages.
#include <arpa/inet.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "chart/kline/tests/kline_fixture.h"
#include "chart_messages.h"
#include "finance_routes.h"
#include "finance_services.h"
#include "financial_analysis_view.h"
#include "financial_block.h"
#include "financial_data.h"
#include "holder_analysis_view.h"
#include "inspect_wnd_draw.h"
#include "k_content.h"
#include "k_view.h"
#include "org_rating.h"
#include "panelmanager/panel_codes.h"
#include "ui/window.h"

namespace {

// Six digits matter: the days callback in SetUp answers an empty list for a code of another
// length, and the number's decimal text is also the document name in the fetched paths.
constexpr std::uint32_t kFinGoods = 600000;
// Generous: a loaded machine may be slow to answer, never wrong.
constexpr std::chrono::seconds kFinWait{20};

// One GET to the local server: the status and the body.
std::pair<int, std::string> financeLocalGet(std::uint16_t port, const std::string& path) {
    // Blocks until the server closes, so fetchUrl runs it on a worker. A failed socket, connect or
    // send ends as status 0 with an empty body, which the caller reports like any other status but
    // 200.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return {0, {}};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        // HTTP/1.0 with Connection: close asks the server to hang up after the body. The loop
        // below relies on that for the end of the reply, as no length header is read.
        const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        if (::send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
            char buffer[8192];
            for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    const auto head_end = reply.find("\r\n\r\n");
    // Both prefixes are 9 characters, so the status starts at offset 9: "HTTP/1.1 200 OK" gives
    // 200, atoi stopping at the blank. An empty reply fails both compares without throwing.
    if (reply.compare(0, 9, "HTTP/1.1 ") != 0 && reply.compare(0, 9, "HTTP/1.0 ") != 0) return {0, {}};
    return {std::atoi(reply.c_str() + 9), head_end == std::string::npos ? std::string() : reply.substr(head_end + 4)};
}

// The page window: paints the content and hands it the document arrivals
// the data objects post.
class FinancePageHost : public plat::Window {
public:
    // Not owned, null while no page is open. Clear it before the content is deleted, since a later
    // paint or arrival would go through it.
    CK_Content* content = nullptr;
    plat::LResult handleMessage(plat::Message& m) override {
        if (content != nullptr && m.id == static_cast<std::uint32_t>(UM_BREAKEVENDATACOMING)) {
            content->DealCustomizedMessage(static_cast<int>(m.id), {m.wparam, m.lparam});
            // Counted only after the content has handled the message, so a test that sees the
            // number rise can check the view's message and columns at once.
            ++arrivals;
            return 0;
        }
        if (m.id == plat::WM_PAINT && content != nullptr)
            if (plat::Canvas* dc = paintCanvas()) {
                content->Paint(dc, clientRect());
                return 0;
            }
        return plat::Window::handleMessage(m);
    }
    // Destroying here, not in the base destructor, means messages sent meanwhile still find this
    // override and its members.
    ~FinancePageHost() override { destroy(); }
    int arrivals = 0;
};

// A command makes the content ask for a document through api.fetchUrl; a worker gets it from
// server_ and hands it to history_->notices. The tests then pump messages until the result shows,
// so nothing may sleep or block on the UI thread while waiting.
class FinanceKlineTest : public klinetest::ChartFixture {
protected:
    void SetUp() override {
        ChartFixture::SetUp();
        const std::filesystem::path bin = testkit::testFolders().testBin;
        // The error_code overloads keep a failed copy from throwing, and ec is not looked at, so
        // setup goes on without the pictures or the menu file. Existing pictures stay, while the
        // menu file is replaced.
        std::error_code ec;
        std::filesystem::copy(bin / "sys" / "pic", home_.root() / "sys" / "pic",
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing, ec);
        std::filesystem::copy_file(bin / "sys" / "kmenu_component.xml", home_.root() / "sys" / "kmenu_component.xml",
                                   std::filesystem::copy_options::overwrite_existing, ec);
        // The services know the goods of the bar service, on its days.
        std::vector<int> days;
        // Bar times are YYYYMMDD followed by nine digits of time of day: 20240102000000000 /
        // 1000000000 leaves 20240102.
        for (const auto& bar : history_->bars) days.push_back(static_cast<int>(bar.time / 1000000000ULL));
        routes_ = std::make_unique<testkit::FinanceServiceRoutes>(testkit::FinanceServiceConfig{
            [days](const std::string& code) { return code.size() == 6 ? days : std::vector<int>{}; }, {}});
        routes_->addRoutes(server_);
        ASSERT_TRUE(server_.start());
        {
            // Written after start(), as it needs the server's address. The inner scope closes the
            // stream, so the text is on disk before reloadFinanceServices runs.
            std::ofstream ini(home_.root() / "sys" / "talvor.ini");
            ini << "[FinanceServices]\nfundamentals_url=" << server_.baseUrl() << "\nreport_url=" << server_.baseUrl()
                << "/\n";
        }
        reloadFinanceServices();

        // Starts from the interface the base fixture installed and replaces two calls, so the
        // others keep working against the recording service.
        ChartDataApi api = chartDataApi();
        api.fetchCommodity = [](std::uint32_t id) {
            auto c = std::make_shared<stCommodity>();
            c->id = id;
            c->type = 1;
            c->scale = 100;
            const std::string code = std::to_string(id);
            for (std::size_t i = 0; i < code.size(); ++i) c->code[i] = static_cast<char16_t>(code[i]);
            return c;
        };
        // The URL fetch of the data service: the transfer runs on a worker,
        // whose answer comes back through the event notice.
        api.fetchUrl = [this](unsigned id, std::string url, int) {
            // Held to the end of the call: it covers the request number, the URL list and the
            // worker list together.
            std::lock_guard<std::mutex> lock(fetch_mutex_);
            const int request = ++next_request_;
            urls_.push_back(url);
            // Leaves the path, as in /client/finance/600000.xml. This needs every URL to begin
            // with the server's base URL, which the ini entries above provide.
            const std::string path = url.substr(server_.baseUrl().size());
            // id, request and path are copied because this call returns before the transfer ends.
            // The captured this stays valid because TearDown joins the workers first.
            workers_.emplace_back([this, id, request, path] {
                const auto [status, body] = financeLocalGet(server_.port(), path);
                history_->notices(NOTICE_URL_FETCHED, request, status == 200 ? L"true" : L"false", body, id);
            });
            return request;
        };
        setChartDataApi(api);
        ASSERT_TRUE(host_.create(nullptr, plat::Rect::fromSize(0, 0, 1280, 800), plat::ws::Frameless | plat::ws::Visible));
    }
    // The order matters: workers still use server_ and history_, so they end first; the host lets
    // go of the content before it is deleted; the server stops once no one asks it any more.
    void TearDown() override {
        joinWorkers();
        host_.content = nullptr;
        content_.reset();
        host_.destroy();
        server_.stop();
        reloadFinanceServices();
        ChartFixture::TearDown();
    }
    void joinWorkers() {
        std::vector<std::thread> workers;
        {
            std::lock_guard<std::mutex> lock(fetch_mutex_);
            // Swapping under the lock and joining outside it keeps fetchUrl and fetched() from
            // waiting for whole transfers. It also leaves the list empty, so a second call, as in
            // TearDown after the fault test, joins no thread twice.
            workers.swap(workers_);
        }
        for (auto& w : workers) w.join();
    }
    // The reference lasts until content_ is reset. Before a second call in one test, clear
    // host_.content and content_: the assignment deletes the old content while the host would
    // still point at it.
    CK_Content& open() {
        content_ = std::make_unique<CK_Content>(5);
        content_->GetSerializaPtr()->Index_S = {L"VOL"};
        content_->GetSerializaPtr()->large_Graph = 1;
        EXPECT_TRUE(content_->Create(&host_));
        host_.content = content_.get();
        content_->SetRect(host_.clientRect());
        content_->RecvLinkInfo({kFinGoods, 77});
        return *content_;
    }
    std::vector<std::string> fetched() {
        // Hands out a copy, so callers can walk the list without holding the mutex.
        std::lock_guard<std::mutex> lock(fetch_mutex_);
        return urls_;
    }
    bool fetchedPath(const std::string& path) {
        for (const auto& u : fetched())
            if (u == server_.baseUrl() + path) return true;
        return false;
    }
    // The first analysis block in pane order, or null. The panes own it, so look it up again after
    // each command that may close or switch panes.
    CFinancial_Block* analysisPane() const {
        for (const auto& pane : content_->panes())
            if (auto* block = dynamic_cast<CFinancial_Block*>(pane.get())) return block;
        return nullptr;
    }
    // Waits until the analysis pane's view has placed its seasons.
    bool waitPlaced() {
        // Looks the pane up on every pass, since pumping may change it. False after 20 seconds
        // without columns.
        return testkit::pumpUntil([&] {
            auto* pane = analysisPane();
            return pane && pane->graph() && pane->graph()->view->loaded() && !pane->graph()->view->columns().empty();
        }, kFinWait);
    }
    // The page as the user sees it, with a floating window shown over it.
    void shot(const char* name, plat::Window* floating = nullptr) {
        // Invalidating and processing events forces a paint, so the grab shows the present state
        // and not an earlier one.
        host_.invalidate(true);
        plat::Application::processEvents();
        plat::Image page = host_.grab();
        if (floating != nullptr && floating->isVisible()) {
            const plat::Image over = floating->grab();
            // The window's rectangle is in screen coordinates, the grabbed page in client
            // coordinates.
            const plat::Rect at = host_.screenToClient(floating->windowRect());
            plat::Canvas dc(page);
            dc.drawImage(over, at.left, at.top);
        }
        EXPECT_TRUE(page.save(std::string(PANELS_SHOT_DIR) + name));
    }

    testkit::HttpServer server_;
    std::unique_ptr<testkit::FinanceServiceRoutes> routes_;
    FinancePageHost host_;
    std::unique_ptr<CK_Content> content_;
    // Guards urls_, workers_ and next_request_.
    std::mutex fetch_mutex_;
    std::vector<std::string> urls_;
    std::vector<std::thread> workers_;
    // Incremented before use, so the first request is 501.
    int next_request_ = 500;
};

TEST_F(FinanceKlineTest, AnalysisCommandsInsertSwitchAndClosePanes) {
    CK_Content& c = open();
    c.DealCustomizedMessage(45450, {0, 0});
    ASSERT_EQ(c.pane_Names().front(), L"Control_Stock");
    EXPECT_EQ(c.is_AnalysisControlStock(), 0);  // its position
    ASSERT_TRUE(waitPlaced());
    EXPECT_TRUE(fetchedPath("/client/stockhoder/600000.xml"));
    // Refers into the present view; do not use it past the next command, which puts another view
    // in the pane.
    const auto& holder_columns = analysisPane()->graph()->view->columns();
    for (const auto& column : holder_columns) {
        ASSERT_EQ(column.values.size(), 2u);
        // Holder heights are shares of the largest value: 2000 and 1000 give 1.0 and 0.5.
        EXPECT_LE(column.values[0].ratio, 1.0f);
        EXPECT_FALSE(column.label.empty());
    }
    shot("finance_kline_shareholders.png");

    // The other analysis switches the same pane and fetches its own document.
    c.DealCustomizedMessage(45451, {0, 0});
    ASSERT_EQ(c.pane_Names().front(), L"Financial_Analysis");
    // The analysis pane and VOL: a third would mean the command had inserted instead of switched.
    EXPECT_EQ(c.get_sizeIndexBlock(), 2u);
    EXPECT_EQ(c.is_AnalysisFinancial(), 0);
    EXPECT_EQ(c.is_AnalysisControlStock(), -1);
    ASSERT_NE(dynamic_cast<CFinancialAnalysis_View*>(analysisPane()->graph()->view.get()), nullptr);
    ASSERT_TRUE(waitPlaced());
    EXPECT_TRUE(fetchedPath("/client/finance/600000.xml"));
    for (const auto& column : analysisPane()->graph()->view->columns()) {
        EXPECT_EQ(column.values.size(), 3u);
        EXPECT_EQ(column.label.find(L"年度"), std::wstring::npos);
    }
    shot("finance_kline_financial.png");

    // The command of the analysis already shown closes its pane.
    c.DealCustomizedMessage(45451, {0, 0});
    EXPECT_EQ(c.pane_Names(), std::vector<std::wstring>{L"VOL"});

    // Outside the day period the panes are closed and refused.
    c.DealCustomizedMessage(45450, {0, 0});
    ASSERT_NE(analysisPane(), nullptr);
    c.DealCustomizedMessage(UM_CHANGETIMEUNITRNG + PERIOD_WEEK, {0, 0});
    EXPECT_EQ(analysisPane(), nullptr);
    c.DealCustomizedMessage(45450, {0, 0});
    EXPECT_EQ(analysisPane(), nullptr);
}

TEST_F(FinanceKlineTest, ANewGoodsFetchesItsOwnDocuments) {
    CK_Content& c = open();
    c.DealCustomizedMessage(45450, {0, 0});
    c.DealCustomizedMessage(45452, {0, 0});
    ASSERT_TRUE(waitPlaced());
    ASSERT_NE(c.main_Block()->rating_graph(), nullptr);
    c.RecvLinkInfo({600001, 77});
    EXPECT_TRUE(testkit::pumpUntil([&] {
        return fetchedPath("/client/stockhoder/600001.xml") && fetchedPath("/data/600001.xml");
    }, kFinWait));
    auto* rating = dynamic_cast<COrgRating_Graph*>(c.main_Block()->rating_graph());
    ASSERT_NE(rating, nullptr);
    // The wait above only proves the requests, as URLs are noted before the transfer. The code
    // inside the text proves that the new document has replaced the old one.
    EXPECT_TRUE(testkit::pumpUntil([&] { return rating->data()->get_XmlText().find("600001") != std::string::npos; },
                                   kFinWait));
}

TEST_F(FinanceKlineTest, WithheldAndGarbledDocumentsShowTheirMessages) {
    const struct {
        testkit::FinanceFault fault;
        int command;
        const wchar_t* message;
    } cases[] = {
        {testkit::FinanceFault::Withhold, 45450, L"网络异常，请稍候..."},
        {testkit::FinanceFault::Garble, 45450, L"数据获取异常！"},
        {testkit::FinanceFault::Withhold, 45451, L"网络异常，请稍候..."},
        {testkit::FinanceFault::Garble, 45451, L"数据获取异常！"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.command);
        routes_->set_Fault(testkit::FinanceDocument::Holders, k.fault);
        routes_->set_Fault(testkit::FinanceDocument::Finance, k.fault);
        // The host counts over all cases, so each case compares with its own start, taken before
        // the page can ask for anything.
        const int before = host_.arrivals;
        CK_Content& c = open();
        c.DealCustomizedMessage(k.command, {0, 0});
        ASSERT_NE(analysisPane(), nullptr);
        ASSERT_TRUE(testkit::pumpUntil([&] { return host_.arrivals > before; }, kFinWait));
        EXPECT_EQ(analysisPane()->graph()->view->message(), k.message);
        EXPECT_TRUE(analysisPane()->graph()->view->columns().empty());
        EXPECT_FALSE(analysisPane()->graph()->view->loaded());
        joinWorkers();
        host_.content = nullptr;
        content_.reset();
    }
}

TEST_F(FinanceKlineTest, RatingGraphTogglesAndShowsTheDaysRatings) {
    CK_Content& c = open();
    c.DealCustomizedMessage(45452, {0, 0});
    auto* rating = dynamic_cast<COrgRating_Graph*>(c.main_Block()->rating_graph());
    ASSERT_NE(rating, nullptr);
    EXPECT_TRUE(c.is_OrgRating());
    // Needs no waiting: fetchUrl notes the URL on the caller's thread, during the command itself.
    EXPECT_TRUE(fetchedPath("/data/600000.xml"));
    COrgRating_View* view = rating->view();
    CK_ViewCore* kview = c.main_Block()->main_graph()->view();
    const int first = c.main_Block()->main_graph()->data()->get_FirstIndex();
    // Paint so the K-line's bars are laid out, then find a shown rated day.
    const stRatingDate* rated = nullptr;
    stRatingSpot spot;
    ASSERT_TRUE(testkit::pumpUntil([&] {
        host_.invalidate(true);
        if (!view->parsed()) return false;
        // Both arrow places must lie inside the main block, even for a day with ratings on one
        // side only, so the mouse point below is certain to be in the pane.
        for (const auto& d : view->dates())
            if (rating_Spot(d, first, kview->get_Bars(), kview->body, kview->gap, view->rect.left, spot) &&
                c.main_Block()->block_rect.contains({spot.left, spot.y_low + 30}) &&
                c.main_Block()->block_rect.contains({spot.left, spot.y_high - 30})) {
                rated = &d;
                return true;
            }
        return false;
    }, kFinWait));
    const bool buy = !rated->buy.empty();
    // 30 pixels from the bar lies inside either arrow, which spans 20 to 52: with y_low 200 the
    // buy arrow covers 220 to 252 and the point is at 230.
    const plat::Point arrow{(spot.left + spot.right) / 2, buy ? spot.y_low + 30 : spot.y_high - 30};
    WINDOWS_MSG move;
    move.x = arrow.x;
    move.y = arrow.y;
    c.DealStandardMessage(UM_MOUSEMOVE, move);
    ASSERT_NE(rating->data_window(), nullptr);
    EXPECT_TRUE(rating->data_window()->isVisible());
    EXPECT_EQ(rating->last_hit(), rated->index);
    const auto& rows = rating->data_window()->rows();
    // One row for the day, then one per rating of the side hit: two buy ratings make three rows.
    ASSERT_EQ(rows.size(), 1 + (buy ? rated->buy.size() : rated->sell.size()));
    EXPECT_EQ(rows[0].id, L"ShiJian");
    EXPECT_EQ(rows[1].text, buy ? rated->buy[0].grade : rated->sell[0].grade);
    shot("finance_kline_ratings.png", rating->data_window());

    // From the buy arrow to the sell arrow of the same day the window keeps
    // the first list.
    for (const auto& d : view->dates()) {
        stRatingSpot both;
        if (d.buy.empty() || d.sell.empty() ||
            !rating_Spot(d, first, kview->get_Bars(), kview->body, kview->gap, view->rect.left, both) ||
            !c.main_Block()->block_rect.contains({both.left, both.y_low + 30}) ||
            !c.main_Block()->block_rect.contains({both.left, both.y_high - 30}))
            continue;
        WINDOWS_MSG on_buy;
        on_buy.x = (both.left + both.right) / 2;
        on_buy.y = both.y_low + 30;
        c.DealStandardMessage(UM_MOUSEMOVE, on_buy);
        ASSERT_EQ(rating->last_hit(), d.index);
        WINDOWS_MSG on_sell = on_buy;
        on_sell.y = both.y_high - 30;
        c.DealStandardMessage(UM_MOUSEMOVE, on_sell);
        EXPECT_EQ(rating->last_hit(), d.index);
        EXPECT_EQ(rating->data_window()->rows().size(), 1 + d.buy.size());
        break;
    }

    // Away from every arrow the window hides.
    move.y = buy ? spot.y_low + 100 : spot.y_high - 100;
    // 100 pixels from the bar is 48 past the arrow's far edge at 52.
    c.DealStandardMessage(UM_MOUSEMOVE, move);
    EXPECT_FALSE(rating->data_window()->isVisible());
    EXPECT_EQ(rating->last_hit(), -1);

    c.DealCustomizedMessage(45452, {0, 0});
    EXPECT_EQ(c.main_Block()->rating_graph(), nullptr);
    EXPECT_FALSE(c.is_OrgRating());
}

}  // namespace
