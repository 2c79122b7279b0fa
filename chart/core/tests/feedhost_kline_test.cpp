// CK_Data and its overlay over the real data path: Feedport starts Feedhost
// over a seeded installation, which reaches the market simulator; arrivals
// come to an offscreen window as UM_KDATACOMING.
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <signal.h>
#include <vector>

#include <gtest/gtest.h>

#include "chart_data_api.h"
#include "chart_messages.h"
#include "chart_routes.h"
#include "chart_services.h"
#include "chart_values.h"
#include "datahelpers/qvtime.h"
#include "feedport.h"
#include "k_data.h"
#include "modal_add_data.h"
#include "overlay_alignment.h"
#include "quantcore/data/commodity_mgr.h"
#include "quantcore/data/data_api.h"
#include "quantcore/language/compile.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_tree.h"
#include "self_graph_data.h"
#include "system/system.h"
#include "testkit/marketsim/market_sim.h"
#include "testkit/support/feedhost_session.h"
#include "testkit/support/processes.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "testkit/support/wait_for.h"
#include "testkit/world/world.h"
#include "text/text.h"
#include "ui/window.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
namespace world = testkit::world;

// The host window of the chart: records the arrival messages.
class ChartHost : public plat::Window {
public:
    struct Arrival {
        plat::WParam wparam;
        plat::LParam lparam;
    };
    std::vector<Arrival> arrivals;
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == UM_KDATACOMING) arrivals.push_back({m.wparam, m.lparam});
        return plat::Window::handleMessage(m);
    }
    // Waits for an arrival of `kind` (0 pull, 1 push) for the goods and period.
    bool waitArrival(plat::WParam kind, std::uint32_t id, int period, std::chrono::seconds limit = 60s) {
        const std::size_t from = arrivals.size();
        return testkit::pumpUntil(
            [&] {
                for (std::size_t i = from; i < arrivals.size(); ++i)
                    if (arrivals[i].wparam == kind && (arrivals[i].lparam & 0xFFFF) == (id & 0xFFFF) &&
                        (arrivals[i].lparam >> 16) == period)
                        return true;
                return false;
            },
            limit);
    }
    ~ChartHost() override { destroy(); }
};

class FeedhostKLine : public ::testing::Test {
protected:
    static void SetUpTestSuite() { world_ = new world::World(world::WorldConfig::small()); }
    static void TearDownTestSuite() {
        delete world_;
        world_ = nullptr;
    }

    // Ends the data service of an earlier test (or of a stray call that
    // started one over the unseeded folder).

    void SetUp() override {
        testkit::uiApp();
        testkit::endFeedhostService();
        home_ = testkit::testFolders().home;  // TALVOR_HOME of this binary: Feedhost's installation
        ASSERT_TRUE(testkit::seedSmallHome(home_));
        testkit::marketsim::SimConfig config;
        config.speed = 60;  // a simulated minute per second: live pushes change the forming bar
        sim_ = std::make_unique<testkit::marketsim::MarketSim>(*world_, config);
        ASSERT_TRUE(sim_->start(0));
        std::ofstream(home_ / "wirelink.ini")
            << "servers=127.0.0.1:" << sim_->port() << "\nuser=demo\npassword=demo\nauth_type=1\n";
        oldRoot_ = CQvPathMgr::Instance().GetRootPath();
        CQvPathMgr::Instance().SetRootPath(home_.string());
        setChartDataApi(feedportChartDataApi());
        ASSERT_TRUE(host_.create(nullptr, plat::Rect::fromSize(0, 0, 200, 100), plat::ws::Frameless));
        for (const auto& c : world_->commodities()) {
            if (c.kind == world::Kind::AShare && share_ == nullptr) share_ = &c;
            if (c.kind == world::Kind::Future && future_ == nullptr) future_ = &c;
        }
        ASSERT_NE(share_, nullptr);
        ASSERT_NE(future_, nullptr);
    }

    void TearDown() override {
        testkit::endFeedhostService();
        setChartDataApi(ChartDataApi{});
        quantcore::data::setDataApi(quantcore::data::offlineDataApi());
        sim_.reset();
        CQvPathMgr::Instance().SetRootPath(oldRoot_);
    }

    // Makes the request the data object left, as the block does on a new
    // subscription (the service then fetches from the server), and loads as
    // the main graph does when the pull arrival of the goods and period
    // comes. A request made while the service was still signing in to the
    // server goes unanswered: it is made again.
    static bool loadWhenArrived(CK_Data& data, ChartHost& host, std::uint32_t id, int period) {
        const auto request = data.get_FetchRequest();
        for (int attempt = 0; attempt < 4; ++attempt) {
            if (data.fetch_Data(request.time, true, request.count, false)) return true;
            if (host.waitArrival(0, id, period, 20s) && data.fetch_Data(request.time, true, request.count, true))
                return true;
        }
        return false;
    }

