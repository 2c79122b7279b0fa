/*
 * Lets the user choose a function in two linked lists and builds the text to insert from the
 * choice. Selecting a category reaches FillFunctions through handleMessage, which reloads m_rows
 * and the function list; that ends in SelectFunction, which shows the help and the finance item
 * box the function needs. OnOK then makes m_strResult from the selected row. The list and m_rows
 * must keep the same order, since a list row number is used directly as an index into m_rows.
 */
#include "evaldesk/fnc_insert_dlg.h"

#include "button_ex.h"
#include "evaldesk/dialog_descriptions.h"
#include "evaldesk/finance_items.h"
#include "text_label.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit.h"
#include "ui/controls/list_view.h"

namespace {

constexpr int kCategoryList = 1001, kFunctionList = 1006, kHelp = 392, kNumericItems = 384, kTextItems = 385;
constexpr int kCategoryImage = 3;

void fillItems(plat::ComboBox* combo, const std::vector<evaldesk::FinanceItem>& items) {
    if (!combo) return;
    for (const evaldesk::FinanceItem& item : items) {
        const int at = combo->addString(evaldesk::financeItemText(item));
        // The number travels as item data, so OnOK need not parse the shown text. A heading yields
        // 0, the same as no choice.
        combo->setItemData(at, static_cast<std::uintptr_t>(item.number));
    }
}

}  // namespace

CFncInsertDlg::CFncInsertDlg(plat::Window* parent) : CFormulaDialogBase(evaldesk::IDD_FNC_INSERT, parent) {}

plat::ListView* CFncInsertDlg::Categories() const { return Item<plat::ListView>(kCategoryList); }
plat::ListView* CFncInsertDlg::Functions() const { return Item<plat::ListView>(kFunctionList); }

bool CFncInsertDlg::OnInitDialog() {
    CFormulaDialogBase::OnInitDialog();
    for (int id : {1030, 1035})
        if (ui::CTalvorControlBase* c = FindControl(id)) c->SetVisible(false);
    plat::ListView* categories = Categories();
    plat::ListView* functions = Functions();
    if (!categories || !functions) return true;
    if (const plat::Image* strip = evaldesk::formulaTreeIcons()) {
        categories->setImageStrip(*strip, 16, plat::rgb(255, 0, 255));
        functions->setImageStrip(*strip, 16, plat::rgb(255, 0, 255));
    }
    categories->insertColumn(0, L"", categories->geometryInParent().width() - 4);
    for (int c = 0; c < evaldesk::kFunctionCategories; ++c) {
        // From this gap on, row and category numbers differ: category 22 would sit in row 21. The
        // category is therefore kept as item data, and handleMessage reads it from there.
        if (c == 21) continue;
        const int row = categories->insertItem(-1, evaldesk::functionCategoryName(c), kCategoryImage);
        categories->setItemData(row, static_cast<std::uintptr_t>(c));
    }
    const int width = functions->geometryInParent().width();
    functions->setExtendedStyle(plat::LVS_EX_FULLROWSELECT);
    // A list 500 wide gets columns of 180 and 300, which leaves 20 free.
    functions->insertColumn(0, L"名称", width * 2 / 5 - 20);
    functions->insertColumn(1, L"含义(中文别名)", width * 3 / 5);
    fillItems(Item<plat::ComboBox>(kNumericItems), evaldesk::numericFinanceItems());
    fillItems(Item<plat::ComboBox>(kTextItems), evaldesk::textFinanceItems());
    categories->setItemState(0, plat::LVIS_SELECTED | plat::LVIS_FOCUSED, plat::LVIS_SELECTED | plat::LVIS_FOCUSED);
    // Called directly, so the first filling does not depend on a notification from the selection
    // above. Row 0 holds category 0.
    FillFunctions(0);
    if (auto* ok = Control<ui::CTalvorButtonEx>(plat::IDOK)) ok->clickSignal.connect(this, &CFncInsertDlg::OnOK);
    if (auto* cancel = Control<ui::CTalvorButtonEx>(plat::IDCANCEL))
        cancel->clickSignal.connect(static_cast<CFormulaDialogBase*>(this), &CFormulaDialogBase::OnBtnClose);
    return true;
}

