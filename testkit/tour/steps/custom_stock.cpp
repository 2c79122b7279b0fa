// The custom-stock tab (自选股) as a user opens it: a click on its category
// in the main tab's strip opens the user's first group beside a K-line, and
// a click on a row of the group shows that row's K-line.

#include <string>
#include <vector>

#include "../tour_context.h"
#include "../tour_steps.h"
#include "../tour_world.h"
#include "grid_ctrl_ex.h"
#include "k_content.h"
#include "k_data.h"
#include "quotation.h"
#include "terminal/mainpanels/maintab/main_tab_shell_controller.h"
#include "terminal/mainpanels/maintab/main_tab_strip.h"
#include "terminal/mainpanels/tabstrip/main_tab_ctrl.h"
#include "terminal/shell/main_frame.h"
#include "testkit/support/ui_home.h"
#include "testkit/world/world.h"

namespace testkit::tour {

namespace fs = std::filesystem;

fs::path stepCustomStockRowShowsItsKLine(TourContext& tour) {
    expectTrue(tour.frame != nullptr, "the terminal is not open");
    auto* tab = dynamic_cast<maintab::MainTabShellController*>(tour.frame->GetTab());
    expectTrue(tab != nullptr, "the main window has no main tab");
    ui::CTalvorMainTabCtrl& strip = tab->Strip().Window();
    const ui::CTabCategory* category = strip.FindCategory(tab->Controller().CustomCategory());
    expectTrue(category != nullptr && category->text == L"自选股", "the main tab has no category \"自选股\"");
    clickControl(strip, *category);

    CQuotation* list = nullptr;
    std::vector<std::uint32_t> rows;
    expectTrue(pumpUntil(
                   [&] {
                       list = findContent<CQuotation>(tour.page());
                       rows = list && findContent<CK_Content>(tour.page()) ? shownGoods(list) : rows;
                       return rows.size() >= 2;
                   },
                   kDataLimit),
               "the custom-stock page shows no group of two rows or more beside a K-line");
    // Another row than the first, which the list marks by itself.
    const int row = static_cast<int>(rows.size());
    const std::uint32_t goods = rows.back();
    CGridCtrlEx* grid = list->GetGridCtrl(0);
    plat::Rect cell;
    expectTrue(grid->GetCellRect(row, 1, cell), "the group's last row is not on screen");
    click(grid, plat::Point{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});

    // The K-line turns to the row at once; its bars are the world's.
    CK_Content* k = nullptr;
    expectTrue(pumpUntil(
                   [&] {
                       k = findContent<CK_Content>(tour.page());
                       const auto c = k ? k->get_currentCommodity() : nullptr;
                       return c && c->id == goods && k->data_Shown();
                   },
                   kUiLimit),
               "choosing the row of goods " + std::to_string(goods) + " did not turn the K-line to it");
    std::int64_t shown = 0, market = 0;
    expectTrue(pumpUntil(
                   [&] {
                       const CK_Data* data = k->main_Data();
                       if (!data || data->get_Count() < 2) return false;
                       shown = data->get_Int64Value(data->get_Count() - 1, L"ShouPanJia");
                       market = tour.world.quoteNow(goods).last;  // the clock may run
                       return shown == market;
                   },
                   kDataLimit),
               "the K-line's last close " + std::to_string(shown) + " is not the market's " + std::to_string(market));
    return tour.picture("custom-stock-kline");
}

}  // namespace testkit::tour
