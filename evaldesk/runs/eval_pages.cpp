/*
 * Implements the pages of the trading evaluation and the dialog that picks its commodities. Pages
 * 1 to 4 hold a pointer to a _stEvaluate_Option, which may be null, and fill their controls from
 * it in OnInitDialog. Page 1 only displays; on page 2 the radio buttons write to the option at
 * once, while the prices, fees, stops and capital wait for Apply. Apply tells the user about a bad
 * entry and gives false. The chosen commodities travel from the chooser's m_vecChosen to the
 * market page's own m_vecIds, not into the option.
 */
#include "evaldesk/runs/eval_pages.h"

#include <algorithm>
#include <ctime>
#include <cwchar>

#include "button_ex.h"
#include "evaldesk/formula_tree_wnd.h"
#include "evaldesk/runs/price_kinds.h"
#include "evaldesk/runs/run_dialog_descriptions.h"
#include "evaldesk/stock_tree_wnd.h"
#include "evaldesk/value_text.h"
#include "market_day.h"
#include "quantcore/data/commodity_mgr.h"
#include "quantcore/data/stock_block_mgr.h"
#include "text/text.h"
#include "text_label.h"
#include "ui/controls/button.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/date_picker.h"
#include "ui/controls/edit.h"
#include "ui/controls/list_view.h"
#include "ui/controls/tree_view.h"
#include "ui/dialogs.h"
#include "ui/input.h"
#include "ui/message.h"

namespace {

constexpr const wchar_t* kEvalCaption = L"指标公式-交易测评";

// A number of an edit within [lo, hi]; out of range or not a number tells
// the user, puts the caret there and gives false.
bool evalReadNumber(CFormulaDialogBase& page, int id, double lo, double hi, double& out) {
    auto* edit = page.Item<plat::Edit>(id);
    if (!edit) return false;
    const std::wstring text = edit->text();
    wchar_t* end = nullptr;
    out = std::wcstod(text.c_str(), &end);
    // wcstod stops at the first character it can't use, so the end must be the end of the text:
    // "8.1" passes, "8.1x" and an empty edit don't. out is written even when the result is false.
    const bool number = !text.empty() && end && *end == 0;
    if (number && out >= lo && out <= hi) return true;
    plat::messageBox(page.handle(),
                     number ? L"请输入一个介于 " + evaldesk::valueText(static_cast<float>(lo)) + L" 和 " +
                                  evaldesk::valueText(static_cast<float>(hi)) + L" 之间的数。"
                            : std::wstring(L"请输入一个数。"),
                     kEvalCaption, plat::MB_OK | plat::MB_ICONWARNING);
    edit->setFocus();
    edit->setSel(0, -1);
    return false;
}

void evalSetText(CFormulaDialogBase& page, int id, const std::wstring& text) {
    if (auto* edit = page.Item<plat::Edit>(id)) edit->setText(text);
}

void evalShow(CFormulaDialogBase& page, int id, bool show) {
    // An id may belong to a drawn control or to a native child window, so both are looked up.
    if (auto* c = page.FindControl(id)) c->SetVisible(show);
    if (auto* w = page.GetDlgItem(id)) w->show(show ? plat::ShowCommand::Show : plat::ShowCommand::Hide);
}

void evalEnable(CFormulaDialogBase& page, int id, bool on) {
    if (auto* c = page.FindControl(id)) c->SetEnabled(on);
    if (auto* w = page.GetDlgItem(id)) w->enable(on);
}

bool evalChecked(const CFormulaDialogBase& page, int id) {
    const auto* b = page.Item<plat::Button>(id);
    return b && b->isChecked();
}

void evalRadio(CFormulaDialogBase& page, int on, int off) {
    if (auto* rd = page.Control<ui::CTalvorRadioBox>(on)) rd->SetCheck(true);
    if (auto* rd = page.Control<ui::CTalvorRadioBox>(off)) rd->SetCheck(false);
}

// Adds to what the combo already holds, so it is meant for one call per combo. A selection outside
// the list falls back to the first entry: 5 among four items selects 0.
void evalFill(CFormulaDialogBase& page, int id, std::initializer_list<const wchar_t*> items, int selected) {
    auto* combo = page.Item<plat::ComboBox>(id);
    if (!combo) return;
    for (const wchar_t* item : items) combo->addString(item);
    combo->setCurSel(selected >= 0 && selected < combo->count() ? selected : 0);
}

}  // namespace