void CFncInsertDlg::FillFunctions(int category) {
    plat::ListView* list = Functions();
    if (!list) return;
    // Replaced before the list is rebuilt, so a selection message that arrives meanwhile is
    // checked against the new rows.
    m_rows = evaldesk::functionRows(category);
    list->deleteAllItems();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const int row = list->insertItem(-1, m_rows[i].name, kCategoryImage);
        list->setItemText(row, 1, m_rows[i].meaning);
    }
    if (auto* line = Control<ui::CTalvorText>(373)) line->SetText(evaldesk::categoryLine(category, static_cast<int>(m_rows.size())));
    if (!m_rows.empty()) list->setItemState(0, plat::LVIS_SELECTED | plat::LVIS_FOCUSED, plat::LVIS_SELECTED | plat::LVIS_FOCUSED);
    // An empty category sends no selection message, so -1 is passed here to clear the help of the
    // former function.
    SelectFunction(m_rows.empty() ? -1 : 0);
    invalidate();
}

void CFncInsertDlg::SelectFunction(int row) {
    // Keeps m_nSelected either -1 or a valid index into m_rows; OnOK indexes with it without
    // another range check.
    m_nSelected = row >= 0 && row < static_cast<int>(m_rows.size()) ? row : -1;
    const evaldesk::FunctionRow* r = m_nSelected >= 0 ? &m_rows[m_nSelected] : nullptr;
    if (auto* help = Item<plat::Edit>(kHelp)) help->setText(r ? evaldesk::functionHelp(*r) : std::wstring());
    // 1 shows the numeric items, 2 the text items, and 0 hides both boxes.
    const int combo = r ? evaldesk::financeComboOf(*r) : 0;
    if (plat::Control* c = GetDlgItem(kNumericItems)) combo == 1 ? c->show() : c->hide();
    if (plat::Control* c = GetDlgItem(kTextItems)) combo == 2 ? c->show() : c->hide();
}

std::wstring CFncInsertDlg::HelpText() const {
    const auto* help = Item<plat::Edit>(kHelp);
    return help ? help->text() : std::wstring();
}

std::wstring CFncInsertDlg::CategoryLine() const {
    const auto* line = Control<ui::CTalvorText>(373);
    return line ? line->text : std::wstring();
}

void CFncInsertDlg::OnOK(ui::CEventObject*, ui::CTalvorArgs&) {
    m_strResult.clear();
    // Without a selected function the dialog still ends with IDOK and an empty m_strResult, so
    // callers must expect that.
    if (m_nSelected >= 0) {
        const evaldesk::FunctionRow& r = m_rows[m_nSelected];
        int item = 0;
        const int combo = evaldesk::financeComboOf(r);
        // For combo 0 the text box is looked up too, but the test of combo leaves item at 0.
        if (auto* c = Item<plat::ComboBox>(combo == 1 ? kNumericItems : kTextItems); c && combo && c->curSel() >= 0)
            item = static_cast<int>(c->itemData(c->curSel()));
        m_strResult = evaldesk::insertedText(r, m_bChinese != 0, item);
    }
    EndDialog(plat::IDOK);
}

plat::LResult CFncInsertDlg::handleMessage(plat::Message& m) {
    if (m.id == plat::WM_NOTIFY) {
        const auto* n = reinterpret_cast<const plat::NotifyListView*>(m.lparam);
        // The code is tested before the list view fields are read, as other notifications carry
        // other structures. Moving from row 2 to row 5 also reports the loss of selection on row
        // 2; the LVIS_SELECTED test lets only row 5 through.
        if (n && n->hdr.code == plat::LVN_ITEMCHANGED && (n->uNewState & plat::LVIS_SELECTED) && n->iItem >= 0) {
            if (plat::ListView* c = Categories(); c && n->hdr.from == c->handle()) {
                FillFunctions(static_cast<int>(c->itemData(n->iItem)));
                return 0;
            }
            if (plat::ListView* f = Functions(); f && n->hdr.from == f->handle()) {
                SelectFunction(n->iItem);
                return 0;
            }
        }
    }
    return CFormulaDialogBase::handleMessage(m);
}
