/*
 * Runs the back-test result window, which offers one set of summaries and trades as text, trade
 * list and charts behind six tabs. Initialisation fills the lists, then SelectEntry copies the
 * chosen entry's trades to the list and the chart, and ShowTabView shows the one view that belongs
 * to the current tab and refreshes it. Notifications from the tabs and the entry list lead back
 * into these two methods. With two or more summaries, entry 0 is the overall result and entry i
 * belongs to trade list i - 1; m_nChosen and m_vecShown carry the current choice between calls.
 */
#include "evaldesk/runs/evaluate_result_dlg.h"

#include <algorithm>

#include "evaldesk/formula_tree_wnd.h"
#include "evaldesk/runs/eval_report_text.h"
#include "evaldesk/runs/evl_chart_ctrl.h"
#include "evaldesk/runs/run_dialog_descriptions.h"
#include "evaldesk/runs/run_messages.h"
#include "evaldesk/tip_wnd.h"
#include "quantcore/data/commodity_mgr.h"
#include "text/text.h"
#include "ui/controls/list_view.h"
#include "ui/controls/rich_edit.h"
#include "ui/controls/tab_strip.h"
#include "ui/message.h"
#include "ui/window.h"
#include "ui_messages.h"
#include "view_messages.h"

namespace {

// Captions of the dialog's font with the tab's frame above and below them.
constexpr int kTabStripHeight = 27;

// The lists' red and green as given; the overall entry's blue lightened for the dark list.
plat::Color resultListColour(std::uint32_t colour) {
    // Only the exact blue that eval_entry_colour returns for the overall entry is swapped; red and
    // green pass through unchanged.
    return colour == 0xFF0000 ? plat::rgb(90, 150, 255) : static_cast<plat::Color>(colour);
}

}  // namespace

CEvaluate_ResultDlg::CEvaluate_ResultDlg(plat::Window* parent) : CFormulaDialogBase(evaldesk::IDD_EVALUATE_RESULT, parent) {}

// Ids 451 and 434 must keep these types, because Chart and Report look the controls up by the same
// id and type. Other ids give null, as this dialog makes no control of its own for them.
std::unique_ptr<plat::Control> CEvaluate_ResultDlg::CreateNativeItem(int id) {
    if (id == 451) return std::make_unique<CEvlChartCtrl>();
    if (id == 434) return std::make_unique<CRptEditCtrl>();
    return nullptr;
}

CEvlChartCtrl* CEvaluate_ResultDlg::Chart() const { return Item<CEvlChartCtrl>(451); }

CRptEditCtrl* CEvaluate_ResultDlg::Report() const { return Item<CRptEditCtrl>(434); }

// The pair holds the name first and the code second, in spite of the method's name. That is the
// order CommodityNames expects, and the list code takes `.first` as the name.
std::pair<std::wstring, std::wstring> CEvaluate_ResultDlg::CodeAndName(std::uint32_t id) const {
    const stCommodity& c = CCommodityMgr::instance().get_commodity(id);
    return {plat::text::readField(c.name), plat::text::readField(c.code)};
}

