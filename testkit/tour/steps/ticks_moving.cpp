// A Shenzhen share's tick list moves with the market: its code typed into
// the keyboard spirit opens its K-line, and the tick list beside it shows a
// newer tick once the market has traded on.

#include <algorithm>
#include <cstdint>
#include <string>

#include "../tour_context.h"
#include "../tour_steps.h"
#include "../tour_world.h"
#include "input_spirit.h"
#include "k_content.h"
#include "pri_by_time.h"
#include "qvnodepanel.h"
#include "select_goods_dlg.h"
#include "terminal/mainpanels/spirit/keyboard_spirit.h"
#include "testkit/demo/demo_world.h"
#include "testkit/marketsim/market_sim.h"
#include "testkit/marketsim/sim_time.h"
#include "terminal/shell/talvor_view.h"
#include "testkit/support/ui_home.h"
#include "testkit/world/world.h"
#include "text/text.h"
#include "time_chart_content.h"
#include "time_trade.h"
#include "time_trade_data.h"
#include "ui/message_ids.h"
#include "ui/window.h"

namespace testkit::tour {

namespace fs = std::filesystem;

namespace {

// The market's clock moves on by this much: two minutes end, whose ticks
// the market then has.
constexpr std::int64_t kTicksMarketMoves = 120;

// The first Shenzhen A share of the world that is not the goods shown now.
const world::Commodity* shenzhenShareToOpen(const world::World& w, std::uint32_t shown) {
    for (const world::Commodity& c : w.commodities())
        if (c.kind == world::Kind::AShare && c.market == 2 && c.id != shown) return &c;
    return nullptr;
}

// The newest tick the page's tick list shows for `goods` (0: none yet).
std::int64_t newestTickShown(QvNodePanel* page, std::uint32_t goods) {
    auto* panel = findContent<CPriByTime>(page);
    auto* list = panel ? dynamic_cast<CTimeTrade*>(panel->sub_Content()) : nullptr;
    if (!list || !list->data() || list->data()->goods_Id() != goods) return 0;
    int count = 0;
    const auto window = list->data()->get_Result(count);
    return count > 0 ? window->items.back().time : 0;
}

}  // namespace

fs::path stepShenzhenTicksMove(TourContext& tour) {
    const world::World& w = tour.world.world();
    const world::Commodity* goods = shenzhenShareToOpen(w, QvContent::GetShare().goods_id);
    expectTrue(goods != nullptr, "the world has no Shenzhen A share");
    // Its code typed into the keyboard spirit, Enter, and F5 until its
    // K-line shows (time-share and K-line take turns under F5).
    expectTrue(pumpUntil([] { return CInputSpirit::CommodityCount() > 0; }, kDataLimit),
               "the keyboard spirit has no goods");
    typeKeys(*tour.view(), plat::text::fromUtf8(goods->code));
    CSelectGoodsDlg* picker = QvKeyBordSpirit::Instance().Picker();
    expectTrue(picker && pumpUntil(
                             [&] {
                                 return picker->isVisible() && !picker->matches().empty() &&
                                        picker->matches()[static_cast<std::size_t>(std::max(0, picker->selectedRow()))]
                                                .id == goods->id;
                             },
                             kUiLimit),
               "the keyboard spirit does not offer " + goods->code + " for its code");
    pressKeyIn(*picker, plat::VK_RETURN);
    expectTrue(pumpUntil([&] { return !picker->isVisible() && QvContent::GetShare().goods_id == goods->id; },
                         kUiLimit),
               "Enter did not make " + goods->code + " the current goods");
    const auto kline = [&] {
        CK_Content* k = findContent<CK_Content>(tour.page());
        const auto c = k ? k->get_currentCommodity() : nullptr;
        return c && c->id == goods->id;
    };
    const auto timeShare = [&] {
        CTimeChartContent* t = findContent<CTimeChartContent>(tour.page());
        return t && t->current_Goods() == goods->id;
    };
    if (!kline()) {
        tour.pressF5();
        expectTrue(pumpUntil([&] { return kline() || timeShare(); }, kUiLimit),
                   "F5 did not open " + goods->code + "'s chart");
        if (!kline()) tour.pressF5();
    }
    expectTrue(pumpUntil(kline, kUiLimit), "no K-line of " + goods->code);

    // On the K-line page, then on the time-share page F5 opens: the list's
    // newest tick as it opened, then a newer one once the market has traded
    // on.
    marketsim::MarketSim* market = tour.world.demo()->marketSim();
    expectTrue(market != nullptr, "the demo world has no market server");
    const auto ticksMove = [&](const char* where) {
        std::int64_t first = 0;
        expectTrue(pumpUntil([&] { return (first = newestTickShown(tour.page(), goods->id)) != 0; }, kDataLimit),
                   std::string("the tick list on the ") + where + " shows no tick of " + goods->code);
        market->setTime(marketsim::fromSeconds(marketsim::toSeconds(market->now()) + kTicksMarketMoves));
        expectTrue(pumpUntil([&] { return newestTickShown(tour.page(), goods->id) > first; }, kDataLimit),
                   std::string("the tick list on the ") + where + " of " + goods->code + " stays at its tick of " +
                       std::to_string(first) + " while the market is at " + std::to_string(market->now()));
    };
    ticksMove("K-line page");
    const fs::path shot = tour.picture("shenzhen-ticks-kline");
    tour.pressF5();
    expectTrue(pumpUntil(timeShare, kUiLimit), "F5 did not open " + goods->code + "'s time-share");
    ticksMove("time-share page");
    tour.picture("shenzhen-ticks-time-share");
    return shot;
}

}  // namespace testkit::tour
