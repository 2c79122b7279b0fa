/*
 * Lets the user put together a stock selection, runs it on a worker and passes the selected ids
 * on. The edited conditions live in m_condition, the searched blocks in m_vecRange; a run expands
 * the blocks to m_vecCandidates and gets its own copy of everything in a SelectionRequest. The
 * worker answers through posted messages, which handleMessage passes to OnProcessText and
 * OnThreadDone. m_bBusy is set before the start and cleared only by those two, so a stop request
 * alone does not allow a second run.
 */
#include "evaldesk/runs/exploration_dlg.h"

#include <algorithm>
#include <ctime>

#include "button_ex.h"
#include "evaldesk/callback_mgr.h"
#include "evaldesk/formula_tree_wnd.h"
#include "evaldesk/input_dialogs.h"
#include "evaldesk/runs/block_choice_dlgs.h"
#include "evaldesk/runs/run_dialog_descriptions.h"
#include "evaldesk/runs/run_messages.h"
#include "evaldesk/runs/run_progress.h"
#include "evaldesk/runs/success_test_dlg.h"
#include "evaldesk/sel_formula_exp_dlg.h"
#include "market_day.h"
#include "quantcore/data/kdata_mgr.h"
#include "quantcore/data/stock_block_mgr.h"
#include "quantcore/store/backtest/market_selection.h"
#include "text/text.h"
#include "text_label.h"
#include "ui/controls/button.h"
#include "ui/controls/date_picker.h"
#include "ui/controls/edit.h"
#include "ui/controls/list_box.h"
#include "ui/controls/tab_strip.h"
#include "ui/dialogs.h"
#include "ui/font.h"
#include "ui/message.h"
#include "ui_messages.h"

namespace {

constexpr std::uint32_t kNoBlock = 0xFFFFFFFF;



// Condition texts and names compare without regard to (Latin) case.
std::wstring explorationFold(std::wstring s) {
    for (wchar_t& c : s)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return s;
}

std::wstring explorationBlockName(std::uint32_t id) {
    stBlock block{};
    stock_block_mgr::instance().get_block_by_id(id, block);
    return plat::text::readField(block.name);
}

}  // namespace

CExplorationDlg* CExplorationDlg::_instance = nullptr;

CExplorationDlg::CExplorationDlg()
    : CStackedDialog(nullptr, evaldesk::IDD_EXPLORATION),
      m_run([this](std::uint32_t message, std::uintptr_t wparam) { plat::post(m_hSelf.load(), message, wparam, 0); }) {
    // One stock per core at once; the results and their order stay those of one worker.
    m_run.setWorkers(quantcore::machine_workers());
}

CExplorationDlg::~CExplorationDlg() {
    // The worker has to end before the pages and the window go, as it may still be posting to this
    // window.
    m_run.wait();
    DestroyPages();
    m_pPage = nullptr;
    destroy();
}

CExplorationDlg* CExplorationDlg::createDialog() {
    if (_instance) {
        // A second call keeps the conditions, range and any run as they are and only reloads the
        // formula tree.
        _instance->load_Formula();
        return _instance;
    }
    _instance = new CExplorationDlg();
    if (!_instance->Create()) {
        // Clearing the pointer after a failed Create lets a later call try again instead of
        // returning a dialog without a window.
        delete _instance;
        _instance = nullptr;
        return nullptr;
    }
    _instance->keepInFrontOfOpener();
    // The tree's "条件选股" hands its choice to the open window's page.
    CFmlTreeWnd::ExplorationHook() = [](CFormula* formula, select_stock_combine_condition* combined) {
        CExplorationDlg* dlg = instance();
        if (!dlg || !dlg->exists()) return false;
        if (formula) dlg->set_Formula(formula);
        else dlg->set_combineCondition(combined);
        return true;
    };
    return _instance;
}

// Waits first, then destroys the window, then deletes the object. The pointer is cleared last, so
// instance() still finds the dialog while WM_DESTROY is handled.
void CExplorationDlg::destroyDialog() {
    if (!_instance) return;
    CExplorationDlg* dlg = _instance;
    dlg->wait_thread();
    dlg->destroy();
    delete dlg;
    _instance = nullptr;
}