// ---- Page 0: the entry condition ----

CEval_SelFormulaDlg::CEval_SelFormulaDlg() { set_typeTree(16); }

bool CEval_SelFormulaDlg::OnInitDialog() {
    CSelFormulaExpDlg::OnInitDialog();
    TreeWnd().m_bFullMenu = 0;  // only "查找公式"
    TreeWnd().m_pOwner = this;
    return true;
}

// ---- Page 1: the entry rules, shown only ----

CEval_JCTJ::CEval_JCTJ(_stEvaluate_Option* option) : CStackedPage(evaldesk::IDD_EVAL_JCTJ, nullptr), m_pOption(option) {}

std::unique_ptr<plat::Control> CEval_JCTJ::CreateNativeItem(int id) {
    if (id == 390 || id == 391) return std::make_unique<plat::DatePicker>();
    return nullptr;
}

bool CEval_JCTJ::OnInitDialog() {
    CStackedPage::OnInitDialog();
    const int64_t now = evaldesk::marketNow();
    // 31536000 seconds are 365 days, so the first picker shows the day that long before now.
    const std::pair<int, int64_t> pickers[] = {{390, now - 31536000}, {391, now}};
    for (const auto& [id, t] : pickers) {
        if (auto* picker = Item<plat::DatePicker>(id)) {
            picker->setRange({1970, 1, 2, 0, 0, 0}, {2038, 1, 1, 0, 0, 0});
            picker->setFormat(L"yyyy-MM-dd");
            picker->setValue(plat::localDateTime(t));
            picker->enable(false);
        }
    }
    evalFill(*this, 384, {L"计算收益", L"不计收益", L"收益减半"}, 0);
    // Without an option the page shows the values of a default-constructed one.
    const _stEvaluate_Option shown = m_pOption ? *m_pOption : _stEvaluate_Option{};
    evalFill(*this, 385, {L"全部资金买入", L"部分资金买入", L"固定资金买入", L"固定股数买入"}, shown.buy_mode);
    evalFill(*this, 386, {L"不再买入", L"同等买入", L"递减买入", L"递增买入"}, shown.repeat_mode);
    // The cast drops decimals: 33.7 is shown as 33.
    evalSetText(*this, 392, std::to_wstring(static_cast<int>(shown.buy_amount)));
    evalSetText(*this, 393, std::to_wstring(shown.repeat_mode <= 0 ? 1 : static_cast<int>(shown.repeat_step)));
    // A window above 0 means the box is ticked and the number shown; otherwise the edit shows 10.
    const bool ignore = shown.repeat_window > 0;
    if (auto* check = Item<plat::Button>(403)) check->setChecked(ignore);
    evalSetText(*this, 394, std::to_wstring(ignore ? shown.repeat_window : 10));
    evalEnable(*this, 394, ignore);
    // Run once by hand so that the labels and the visible fields fit the modes just selected.
    OnSelchangeBuyMode();
    return true;
}

// Shows only the first condition of the first group. If the combination, the group or the
// condition is null, the text stays as it was.
void CEval_JCTJ::ShowCondition(const select_stock_combine_condition* condition) {
    const select_stock_condition_group* group = condition ? condition->get(0) : nullptr;
    const select_stock_condition* first = group ? group->get(0) : nullptr;
    if (!first) return;
    if (auto* text = Control<ui::CTalvorText>(377)) {
        text->SetText(first->to_string(true, false));
        text->Invalidate(&text->rect, false);
    }
}