    std::unique_ptr<CK_Data> loadedData(std::uint32_t id, int shown) {
        auto data = std::make_unique<CK_Data>(&host_);
        data->connect_DataSignal([this](int code) { codes_.push_back(code); });
        data->set_ShowCount(shown);
        data->set_StockId(id, 0);
        EXPECT_TRUE(loadWhenArrived(*data, host_, id, PERIOD_DAY));
        return data;
    }

    static world::World* world_;
    fs::path home_;
    std::string oldRoot_;
    std::unique_ptr<testkit::marketsim::MarketSim> sim_;
    ChartHost host_;
    std::vector<int> codes_;
    const world::Commodity* share_ = nullptr;
    const world::Commodity* future_ = nullptr;
};

world::World* FeedhostKLine::world_ = nullptr;

TEST_F(FeedhostKLine, LoadsPagesRefreshesAndReattends) {
    auto data = loadedData(share_->id, 120);
    ASSERT_GT(data->get_Count(), 200);
    EXPECT_EQ(data->get_LastIndex(), data->get_Count() - 1);
    EXPECT_EQ(data->get_FirstIndex(), data->get_Count() - 120);
    EXPECT_EQ(codes_.back(), DATA_LOADED);
    // The bars are the world's.
    const int probe = data->get_Count() - 20;
    const std::int64_t t = data->get_Int64Value(probe, L"ShiJian");
    std::tm day{};
    const std::time_t tt = static_cast<std::time_t>(t);
    localtime_r(&tt, &day);
    const int date = (day.tm_year + 1900) * 10000 + (day.tm_mon + 1) * 100 + day.tm_mday;
    const auto bar = world_->dailyBar(share_->id, date);
    ASSERT_TRUE(bar.has_value()) << date;
    EXPECT_EQ(data->get_Int64Value(probe, L"ShouPanJia"), bar->close);
    EXPECT_EQ(data->get_Int64Value(probe, L"ZuiGaoJia"), bar->high);
    double high = 0, low = 0;
    data->get_ValueRange(high, low);
    EXPECT_GT(high, low);

    // Scrolling left past the first held bar asks for an older page.
    data->set_ShowRange(5, 124);
    codes_.clear();
    const int before = data->get_Count();
    data->scroll_Bars(10, true);
    EXPECT_EQ(data->get_FetchRequest().kind, 3);
    EXPECT_EQ(data->get_FirstIndex(), 0);
    EXPECT_EQ(data->get_LastIndex(), 119);
    EXPECT_GE(data->get_Count(), before);

    // A live push refreshes the newest bars (code 5).
    data->set_ShowRange(data->get_Count() - 120, data->get_Count() - 1);
    ASSERT_TRUE(data->is_AtEnd());
    ASSERT_TRUE(host_.waitArrival(1, share_->id, PERIOD_DAY));
    codes_.clear();
    data->refresh_Data();
    ASSERT_FALSE(codes_.empty());
    EXPECT_EQ(codes_.back(), DATA_REFRESHED);
    EXPECT_EQ(data->get_LastIndex(), data->get_Count() - 1);

    // Another period: released, reset and attended again; the next pull loads it.
    data->set_Period(PERIOD_WEEK);
    EXPECT_EQ(data->get_Count(), 0);
    ASSERT_TRUE(loadWhenArrived(*data, host_, share_->id, PERIOD_WEEK));
    EXPECT_GT(data->get_Count(), 20);
    EXPECT_LT(data->get_Count(), before);
}

// The bars of today's minutes up to `clock` grouped as an intraday period
// of `span` minutes: each carries the end of its period, the first minute's
// open, the extremes, the last close and the sums.
std::vector<stHistory_T> periodBars(const std::vector<world::Bar>& minutes, int span, std::uint64_t clock) {
    std::vector<stHistory_T> out;
    const auto length = static_cast<std::size_t>(span);
    for (std::size_t first = 0; first < minutes.size() && minutes[first].time <= clock; first += length) {
        stHistory_T bar;
        bar.time = minutes[std::min(first + length, minutes.size()) - 1].time;
        bar.open = minutes[first].open;
        bar.high = minutes[first].high;
        bar.low = minutes[first].low;
        double amount = 0;
        for (std::size_t i = first; i < std::min(first + length, minutes.size()) && minutes[i].time <= clock; ++i) {
            bar.high = std::max(bar.high, minutes[i].high);
            bar.low = std::min(bar.low, minutes[i].low);
            bar.close = minutes[i].close;
            bar.volume += minutes[i].volume;
            amount += minutes[i].amount;
        }
        bar.amount = static_cast<std::int64_t>(amount);
        out.push_back(bar);
    }
    return out;
}