void CExplorationDlg::wait_thread() { m_run.wait(); }

std::unique_ptr<plat::Control> CExplorationDlg::CreateNativeItem(int id) {
    if (id == 481) return std::make_unique<plat::ListBox>();
    if (id == 390 || id == 391) return std::make_unique<plat::DatePicker>();
    return nullptr;
}

CStackedPage* CExplorationDlg::CreatePage(unsigned) {
    auto* page = new CSelFormulaExpDlg(this);
    page->set_typeTree(4);
    // A second pointer to the page, for direct calls; it must be cleared wherever DestroyPages
    // runs.
    m_pPage = page;
    return page;
}

bool CExplorationDlg::OnInitDialog() {
    CStackedDialog::OnInitDialog();
    // Stored before the buttons are connected, so a run started by a click already has a window to
    // post to.
    m_hSelf = handle();
    AddPage(kPageId);
    SetPage(kPageId);
    if (auto* tab = GetDlgItem(366)) tab->hide();
    if (auto* rd = Control<ui::CTalvorRadioBox>(409)) rd->SetCheck(true);
    for (int id : {2, 440, 441, 442, 443, 444, 445, 1030})
        if (auto* b = Control<ui::CTalvorButtonEx>(id)) b->clickSignal.connect(this, &CExplorationDlg::OnClick);
    for (int id : {409, 410})
        if (auto* rd = Control<ui::CTalvorRadioBox>(id)) rd->checkChangedSignal.connect(this, &CExplorationDlg::OnRadio);

    // The run's progress: a bar of our own over the template's place.
    m_pProgress = evaldesk::AddRunProgressBar(*this, evaldesk::IDD_EXPLORATION, 1043);
    if (m_pProgress) m_pProgress->SetVisible(false);

    m_bHistory = 0;
    // Both dates start at the current market time and stay disabled until the history box (403) is
    // checked, matching m_bHistory = 0.
    m_tmBegin = m_tmEnd = evaldesk::marketNow();
    const plat::DateTime first{1970, 1, 2, 0, 0, 0}, last{2038, 1, 1, 0, 0, 0};
    for (int id : {390, 391}) {
        if (auto* picker = Item<plat::DatePicker>(id)) {
            picker->setRange(first, last);
            picker->setFormat(L"yyyy-MM-dd");
            picker->setValue(plat::localDateTime(m_tmBegin));
            picker->enable(false);
        }
    }
    if (auto* check = Item<plat::Button>(403)) check->setChecked(false);

    stock_block_mgr::instance().update_self_block();
    // A range that is already there is kept. Otherwise the two named blocks are the default, and a
    // name that yields id 0 is left out.
    if (m_vecRange.empty()) {
        for (const wchar_t* name : {L"上证A股", L"深证A股"}) {
            const unsigned id = stock_block_mgr::instance().get_id_by_name(name);
            if (id) m_vecRange.push_back(id);
        }
    }
    ShowRange();
    m_strProgress = L"请设置或选择选股条件....";
    ShowProgressText();
    return true;
}

void CExplorationDlg::OnClick(ui::CEventObject* sender, ui::CTalvorArgs&) {
    // The signal carries the control and not its id, so the id is found by comparing pointers in
    // the control map.
    for (const auto& [id, control] : m_mapControls) {
        if (control != sender) continue;
        switch (id) {
            case 2: OnBtnCancel(); break;
            case 440: OnBtnSelectBlock(); break;
            case 441: OnBtnChangeBlock(); break;
            case 442: OnBtnSuccessTest(); break;
            case 443: OnBtnAddCondition(); break;
            case 444: OnBtnDelCondition(); break;
            case 445: OnBtnSaveCondition(); break;
            case 1030: OnExecute(); break;
            default: break;
        }
        return;
    }
}

void CExplorationDlg::OnRadio(ui::CEventObject* sender, ui::CTalvorArgs&) {
    if (sender == FindControl(409)) OnClickRd1();
    else if (sender == FindControl(410)) OnClickRd2();
}