void CEval_JCTJ::OnSelchangeBuyMode() {
    const auto* combo = Item<plat::ComboBox>(385);
    const int mode = combo ? combo->curSel() : 0;
    // Mode 0 buys with all the money and needs no amount, so the amount and its two labels are
    // hidden; no selection (-1) acts the same.
    for (int id : {379, 392, 380}) evalShow(*this, id, mode > 0);
    for (int id : {386, 403, 393, 394}) evalEnable(*this, id, mode > 0);
    static const std::pair<const wchar_t*, const wchar_t*> words[] = {
        {L"", L""}, {L"每次投入", L"%的可用资金"}, {L"每次投入", L"元购买"}, {L"每次买入", L"股"}};
    // The mode is the index into words, hence the upper bound of 4. Mode 2 puts the amount between
    // "每次投入" and "元购买".
    if (mode > 0 && mode < 4) {
        if (auto* t = Control<ui::CTalvorText>(379)) t->SetText(words[mode].first);
        if (auto* t = Control<ui::CTalvorText>(380)) t->SetText(words[mode].second);
    }
    // Runs last, so for 403 and 394 the repeat mode decides whether they are enabled.
    OnSelchangeRepeatMode();
}

void CEval_JCTJ::OnSelchangeRepeatMode() {
    const auto* combo = Item<plat::ComboBox>(386);
    const int mode = combo ? combo->curSel() : 0;
    for (int id : {403, 394}) evalEnable(*this, id, mode != 0);
    // Only the decreasing (2) and increasing (3) modes have a step; the label before it says which
    // way it goes.
    for (int id : {382, 393}) evalShow(*this, id, mode == 2 || mode == 3);
    if (auto* t = Control<ui::CTalvorText>(382)) t->SetText(mode == 3 ? L"较上一次递增百分之" : L"较上一次递减百分之");
}

// ---- Page 2: the trading manner ----

CEval_JYFS::CEval_JYFS(_stEvaluate_Option* option) : CStackedPage(evaldesk::IDD_EVAL_JYFS, nullptr), m_pOption(option) {}

bool CEval_JYFS::OnInitDialog() {
    CStackedPage::OnInitDialog();
    for (int id : {384, 385, 386, 387}) {
        auto* combo = Item<plat::ComboBox>(id);
        if (!combo) continue;
        for (const wchar_t* kind : evaldesk::kTradePriceKinds) combo->addString(kind);
    }
    for (int id : {409, 410, 411, 412, 413, 414})
        if (auto* rd = Control<ui::CTalvorRadioBox>(id)) rd->checkChangedSignal.connect(this, &CEval_JYFS::OnRadio);
    if (m_pOption) {
        const _stEvaluate_Option& o = *m_pOption;
        evalRadio(*this, o.one_way ? 409 : 410, o.one_way ? 410 : 409);
        evalRadio(*this, o.long_side ? 411 : 412, o.long_side ? 412 : 411);
        evalRadio(*this, o.fee_mode == 0 ? 413 : 414, o.fee_mode == 0 ? 414 : 413);
        evalRadio(*this, 415, 416);
        // The option keeps the rates as fractions and the page shows percent: 0.0003 appears as
        // 0.03. Apply divides by 100 again.
        evalSetText(*this, 394, evaldesk::valueText(o.buy_fee_rate * 100));
        evalSetText(*this, 395, evaldesk::valueText(o.sell_fee_rate * 100));
        const std::pair<int, int> prices[] = {{384, o.enter_long_price}, {385, o.exit_long_price},
                                              {386, o.enter_short_price}, {387, o.exit_short_price}};
        // A stored kind outside 0 to 9 selects entry 6.
        for (const auto& [id, kind] : prices)
            if (auto* combo = Item<plat::ComboBox>(id)) combo->setCurSel(kind >= 0 && kind < 10 ? kind : 6);
    }
    for (int id : {414, 415, 416, 402, 403}) evalEnable(*this, id, false);
    // Comes after the radio buttons are set, because OnDirectionClicked reads 411 to learn the
    // side. These calls enable and show the matching fields, and write the values just read back
    // to the option.
    OnDirectionClicked(!m_pOption || m_pOption->one_way);
    OnFeeBasisClicked(m_pOption ? m_pOption->fee_mode : 0);
    return true;
}

