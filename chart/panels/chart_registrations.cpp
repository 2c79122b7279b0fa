// What the chart library fills in its own lower layers and in the K-line
// block's hooks, in one place: the program's composition root calls
// QvChartRegisterHooks when it loads the library, and asks it for the
// hooks left empty (QvChartUnsetHooks). Loading the library fills nothing.

#include "chart/panels/chart_registrations.h"

#include <string>
#include <vector>

#include "chart/contents/indicator_menu/k_popup_menu.h"
#include "chart/contents/kline_content/k_formula_dialogs.h"
#include "chart/kline/kline_block_hooks.h"
#include "chart/panels/finance/financial_block.h"
#include "chart/panels/finance/org_rating.h"
#include "chart/panels/form/quote_pane_hooks.h"
#include "chart/panels/fundflow/fund_flow_hooks.h"
#include "system/hook_table.h"

namespace {

void registerChartHooks() {
    // The fundamentals panes of the K-line content and the rating graph.
    register_FinancialPanes();
    register_RatingGraph();
    // The K-line block's minute dialog, its quote pane the single-stock panel.
    connect_MinuteDialogHooks(singleStock_QuotePaneHooks());
    // The indicator's usage note, parameters, editor and common formulas.
    register_ChartFormulaDialogs();
    // The block's owner-drawn pop-up menus.
    register_ChartPopupMenu();
    // The "机构筹码" panes' fund-flow data.
    register_FundFlowIndicatorSource();
}

}  // namespace

void QvChartRegisterHooks() { registerChartHooks(); }

void QvChartUnsetHooks(std::vector<std::string>* unset) {
    if (unset) plat::hooks::appendUnset(kline_BlockHooks(), "chart.kline.", *unset);
}