// Intraday K-lines of a live market: as the clock passes minute by minute
// over a boundary of every period (10:30), each push brings the forming bar
// and the chart, refreshed as its graph does, holds one bar per period, the
// world's minutes of that period merged, never a bar per minute.
TEST_F(FeedhostKLine, IntradayPeriodsHoldOneBarPerPeriodThroughPushes) {
    const int day = world_->tradingDays().back();
    const std::uint64_t date = static_cast<std::uint64_t>(day) * 1000000000ULL;
    // A market whose clock the test moves, from 10:27:30.
    testkit::marketsim::SimConfig config;
    config.start_time = date + 102730000ULL;
    sim_ = std::make_unique<testkit::marketsim::MarketSim>(*world_, config);
    ASSERT_TRUE(sim_->start(0));
    std::ofstream(home_ / "wirelink.ini")
        << "servers=127.0.0.1:" << sim_->port() << "\nuser=demo\npassword=demo\nauth_type=1\n";
    const std::vector<world::Bar> minutes = world_->minuteBars(share_->id, day);
    ASSERT_GT(minutes.size(), 70u);
    const std::int64_t dayStart = qvtime_to_time_t(date);

    struct Case {
        eTimePeriod_T period;
        int span;
    };
    for (const Case c : {Case{PERIOD_MIN1, 1}, Case{PERIOD_MIN5, 5}, Case{PERIOD_MIN15, 15}, Case{PERIOD_MIN30, 30},
                         Case{PERIOD_HOUR, 60}}) {
        SCOPED_TRACE(c.span);
        sim_->setTime(date + 102730000ULL);
        CK_Data data(&host_);
        data.set_ShowCount(120);
        data.set_StockId(share_->id, 0);
        data.set_Period(c.period);
        ASSERT_TRUE(loadWhenArrived(data, host_, share_->id, c.period));
        // Today's held bars as (time, open, high, low, close, volume, amount).
        auto today = [&] {
            std::vector<std::array<std::int64_t, 7>> rows;
            for (int i = 0; i < data.get_Count(); ++i) {
                const std::int64_t t = data.get_Int64Value(i, L"ShiJian");
                if (t < dayStart) continue;
                rows.push_back({t, data.get_Int64Value(i, L"KaiPanJia"), data.get_Int64Value(i, L"ZuiGaoJia"),
                                data.get_Int64Value(i, L"ZuiDiJia"), data.get_Int64Value(i, L"ShouPanJia"),
                                data.get_Int64Value(i, L"ChengJiaoLiang"), data.get_Int64Value(i, L"ChengJiaoJinE")});
            }
            return rows;
        };
        auto expected = [&](std::uint64_t clock) {
            std::vector<std::array<std::int64_t, 7>> rows;
            for (const stHistory_T& b : periodBars(minutes, c.span, clock))
                rows.push_back({qvtime_to_time_t(b.time), b.open, b.high, b.low, b.close, b.volume, b.amount});
            return rows;
        };
        for (const std::uint64_t clock : {102830000ULL, 102930000ULL, 103030000ULL, 103130000ULL, 103230000ULL}) {
            sim_->setTime(date + clock);
            // Each push arrival refreshes the newest bars, as the graph does
            // while the newest bar is shown, until they are the market's.
            std::size_t seen = host_.arrivals.size();
            const bool followed = testkit::pumpUntil(
                [&] {
                    for (; seen < host_.arrivals.size(); ++seen) {
                        const auto& a = host_.arrivals[seen];
                        if (a.wparam == 1 && (a.lparam >> 16) == c.period && data.is_AtEnd()) data.refresh_Data();
                    }
                    return today() == expected(date + clock);
                },
                30s);
            ASSERT_TRUE(followed) << "at " << clock << ": " << today().size() << " bars today, "
                                  << expected(date + clock).size() << " expected";
            EXPECT_EQ(data.get_LastIndex(), data.get_Count() - 1);
        }
    }
}