void CEval_JYFS::OnRadio(ui::CEventObject* sender, ui::CTalvorArgs&) {
    // Each handler sets both buttons of its pair before it passes the choice on, since
    // OnDirectionClicked reads the state of one.
    const std::pair<int, std::function<void()>> handlers[] = {
        {409, [this] { evalRadio(*this, 409, 410); OnDirectionClicked(true); }},
        {410, [this] { evalRadio(*this, 410, 409); OnDirectionClicked(false); }},
        {411, [this] { evalRadio(*this, 411, 412); OnTestSideClicked(true); }},
        {412, [this] { evalRadio(*this, 412, 411); OnTestSideClicked(false); }},
        {413, [this] { evalRadio(*this, 413, 414); OnFeeBasisClicked(0); }},
        {414, [this] { evalRadio(*this, 414, 413); OnFeeBasisClicked(1); }},
    };
    for (const auto& [id, handler] : handlers)
        if (sender == FindControl(id)) return handler();
}

void CEval_JYFS::OnDirectionClicked(bool oneWay) {
    if (m_pOption) m_pOption->one_way = oneWay;
    for (int id : {411, 412}) evalEnable(*this, id, oneWay);
    // Trading both ways needs all four prices, and the side can't be chosen; long_side keeps its
    // last value. One way leaves only the prices of the chosen side enabled, with long as the side
    // if 411 is missing.
    if (!oneWay) {
        for (int id : {384, 385, 386, 387}) evalEnable(*this, id, true);
        return;
    }
    const auto* longTest = Control<ui::CTalvorRadioBox>(411);
    OnTestSideClicked(!longTest || longTest->GetCheck());
}

void CEval_JYFS::OnTestSideClicked(bool longSide) {
    if (m_pOption) m_pOption->long_side = longSide;
    // 384 and 385 are the prices to enter and exit long, 386 and 387 those for short, in the order
    // Apply stores them.
    for (int id : {384, 385}) evalEnable(*this, id, longSide);
    for (int id : {386, 387}) evalEnable(*this, id, !longSide);
}

void CEval_JYFS::OnFeeBasisClicked(int basis) {
    if (m_pOption) m_pOption->fee_mode = basis;
    for (int id : {394, 395, 373}) evalShow(*this, id, basis == 0);
    for (int id : {399, 374, 400, 375}) evalShow(*this, id, basis != 0);
}

bool CEval_JYFS::Apply() {
    double buy = 0, sell = 0;
    // Both rates are read before anything is stored, so a bad one leaves the option as it was. The
    // limits are in percent: at most 2, stored as 0.02. Only the first bad edit is reported.
    if (!evalReadNumber(*this, 394, 0, 2, buy) || !evalReadNumber(*this, 395, 0, 2, sell)) return false;
    if (!m_pOption) return true;
    m_pOption->buy_fee_rate = static_cast<float>(buy / 100);
    m_pOption->sell_fee_rate = static_cast<float>(sell / 100);
    // In the order of the combo ids from 384 on: index 2 reads combo 386 into enter_short_price.
    int32_t* prices[] = {&m_pOption->enter_long_price, &m_pOption->exit_long_price, &m_pOption->enter_short_price,
                         &m_pOption->exit_short_price};
    for (int i = 0; i < 4; ++i)
        if (const auto* combo = Item<plat::ComboBox>(384 + i)) *prices[i] = combo->curSel();
    return true;
}

// ---- Page 3: the exit and stop rules ----