void CExplorationDlg::OnClickRd1() {
    if (auto* other = Control<ui::CTalvorRadioBox>(410)) other->SetCheck(false);
    // 0 joins the conditions by AND, 1 by OR. The choice is kept here even while there is no group
    // to apply it to.
    m_nAndOr = 0;
    ApplyAndOr();
}

void CExplorationDlg::OnClickRd2() {
    if (auto* other = Control<ui::CTalvorRadioBox>(409)) other->SetCheck(false);
    m_nAndOr = 1;
    ApplyAndOr();
}

// Only the first group is edited in this window. Without one nothing happens, so the callers
// repeat this after adding a condition and before a save, run or test.
void CExplorationDlg::ApplyAndOr() {
    if (select_stock_condition_group* group = m_condition.get(0)) group->set_and(m_nAndOr == 0);
}

void CExplorationDlg::OnCheckTime() {
    // The box has to be read first, because the pickers are enabled from m_bHistory.
    UpdateData();
    for (int id : {390, 391})
        if (auto* picker = Item<plat::DatePicker>(id)) picker->enable(m_bHistory != 0);
}

// Copies the controls into the members. A missing check box counts as no history, while a missing
// picker leaves its old time in place.
bool CExplorationDlg::UpdateData() {
    const auto* check = Item<plat::Button>(403);
    m_bHistory = check && check->isChecked() ? 1 : 0;
    if (const auto* picker = Item<plat::DatePicker>(390)) m_tmBegin = plat::timeOfLocal(picker->value());
    if (const auto* picker = Item<plat::DatePicker>(391)) m_tmEnd = plat::timeOfLocal(picker->value());
    return true;
}

void CExplorationDlg::Tell(const std::wstring& text) { plat::messageBox(handle(), text, title, plat::MB_OK); }

int CExplorationDlg::RunDialog(CFormulaDialogBase& dlg) { return m_runDialog ? m_runDialog(dlg) : dlg.DoModal(); }

void CExplorationDlg::ShowRange() {
    std::wstring names;
    for (std::uint32_t id : m_vecRange) names += explorationBlockName(id) + L";";
    if (auto* edit = Item<plat::Edit>(392)) edit->setText(names);
}

void CExplorationDlg::ShowProgressText() {
    if (auto* text = Control<ui::CTalvorText>(373)) {
        text->SetText(m_strProgress);
        text->Invalidate(&text->rect, false);
    }
}

// A worker already running keeps the mode and candidates of its own request; the new values count
// from the next run or test.
void CExplorationDlg::set_(std::vector<unsigned long>& blocks, eDividedInfo_T mode) {
    m_vecRange.assign(blocks.begin(), blocks.end());
    m_eMode = mode;
    ShowRange();
}

void CExplorationDlg::set_Formula(CFormula* formula) {
    if (m_pPage) m_pPage->select_formula(formula);
}

void CExplorationDlg::set_combineCondition(select_stock_combine_condition* combined) {
    if (m_pPage) m_pPage->select_combine_condition(combined);
}

void CExplorationDlg::load_Formula() {
    if (m_pPage) m_pPage->TreeWnd().Refresh();
}

// ---- The condition list ----

void CExplorationDlg::UpdateListWidth(const std::wstring& text, bool added) {
    auto* list = Item<plat::ListBox>(481);
    if (!list) return;
    const plat::Font font = ui::DefaultFont();
    const int width = plat::textExtent(font, text).cx;
    if (added) {
        m_nMaxWidth = std::max(m_nMaxWidth, width);
        return;
    }
    if (width < m_nMaxWidth) return;
    const std::wstring removed = explorationFold(text);
    m_nMaxWidth = 0;
    for (int i = 0; i < list->count(); ++i) {
        const std::wstring line = list->text(i);
        if (explorationFold(line) == removed) continue;
        m_nMaxWidth = std::max(m_nMaxWidth, plat::textExtent(font, line).cx);
    }
}