// Library formulas over the bars the data service delivered; the lines
// follow the main data's range changes.
TEST_F(FeedhostKLine, LibraryFormulasRunOverTheLoadedBars) {
    quantcore::data::setDataApi(quantcore::data::feedportDataApi());
    const auto file = testkit::testFolders().testBin / "Data" / "SysFml.fal";
    ASSERT_GT(CFormulaTree::instance()->Load(plat::text::fromUtf8(file.string())), 0);
    auto data = loadedData(share_->id, 120);
    ASSERT_GT(data->get_Count(), 200);
    for (const wchar_t* name : {L"MACD", L"VOL"}) {
        CSelfGraph_Data indicator(&host_, data.get());
        std::vector<int> codes;
        indicator.connect_DataSignal([&](int code) { codes.push_back(code); });
        indicator.change_Formula(name, L"");
        ASSERT_TRUE(indicator.compute_Data(DATA_LOADED)) << indicator.get_ErrorText(indicator.last_error());
        EXPECT_FALSE(indicator.get_LineNames().empty());
        EXPECT_EQ(indicator.get_LastIndex(), data->get_LastIndex());
        double high = 0, low = 0;
        indicator.get_ValueRange(high, low);
        EXPECT_FALSE(is_EmptyValue(high)) << std::string(name, name + 3);
        // A traded day has volume.
        if (std::wstring(name) == L"VOL") { EXPECT_GT(indicator.get_Value(0, data->get_LastIndex() - 3, L"VOLUME"), 0); }
        // Code 1 from the main data: the formula runs again over the new range.
        codes.clear();
        data->set_ShowRange(data->get_FirstIndex() - 30, data->get_LastIndex() - 30);
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes.back(), DATA_RANGE_CHANGED);
        EXPECT_EQ(indicator.get_FirstIndex(), data->get_FirstIndex());
        // Code 2: only the value range follows.
        codes.clear();
        indicator.on_SourceChanged(DATA_VALUES_ONLY);
        EXPECT_EQ(codes, std::vector<int>{DATA_VALUES_ONLY});
        data->set_ShowRange(data->get_FirstIndex() + 30, data->get_LastIndex() + 30);
    }
}

// A formula that reads another goods' closes: the first run names the goods
// it refers to and asks the data service for its bars; once they came, the
// line holds that goods' closes day by day.
TEST_F(FeedhostKLine, FormulaReadingAnotherGoods) {
    quantcore::data::setDataApi(quantcore::data::feedportDataApi());
    ASSERT_TRUE(CCommodityMgr::instance().update_commodity(false));
    const world::Commodity* other = nullptr;
    for (const auto& c : world_->commodities())
        if (c.kind == world::Kind::AShare && c.id != share_->id) {
            other = &c;
            break;
        }
    ASSERT_NE(other, nullptr);
    auto* formula = new CIndicator;
    formula->set_name(L"CHART_OTHER_CLOSE");
    formula->m_strSource = L"OTHER:\"" + plat::text::fromUtf8(other->code) + L"$CLOSE\";";
    int start = 0, stop = 0, line = 0;
    ASSERT_EQ(complieFormula(formula, start, stop, line), 0);
    CFormulaTree::instance()->AddFormula(formula);
    struct Remove {
        ~Remove() { CFormulaTree::instance()->remove_formula(L"CHART_OTHER_CLOSE"); }
    } remove;

    auto data = loadedData(share_->id, 120);
    CSelfGraph_Data indicator(&host_, data.get());
    indicator.change_Formula(L"CHART_OTHER_CLOSE", L"");
    indicator.compute_Data(DATA_LOADED);
    EXPECT_TRUE(indicator.has_RefCommodity(other->id, PERIOD_DAY));
    EXPECT_TRUE(data->referenced_goods());
    // The close of the other goods on the day of the last shown bar.
    const int last = data->get_LastIndex();
    const std::time_t t = static_cast<std::time_t>(data->get_Int64Value(last, L"ShiJian"));
    std::tm day{};
    localtime_r(&t, &day);
    const auto bar = world_->dailyBar(other->id, (day.tm_year + 1900) * 10000 + (day.tm_mon + 1) * 100 + day.tm_mday);
    ASSERT_TRUE(bar.has_value());
    // The engine reads the other goods' bars with its own ex-rights
    // adjustment, so the value is that close adjusted, not the raw one; the
    // main goods' close it is not.
    const double expected = bar->close / static_cast<double>(other->scale);
    const double own = data->get_Int64Value(last, L"ShouPanJia") / static_cast<double>(share_->scale);
    auto matches = [&] {
        const double v = indicator.get_Value(0, last, L"OTHER");
        return !is_EmptyValue(v) && std::abs(v - expected) < 0.1 * expected && std::abs(v - own) > 1e-6;
    };
    for (int attempt = 0; attempt < 5 && !matches(); ++attempt) {
        host_.waitArrival(0, other->id, PERIOD_DAY, 20s);
        indicator.compute_Data(DATA_LOADED);
    }
    EXPECT_TRUE(matches()) << indicator.get_Value(0, last, L"OTHER") << " vs " << expected;
}