namespace {

// One stop rule and its controls. An id of 0 means that the rule has no such edit, and its start
// text is then null. percentHi is in percent, with 0 as the lower limit.
struct EvalStopRow {
    int check, periods, percent;
    int kind;
    const wchar_t* startPeriods;
    const wchar_t* startPercent;
    double periodLo, periodHi, percentHi;
    bool checked;
};

// Both OnInitDialog and Apply walk this table, so they agree on ids and limits. The trailing row,
// for example, has check box 404, periods in 394 from -1 to 100 and a percentage in 395 up to 80.
constexpr EvalStopRow kEvalStopRows[] = {
    {406, 398, 0, STOP_TARGET_PERIOD, L"20", nullptr, 1, 1000, 0, true},
    {402, 0, 392, STOP_TARGET_PROFIT, nullptr, L"10", 0, 0, 1000, true},
    {403, 0, 393, STOP_MAX_LOSS, nullptr, L"8.1", 0, 0, 80, false},
    {404, 394, 395, STOP_TRAILING, L"4", L"8.1", -1, 100, 80, false},
    {405, 396, 397, STOP_SIDEWAYS, L"20", L"5.1", -1, 100, 20, false},
};

}  // namespace

CEval_PCTJ::CEval_PCTJ(_stEvaluate_Option* option) : CStackedPage(evaldesk::IDD_EVAL_PCTJ, nullptr), m_pOption(option) {}

bool CEval_PCTJ::OnInitDialog() {
    CStackedPage::OnInitDialog();
    if (!m_pOption) return true;
    // The rows start from the table and not from m_pOption->stops, which Apply later replaces as a
    // whole.
    for (const EvalStopRow& row : kEvalStopRows) {
        if (auto* check = Item<plat::Button>(row.check)) check->setChecked(row.checked);
        if (row.periods) evalSetText(*this, row.periods, row.startPeriods);
        if (row.percent) evalSetText(*this, row.percent, row.startPercent);
    }
    evalFill(*this, 385, {L"当日收盘价", L"盘中触位价"}, m_pOption->stop_basis);
    evalFill(*this, 384, {L"当日收盘价", L"盘中触位价", L"次日开盘价"}, m_pOption->stop_fill);
    return true;
}

bool CEval_PCTJ::Apply() {
    if (!m_pOption) return true;
    if (const auto* combo = Item<plat::ComboBox>(385)) m_pOption->stop_basis = combo->curSel();
    if (const auto* combo = Item<plat::ComboBox>(384)) m_pOption->stop_fill = combo->curSel();
    std::vector<_stStopSet> stops;
    for (const EvalStopRow& row : kEvalStopRows) {
        double periods = 0, percent = 0;
        // The numbers are checked before the tick is looked at, so a bad number in an unticked
        // rule also holds up Apply.
        if (row.periods && !evalReadNumber(*this, row.periods, row.periodLo, row.periodHi, periods)) return false;
        if (row.percent && !evalReadNumber(*this, row.percent, 0, row.percentHi, percent)) return false;
        if (!evalChecked(*this, row.check)) continue;
        // Periods are cut to a whole number and percent becomes a fraction: 10 is stored as 0.1. A
        // value without an edit stays 0.
        stops.push_back({row.kind, static_cast<int32_t>(periods), static_cast<float>(percent / 100), 1.0f});
    }
    // Reached only when all rows have been read, so a bad number leaves the old list of stops
    // whole.
    m_pOption->stops = std::move(stops);
    return true;
}

// ---- Page 4: the market model and the commodities ----

CEval_SCMX::CEval_SCMX(_stEvaluate_Option* option) : CStackedPage(evaldesk::IDD_EVAL_SCMX, nullptr), m_pOption(option) {}

bool CEval_SCMX::OnInitDialog() {
    CStackedPage::OnInitDialog();
    evalRadio(*this, 409, 410);
    if (m_pOption) evalSetText(*this, 392, std::to_wstring(static_cast<long long>(m_pOption->capital)));
    if (auto* list = Item<plat::ListView>(481)) {
        list->setExtendedStyle(list->extendedStyle() | plat::LVS_EX_FULLROWSELECT | plat::LVS_EX_GRIDLINES);
        list->insertColumn(0, L"名称", list->clientRect().width() - 24);
    }
    for (int id : {1030, 1035})
        if (auto* b = Control<ui::CTalvorButtonEx>(id)) b->clickSignal.connect(this, &CEval_SCMX::OnClick);
    FillList();
    return true;
}