// The order matters: the base sets up the dialog first, the lists get columns before rows, and the
// entry list is filled before the first selection. Views are laid out last, after the window has
// been moved.
bool CEvaluate_ResultDlg::OnInitDialog() {
    CFormulaDialogBase::OnInitDialog();
    // The system is named after the first condition of the first group. Either may be missing, and
    // the name is then empty, leaving just the fixed prefix in the title.
    const select_stock_condition_group* group = m_condition.get(0);
    const select_stock_condition* first = group ? group->get(0) : nullptr;
    m_strSystem = first ? first->to_string(true, false) : std::wstring();
    title = evaldesk::eval_result_title(m_strSystem);
    setCaption(title);
    auto* trades = Item<plat::ListView>(481);
    auto* entries = Item<plat::ListView>(482);
    const plat::Image* icons = evaldesk::formulaTreeIcons();
    for (plat::ListView* list : {trades, entries}) {
        if (!list) continue;
        list->setExtendedStyle(list->extendedStyle() | plat::LVS_EX_FULLROWSELECT | plat::LVS_EX_GRIDLINES);
        if (icons) list->setImageStrip(*icons, 16, plat::rgb(255, 0, 255));
    }
    if (trades) {
        // The offsets below add up to zero, so the six columns together take 6 * w: a client width
        // of 618 gives w = 100 and 600 in total. The remainder stays free at the right.
        const int w = (trades->clientRect().width() - 18) / 6;
        const std::pair<const wchar_t*, int> columns[] = {{L"时间", w}, {L"品种", w - 5}, {L"类型", w + 10},
                                                          {L"价格", w - 5}, {L"交易量", w - 10}, {L"收益", w + 10}};
        for (int c = 0; c < 6; ++c)
            trades->insertColumn(c, columns[c].first, columns[c].second, c < 2 ? plat::LVCFMT_LEFT : plat::LVCFMT_RIGHT);
        // The entry columns are measured from the trade list's width. The first is 20 wider, which
        // the larger deduction of 38 pays for: 618 gives cw = 96 and a total of 596.
        const int cw = (trades->clientRect().width() - 38) / 6;
        if (entries) {
            entries->insertColumn(0, L"品种", cw + 20, plat::LVCFMT_LEFT);
            for (const wchar_t* heading : {L"利润率", L"年回报", L"胜率", L"成功率", L"交易数"})
                entries->insertColumn(entries->columnCount(), heading, cw, plat::LVCFMT_RIGHT);
        }
    }
    if (auto* tabs = Item<plat::TabStrip>(366)) {
        for (const wchar_t* t : {L"摘要", L"报告", L"明细", L"收益", L"分布", L"频谱"}) tabs->insertItem(-1, t);
        tabs->setCurSel(0);
    }
    if (CRptEditCtrl* report = Report()) report->AttachTip();
    if (trades) trades->hide();
    if (entries) {
        entries->deleteAllItems();
        // A single summary has no overall entry to compare with, so the entry list stays empty
        // here and LayoutViews hides it by the same test.
        if (m_vecSummaries.size() >= 2) {
            // Rows are added in the order of m_vecSummaries, and the row number is later used as
            // an index into it for selection, double click and colour. Sorting the list on its own
            // would break that link.
            for (const stTradeTestSummary& s : m_vecSummaries) {
                const std::wstring name = CodeAndName(static_cast<std::uint32_t>(s.commodity_id)).first;
                const int row = entries->insertItem(-1, evaldesk::eval_entry_cell(s, 0, name), evaldesk::eval_entry_icon(s));
                for (int c = 1; c < evaldesk::kEvalEntryColumns; ++c)
                    entries->setItemText(row, c, evaldesk::eval_entry_cell(s, c, name));
            }
            entries->setItemState(0, plat::LVIS_SELECTED | plat::LVIS_FOCUSED, plat::LVIS_SELECTED | plat::LVIS_FOCUSED);
        }
    }
    SelectEntry(0);
    // SelectEntry returns early when there are no trade lists and then does not reach its own
    // ShowTabView, so this call makes sure the first tab is set up in that case too.
    ShowTabView();
    for (int id : {1035, 440, 1030})
        if (auto* b = FindControl(id)) b->SetVisible(false);
    // Stands in when no screen reports itself as primary; otherwise the primary screen's work area
    // replaces it.
    plat::Rect screen{0, 0, 1920, 1080};
    for (const plat::ScreenInfo& s : plat::Window::screens())
        if (s.primary) screen = s.workArea;
    const plat::Rect r = windowRect();
    // Puts the window 20 pixels from the right edge and 60 from the top. On an area ending at
    // 1920, a window 800 wide starts at 1100.
    move(plat::Rect::fromSize(screen.right - r.width() - 20, 60, r.width(), r.height()), true);
    LayoutViews();
    return true;
}

// Anchors the entry list to the bottom with its present height and gives the remaining space to
// the views. Positions are read from the controls themselves, so a repeated call at the same size
// gives the same layout.
void CEvaluate_ResultDlg::LayoutViews() {
    const plat::Rect client = clientRect();
    auto* entries = Item<plat::ListView>(482);
    const bool withEntries = m_vecSummaries.size() >= 2;
    int bottom = client.bottom - 1;
    if (entries) {
        const plat::Rect e = entries->geometryInParent();
        const plat::Rect placed{e.left, client.bottom - 1 - e.height(), client.right - 1, client.bottom - 1};
        entries->move(placed, true);
        entries->show(withEntries ? plat::ShowCommand::Show : plat::ShowCommand::Hide);
        entries->enable(withEntries);
        // Room is given up only for a visible list. With a client bottom of 600 and a list 100
        // high, the list spans 499 to 599 and the views end at 496; with the list hidden they run
        // down to 599.
        if (withEntries) bottom = placed.top - 3;
    }
    plat::Control* chart = GetDlgItem(451);
    // The chart's top left corner serves as the origin for all three views, so it must be read
    // before the loop below moves them.
    plat::Point at = chart ? chart->geometryInParent().topLeft() : plat::Point{4, ui::kCaptionHeight + 30};
    // The tabs as tall as their captions need in the dialog's font (the
    // template's height cuts them at the bottom); the views start below.
    if (auto* tabs = Item<plat::TabStrip>(366)) {
        const plat::Rect t = tabs->geometryInParent();
        if (t.height() < kTabStripHeight) {
            tabs->move(plat::Rect{t.left, t.top, t.right, t.top + kTabStripHeight}, true);
            at.y = std::max(at.y, t.top + kTabStripHeight);
        }
    }
    // Report, chart and trade list share one rectangle, since ShowTabView shows just one of them
    // at a time.
    for (int id : {434, 451, 481})
        if (plat::Control* view = GetDlgItem(id)) view->move(plat::Rect{at.x, at.y, client.right - 1, bottom}, true);
}

