/*
 * Runs the success-rate test window: it reads the inputs, starts the test on worker threads and
 * shows the outcome as a report, a list and a chart. OnBtnTest checks the controls and hands a
 * request to m_run, whose messages come back through handleMessage to move the progress bar and
 * finally to call OnTestDone. The results stay in m_run; the list reaches them through m_rowOrder,
 * which maps a shown row to a record, so sorting moves no records. There is one dialog at a time,
 * held in s_pInstance, and its worker must have ended before the object is deleted.
 */
#include "evaldesk/runs/success_test_dlg.h"

#include <algorithm>
#include <ctime>
#include <cwchar>

#include "button_ex.h"
#include "evaldesk/formula_tree_wnd.h"
#include "evaldesk/runs/expl_chart_ctrl.h"
#include "evaldesk/runs/price_kinds.h"
#include "evaldesk/runs/run_dialog_descriptions.h"
#include "evaldesk/runs/run_messages.h"
#include "evaldesk/runs/run_progress.h"
#include "evaldesk/runs/trade_detail_dlg.h"
#include "evaldesk/value_text.h"
#include "market_day.h"
#include "quantcore/data/commodity_mgr.h"
#include "quantcore/store/backtest/market_selection.h"
#include "text/text.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/date_picker.h"
#include "ui/controls/edit.h"
#include "ui/controls/list_view.h"
#include "ui/controls/rich_edit.h"
#include "ui/controls/tab_strip.h"
#include "ui/desktop.h"
#include "ui/dialogs.h"
#include "ui/message.h"
#include "ui_messages.h"
#include "view_messages.h"

namespace {





bool successReadNumber(const plat::Edit* edit, double& out) {
    if (!edit) return false;
    const std::wstring text = edit->text();
    wchar_t* end = nullptr;
    out = std::wcstod(text.c_str(), &end);
    // The whole text must be a number: "12x" fails because reading stops at the x. Empty text
    // needs its own test, since there the end pointer also stands on the terminating zero.
    return !text.empty() && end && *end == 0;
}

}  // namespace

CSuccessTestDlg* CSuccessTestDlg::s_pInstance = nullptr;

CSuccessTestDlg::CSuccessTestDlg()
    : CFormulaDialogBase(evaldesk::IDD_SUCCESS_TEST, nullptr),
      m_run([this](std::uint32_t message, std::uintptr_t wparam) { plat::post(m_hSelf.load(), message, wparam, 0); }) {
    // One stock per core at once; the results and their order stay those of one worker.
    m_run.setWorkers(quantcore::machine_workers());
}

CSuccessTestDlg::~CSuccessTestDlg() {
    // The worker uses this object and posts to its window, so it is joined before either goes.
    m_run.wait();
    destroy();
}

CSuccessTestDlg* CSuccessTestDlg::instance() {
    // WM_CLOSE destroys the window but leaves the object behind. Such a leftover fails exists()
    // and is deleted here before a new dialog is made.
    if (s_pInstance && s_pInstance->exists()) return s_pInstance;
    destroyDialog();
    s_pInstance = new CSuccessTestDlg();
    if (!s_pInstance->Create()) {
        delete s_pInstance;
        s_pInstance = nullptr;
        return nullptr;
    }
    // The dialog is handed out hidden, and the caller decides when to show it. A failed Create
    // answers null and leaves no instance, so the next call tries again.
    s_pInstance->hide();
    return s_pInstance;
}

void CSuccessTestDlg::destroyDialog() {
    if (!s_pInstance) return;
    CSuccessTestDlg* dlg = s_pInstance;
    // Cleared first, so that code reached while the window is torn down does not find the dying
    // dialog through s_pInstance.
    s_pInstance = nullptr;
    dlg->m_run.wait();
    dlg->destroy();
    delete dlg;
}

// The date pickers and the chart are made here as controls of their own classes; other ids answer
// null.
std::unique_ptr<plat::Control> CSuccessTestDlg::CreateNativeItem(int id) {
    if (id == 390 || id == 391) return std::make_unique<plat::DatePicker>();
    if (id == 454) return std::make_unique<CExplChartCtrl>();
    return nullptr;
}

CExplChartCtrl* CSuccessTestDlg::Chart() const { return Item<CExplChartCtrl>(454); }

