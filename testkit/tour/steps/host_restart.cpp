// The data host ends without warning while the board shows the market, and
// the market moves on meanwhile: the terminal starts a new host by itself
// and the board shows the market's new prices, with nothing done in the
// window.

#include <cmath>
#include <cwchar>
#include <set>
#include <signal.h>
#include <string>
#include <vector>

#include "../tour_context.h"
#include "../tour_steps.h"
#include "../tour_world.h"
#include "grid_ctrl_ex.h"
#include "quotation.h"
#include "quotation_ids.h"
#include "testkit/demo/demo_world.h"
#include "testkit/marketsim/market_sim.h"
#include "testkit/marketsim/sim_time.h"
#include "testkit/support/processes.h"
#include "testkit/support/ui_home.h"
#include "testkit/world/world.h"

namespace testkit::tour {

namespace {

// How far the market moves while the host is down, in seconds.
constexpr std::int64_t kMarketMoves = 120;

// The texts of the list's last-price column, top row first.
std::vector<std::wstring> shownPrices(CQuotation* list, int column) {
    std::vector<std::wstring> texts;
    CGridCtrlEx* grid = list->GetGridCtrl(0);
    const CRange r = list->GetDataSource()->GetRange(grid);
    for (int row = r.first; row > 0 && row <= r.last; ++row) texts.push_back(grid->GetItemText(row, column));
    return texts;
}

bool allFilled(const std::vector<std::wstring>& texts) {
    if (texts.empty()) return false;
    for (const auto& t : texts)
        if (t.empty() || t.find_first_of(L"0123456789") == std::wstring::npos) return false;
    return true;
}

// Whether every row shows the world's last price of its goods now; the
// first row that does not, in `why`.
bool showsTheWorld(TourContext& tour, CQuotation* list, const std::vector<std::wstring>& prices, std::string& why) {
    const std::vector<std::uint32_t> rows = shownGoods(list);
    if (rows.size() != prices.size()) return why = "rows without goods", false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const world::Commodity* c = tour.world.world().commodity(rows[i]);
        if (!c || c->scale == 0) return why = "a row's goods is not the world's", false;
        const double expected = static_cast<double>(tour.world.quoteNow(rows[i]).last) / c->scale;
        wchar_t* end = nullptr;
        const double shown = std::wcstod(prices[i].c_str(), &end);
        if (end == prices[i].c_str() || std::abs(shown - expected) > 0.5 / c->scale) {
            why = "row " + std::to_string(i + 1) + " shows " + narrow(prices[i]) + ", the world's price is " +
                  std::to_string(expected);
            return false;
        }
    }
    return true;
}

}  // namespace

std::filesystem::path stepHostRestart(TourContext& tour) {
    CQuotation* list = findContent<CQuotation>(tour.page());
    expectTrue(list != nullptr, "no quote list on the first page");
    const int column = columnOfTitle(list, qvquote::kTitleLast);
    expectTrue(column >= 0, "the quote list has no last-price column");
    const std::set<int> hosts = livingChildren("Feedhost");
    expectTrue(hosts.size() == 1, "the terminal has no data host of its own");
    expectTrue(pumpUntil([&] { return allFilled(shownPrices(list, column)); }, kDataLimit),
               "the quote list shows no prices");

    ::kill(*hosts.begin(), SIGKILL);
    expectTrue(pumpUntil([&] { return livingChildren("Feedhost") != hosts; }, kUiLimit),
               "the data host did not end");
    const std::vector<std::wstring> before = shownPrices(list, column);
    // The market goes on while no host listens.
    marketsim::MarketSim* market = tour.world.demo()->marketSim();
    market->setTime(marketsim::fromSeconds(marketsim::toSeconds(market->now()) + kMarketMoves));

    // Nothing is touched: the board moves again once a new host serves it.
    std::string why;
    const bool moved = pumpUntil(
        [&] {
            const std::set<int> now = livingChildren("Feedhost");
            if (now.size() != 1 || now == hosts)
                return why = "no new data host (" + std::to_string(now.size()) + " running)", false;
            const std::vector<std::wstring> prices = shownPrices(list, column);
            if (!allFilled(prices)) return why = "rows without a price", false;
            if (prices == before) return why = "the prices did not change", false;
            return showsTheWorld(tour, list, prices, why);
        },
        kDataLimit);
    expectTrue(moved, "the board did not move again after the data host ended: " + why);
    return tour.picture("board-after-host-restart");
}

}  // namespace testkit::tour
