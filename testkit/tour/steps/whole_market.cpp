// The screens of the whole market and of the user's own: 沪深A股 ranks the
// shares of both exchanges, the custom-stock group sorts by a click on its
// 涨幅 title, and the tab strip follows the strip's back button.

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "../tour_context.h"
#include "../tour_steps.h"
#include "../tour_world.h"
#include "grid_ctrl_ex.h"
#include "quotation.h"
#include "quotation_board.h"
#include "quotation_ids.h"
#include "terminal/mainpanels/maintab/main_tab_shell_controller.h"
#include "terminal/mainpanels/maintab/main_tab_strip.h"
#include "terminal/mainpanels/tabstrip/main_tab_ctrl.h"
#include "terminal/shell/main_frame.h"
#include "testkit/support/ui_home.h"
#include "testkit/world/world.h"
#include "text/text.h"

namespace testkit::tour {

namespace fs = std::filesystem;

namespace {

// The block of every A share of both exchanges.
constexpr std::uint32_t kAllASharesBlock = 0xFFFC00FCu;

// Only six-character codes that begin with 00 or 30 count: "000001" and "300750" pass, "600300"
// does not. The search may match at position 0 only, so the same digits further in are ignored.
bool shenzhenShare(const std::string& code) {
    return code.size() == 6 && (code.rfind("00", 0) == 0 || code.rfind("30", 0) == 0);
}

// The change as a fraction, not a percentage: a last price of 1050 over a close of 1000 gives
// 0.05. The difference becomes a double before it is divided, which keeps the fraction, and a zero
// close gives 0 instead of a division by zero.
double changeRate(const world::Quote& q) {
    return q.lastClose == 0 ? 0.0 : static_cast<double>(q.last - q.lastClose) / q.lastClose;
}

// Hands back two things: the strip to click on as the result, and its controller through `tab`.
// When the window or the tab is missing it throws and so ends the calling step; on return `tab` is
// not null.
ui::CTalvorMainTabCtrl& mainStrip(TourContext& tour, maintab::MainTabShellController*& tab) {
    expectTrue(tour.frame != nullptr, "the terminal is not open");
    tab = dynamic_cast<maintab::MainTabShellController*>(tour.frame->GetTab());
    expectTrue(tab != nullptr, "the main window has no main tab");
    return tab->Strip().Window();
}

// The codes a ranking of the board shows, every list's rows.
std::vector<std::string> rankedCodes(TourContext& tour, CQuotationBoard& board) {
    std::vector<std::string> codes;
    for (int i = 0; i < board.GetGridCount(); ++i) {
        CGridCtrlEx* grid = board.GetGridCtrl(i);
        // The range includes its last row, so a range whose last lies before its first adds
        // nothing. A row without a commodity id, or with one the world does not know, is passed
        // over. A share that stands in several lists is added once for each, so the result counts
        // rows, not different shares.
        const CRange r = board.GetDataSource()->GetRange(grid);
        for (int row = r.first; row <= r.last; ++row) {
            const auto id = board.GetDataSource()->GetData(grid, row, qvquote::kTitleCommodityId);
            const world::Commodity* c = id ? tour.world.world().commodity(CommodityFromText(id->text)) : nullptr;
            if (c) codes.push_back(c->code);
        }
    }
    return codes;
}

}  // namespace

// ---- 沪深A股 ranks Shenzhen's shares beside Shanghai's ------------------------
fs::path stepAllASharesRankBothExchanges(TourContext& tour) {
    maintab::MainTabShellController* tab = nullptr;
    ui::CTalvorMainTabCtrl& strip = mainStrip(tour, tab);
    // The text is compared as well as the ids, so a strip with other items fails here instead of
    // having the wrong tab clicked.
    const ui::CTabItem* item = strip.FindItem(1, 1);
    expectTrue(item != nullptr && item->text == L"沪深A股", "the main tab has no item \"沪深A股\"");
    // The user picks the tab (the first page shows it already; a click on
    // the shown item keeps its page).
    clickControl(strip, *item);
    CQuotationBoard* board = nullptr;
    CQuotation* list = nullptr;
    std::vector<std::string> codes;
    std::string why;
    // The condition is tried again until it holds or kDataLimit runs out. Each `return why = ...,
    // false` stores the reason and then answers false, so after a timeout `why` holds what was
    // wrong at the last try.
    const bool both = pumpUntil(
        [&] {
            // Looked up afresh at each try, since the click may replace the page and a pointer
            // kept from an earlier try could be stale.
            board = findContent<CQuotationBoard>(tour.page());
            list = findContent<CQuotation>(tour.page());
            if (!board || !list) return why = "the page has no board and list", false;
            // Checked before the rows are read, so that the rankings are not judged while the list
            // still stands for another block.
            if (list->GetCondition().m_nBlockID != kAllASharesBlock) return why = "the list is not of every A share", false;
            codes = rankedCodes(tour, *board);
            if (codes.size() < 16) return why = "the rankings hold fewer than 16 rows", false;
            bool sz = false, sh = false;
            for (const std::string& code : codes) {
                // One code of each exchange is enough. Shanghai is recognised by 60 alone:
                // "600000" sets `sh`, while "688001" sets neither flag.
                sz = sz || shenzhenShare(code);
                sh = sh || code.rfind("60", 0) == 0;
            }
            if (!sz) return why = "no Shenzhen code in the rankings", false;
            if (!sh) return why = "no Shanghai code in the rankings", false;
            return true;
        },
        kDataLimit);
    expectTrue(both, "沪深A股 does not rank both exchanges' shares: " + why);
    return tour.picture("all-a-shares");
}

// ---- the custom-stock group sorted by a click on its 涨幅 title -----------
fs::path stepCustomGroupSortsByChange(TourContext& tour) {
    // This step opens no page itself: it works on the one left showing, and leaves it showing for
    // stepTabStripFollowsBack.
    CQuotation* list = findContent<CQuotation>(tour.page());
    expectTrue(list != nullptr, "the custom-stock page has no list (the custom-stock step opens it)");
    const int col = columnOfTitle(list, qvquote::kTitleChangeRate);
    expectTrue(col >= 0, "the custom-stock list has no 涨幅 column");
    CGridCtrlEx* grid = list->GetGridCtrl(0);
    // Row 0 of the grid is the title row; the goods that shownGoods reads start below it.
    plat::Rect header;
    expectTrue(grid->GetCellRect(0, col, header), "the 涨幅 title is not on screen");
    // Kept as a copy, because the comparison after the click needs the sort title and direction as
    // they were before it.
    const CQuotationCondition before = list->GetCondition();
    click(grid, header.center());
    expectTrue(pumpUntil(
                   [&] {
                       const auto& c = list->GetCondition();
                       // If the list was sorted by another title, the new title is enough. If it
                       // was already sorted by change, the title cannot show that the click
                       // arrived, so the direction must have turned.
                       return c.m_nSortTitle == qvquote::kTitleChangeRate &&
                              (before.m_nSortTitle != qvquote::kTitleChangeRate || c.m_nDirection != before.m_nDirection);
                   },
                   kUiLimit),
               "a click on the 涨幅 title did not sort the group");
    constexpr std::uint32_t kLowestFirst = 1;
    // Either direction is accepted: the click may lead to the highest or the lowest first, and the
    // rows are then checked against whichever it is.
    const bool lowestFirst = list->GetCondition().m_nDirection == kLowestFirst;
    std::string why;
    const bool ordered = pumpUntil(
        [&] {
            // Rows and quotes are read again at each try, so a list that lags behind a moving
            // price gets further chances until kDataLimit.
            const std::vector<std::uint32_t> rows = shownGoods(list);
            // With no row or a single one the loop below would compare nothing and pass.
            if (rows.size() < 2) return why = "fewer than two rows shown", false;
            for (std::size_t i = 1; i < rows.size(); ++i) {
                const double above = changeRate(tour.world.quoteNow(rows[i - 1]));
                const double below = changeRate(tour.world.quoteNow(rows[i]));
                // Neighbours may be out of order by up to 0.0001, a hundredth of a percentage
                // point. With the highest first, 0.0312 above 0.03125 passes, as 0.0313 is not
                // below 0.03125; 0.0312 above 0.0314 fails.
                if (lowestFirst ? above > below + 1e-4 : above + 1e-4 < below) {
                    std::ostringstream s;
                    // The message counts rows from 1: at i = 1 it compares rows[0] with rows[1]
                    // and calls them row 1 and row 2.
                    s << "row " << i << " (" << above << ") before row " << i + 1 << " (" << below << ")";
                    why = s.str();
                    return false;
                }
            }
            return true;
        },
        kDataLimit);
    expectTrue(ordered, "the group's rows are not in the order of the world's change: " + why);
    return tour.picture("custom-stock-by-change");
}

// ---- the tab strip follows the back button ---------------------------------
fs::path stepTabStripFollowsBack(TourContext& tour) {
    maintab::MainTabShellController* tab = nullptr;
    ui::CTalvorMainTabCtrl& strip = mainStrip(tour, tab);
    // The strip's state as category id and item id, with -1 for a part that is not there, so that
    // two states can be compared whole, even without a current item.
    const auto shownTab = [&] {
        const ui::CTabCategory* c = strip.GetCurrentCategory();
        return std::make_pair(c ? static_cast<int>(c->id) : -1,
                              c && c->currentItem ? static_cast<int>(c->currentItem->id) : -1);
    };
    // Taken before the strip is touched: the last check wants exactly this pair again, the item as
    // well as the category.
    const std::pair<int, int> from = shownTab();
    expectTrue(from.first == tab->Controller().CustomCategory(), "the step before left no custom-stock page");
    // To the news tab, then back.
    const ui::CTabCategory* news = strip.FindCategory(5);
    expectTrue(news != nullptr && news->text == L"资讯", "the main tab has no category \"资讯\"");
    clickControl(strip, *news);
    // The quote list must be gone too, not just the category changed. Otherwise the wait after the
    // back button could be met by the old list before the button did anything.
    expectTrue(pumpUntil([&] { return shownTab().first == 5 && findContent<CQuotation>(tour.page()) == nullptr; },
                         kUiLimit),
               "a click on 资讯 did not open its page");
    expectTrue(strip.backButton != nullptr, "the strip has no back button");
    clickControl(strip, *strip.backButton);
    // Page and strip are waited for separately, so the failure tells whether the page did not come
    // back or only the strip stayed behind.
    expectTrue(pumpUntil([&] { return findContent<CQuotation>(tour.page()) != nullptr; }, kUiLimit),
               "the back button did not bring the custom-stock list back");
    expectTrue(pumpUntil([&] { return shownTab() == from; }, kUiLimit),
               "after ← the strip shows category " + std::to_string(shownTab().first) + " item " +
                   std::to_string(shownTab().second) + ", not the custom-stock tab whose page is shown");
    return tour.picture("tab-strip-back");
}

}  // namespace testkit::tour