void CExplorationDlg::OnBtnAddCondition() {
    auto* list = Item<plat::ListBox>(481);
    if (!list || !m_pPage) return;
    // With an empty list m_condition may still hold the page's choice, copied for an earlier run
    // or test. It is dropped so that the first listed condition does not join it.
    if (list->count() == 0) m_condition.clear();
    select_stock_combine_condition* chosen = m_pPage->get_combine_condition();
    if (!chosen) return Tell(L"未选择选股条件");
    // Only the first condition of the first group is taken over below, which would cut a combined
    // condition short.
    if (m_pPage->TreeWnd().m_nSelNodeKind == CFmlTreeWnd::kCombined) return Tell(L"不能加入组合条件");
    const select_stock_condition_group* firstGroup = chosen->get(0);
    const select_stock_condition* first = firstGroup ? firstGroup->get(0) : nullptr;
    if (!first) return Tell(L"未选择选股条件");
    const std::wstring text = first->to_string(true, false);
    // Two conditions count as equal when their display texts match apart from Latin case.
    const std::wstring lowered = explorationFold(text);
    for (int i = 0; i < list->count(); ++i)
        if (explorationFold(list->text(i)) == lowered) return Tell(L"添加条件重复，请重新设置。");
    // The first entry brings its group along, later ones join that group. The list line and the
    // condition are added together, because deleting uses one index for both.
    if (m_condition.get_count() == 0) m_condition.add(*firstGroup);
    else m_condition.get(0)->add(*first);
    // The copied group comes with its own AND/OR setting, which the radio choice replaces.
    ApplyAndOr();
    list->addString(text);
    UpdateListWidth(text, true);
}

void CExplorationDlg::OnBtnDelCondition() {
    auto* list = Item<plat::ListBox>(481);
    if (!list) return;
    const int index = list->curSel();
    select_stock_condition_group* group = m_condition.get(0);
    if (index == plat::LB_ERR || !group) return;
    // The list index is also the position in the group. An emptied group is removed as well, so
    // that the next add starts with a fresh one.
    group->remove(index);
    if (group->get_count() == 0) m_condition.remove(0);
    // The text has to be read and measured before the line is deleted.
    UpdateListWidth(list->text(index), false);
    list->deleteString(index);
}

void CExplorationDlg::OnBtnSaveCondition() {
    auto* list = Item<plat::ListBox>(481);
    // The list is checked too, because m_condition can be filled from the page by a run without
    // anything having been added.
    if (m_condition.get_count() == 0 || !list || list->count() == 0) return Tell(L"请先加入条件");
    UpdateData();
    ApplyAndOr();
    CInputDlg ask(0, this);
    ask.SetCaption(L"组合条件");
    ask.SetLabel(L"请输入组合条件名称:");
    ask.m_bCheckName = true;
    if (RunDialog(ask) != plat::IDOK) return;
    const std::wstring name = ask.GetText();
    auto& store = select_stock_combine_condition_mgr::instance();
    // Names are compared without Latin case, so "Abc" is refused when "ABC" exists. The condition
    // gets its name only after this check.
    const std::wstring lowered = explorationFold(name);
    for (int i = 0; i < store.get_count(); ++i) {
        const select_stock_combine_condition* held = store.get(i);
        if (held && explorationFold(held->get_name()) == lowered) return Tell(L"组合条件名称已经存在！");
    }
    m_condition.set_name(name);
    store.save(m_condition);
    if (m_pPage) m_pPage->TreeWnd().Refresh();
    CKDataMgr::instance().send_signal_tree_changed();
}

// ---- Range and output block ----

void CExplorationDlg::OnBtnChangeBlock() {
    if (m_bBusy) return;
    CSelAddBlockDlg dlg(this);
    // The dialog works on a copy, so cancelling leaves the range as it was.
    dlg.m_vecBlockIds = m_vecRange;
    if (RunDialog(dlg) != plat::IDOK) return;
    m_vecRange = dlg.m_vecBlockIds;
    ShowRange();
}

void CExplorationDlg::OnBtnSelectBlock() {
    CSelectBlockDlg dlg(this);
    if (RunDialog(dlg) != plat::IDOK) return;
    display_Block(dlg.m_nBlockId);
}