int CEvaluate_ResultDlg::CurrentTab() const {
    const auto* tabs = Item<plat::TabStrip>(366);
    return tabs ? tabs->curSel() : 0;
}

// Tabs 0 and 1 use the report control, 2 the trade list, and 3 upwards the chart. The text or the
// chart is rebuilt on each call, so the method may be called after either the tab or the entry has
// changed.
void CEvaluate_ResultDlg::ShowTabView() {
    // Below two summaries there is no entry list to choose from, so index 0 is used whatever
    // m_nChosen holds.
    const size_t index = m_vecSummaries.size() < 2 ? 0 : static_cast<size_t>(m_nChosen);
    const int tab = CurrentTab();
    CRptEditCtrl* report = Report();
    if (report) report->show(tab <= 1 ? plat::ShowCommand::Show : plat::ShowCommand::Hide);
    if (auto* trades = Item<plat::ListView>(481)) trades->show(tab == 2 ? plat::ShowCommand::Show : plat::ShowCommand::Hide);
    CEvlChartCtrl* chart = Chart();
    if (chart) chart->show(tab >= 3 ? plat::ShowCommand::Show : plat::ShowCommand::Hide);
    const evaldesk::CommodityNames names = [this](std::uint32_t id) { return CodeAndName(id); };
    if (report && tab <= 1) {
        // The control keeps where each value of its text stands.
        std::vector<evaldesk::EvalValueSpan> spans;
        report->m_nKind = tab + 1;
        const std::wstring text = tab == 0 ? evaldesk::build_eval_summary_text(m_vecSummaries, index, m_strSystem, names, &spans)
                                           : evaldesk::build_eval_report_text(m_vecSummaries, index, names, &spans);
        // Count and table are reset before refilling, so no positions of the previous text remain.
        // The table has a fixed size, and spans beyond it are dropped.
        report->m_nCount = 0;
        report->m_table = {};
        for (const evaldesk::EvalValueSpan& span : spans) {
            if (report->m_nCount >= static_cast<int>(report->m_table.size())) break;
            report->m_table[static_cast<size_t>(report->m_nCount++)] = {span.begin, span.end};
        }
        report->SetColumnText(text);
    }
    if (chart && tab >= 3) {
        // Tabs 3, 4 and 5 become chart modes 0, 1 and 2. The mode is set before Prepare, and the
        // hover index is cleared so that it does not carry over from the earlier view.
        chart->m_nMode = tab - 3;
        chart->Prepare();
        chart->m_nHover = -1;
        chart->invalidate();
    }
}

void CEvaluate_ResultDlg::FillTrades() {
    auto* list = Item<plat::ListView>(481);
    if (!list || m_vecShown.empty()) return;
    // Redrawing is held back while the rows are replaced and must be switched on again below; the
    // early return above comes before this, which keeps the two calls paired. Row n must stay
    // m_vecShown[n], because the custom draw code looks up its colour that way.
    list->setRedraw(false);
    list->deleteAllItems();
    for (const stTradeTestResultDetail& t : m_vecShown) {
        const std::wstring name = CodeAndName(t.commodity_id).first;
        const int row = list->insertItem(-1, evaldesk::eval_trade_cell(t, 0, name), evaldesk::eval_trade_icon(t));
        for (int c = 1; c < evaldesk::kEvalTradeColumns; ++c) list->setItemText(row, c, evaldesk::eval_trade_cell(t, c, name));
    }
    list->setRedraw(true);
}