// The information mine of a day chart, fetched by the data service: the
// text of the goods' own request is taken from its notice.
TEST_F(FeedhostKLine, InformationMineTextArrivesThroughTheDataService) {
    testkit::ChartServiceConfig config;
    const std::string wanted = share_->code;
    config.mine_days = [this, wanted](int, const std::string& code) {
        std::vector<std::pair<int, std::string>> days;
        if (code != wanted) return days;
        // The days the goods moved more than 4%: the world's news days.
        const auto& all = world_->tradingDays();
        const auto bars = world_->dailyBars(share_->id, all[all.size() - 120], all.back());
        for (std::size_t i = 1; i < bars.size(); ++i)
            if (std::abs(bars[i].close - bars[i - 1].close) * 25 > bars[i - 1].close)
                days.emplace_back(static_cast<int>(bars[i].time / 1000000000ULL), "100");
        return days;
    };
    testkit::HttpServer mine;
    testkit::ChartServiceRoutes(config).addRoutes(mine);
    ASSERT_TRUE(mine.start(0));
    std::ofstream(home_ / "sys" / "talvor.ini", std::ios::app) << "\n[ChartServices]\ninfo_mine_url=" << mine.baseUrl() << "\n";
    reloadChartServices();
    auto data = loadedData(share_->id, 120);
    ASSERT_TRUE(testkit::pumpUntil([&] { return !data->get_InfoText().empty(); }, 30s));
    EXPECT_EQ(data->get_InfoText().rfind("100|", 0), 0u) << data->get_InfoText();
    ASSERT_FALSE(mine.requests().empty());
    EXPECT_EQ(mine.requests()[0].path, "/servlet/mine");
    EXPECT_EQ(mine.requests()[0].query.at("c"), share_->code);
    // The host is told to repaint.
    EXPECT_TRUE(testkit::pumpUntil([&] {
        return std::any_of(host_.arrivals.begin(), host_.arrivals.end(),
                           [](const ChartHost::Arrival& a) { return a.wparam == kMineTextArrived; });
    }));
    mine.stop();
    reloadChartServices();
}

// The world trades every goods on every trading day, so the overlay's bars
// meet the main bars day for day (fillers are covered by the overlay unit
// tests); the overlay starts with its 50 newest bars and pages back through
// the data service until it reaches the main's first shown bar.
TEST_F(FeedhostKLine, OverlayPagesBackAndAlignsDayForDay) {
    auto main = loadedData(share_->id, 300);
    ASSERT_GT(main->get_Count(), 300);
    CModalAdd_Data overlay(&host_, main.get());
    std::vector<int> codes;
    overlay.connect_DataSignal([&](int code) { codes.push_back(code); });
    overlay.set_ShowCount(main->get_ShowCount());
    overlay.set_StockId(future_->id, 0);
    const int shown = main->get_LastIndex() - main->get_FirstIndex() + 1;
    auto alignedCount = [&] {
        const auto aligned = overlay.get_FetchData();
        return aligned ? static_cast<int>(aligned->items.size()) : 0;
    };
    overlay.fetch_Data(kNewestBarsTime, true, 50, false);
    for (int attempt = 0; attempt < 20 && alignedCount() != shown; ++attempt) {
        if (!host_.waitArrival(0, future_->id, PERIOD_DAY)) break;
        const auto request = overlay.get_FetchRequest();
        overlay.fetch_Data(request.time, request.older, request.count, true);
    }
    ASSERT_EQ(alignedCount(), shown);
    EXPECT_GT(overlay.get_Count(), 50);
    EXPECT_EQ(overlay.get_LastIndex(), shown - 1);
    const auto aligned = overlay.get_FetchData();
    for (int i = 0; i < shown; ++i) {
        const std::int64_t mainTime = main->get_Int64Value(main->get_FirstIndex() + i, L"ShiJian");
        EXPECT_EQ(overlay.get_Int64Value(i, L"ShiJian"), mainTime) << i;
    }
    double high = 0, low = 0;
    overlay.get_ValueRange(high, low);
    EXPECT_GT(high, low);
    // The main range moves: the overlay realigns and sends the same code.
    codes.clear();
    main->set_ShowRange(main->get_FirstIndex() - 10, main->get_LastIndex() - 10);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), DATA_RANGE_CHANGED);
    EXPECT_EQ(overlay.get_Int64Value(0, L"ShiJian"), main->get_Int64Value(main->get_FirstIndex(), L"ShiJian"));
}

}  // namespace
