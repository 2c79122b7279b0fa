// The single-stock panels over the real data path: Feedport starts Feedhost
// over a seeded installation, which reaches the market simulator. Every
// shipped form shows a world goods' live fields; the information page with
// its title strip, information block and five-level order book is
// photographed.
#include <filesystem>
#include <fstream>
#include <memory>
#include <signal.h>
#include <string>

#include <gtest/gtest.h>

#include "chart_data_api.h"
#include "feedport.h"
#include "form_defs.h"
#include "qvutility.h"
#include "sgl_fixture.h"
#include "single_stock_data.h"
#include "single_stock_lable.h"
#include "single_stock_view.h"
#include "system/system.h"
#include "testkit/marketsim/market_sim.h"
#include "testkit/support/feedhost_session.h"
#include "testkit/support/processes.h"
#include "testkit/support/wait_for.h"
#include "testkit/world/world.h"
#include "text/text.h"
#include "title_content.h"
#include "ui/application.h"
#include "ui/image.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
namespace world = testkit::world;

// Works like the pump of the offline tests, but the caller sets the limit, as a real service needs
// longer to start and sign in.
bool sglFeedPump(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return testkit::waitFor([&] {
        plat::Application::processEvents();
        return done();
    }, timeout);
}

// The generated world is costly to share wrongly but never changed by the tests, so the suite
// builds it once; the simulator, the service, the home folder and the page are set up again for
// each test.
class SglFeedhost : public ::testing::Test {
protected:
    static void SetUpTestSuite() { world_ = new world::World(world::WorldConfig::small()); }
    static void TearDownTestSuite() {
        delete world_;
        world_ = nullptr;
    }
    void SetUp() override {
        testkit::uiApp(true);
        // A service left from an earlier test is ended first, so that it cannot go on working in
        // the home folder while that is seeded afresh.
        testkit::endFeedhostService();
        home_ = testkit::testFolders().home;
        ASSERT_TRUE(testkit::seedSmallHome(home_));
        root_ = std::make_unique<sgltest::HomeRoot>();
        testkit::marketsim::SimConfig config;
        config.speed = 60;
        sim_ = std::make_unique<testkit::marketsim::MarketSim>(*world_, config);
        // The simulator must be running before the configuration is written, because its port is
        // known only then.
        ASSERT_TRUE(sim_->start(0));
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the data API that leads to the service is installed.
        std::ofstream(home_ / "wirelink.ini")
            << "servers=127.0.0.1:" << sim_->port() << "\nuser=demo\npassword=demo\nauth_type=1\n";
        setChartDataApi(feedportChartDataApi());
        ASSERT_TRUE(page_.create(nullptr, plat::Rect::fromSize(0, 0, 300, 420), plat::ws::Frameless | plat::ws::Visible));
    }
    // The order matters: the page forgets its pointers, then the panels are destroyed while the
    // data API is still installed, since a panel gives up its subscription when it goes. Only then
    // do the service, the API, the simulator and the home root follow.
    void TearDown() override {
        page_.content = nullptr;
        page_.others.clear();
        contents_.clear();
        testkit::endFeedhostService();
        setChartDataApi(ChartDataApi{});
        sim_.reset();
        root_.reset();
    }
    // Gives null when the world has no goods of that kind, so callers assert the result before
    // they use it.
    const world::Commodity* first(world::Kind kind) const {
        for (const auto& c : world_->commodities())
            if (c.kind == kind) return &c;
        return nullptr;
    }
    // A panel on the form showing the goods, once the title shows a value;
    // the first fetch is made again while the data service signs in.
    CSingleStock_Content* show(const std::string& file, std::uint32_t id, plat::Rect r, int title) {
        auto c = std::make_unique<CSingleStock_Content>(1);
        c->SetFileName(file);
        if (!c->Create(&page_)) return nullptr;
        c->SetRect(r);
        c->RecvLinkInfo({id, 0});
        CSingleStock_Content* shown = c.get();
        // The list owns the panel from here on. The plain pointer stays valid when the list grows,
        // because only the owning pointers move, until contents_ is cleared.
        contents_.push_back(std::move(c));
        // The wait looks only at the given title; "--" or an empty text counts as no value yet and
        // starts another full fetch on each poll. After 60 seconds the caller gets null, though
        // the panel stays in the list until it is cleared.
        const bool live = sglFeedPump(
            [&] {
                std::wstring text;
                COLORREF colour = 0;
                int direction = 0;
                shown->get_ptrData()->get_CellText(title, text, colour, direction);
                if (text.empty() || text == L"--") shown->fetch_Data(false);
                return !text.empty() && text != L"--";
            },
            60s);
        return live ? shown : nullptr;
    }

    static world::World* world_;
    fs::path home_;
    std::unique_ptr<sgltest::HomeRoot> root_;
    std::unique_ptr<testkit::marketsim::MarketSim> sim_;
    sgltest::SglPage page_;
    std::vector<std::unique_ptr<QvContent>> contents_;
};

world::World* SglFeedhost::world_ = nullptr;