// Callers must set m_nChosen first, because the closing ShowTabView reads it, not `index`, to
// build the text. Negative indexes and indexes without a trade list are ignored.
void CEvaluate_ResultDlg::SelectEntry(int index) {
    const int n = static_cast<int>(m_vecTrades.size());
    if (n == 0 || index < 0) return;
    CEvlChartCtrl* chart = Chart();
    std::vector<stTradeTestResultDetail> charted;
    if (n == 1) {
        if (index != 0) return;
        m_vecShown = m_vecTrades[0];
        charted = m_vecShown;
    } else {
        // Equality is allowed because of the overall entry in front: 3 trade lists go with entries
        // 0 to 3, and entry 3 reads list 2.
        if (index > n) return;
        if (index == 0) {
            m_vecShown = m_vecTrades[0];
            if (CurrentTab() != 2)
                for (const auto& list : m_vecTrades) charted.insert(charted.end(), list.begin(), list.end());
        } else {
            m_vecShown = m_vecTrades[static_cast<size_t>(index - 1)];
            charted = m_vecShown;
        }
    }
    FillTrades();
    // `index` counts summaries here, without the shift used for the trade lists. The chart
    // receives its trades by move, while m_vecShown keeps its own copy for the list's row colours.
    // m_bPrepared is cleared before ShowTabView can call Prepare on the new data.
    if (chart && static_cast<size_t>(index) < m_vecSummaries.size()) {
        const stTradeTestSummary& s = m_vecSummaries[static_cast<size_t>(index)];
        chart->m_trades = std::move(charted);
        chart->m_nTradeCount = s.trades;
        chart->m_tmStart = s.begin_time;
        chart->m_tmEnd = s.end_time;
        chart->m_fCapital = static_cast<float>(s.capital);
        chart->m_bPrepared = false;
    }
    ShowTabView();
}

// Handles notifications from the tabs (366), the entry list (482) and the trade list (481); other
// messages, and notifications without a header, go to the base class.
plat::LResult CEvaluate_ResultDlg::handleMessage(plat::Message& m) {
    if (m.id != plat::WM_NOTIFY || !m.lparam) return CFormulaDialogBase::handleMessage(m);
    auto* header = reinterpret_cast<plat::NotifyHeader*>(m.lparam);
    if (header->idFrom == 366 && header->code == plat::TCN_SELCHANGE) {
        ShowTabView();
        return 0;
    }
    if (header->idFrom == 482 && header->code == plat::LVN_ITEMCHANGED) {
        const auto* change = reinterpret_cast<plat::NotifyListView*>(m.lparam);
        const auto* entries = Item<plat::ListView>(482);
        // The change notification also arrives when a row loses its selection, so the new state is
        // tested; otherwise moving from one row to another could reload the views for the row
        // being left.
        if ((change->uNewState & plat::LVIS_SELECTED) && entries && !entries->selectedItems().empty()) {
            m_nChosen = entries->selectedItems().front();
            if (m_nChosen >= 0 && static_cast<size_t>(m_nChosen) < m_vecSummaries.size()) SelectEntry(m_nChosen);
        }
        return 0;
    }
    if (header->idFrom == 482 && header->code == plat::NM_DBLCLK) {
        const auto* entries = Item<plat::ListView>(482);
        const std::vector<int> rows = entries ? entries->selectedItems() : std::vector<int>{};
        if (!rows.empty() && static_cast<size_t>(rows.front()) < m_vecSummaries.size()) {
            const stTradeTestSummary& s = m_vecSummaries[static_cast<size_t>(rows.front())];
            // The overall entry has commodity id 0 and no single commodity to show, so a double
            // click on it does nothing. The message is posted, so this handler returns without
            // waiting for the main window to act on it.
            if (s.commodity_id > 0 && CFmlTreeWnd::MainWindow())
                plat::post(CFmlTreeWnd::MainWindow(), UM_SHOWRESULTSTOCK, static_cast<plat::WParam>(s.commodity_id), -1);
        }
        return 0;
    }
    if (header->code == plat::NM_CUSTOMDRAW && (header->idFrom == 481 || header->idFrom == 482)) {
        auto* draw = reinterpret_cast<plat::NotifyListCustomDraw*>(m.lparam);
        const size_t row = static_cast<size_t>(draw->dwItemSpec);
        // 0 means "no colour of its own": it covers rows outside the vectors as well as entries
        // and trades whose profit is exactly zero.
        std::uint32_t colour = 0;
        if (header->idFrom == 482 && row < m_vecSummaries.size()) colour = evaldesk::eval_entry_colour(m_vecSummaries[row]);
        if (header->idFrom == 481 && row < m_vecShown.size()) colour = evaldesk::eval_trade_colour(m_vecShown[row]);
        // Black rows keep the theme's text colour on the dark lists.
        if (colour != 0) draw->clrText = resultListColour(colour);
        return plat::CDRF_NEWFONT;
    }
    return CFormulaDialogBase::handleMessage(m);
}
