// The fund-flow and finance panels of the chosen goods, their figures
// checked against what the HTTP host's fund-flow and fundamentals routes
// serve for that goods.

#include <algorithm>
#include <cmath>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "../tour_context.h"
#include "../tour_steps.h"
#include "../tour_world.h"
#include "breakeven_content.h"
#include "breakeven_graph.h"
#include "chart/contents/indicator_menu/menu_component.h"
#include "chart/contents/indicator_menu/menu_node.h"
#include "financial_analysis_view.h"
#include "financial_block.h"
#include "fundflow_view.h"
#include "k_content.h"
#include "page_commands.h"
#include "qvnodepanel.h"
#include "terminal/shell/main_frame.h"
#include "testkit/httpd/finance_routes.h"
#include "testkit/httpd/fundflow_routes.h"
#include "testkit/support/ui_home.h"
#include "testkit/world/world.h"
#include "ui/message.h"
#include "ui/message_ids.h"

namespace testkit::tour {

namespace fs = std::filesystem;

namespace {

// The page menu's entry that puts the fund-flow content ("盈亏分布") into the
// pane under the click.
const std::wstring kFundFlowEntry = L"盈亏分布";

const world::Commodity& panelGoods(TourContext& tour) {
    expectTrue(tour.chosenGoods != 0, "no goods was chosen by the chart steps");
    const world::Commodity* goods = tour.world.world().commodity(tour.chosenGoods);
    expectTrue(goods != nullptr, "the chosen goods is not in the world");
    return *goods;
}

CK_Content* panelsKLineOfChosen(TourContext& tour) {
    CK_Content* k = findContent<CK_Content>(tour.page());
    const auto c = k ? k->get_currentCommodity() : nullptr;
    return c && c->id == tour.chosenGoods ? k : nullptr;
}

// The page's pane to the right of the K-line (the goods' side column).
QvContent* sideColumnOf(TourContext& tour, CK_Content* k) {
    QvNodePanel* page = tour.page();
    for (int i = 0; i < static_cast<int>(page->GetLeafNodes().size()); ++i) {
        QvContent* c = page->GetContentByIndex(i);
        if (c && c != k && c->get_Rect().left >= k->get_Rect().right - 4 && !c->get_Rect().isEmpty()) return c;
    }
    return nullptr;
}

plat::Point panelsCentreOf(const plat::Rect& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The page menu's entry that makes a content of the side column's class
// again (a submenu's entry after its submenu's text).
struct SideColumnEntry {
    const char* className;
    std::vector<std::wstring> path;
};
const SideColumnEntry kSideColumnEntries[] = {{"CSingleStock_Content", {L"盘口", L"五档"}},
                                              {"CQuotation", {L"报价"}},
                                              {"CPriByTime", {L"分笔 分价"}},
                                              {"CTimeChartContent", {L"分时图", L"创建"}}};

// One quarter of the fundamentals route's finance document.
struct PanelFinanceSeason {
    int date = 0;  // YYYYMMDD
    double eps = 0, revenue = 0, cashFlow = 0;
};

std::vector<PanelFinanceSeason> financeSeasonsServed(const std::string& document) {
    std::vector<PanelFinanceSeason> out;
    static const std::regex season(
        "<season><date>([0-9-]+)</date><report_date>[^<]*</report_date><eps>([^<]*)</eps><revenue>([^<]*)</"
        "revenue><profit>[^<]*</profit><cash_flow>([^<]*)</cash_flow>");
    for (auto it = std::sregex_iterator(document.begin(), document.end(), season); it != std::sregex_iterator(); ++it) {
        std::string date = (*it)[1];
        date.erase(std::remove(date.begin(), date.end(), '-'), date.end());
        out.push_back({std::stoi(date), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
    }
    return out;
}

int panelsLocalDate(std::int64_t t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

bool panelsSameFigure(double shown, double served) {
    return std::fabs(shown - served) <= 1e-6 * std::max(1.0, std::fabs(served));
}

}  // namespace

// ---- the fund-flow panel ------------------------------------------------------
fs::path stepFundFlow(TourContext& tour) {
    const world::Commodity& goods = panelGoods(tour);
    CK_Content* k = panelsKLineOfChosen(tour);
    expectTrue(k != nullptr, "the chosen goods' K-line is not shown");
    QvContent* side = sideColumnOf(tour, k);
    expectTrue(side != nullptr, "the K-line page has no side column");
    const std::string sideClass = side->GetRuntimeClassName();

    // The user rearranges panes in the operating mode, where a click makes
    // any pane the active one (viewing, a click on a pane that takes no keys
    // leaves the chart active). A click makes the side column the active
    // pane; the page menu, opened over it with Ctrl held, puts the fund-flow
    // content there, on the page's goods.
    OperatingModeSpan operating(tour);
    click(tour.view(), panelsCentreOf(side->get_Rect()));
    expectTrue(pumpUntil([&] { return tour.page()->GetActiveContent() == side; }, kUiLimit),
               "a click on the side column did not make it the active pane");
    choosePageMenuEntry(tour, {kFundFlowEntry}, true, panelsCentreOf(side->get_Rect()));
    CBreakeven_Content* flow = nullptr;
    expectTrue(pumpUntil([&] { return (flow = findContent<CBreakeven_Content>(tour.page())) != nullptr; }, kUiLimit),
               "the content command did not open the fund-flow panel");

    // The figures of the goods' trading day so far (the market stands at
    // 10:00), as the route serves them.
    const world::Quote now = tour.world.quoteNow(goods.id);
    expectTrue(now.amount > 0, "the chosen goods has traded nothing on the market's day");
    const FundFlowFigures served = FundFlowRoutes::dayFigures(goods.code, now.tradingDay, now.amount);
    const double servedIn = static_cast<double>(served.super_in + served.big_in + served.small_in + served.tiny_in);
    const double servedOut =
        static_cast<double>(served.super_out + served.big_out + served.small_out + served.tiny_out);
    std::string seen = "nothing";
    const bool same = pumpUntil(
        [&] {
            auto* view = flow->graph() ? dynamic_cast<CFundFlow_View*>(flow->graph()->view()) : nullptr;
            if (!view || view->summary().empty() || view->bars().size() < 2) return false;
            const double net = view->summary().front().amount;
            double in = 0, out = 0;
            for (const stFlowItem& bar : view->bars()) (bar.label == L"流入" ? in : out) = bar.amount;
            seen = "net " + std::to_string(net) + ", in " + std::to_string(in) + ", out " + std::to_string(out);
            return panelsSameFigure(net, static_cast<double>(served.netInflow())) && panelsSameFigure(in, servedIn) &&
                   panelsSameFigure(out, servedOut);
        },
        kDataLimit);
    expectTrue(same, "the fund-flow panel shows " + seen + "; the route serves net " +
                         std::to_string(served.netInflow()) + ", in " + std::to_string(servedIn) + ", out " +
                         std::to_string(servedOut));
    const fs::path shot = tour.picture("fund-flow");

    // The side column comes back as it was.
    for (const SideColumnEntry& c : kSideColumnEntries)
        if (sideClass == c.className) choosePageMenuEntry(tour, c.path, true, panelsCentreOf(flow->get_Rect()));
    pumpUntil([&] { return findContent<CBreakeven_Content>(tour.page()) == nullptr; }, kUiLimit);
    return shot;
}

// ---- the finance panel --------------------------------------------------------
fs::path stepFinance(TourContext& tour) {
    const world::Commodity& goods = panelGoods(tour);
    CK_Content* k = panelsKLineOfChosen(tour);
    expectTrue(k != nullptr, "the chosen goods' K-line is not shown");
    CQvMenu_Component* menu = k->index_Menu();
    CQvMenu_Node* button = nullptr;
    if (menu)
        for (const auto& node : menu->top_Row())
            if (node->get_Name() == L"财务分析") button = node.get();
    expectTrue(button && button->is_Visible() && !button->node_Rect().isEmpty(),
               "the K-line has no \"财务分析\" button");
    auto financePane = [&]() -> CFinancial_Block* {
        for (const auto& pane : k->panes())
            if (auto* block = dynamic_cast<CFinancial_Block*>(pane.get())) return block;
        return nullptr;
    };
    click(tour.view(), panelsCentreOf(button->node_Rect()));
    expectTrue(pumpUntil([&] { return financePane() != nullptr; }, kUiLimit),
               "the \"财务分析\" button did not open the finance pane");

    // Every quarter the pane shows is one of the route's single-quarter
    // reports of the goods, with the same figures.
    FinanceServiceConfig config;
    const world::World& w = tour.world.world();
    config.trading_days = [&w](const std::string&) { return w.tradingDays(); };
    config.total_shares = [&goods](const std::string&) { return goods.totalShares; };
    const std::vector<PanelFinanceSeason> served = financeSeasonsServed(FinanceServiceRoutes(config).finance(goods.code));
    expectTrue(!served.empty(), "the fundamentals route serves no quarter for " + goods.code);
    std::string why = "the pane placed no quarter";
    const bool same = pumpUntil(
        [&] {
            CFinancial_Block* pane = financePane();
            if (!pane || !pane->graph() || !pane->graph()->view || !pane->graph()->view->loaded()) return false;
            const auto& columns = pane->graph()->view->columns();
            if (columns.empty()) return false;
            for (const stSeasonColumn& column : columns) {
                const int date = panelsLocalDate(column.date);
                if (column.values.size() != 3) return why = "a quarter without its three figures", false;
                bool found = false;
                for (const PanelFinanceSeason& s : served)
                    found = found || (s.date == date && panelsSameFigure(column.values[0].value, s.eps) &&
                                      panelsSameFigure(column.values[1].value, s.revenue) &&
                                      panelsSameFigure(column.values[2].value, s.cashFlow));
                if (!found) return why = "the quarter of " + std::to_string(date) + " is not the route's", false;
            }
            return true;
        },
        kDataLimit);
    expectTrue(same, why);
    const fs::path shot = tour.picture("finance");

    // The button closes the pane again: the K-line is left as it was.
    click(tour.view(), panelsCentreOf(button->node_Rect()));
    expectTrue(pumpUntil([&] { return financePane() == nullptr; }, kUiLimit),
               "a second click on \"财务分析\" did not close the finance pane");
    return shot;
}

}  // namespace testkit::tour