bool CSuccessTestDlg::OnInitDialog() {
    CFormulaDialogBase::OnInitDialog();
    // Must be set before a run can start, because the worker's messages are posted to this handle.
    m_hSelf = handle();
    if (auto* tabs = Item<plat::TabStrip>(366))
        for (const wchar_t* t : {L"统计报告", L"统计列表", L"分布图"}) tabs->insertItem(-1, t);
    const std::int64_t now = evaldesk::marketNow();
    m_param.begin_time = m_param.end_time = now;
    for (int id : {390, 391}) {
        if (auto* picker = Item<plat::DatePicker>(id)) {
            picker->setRange({1970, 1, 2, 0, 0, 0}, {2038, 1, 1, 0, 0, 0});
            picker->setFormat(L"yyyy-MM-dd");
            picker->setValue(plat::localDateTime(now));
        }
    }
    // The box offers day bars only and does not decide the run's period; ReadControls takes that
    // from the first condition.
    if (auto* period = Item<plat::ComboBox>(385)) {
        period->addString(L"日线");
        period->setCurSel(0);
    }
    if (auto* e = Item<plat::Edit>(392)) e->setText(std::to_wstring(m_param.target_period));
    if (auto* e = Item<plat::Edit>(393)) e->setText(evaldesk::valueText(m_param.target_profit));
    if (auto* e = Item<plat::Edit>(394)) e->setText(std::to_wstring(m_param.settle_days));
    m_strReport = L"\t(点击[测试]按钮开始进行计算)";
    if (auto* report = Item<plat::RichEdit>(434)) {
        report->setReadOnly(true);
        report->setText(m_strReport);
    }
    if (auto* list = Item<plat::ListView>(481)) {
        list->setExtendedStyle(list->extendedStyle() | plat::LVS_EX_FULLROWSELECT | plat::LVS_EX_GRIDLINES);
        const int w = (clientRect().width() - 20) / 9;
        // The additions and reductions cancel out, so the nine columns together take 9 * w: a
        // client width of 920 gives w = 100 and 900 pixels in all, with the name column wider than
        // the counts.
        const int widths[] = {w, w + 10, w - 10, w - 10, w - 10, w, w + 10, w + 5, w + 5};
        for (int c = 0; c < evaldesk::kSuccessColumns; ++c)
            list->insertColumn(c, evaldesk::kSuccessColumnTitles[c], widths[c],
                               c < 2 ? plat::LVCFMT_LEFT : plat::LVCFMT_RIGHT);
    }
    if (auto* entry = Item<plat::ComboBox>(384)) {
        for (const wchar_t* kind : evaldesk::kTradePriceKinds) entry->addString(kind);
        if (m_param.entry_price >= 0 && m_param.entry_price <= 9) entry->setCurSel(m_param.entry_price);
    }
    // 441, the detail button, comes back when ShowTab selects the list.
    for (int id : {440, 441, 380})
        if (auto* c = FindControl(id)) c->SetVisible(false);
    m_nDirection = m_param.side;
    // Set before the change signals are connected below, so the initial choice does not run
    // OnRadio.
    if (auto* rd = Control<ui::CTalvorRadioBox>(m_nDirection == 0 ? 409 : 410)) rd->SetCheck(true);
    for (int id : {2, 1030, 1035, 441})
        if (auto* b = Control<ui::CTalvorButtonEx>(id)) b->clickSignal.connect(this, &CSuccessTestDlg::OnClick);
    for (int id : {409, 410})
        if (auto* rd = Control<ui::CTalvorRadioBox>(id)) rd->checkChangedSignal.connect(this, &CSuccessTestDlg::OnRadio);

    // The run's progress: a bar of our own over the template's place.
    m_pProgress = evaldesk::AddRunProgressBar(*this, evaldesk::IDD_SUCCESS_TEST, 1043);
    // The tabs stay locked on the report until EnableIdle(true), as there is nothing to list or
    // draw before a test.
    if (auto* tabs = Item<plat::TabStrip>(366)) tabs->enable(false);
    ShowTab(0);
    return true;
}

void CSuccessTestDlg::Tell(const std::wstring& text) { plat::messageBox(handle(), text, title, plat::MB_OK); }

void CSuccessTestDlg::OnClick(ui::CEventObject* sender, ui::CTalvorArgs&) {
    if (sender == FindControl(2)) OnBtnClose();
    else if (sender == FindControl(1030)) OnBtnTest();
    else if (sender == FindControl(1035)) OnBtnCopy();
    else if (sender == FindControl(441)) OnBtnDetail();
}

// The two buttons are separate controls, so each handler unchecks the other one itself.
// m_nDirection, 0 for 409 and 1 for 410, is what ReadControls passes on as the side.
void CSuccessTestDlg::OnRadio(ui::CEventObject* sender, ui::CTalvorArgs&) {
    if (sender == FindControl(409)) OnClickRd1();
    else if (sender == FindControl(410)) OnClickRd2();
}