void CEval_SCMX::OnClick(ui::CEventObject* sender, ui::CTalvorArgs&) {
    if (sender == FindControl(1030)) OnBtnAdd();
    else if (sender == FindControl(1035)) OnBtnDelete();
}

void CEval_SCMX::FillList() {
    auto* list = Item<plat::ListView>(481);
    if (!list) return;
    list->setRedraw(false);
    list->deleteAllItems();
    // Row n shows m_vecIds[n]. OnBtnDelete relies on this, so the list is filled again after each
    // change of the vector.
    for (std::uint32_t id : m_vecIds) {
        const int row = list->insertItem(-1, plat::text::readField(CCommodityMgr::instance().get_commodity(id).name));
        list->setItemData(row, id);
    }
    list->setRedraw(true);
}

void CEval_SCMX::AddCommodities(const std::vector<std::uint32_t>& ids) {
    // An id already listed is skipped, also when it comes twice in ids; new ones go to the end.
    for (std::uint32_t id : ids)
        if (std::find(m_vecIds.begin(), m_vecIds.end(), id) == m_vecIds.end()) m_vecIds.push_back(id);
    FillList();
}

void CEval_SCMX::OnBtnAdd() {
    CEval_SelStockDlg dlg(this);
    const int result = m_runDialog ? m_runDialog(dlg) : dlg.DoModal();
    if (result == plat::IDOK) AddCommodities(dlg.m_vecChosen);
}

void CEval_SCMX::OnBtnDelete() {
    auto* list = Item<plat::ListView>(481);
    if (!list) return;
    std::vector<int> rows = list->selectedItems();
    if (rows.empty()) return;
    // Sorted from the highest row down, because erasing moves the later entries up. With rows 1
    // and 3, erasing 1 first would make 3 point to the wrong commodity.
    std::sort(rows.rbegin(), rows.rend());
    for (int row : rows)
        if (row >= 0 && row < static_cast<int>(m_vecIds.size())) m_vecIds.erase(m_vecIds.begin() + row);
    FillList();
}

bool CEval_SCMX::Apply() {
    double capital = 0;
    // The capital is stored only after both the number and the list of commodities have passed.
    if (!evalReadNumber(*this, 392, 10000, 1000000, capital)) return false;
    if (m_vecIds.empty()) {
        plat::messageBox(handle(), L"请选择商品！", kEvalCaption, plat::MB_OK);
        return false;
    }
    if (m_pOption) m_pOption->capital = capital;
    return true;
}

// ---- The commodity chooser ----

CEval_SelStockDlg::CEval_SelStockDlg(plat::Window* parent)
    : CFormulaDialogBase(evaldesk::IDD_EVAL_SEL_STOCK, parent), m_pTree(std::make_unique<CStkTreeWnd>()) {}

// Destroys the window while m_pTree still exists, as handleMessage uses the tree.
CEval_SelStockDlg::~CEval_SelStockDlg() { destroy(); }

bool CEval_SelStockDlg::OnInitDialog() {
    CFormulaDialogBase::OnInitDialog();
    if (auto* list = Item<plat::ListView>(481)) {
        list->setExtendedStyle(list->extendedStyle() | plat::LVS_EX_FULLROWSELECT);
        list->insertColumn(0, L"名称", list->clientRect().width() - 24);
    }
    for (int id : {plat::IDOK, plat::IDCANCEL})
        if (auto* b = Control<ui::CTalvorButtonEx>(id)) b->clickSignal.connect(this, &CEval_SelStockDlg::OnClick);
    m_pTree->Attach(Item<plat::TreeView>(383));
    m_pTree->m_pOwner = this;
    m_pTree->InitTree(2);
    return true;
}

void CEval_SelStockDlg::OnClick(ui::CEventObject* sender, ui::CTalvorArgs&) {
    if (sender == FindControl(plat::IDOK)) OnBtnOK();
    else if (sender == FindControl(plat::IDCANCEL)) EndDialog(plat::IDCANCEL);
}