TEST_F(SglFeedhost, EveryShippedFormShowsLiveFieldsAndFollowsArrivals) {
    const world::Commodity* share = first(world::Kind::AShare);
    const world::Commodity* future = first(world::Kind::Future);
    ASSERT_NE(share, nullptr);
    ASSERT_NE(future, nullptr);
    struct Row {
        const char* file;
        const world::Commodity* goods;
        std::vector<int> live;  // titles that must show values
    } rows[] = {
        {"PinZhongXinXi.dat", share, {39, 34, 42}},       {"PinZhongXinXi_Ex.dat", share, {39, 43}},
        {"PinZhongXinXi_Ex_Future.dat", future, {39, 84}}, {"PinZhongXinXiSpot_Ex.dat", share, {39, 44, 54}},
        {"PanKou_1.dat", share, {44, 54, 64, 74}},        {"PanKou_5.dat", share, {44, 48, 54, 58}},
        {"PanKou_10.dat", share, {44, 54}},                {"mult_time.dat", share, {39, 34}},
    };
    // The page has no content during this loop, so arrivals are counted but not passed on, and the
    // panels are filled by the fetches in show() alone. The first title of each row is the one
    // waited for; the others must have come with it.
    for (const Row& r : rows) {
        CSingleStock_Content* c = show(r.file, r.goods->id, {0, 0, 300, 212}, r.live.front());
        ASSERT_NE(c, nullptr) << r.file;
        for (int title : r.live) {
            std::wstring text;
            COLORREF colour = 0;
            int direction = 0;
            c->get_ptrData()->get_CellText(title, text, colour, direction);
            EXPECT_NE(text, L"--") << r.file << " title " << title;
        }
        // Every value cell of the grid shows what the data holds.
        for (const stSglCell& cell : c->get_Form()->get_Cells()) {
            // Cells that show no value, or that show a direction, are left out, since their text
            // need not equal the value's text.
            if ((cell.showData & sglform::kShowValue) == 0 || (cell.showData & sglform::kShowDirection) != 0) continue;
            std::wstring text;
            COLORREF colour = 0;
            int direction = 0;
            c->get_ptrData()->get_CellText(cell.title_id, text, colour, direction);
            // No events are processed between reading the data and reading the grid, so an arrival
            // cannot change one without the other.
            EXPECT_EQ(c->get_View()->get_ItemText(cell.row, cell.col), text) << r.file << " title " << cell.title_id;
        }
        // The panel is destroyed before the next form is opened, so each form is tried with no
        // other panel subscribed.
        contents_.clear();
    }

    // Arrivals reach the panel as 45426 and it fetches again.
    CSingleStock_Content* c = show("PanKou_5.dat", share->id, {0, 0, 300, 212}, 44);
    ASSERT_NE(c, nullptr);
    // Only the page's content gets arrivals passed on, so it must be set before the wait. Any
    // number of arrivals may come in one poll, hence the comparison with "greater than".
    page_.content = c;
    const int before = page_.arrivals;
    EXPECT_TRUE(sglFeedPump([&] { return page_.arrivals > before; }, 60s));
}

TEST_F(SglFeedhost, InformationPageWithAFiveLevelOrderBook) {
    const world::Commodity* share = first(world::Kind::AShare);
    ASSERT_NE(share, nullptr);
    QvShare caption;
    caption.goods_id = share->id;
    caption.text5 = plat::text::fromUtf8(share->name + "(" + share->code + ")");
    // The title strip takes its caption from the share and not from a link. The share is filled
    // just before the strip reads it and emptied right after, so the panels below depend on their
    // links alone.
    QvContent::SetShare(caption);
    auto title = std::make_unique<Title_Content>();
    ASSERT_TRUE(title->Create(&page_));
    const int title_height = title->GetFixedHeight();
    title->SetRect({0, 0, 300, title_height});
    title->fetchgoodsdata({});
    QvContent::SetShare(QvShare{});

    CSingleStock_Content* info = show("PinZhongXinXi.dat", share->id, {}, 39);
    ASSERT_NE(info, nullptr);
    const int info_bottom = title_height + info->GetFixedHeight();
    // The block was first shown with an empty rectangle, because its height is asked from the
    // created panel. Once it has its place under the title, the data is fetched again for the new
    // layout.
    info->SetRect({0, title_height, 300, info_bottom});
    info->fetch_Data(false);
    CSingleStock_Content* book = show("PanKou_5.dat", share->id, {0, info_bottom, 300, info_bottom + 212}, 44);
    ASSERT_NE(book, nullptr);
    // The page paints its content first and then the others, so all three panels come into one
    // picture.
    page_.content = title.get();
    page_.others = {info, book};
    // The title and the information block together must take 206 pixels: with the 212 of the order
    // book that makes 418, which fits the page's height of 420.
    ASSERT_EQ(info_bottom + 212, 418);
    ASSERT_TRUE(page_.repaint());
    const plat::Image picture = page_.grab();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(fs::path(PANELS_SHOT_DIR) / "panels_form_information.png"));
    // The strip is a local of this test and is destroyed at its end, before TearDown, so the page
    // lets go of it here.
    page_.content = nullptr;
    page_.others.clear();
}

}  // namespace
