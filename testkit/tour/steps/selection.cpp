// The condition selection over the whole world and the back-test of a
// trading system on one stock, both through the formula dialogs as a user
// drives them, their results checked against the world's bars.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "../tour_context.h"
#include "../tour_steps.h"
#include "../tour_world.h"
#include "control_base.h"
#include "evaldesk/callback_mgr.h"
#include "feedgate/api/feedgate_api.h"
#include "feedgate/api/session_records.h"
#include "testkit/demo/demo_world.h"
#include "evaldesk/formula_tree_wnd.h"
#include "evaldesk/runs/download_dlg.h"
#include "evaldesk/runs/block_choice_dlgs.h"
#include "evaldesk/runs/exploration_dlg.h"
#include "evaldesk/runs/selection_run.h"
#include "evaldesk/sel_formula_exp_dlg.h"
#include "evaldesk/stock_tree_wnd.h"
#include "quantcore/data/stock_block_mgr.h"
#include "quantcore/store/formula_tree.h"
#include "terminal/shell/main_frame.h"
#include "testkit/support/ui_home.h"
#include "testkit/world/world.h"
#include "text/text.h"
#include "ui/controls/tree_view.h"
#include "ui/dialogs.h"
#include "ui/message.h"
#include "ui/window.h"

namespace testkit::tour {

namespace fs = std::filesystem;

namespace {

// A click on a windowless control of a dialog, as the mouse gives it.
void clickControl(plat::Window& dialog, const ui::CTalvorControlBase* control) {
    expectTrue(control != nullptr, "the dialog lacks a control to click");
    const plat::LParam at = plat::pointToLParam(control->rect.center());
    dialog.dispatch(plat::WM_MOUSEMOVE, 0, at);
    dialog.dispatch(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, at);
    dialog.dispatch(plat::WM_LBUTTONUP, 0, at);
}

void centreOnScreen(plat::Window& w) {
    const plat::Rect own = w.windowRect();
    const int x = (kWidth - own.width()) / 2, y = (kHeight - own.height()) / 2;
    w.move(plat::Rect{x, y, x + own.width(), y + own.height()});
}

// The library condition the selection runs and how the world's bars judge it:
// the close above the 5-day average, the 5-day above the 10-day, the 10-day
// above the 20-day, on the last bar.
constexpr const wchar_t* kSelectionCondition = L"均线多头排列";
constexpr int kLongestAverage = 20;

// The world's verdict on one stock: selected or not, or too close to a
// boundary for single-precision figures to decide alike.
enum class WorldVerdict { Selected, NotSelected, Undecided };

double averageOf(const std::vector<double>& closes, int n) {
    double sum = 0;
    for (std::size_t i = closes.size() - static_cast<std::size_t>(n); i < closes.size(); ++i) sum += closes[i];
    return sum / n;
}

WorldVerdict judgeRisingAverages(TourWorld& world, std::uint32_t id) {
    const world::World& w = world.world();
    const world::Commodity* c = w.commodity(id);
    if (!c) return WorldVerdict::Undecided;
    const world::Quote q = world.quoteNow(id);
    const std::vector<int>& days = w.tradingDays();
    const auto today = std::find(days.begin(), days.end(), q.tradingDay);
    if (today == days.end() || today - days.begin() < kLongestAverage) return WorldVerdict::Undecided;
    std::vector<double> closes;
    for (const world::Bar& b : w.dailyBars(id, *(today - kLongestAverage), *(today - 1)))
        closes.push_back(static_cast<double>(b.close) / c->scale);
    if (q.last == 0) return WorldVerdict::NotSelected;  // no bar today: the condition runs on yesterday's
    closes.push_back(static_cast<double>(q.last) / c->scale);
    if (static_cast<int>(closes.size()) < kLongestAverage) return WorldVerdict::Undecided;
    const double close = closes.back(), ma5 = averageOf(closes, 5), ma10 = averageOf(closes, 10),
                 ma20 = averageOf(closes, 20);
    const double margin = 1e-4 * close;
    const double gaps[] = {close - ma5, ma5 - ma10, ma10 - ma20};
    for (double g : gaps)
        if (std::fabs(g) < margin) return WorldVerdict::Undecided;
    return gaps[0] > 0 && gaps[1] > 0 && gaps[2] > 0 ? WorldVerdict::Selected : WorldVerdict::NotSelected;
}

// The user groups belong to the signed-in user: the terminal hands the
// user to the data service after sign-in. Where the tour's window was opened
// without that, the demo user is handed over the same way.
void useDemoUsersGroups() {
    stUserInfo user;
    std::snprintf(user.username, sizeof user.username, "%s", demo::kDemoUser.name);
    SetUserInfo(&user, false);
    stock_block_mgr::instance().update_self_block();
}

struct SelectionDelivery {
    std::mutex mutex;
    bool arrived = false;
    unsigned long block = 0;
    std::vector<std::uint32_t> ids;
};

}  // namespace

// ---- a condition selection over the whole world --------------------------------
fs::path stepSelection(TourContext& tour) {
    const world::World& w = tour.world.world();
    // "条件选股" first shows the history-download window, the way the
    // terminal's frame opens it: the bars of the ticked blocks (the A-share
    // blocks) are downloaded, and the end opens the selection on them.
    CDownLoad_HisData* download = CDownLoad_HisData::instance();
    expectTrue(download != nullptr, "the history-download window could not be made");
    centreOnScreen(*download);
    download->show();
    expectTrue(pumpUntil([&] { return download->isVisible(); }, kUiLimit), "the history-download window did not show");
    expectTrue(!download->TickedBlocks().empty(), "the history-download window ticks no block");
    clickControl(*download, download->FindControl(440));  // "下载"
    CExplorationDlg* dlg = nullptr;
    expectTrue(pumpUntil(
                   [&] {
                       dlg = CExplorationDlg::instance();
                       return dlg && dlg->isVisible() && !download->isVisible();
                   },
                   kDataLimit),
               "the download did not end in the condition selection: " + narrow(download->ProgressText()));
    expectTrue(!dlg->Range().empty(), "the selection has no range of blocks");
    centreOnScreen(*dlg);

    // The library condition chosen in the page's formula tree, added.
    CFormula* formula = CFormulaTree::instance()->GetFoumulaByName(kSelectionCondition);
    expectTrue(formula != nullptr, "the installation has no condition " + narrow(kSelectionCondition));
    CSelFormulaExpDlg* page = dlg->page();
    expectTrue(page != nullptr, "the selection window has no condition page");
    const CFmlTreeWnd::Item item = page->TreeWnd().FindFormulaItem(formula);
    expectTrue(item != 0, "the condition is not in the page's formula tree");
    page->TreeWnd().Tree()->choose(item);
    expectTrue(pumpUntil([&] { return page->get_Formula() == formula; }, kUiLimit),
               "choosing the condition in the tree did not make it the page's formula");
    clickControl(*dlg, dlg->FindControl(443));  // "添加条件"
    expectTrue(dlg->EditedCondition().get_count() == 1, "the condition was not added to the list");

    // The output block: the demo's own group, picked in the block chooser.
    if (stock_block_mgr::instance().get_all_self_block().empty()) useDemoUsersGroups();
    std::uint32_t output = 0;
    std::string groups;
    for (const auto& [id, block] : stock_block_mgr::instance().get_all_self_block()) {
        groups += narrow(plat::text::readField(block.name)) + " ";
        if (plat::text::readField(block.name) == L"演示自选") output = id;
    }
    expectTrue(output != 0, "the installation has no group \"演示自选\" (groups: " + groups + ")");
    bool picked = false;
    dlg->m_runDialog = [&](CFormulaDialogBase& d) {
        auto* chooser = dynamic_cast<CSelectBlockDlg*>(&d);
        if (!chooser || !d.Create()) return plat::IDCANCEL;
        plat::TreeView* tree = chooser->BlockTree().Tree();
        for (plat::TreeItem folder = tree->childItem(plat::kTreeRoot); folder; folder = tree->nextSibling(folder))
            for (plat::TreeItem b = tree->childItem(folder); b; b = tree->nextSibling(b))
                if (tree->itemData(b) == output) tree->choose(b);
        pumpUntil([&] { return chooser->m_nBlockId == output; }, kUiLimit);
        picked = chooser->m_nBlockId == output;
        clickControl(d, d.FindControl(plat::IDOK));
        return d.Result();
    };
    clickControl(*dlg, dlg->FindControl(440));  // the output block's "选择"
    dlg->m_runDialog = nullptr;
    expectTrue(picked && dlg->OutputBlock() == output, "the output block \"演示自选\" was not taken");

    // What the window hands to the main window's block at its end.
    auto delivery = std::make_shared<SelectionDelivery>();
    boost::signals2::scoped_connection listening = CCallBackMgr::instance()->attention_exploration(
        [delivery](unsigned long block, std::vector<unsigned int> ids, bool) {
            std::lock_guard lock(delivery->mutex);
            delivery->arrived = true;
            delivery->block = block;
            delivery->ids.assign(ids.begin(), ids.end());
        });
    clickControl(*dlg, dlg->FindControl(1030));  // "执行选股"
    expectTrue(pumpUntil([&] { return dlg->ProgressText().rfind(L"选股完成", 0) == 0; }, kDataLimit),
               "the selection did not end: " + narrow(dlg->ProgressText()));

    // The candidates are the range's A shares; the selected set is what the
    // world's bars choose, stock by stock.
    const std::vector<std::uint32_t> candidates = dlg->Candidates();
    const std::vector<std::uint32_t> selected = dlg->Selected();
    expectTrue(candidates.size() >= 10, "the selection ran over " + std::to_string(candidates.size()) + " goods only");
    const std::set<std::uint32_t> chosen(selected.begin(), selected.end());
    int worldSelected = 0, undecided = 0;
    for (std::uint32_t id : std::set<std::uint32_t>(candidates.begin(), candidates.end())) {
        const WorldVerdict v = judgeRisingAverages(tour.world, id);
        if (v == WorldVerdict::Undecided) {
            ++undecided;
            continue;
        }
        const bool expected = v == WorldVerdict::Selected;
        worldSelected += expected ? 1 : 0;
        const world::Commodity* c = w.commodity(id);
        expectTrue(chosen.count(id) == (expected ? 1u : 0u),
                   (c ? c->code : std::to_string(id)) + (expected ? " has rising averages in the world but was not selected"
                                                               : " was selected but its averages do not rise in the world"));
    }
    expectTrue(worldSelected > 0, "no goods of the world meets the condition: the picture would show an empty result");
    expectTrue(undecided * 10 < static_cast<int>(candidates.size()), "too many goods too close to decide");
    expectTrue(dlg->ProgressText() == evaldesk::SelectionRun::progressText(3, static_cast<int>(selected.size()),
                                                                           static_cast<int>(candidates.size())),
               "the window's result line does not give the selected count: " + narrow(dlg->ProgressText()));
    expectTrue(pumpUntil(
                   [&] {
                       std::lock_guard lock(delivery->mutex);
                       return delivery->arrived;
                   },
                   kUiLimit),
               "the selection handed no result to the main window");
    {
        std::lock_guard lock(delivery->mutex);
        expectTrue(delivery->block == output && delivery->ids == selected,
                   "the result handed over is not the selected set for \"演示自选\"");
    }
    const fs::path shot = tour.pictureOf(dlg, "08-selection");
    clickControl(*dlg, dlg->FindControl(2));  // "退出"
    expectTrue(pumpUntil([&] { return !dlg->isVisible(); }, kUiLimit), "the selection window did not close");
    return shot;
}

std::filesystem::path stepBackTest(TourContext&) {
    throw TourStepSkipped{"not built yet"};
}

}  // namespace testkit::tour