// Lists the commodities of the block selected in the tree. m_vecListed runs parallel to the rows
// and turns a row into an id for OnBtnOK and the notification handler. A block id of 0 means no
// block and leaves the list empty.
void CEval_SelStockDlg::OnBlockChanged() {
    auto* list = Item<plat::ListView>(481);
    if (!list) return;
    m_vecListed.clear();
    list->setRedraw(false);
    list->deleteAllItems();
    if (m_pTree->m_nSelBlockId) {
        std::list<unsigned> ids;
        stock_block_mgr::instance().get_block_commodity(m_pTree->m_nSelBlockId, ids);
        for (unsigned id : ids) {
            // Stored before its row is inserted, so a change notification for the new row finds
            // the id in place.
            m_vecListed.push_back(id);
            list->insertItem(-1, plat::text::readField(CCommodityMgr::instance().get_commodity(id).name));
        }
        // Selecting the first row also raises LVN_ITEMCHANGED, which shows that commodity's code.
        if (!m_vecListed.empty()) list->setItemState(0, plat::LVIS_SELECTED | plat::LVIS_FOCUSED, plat::LVIS_SELECTED | plat::LVIS_FOCUSED);
    }
    list->setRedraw(true);
}

void CEval_SelStockDlg::OnBtnOK() {
    // Without a block nothing happens, not even a message. With a block but no selected row the
    // user is told and the dialog stays open. A double click on a row comes here too.
    if (!m_pTree->m_nSelBlockId) return;
    const auto* list = Item<plat::ListView>(481);
    const std::vector<int> rows = list ? list->selectedItems() : std::vector<int>{};
    if (rows.empty()) {
        plat::messageBox(handle(), L"请选择商品！", title, plat::MB_OK);
        return;
    }
    m_vecChosen.clear();
    for (int row : rows)
        if (row >= 0 && row < static_cast<int>(m_vecListed.size())) m_vecChosen.push_back(m_vecListed[static_cast<size_t>(row)]);
    EndDialog(plat::IDOK);
}

plat::LResult CEval_SelStockDlg::handleMessage(plat::Message& m) {
    if (m.id == UM_STKTREESELCHANGED) {
        OnBlockChanged();
        return 0;
    }
    // The list's own notifications are taken first; others are offered to the tree, and what it
    // doesn't take goes to the base class.
    if (m.id == plat::WM_NOTIFY && m.lparam) {
        auto* header = reinterpret_cast<plat::NotifyHeader*>(m.lparam);
        if (header->idFrom == 481 && header->code == plat::NM_DBLCLK) {
            OnBtnOK();
            return 0;
        }
        if (header->idFrom == 481 && header->code == plat::LVN_ITEMCHANGED) {
            const auto* change = reinterpret_cast<plat::NotifyListView*>(m.lparam);
            // Only a row that becomes selected updates the code. The index can be -1 when a change
            // applies to the whole list, hence the lower bound.
            if ((change->uNewState & plat::LVIS_SELECTED) && change->iItem >= 0 &&
                change->iItem < static_cast<int>(m_vecListed.size()))
                if (auto* code = Control<ui::CTalvorText>(374))
                    code->SetText(plat::text::readField(
                        CCommodityMgr::instance().get_commodity(m_vecListed[static_cast<size_t>(change->iItem)]).code));
            return 0;
        }
        std::intptr_t result = 0;
        if (m_pTree->OnNotify(header, result)) return result;
    }
    // Ctrl+A selects all rows, and the key goes no further.
    if (m.id == plat::WM_KEYDOWN && (m.wparam == 'A' || m.wparam == 'a') && plat::isKeyDown(plat::VK_CONTROL)) {
        if (auto* list = Item<plat::ListView>(481))
            for (int row = 0; row < list->itemCount(); ++row) list->setItemState(row, plat::LVIS_SELECTED, plat::LVIS_SELECTED);
        return 0;
    }
    return CFormulaDialogBase::handleMessage(m);
}