void CSuccessTestDlg::OnClickRd1() {
    if (auto* other = Control<ui::CTalvorRadioBox>(410)) other->SetCheck(false);
    m_nDirection = 0;
}

void CSuccessTestDlg::OnClickRd2() {
    if (auto* other = Control<ui::CTalvorRadioBox>(409)) other->SetCheck(false);
    m_nDirection = 1;
}

// Tab 0 is the report, 1 the list with its detail button, 2 the chart. It serves both calls from
// code and the user's own tab change; in the second case the strip already stands on the tab and
// is left alone.
void CSuccessTestDlg::ShowTab(int tab) {
    if (auto* tabs = Item<plat::TabStrip>(366))
        if (tabs->curSel() != tab) tabs->setCurSel(tab);
    if (auto* report = Item<plat::RichEdit>(434)) report->show(tab == 0 ? plat::ShowCommand::Show : plat::ShowCommand::Hide);
    if (auto* list = Item<plat::ListView>(481)) list->show(tab == 1 ? plat::ShowCommand::Show : plat::ShowCommand::Hide);
    if (auto* detail = FindControl(441)) detail->SetVisible(tab == 1);
    if (auto* chart = Chart()) chart->show(tab == 2 ? plat::ShowCommand::Show : plat::ShowCommand::Hide);
}

void CSuccessTestDlg::set_Stocks(const std::vector<unsigned int>& ids) {
    if (ids.empty()) return;
    if (!m_run.setStocks(std::vector<std::uint32_t>(ids.begin(), ids.end()))) return;  // the last results stay
    // Rows start in the order of the stocks, row i showing record i; an earlier sort is dropped
    // because its indexes belong to the former list.
    m_rowOrder.clear();
    for (size_t i = 0; i < ids.size(); ++i) m_rowOrder.push_back(static_cast<int>(i));
    FillRows();
}

std::pair<std::wstring, std::wstring> CSuccessTestDlg::CodeAndName(std::uint32_t id) const {
    const stCommodity& c = CCommodityMgr::instance().get_commodity(id);
    return {plat::text::readField(c.code), plat::text::readField(c.name)};
}

// Answers null for a row outside the list or without a record, so callers can pass a row number
// straight from a notification. The pointer leads into the run's own records and must not be kept
// across a new test.
const tagEXPL_RESULT* CSuccessTestDlg::RowRecord(int row) const {
    if (row < 0 || row >= static_cast<int>(m_rowOrder.size())) return nullptr;
    const size_t index = static_cast<size_t>(m_rowOrder[static_cast<size_t>(row)]);
    return index < m_run.records().size() ? &m_run.records()[index] : nullptr;
}

void CSuccessTestDlg::FillRows() {
    auto* list = Item<plat::ListView>(481);
    if (!list) return;
    // Redrawing is off while the rows are replaced, so the list does not repaint for each
    // insertion; it must be turned on again at the end.
    list->setRedraw(false);
    list->deleteAllItems();
    for (size_t row = 0; row < m_rowOrder.size(); ++row) {
        const tagEXPL_RESULT* r = RowRecord(static_cast<int>(row));
        if (!r) continue;
        const auto [code, name] = CodeAndName(r->commodity_id);
        const int item = list->insertItem(-1, evaldesk::success_cell_text(*r, 0, code, name));
        for (int c = 1; c < evaldesk::kSuccessColumns; ++c)
            list->setItemText(item, c, evaldesk::success_cell_text(*r, c, code, name));
    }
    list->setRedraw(true);
}

void CSuccessTestDlg::SortBy(int column) {
    // The worker may be writing the records while a test runs, so they are not compared then.
    if (m_run.running()) return;
    const auto text = [&](int index) {
        const tagEXPL_RESULT& r = m_run.records()[static_cast<size_t>(index)];
        const auto [code, name] = CodeAndName(r.commodity_id);
        return column == evaldesk::kSuccessName ? name : code;
    };
    // Only the row order is sorted. Being stable, it keeps the earlier order among equal rows:
    // sorting by name and then by successes lists stocks with equal successes by name.
    std::stable_sort(m_rowOrder.begin(), m_rowOrder.end(), [&](int a, int b) {
        return evaldesk::success_row_before(m_run.records()[static_cast<size_t>(a)],
                                            m_run.records()[static_cast<size_t>(b)], column, text(a), text(b));
    });
    FillRows();
}

