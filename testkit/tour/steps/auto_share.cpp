// The evening's automatic share: with the installation's switch on and the
// local time at 17:00 or later, the terminal's minute tick downloads the
// service's tips list, and the K-line of the page shows the signal it names
// (the demo user's cloud signal "MACD金叉", drawn on the price graph, over
// the first goods of his custom group): the goods, the formula on the main
// graph with its first line 1 at the signal's first and last bar, the
// signal's bars, from twenty bars before its last one (a signal of six days
// is a short one), and the price graph at the candles' own scale.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <boost/signals2/connection.hpp>

#include "../tour_context.h"
#include "../tour_steps.h"
#include "../tour_world.h"
#include "axis_scale.h"
#include "graphs.h"
#include "k_content.h"
#include "k_data.h"
#include "kline_block.h"
#include "self_graph_data.h"
#include "testkit/demo/demo_auto_share.h"
#include "testkit/demo/demo_cloud.h"
#include "testkit/demo/demo_world.h"
#include "testkit/httpd/zby_share_routes.h"
#include "testkit/marketsim/sim_time.h"
#include "testkit/support/ui_home.h"
#include "text/text.h"

namespace testkit::tour {

namespace fs = std::filesystem;

namespace {

// The name the terminal gives the demo user's cloud signal in its formula tree.
constexpr const wchar_t* kCloudSignal = L"MACD金叉(云)";

// The index of the chart's bar of a day (decimal YYYYMMDD); -1 when none.
int barOfDay(const stKchartFetchData& bars, int day) {
    for (std::size_t i = 0; i < bars.items.size(); ++i)
        if (testkit::marketsim::dateOf(bars.items[i].time) == day) return static_cast<int>(i);
    return -1;
}

}  // namespace

fs::path stepAutoShareShowsTheSignal(TourContext& tour) {
    expectTrue(tour.chosenGoods != 0, "no K-line was opened");
    const std::optional<demo::DemoAutoShareSignal> signal = demo::demoAutoShareSignal(tour.world.world());
    expectTrue(signal.has_value(), "the world names no signal to share");
    CK_Content* k = findContent<CK_Content>(tour.page());
    expectTrue(k != nullptr && k->main_Data() != nullptr, "the page shows no K-line");
    // The share paints the chart at once for its picture; the bars it asked
    // for may move the chart to the newest bars after. What the chart
    // showed on the way is watched.
    CK_Data& data = *k->main_Data();
    bool signalShown = false;
    std::string seen = "nothing";
    boost::signals2::scoped_connection watch = data.connect_DataSignal([&](int) {
        const auto goods = k->get_currentCommodity();
        const auto bars = data.get_FetchData();
        if (!goods || goods->id != signal->goods || !bars) return;
        const int to = barOfDay(*bars, signal->toDay);
        seen = "bars " + std::to_string(data.get_FirstIndex()) + ".." + std::to_string(data.get_LastIndex()) + " of " +
               std::to_string(data.get_Count()) + ", the signal's last bar " + std::to_string(to);
        if (to > 0 && barOfDay(*bars, signal->fromDay) >= 0 && data.get_LastIndex() == to &&
            data.get_FirstIndex() == std::max(0, to - 20))
            signalShown = true;
    });
    // The tick comes a minute after the terminal's start, and again each
    // minute until a page with a K-line is there.
    const auto graph = [&]() -> const CSelf_GraphCore* {
        return k->main_Block() ? k->main_Block()->find_SameTypeIndex(kCloudSignal, L"") : nullptr;
    };
    const auto indicator = [&]() -> std::wstring {
        const CSelf_GraphCore* g = graph();
        return g ? std::wstring(g->data()->get_IndexName()) : std::wstring();
    };
    // The signal stands on the prices: its range is the candles' range, so
    // the price axis stays above 0, and its first line marks the signal's
    // first and last bar.
    std::string scaleSeen = "no signal graph";
    const auto onPrices = [&] {
        const CSelf_GraphCore* g = graph();
        const stAxisScale* scale = k->main_Block() ? k->main_Block()->main_graph()->scale() : nullptr;
        const auto bars = data.get_FetchData();
        if (g == nullptr || scale == nullptr || !bars) return false;
        double high = 0, low = 0, signalHigh = 0, signalLow = 0;
        data.get_ValueRange(high, low);
        g->data()->get_ValueRange(signalHigh, signalLow);
        const int from = barOfDay(*bars, signal->fromDay), to = barOfDay(*bars, signal->toDay);
        const double fromMark = from < 0 ? 0 : g->data()->get_Value(0, from, L"");
        const double toMark = to < 0 ? 0 : g->data()->get_Value(0, to, L"");
        scaleSeen = "candles " + std::to_string(low) + ".." + std::to_string(high) + ", signal " +
                    std::to_string(signalLow) + ".." + std::to_string(signalHigh) + ", axis " +
                    std::to_string(scale->shown_low) + ".." + std::to_string(scale->shown_high) + ", marks " +
                    std::to_string(fromMark) + " and " + std::to_string(toMark);
        return signalHigh == high && signalLow == low && low > 0 && scale->shown_low > 0 &&
               scale->shown_low <= low && scale->shown_high >= high && fromMark == 1.0 && toMark == 1.0;
    };
    const bool shown =
        pumpUntil([&] { return signalShown && indicator() == kCloudSignal && onPrices(); }, std::chrono::seconds(150));
    const auto goods = k->get_currentCommodity();
    expectTrue(shown, "the K-line did not show the shared signal of goods " + std::to_string(signal->goods) + " (" +
                          std::to_string(signal->fromDay) + " to " + std::to_string(signal->toDay) +
                          ") with the cloud signal on its main graph at the candles' scale: it shows goods " +
                          std::to_string(goods ? goods->id : 0) + " with " + narrow(indicator()) + "; of that goods " +
                          seen + "; " + scaleSeen);
    // The share's picture goes up and its post names the signal, as the
    // chart sends them right after painting the signal's bars.
    const ZbyShareRoutes* shares = tour.world.demo() ? tour.world.demo()->zbyShare() : nullptr;
    expectTrue(shares != nullptr, "the tour's world has no share host");
    std::string posted = "nothing";
    const bool sent = pumpUntil(
        [&] {
            for (const auto& fields : shares->posts())
                for (const auto& [field, value] : fields)
                    if (field == "zbid") {
                        posted = "a post naming formula " + value;
                        if (value == std::to_string(demo::kDemoCloudSignalId)) return true;
                    }
            return false;
        },
        std::chrono::seconds(60));
    expectTrue(sent, "the automatic share's picture was not posted to the host: " + posted);
    return tour.picture("auto-share-signal");
}

}  // namespace testkit::tour