void CExplorationDlg::display_Block(std::uint32_t id) {
    // No choice keeps the former output block. This value differs from 0, which means that none
    // has been chosen yet and makes check_ExpData refuse the run.
    if (id == kNoBlock) return;
    if (auto* text = Control<ui::CTalvorText>(375)) {
        text->SetText(explorationBlockName(id));
        text->SetEnabled(false);
        text->SetVisible(true);
        text->Invalidate(&text->rect, false);
    }
    m_nOutputBlock = id;
}

// Rebuilds the candidates block by block in the order of the range. Nothing is merged here: a
// stock found in two blocks is entered twice and counts twice in the total.
void CExplorationDlg::get_StockIdsByBlockId() {
    m_vecCandidates.clear();
    for (std::uint32_t block : m_vecRange) {
        std::list<unsigned> members;
        stock_block_mgr::instance().get_block_commodity(block, members);
        m_vecCandidates.insert(m_vecCandidates.end(), members.begin(), members.end());
    }
}

// ---- Runs ----

bool CExplorationDlg::check_ExpData() {
    if (!UpdateData()) return false;
    if (m_bHistory && m_tmBegin > m_tmEnd) return Tell(L"开始时间不能大于结束时间"), false;
    if (m_vecRange.empty()) return Tell(L"请选择选股范围"), false;
    if (!m_nOutputBlock) return Tell(L"请选择输出板块"), false;
    const auto* list = Item<plat::ListBox>(481);
    if (list && list->count() > 0) return true;
    select_stock_combine_condition* chosen = m_pPage ? m_pPage->get_combine_condition() : nullptr;
    if (!chosen) return Tell(L"请设置合理的选股条件"), false;
    m_condition.copy(*chosen);
    return true;
}

// Sets the controls from two states, so m_bBusy must be up to date before the call. Running shows
// the stop caption and the bar; stopped but busy looks idle with the buttons disabled; neither
// enables them again.
void CExplorationDlg::change_stateControl(bool running) {
    if (auto* run = Control<ui::CTalvorButtonEx>(1030)) {
        run->caption = running ? L"中止选股" : L"执行选股";
        // After a stop the old worker may still be on its last stock.
        run->SetEnabled(running || !m_bBusy);
        run->Invalidate(&run->rect, false);
    }
    for (int id : {440, 441})
        if (auto* b = FindControl(id)) b->SetEnabled(!running && !m_bBusy);
    if (m_pProgress) m_pProgress->SetVisible(running);
    if (auto* test = FindControl(442)) {
        test->SetVisible(!running);
        test->SetEnabled(!m_bBusy);
    }
}

void CExplorationDlg::OnExecute() {
    auto* run = Control<ui::CTalvorButtonEx>(1030);
    // The caption decides what the click means. A stop only asks the worker to end and leaves
    // m_bBusy set, so another start is turned away below until the worker's end has been reported.
    if (run && run->caption != L"执行选股") {
        m_run.requestStop();
        change_stateControl(false);
        return;
    }
    if (m_bBusy || !check_ExpData()) return;
    get_StockIdsByBlockId();
    if (m_vecCandidates.empty()) return Tell(L"没有要测试的商品");
    m_bBusy = true;
    change_stateControl(true);
    ApplyAndOr();
    // The run gets copies, so the user can go on editing the list while the worker is judging
    // stocks.
    m_runCondition.copy(m_condition);
    evaldesk::SelectionRequest request;
    request.candidates = m_vecCandidates;
    request.condition.copy(m_runCondition);
    request.mode = m_eMode;
    request.history = m_bHistory != 0;
    request.begin = m_tmBegin;
    request.end = m_tmEnd;
    m_run.start(std::move(request));
    m_strProgress = evaldesk::SelectionRun::progressText(0, 0, static_cast<int>(m_vecCandidates.size()));
    // Setting the bar after the start is early enough: the worker's reports are posted and are
    // handled on this thread only after this method returns.
    if (m_pProgress) {
        m_pProgress->SetRange(0, static_cast<std::int64_t>(m_vecCandidates.size()));
        m_pProgress->SetPos(0);
    }
    ShowProgressText();
}