// Fills the caller's parameters from the controls. A field that is not a number shows a message
// and answers false before param is changed.
bool CSuccessTestDlg::ReadControls(_stParam& param) {
    double target = 0, profit = 0, settle = 0;
    const bool numbers = successReadNumber(Item<plat::Edit>(392), target) &&
                         successReadNumber(Item<plat::Edit>(393), profit) &&
                         successReadNumber(Item<plat::Edit>(394), settle);
    if (!numbers) {
        Tell(L"请输入一个数。");
        return false;
    }
    param.whole_range = true;
    // Fractions are cut off, so 5.9 becomes 5; the profit target keeps its fraction.
    param.target_period = static_cast<int32_t>(target);
    param.target_profit = static_cast<float>(profit);
    param.settle_days = static_cast<int32_t>(settle);
    if (const auto* picker = Item<plat::DatePicker>(390)) param.begin_time = plat::timeOfLocal(picker->value());
    if (const auto* picker = Item<plat::DatePicker>(391)) param.end_time = plat::timeOfLocal(picker->value());
    const auto* entry = Item<plat::ComboBox>(384);
    // With no entry chosen in the box, the price kind already in param stays.
    param.entry_price = entry && entry->curSel() >= 0 ? entry->curSel() : param.entry_price;
    param.side = m_nDirection;
    const select_stock_condition_group* group = m_condition.get(0);
    const select_stock_condition* first = group ? group->get(0) : nullptr;
    if (first) {
        st_conditon_param p;
        first->get_param(p);
        // A condition without a positive period leaves the one param came with.
        if (p.period > 0) param.period = p.period;
    }
    return true;
}

void CSuccessTestDlg::EnableIdle(bool idle) {
    if (auto* test = FindControl(1030)) test->SetEnabled(idle);
    if (auto* tabs = Item<plat::TabStrip>(366)) tabs->enable(idle);
}

void CSuccessTestDlg::OnBtnTest() {
    if (m_run.running()) return;
    // Worked on as a copy, so refused input leaves m_param as it was. m_param must match the run,
    // because OnTestDone takes the chart's time range from it.
    _stParam param = m_param;
    if (!ReadControls(param)) return;
    // An empty text means the inputs are accepted; otherwise it is the message to show.
    const std::wstring refusal = evaldesk::SuccessTestRun::checkInputs(param, m_condition.get_count() > 0);
    if (!refusal.empty()) return Tell(refusal);
    m_param = param;
    evaldesk::SuccessTestRequest request;
    // The request carries its own copy of the condition, so the dialog's may change while the test
    // runs.
    request.condition.copy(m_condition);
    request.param = m_param;
    request.mode = m_eMode;
    m_run.start(std::move(request));
    // Resetting the bar after the start loses no steps: the worker's messages are posted, and this
    // thread handles them only after this function has returned.
    if (m_pProgress) {
        m_pProgress->SetRange(0, static_cast<std::int64_t>(m_run.candidates().size()));
        m_pProgress->SetPos(0);
    }
    EnableIdle(false);
    // The list stays hidden during the test and returns when its tab is shown again; OnTestDone
    // refills it and opens the report first.
    if (auto* list = Item<plat::ListView>(481)) list->hide();
    if (auto* report = Item<plat::RichEdit>(434)) report->enable(false);
}

// Joining the worker comes first, since records and details are read here without a lock. The tabs
// are unlocked only after the report, chart and list have been filled.
void CSuccessTestDlg::OnTestDone() {
    m_run.wait();  // the worker posted its last message and is ending
    m_strReport = evaldesk::build_success_report(m_run.records());
    if (auto* report = Item<plat::RichEdit>(434)) {
        report->setText(m_strReport);
        report->enable(true);
    }
    if (auto* chart = Chart())
        chart->SetData(evaldesk::build_success_distribution(m_param.begin_time, m_param.end_time, m_run.details()));
    FillRows();
    EnableIdle(true);
    ShowTab(0);
    show(plat::ShowCommand::Restore);
}

// Hides the window but keeps it and the results for the next use, unlike WM_CLOSE, which destroys
// the window. It does not wait for the worker, so the UI does not block on the stock being tested.
void CSuccessTestDlg::OnBtnClose() {
    // The worker ends before its next stock; a new test waits for it.
    m_run.interrupt();
    EnableIdle(true);
    // curSel() can be negative when no tab is selected, and the report is shown then.
    if (auto* tabs = Item<plat::TabStrip>(366)) ShowTab(std::max(tabs->curSel(), 0));
    if (auto* report = Item<plat::RichEdit>(434)) report->enable(true);
    hide();
}

void CSuccessTestDlg::OnBtnDetail() {
    const auto* list = Item<plat::ListView>(481);
    const std::vector<int> rows = list ? list->selectedItems() : std::vector<int>{};
    // With several rows selected, the first one is used.
    const tagEXPL_RESULT* record = rows.empty() ? nullptr : RowRecord(rows.front());
    if (!record) return Tell(L"请先选中一条记录！");
    const auto found = m_run.details().find(record->commodity_id);
    // A stock without stored entries has nothing to open, so the click has no effect.
    if (found == m_run.details().end()) return;
    CTradeDetailDlg dlg(this);
    dlg.m_bSuccessTest = true;
    dlg.m_pResult = record;
    dlg.SetDetails(found->second, static_cast<int>(record->commodity_id));
    // m_runDialog, when set, shows the dialog in place of the modal call. Either way the dialog is
    // a local object and ends with this function.
    if (m_runDialog) m_runDialog(dlg);
    else dlg.DoModal();
}

void CSuccessTestDlg::OnBtnCopy() {
    const auto* tabs = Item<plat::TabStrip>(366);
    const int tab = tabs ? tabs->curSel() : 0;
    std::wstring text;
    // The chart has no text to copy.
    if (tab == 2) return;
    if (tab == 1) {
        std::vector<tagEXPL_RESULT> rows;
        // Rows are collected through m_rowOrder, so the copied list has the order shown on screen.
        for (size_t row = 0; row < m_rowOrder.size(); ++row)
            if (const tagEXPL_RESULT* r = RowRecord(static_cast<int>(row))) rows.push_back(*r);
        text = evaldesk::success_list_copy_text(rows, [this](std::uint32_t id) { return CodeAndName(id); });
    } else {
        text = m_strReport;  // the report as shown, with its "\r\n" line ends
    }
    Tell(plat::clipboard::setText(text) ? L"数据已拷贝到剪贴板" : L"不能设置剪贴板数据");
}

plat::LResult CSuccessTestDlg::handleMessage(plat::Message& m) {
    switch (m.id) {
        // One message arrives per stock, and the range set in OnBtnTest is the number of
        // candidates, so the bar is full after the last one.
        case evaldesk::UM_TEST_STEP:
            if (m_pProgress) m_pProgress->Advance(1);
            return 0;
        // In this window the message ends the whole test, whereas the selection run posts it for
        // each stock.
        case evaldesk::UM_WORKER_PROGRESS: OnTestDone(); return 0;
        case plat::WM_CLOSE:
            // Closing for good: the window goes now, the object at the next use.
            m_run.wait();
            destroy();
            return 0;
        case plat::WM_NOTIFY: {
            auto* header = reinterpret_cast<plat::NotifyHeader*>(m.lparam);
            if (!header) break;
            if (header->idFrom == 366 && header->code == plat::TCN_SELCHANGE) {
                if (const auto* tabs = Item<plat::TabStrip>(366)) ShowTab(tabs->curSel());
                return 0;
            }
            if (header->idFrom != 481) break;
            if (header->code == plat::LVN_COLUMNCLICK) {
                // iSubItem is the clicked column, numbered as in SuccessColumn because the columns
                // were inserted in that order.
                SortBy(reinterpret_cast<plat::NotifyListView*>(m.lparam)->iSubItem);
                return 0;
            }
            if (header->code == plat::NM_CUSTOMDRAW) {
                auto* draw = reinterpret_cast<plat::NotifyListCustomDraw*>(m.lparam);
                if (const tagEXPL_RESULT* r = RowRecord(draw->dwItemSpec)) {
                    const std::uint32_t colour = evaldesk::success_row_colour(*r);
                    // Black rows keep the theme's text colour on the dark list.
                    if (colour != 0) draw->clrText = colour;
                }
                // Tells the list control that the drawing attributes were changed, so that it uses
                // the new text colour.
                return plat::CDRF_NEWFONT;
            }
            if (header->code == plat::NM_DBLCLK) {
                const auto* activate = reinterpret_cast<plat::NotifyItemActivate*>(m.lparam);
                // A double click beside the rows arrives with item -1, for which RowRecord answers
                // null and nothing is posted. Otherwise the formula tree's main window is asked to
                // show the stock.
                if (const tagEXPL_RESULT* r = RowRecord(activate->iItem))
                    if (CFmlTreeWnd::MainWindow())
                        plat::post(CFmlTreeWnd::MainWindow(), UM_SHOWRESULTSTOCK, r->commodity_id, -1);
                return 0;
            }
            break;
        }
        default: break;
    }
    // Messages and notifications not answered above, including those that left the switch by
    // break, go to the base dialog.
    return CFormulaDialogBase::handleMessage(m);
}