// Kind 1 moves the bar on by one stock. Kind 2 also ends the busy state and empties the bar. Other
// kinds only show the present text again.
void CExplorationDlg::OnProcessText(std::uintptr_t kind) {
    const int candidates = static_cast<int>(m_vecCandidates.size());
    if (kind == 1) {
        m_strProgress = evaldesk::SelectionRun::progressText(1, m_run.selectedCount(), candidates);
        if (m_pProgress) m_pProgress->Advance(1);
    } else if (kind == 2) {
        m_strProgress = evaldesk::SelectionRun::progressText(2, m_run.selectedCount(), candidates);
        if (m_pProgress) m_pProgress->SetPos(0);
        m_bBusy = false;
        change_stateControl(false);
    }
    ShowProgressText();
}

void CExplorationDlg::OnThreadDone(std::uintptr_t stopped) {
    const int candidates = static_cast<int>(m_vecCandidates.size());
    m_strProgress = evaldesk::SelectionRun::progressText(stopped ? 4 : 3, m_run.selectedCount(), candidates);
    if (stopped && m_pProgress) m_pProgress->SetPos(0);
    // Cleared before the controls are updated, otherwise the run, range and test buttons would
    // stay disabled.
    m_bBusy = false;
    change_stateControl(false);
    ShowProgressText();
    std::vector<unsigned int> delivered;
    for (std::uint32_t id : m_run.delivery()) delivered.push_back(id);
    // The stop flag is not asked here: whatever delivery() returns is sent, and an empty result
    // sends nothing. The output block is read now and not when the run started.
    if (!delivered.empty() && m_nOutputBlock) {
        unsigned long block = m_nOutputBlock;
        CCallBackMgr::instance()->send(block, std::move(delivered), false);
    }
}

void CExplorationDlg::OnBtnSuccessTest() {
    // A test would replace m_vecCandidates, whose size the progress texts of a running selection
    // use as their total.
    if (m_bBusy) return;
    get_StockIdsByBlockId();
    if (m_vecCandidates.empty()) return Tell(L"没有要测试的商品");
    const auto* list = Item<plat::ListBox>(481);
    // The condition is chosen as for a run, from the list or else from the page, but no output
    // block or period is required.
    if (!list || list->count() == 0) {
        select_stock_combine_condition* chosen = m_pPage ? m_pPage->get_combine_condition() : nullptr;
        if (!chosen) return Tell(L"请设置合理的选股条件");
        m_condition.copy(*chosen);
    }
    ApplyAndOr();
    m_runCondition.copy(m_condition);
    CSuccessTestDlg* test = CSuccessTestDlg::instance();
    if (!test) return;
    // Mode, stocks and condition are handed over before the window is shown; one that is already
    // visible just receives the new values.
    test->set_Mode(m_eMode);
    test->set_Stocks(std::vector<unsigned int>(m_vecCandidates.begin(), m_vecCandidates.end()));
    test->set_Condition(m_runCondition);
    if (!test->isVisible()) test->show();
}

void CExplorationDlg::OnBtnCancel() {
    // Closing interrupts a run without waiting; the window only hides.
    m_run.interrupt();
    hide();
}

plat::LResult CExplorationDlg::handleMessage(plat::Message& m) {
    switch (m.id) {
        case evaldesk::UM_WORKER_PROGRESS: OnProcessText(m.wparam); return 1;
        case evaldesk::UM_EXPLORATION_DONE: OnThreadDone(m.wparam); return 1;
        // Answered without the base class, so closing hides the window and keeps the instance with
        // its conditions.
        case plat::WM_CLOSE: OnBtnCancel(); return 0;
        case plat::WM_COMMAND:
            if (plat::loWord(m.wparam) == 403 && plat::hiWord(m.wparam) == plat::BN_CLICKED) {
                OnCheckTime();
                return 0;
            }
            break;
        case plat::WM_DESTROY:
            // The window can also be destroyed without destroyDialog, so the test window, the
            // worker and the pages are ended here, before the base class handles the message. The
            // destructor repeats the wait and the page cleanup for the other path.
            CSuccessTestDlg::destroyDialog();
            m_run.wait();
            DestroyPages();
            m_pPage = nullptr;
            break;
        default: break;
    }
    return CStackedDialog::handleMessage(m);
}
