/*
 * Shows a collection's formulas by kind and group, and hands the checked ones to the import or the
 * export. FillTree stores each formula's pointer as the data of its tree item; headings have none,
 * and the other methods tell the two apart by that. handleMessage passes checks down a branch,
 * shows the selected formula and handles renaming, while OnOK gathers the checked pointers and
 * runs DoImport or DoExport by m_nMode. The collection must outlive the dialog, because the tree
 * holds only raw pointers to its formulas.
 */
#include "evaldesk/fnc_port_dlg.h"

#include <algorithm>
#include <set>

#include "button_ex.h"
#include "evaldesk/dialog_descriptions.h"
#include "evaldesk/input_dialogs.h"
#include "evaldesk/path_text.h"
#include "push_buttons.h"
#include "quantcore/store/formula_tree.h"
#include "skin_images.h"
#include "text_label.h"
#include "ui/controls/button.h"
#include "ui/controls/edit.h"
#include "ui/controls/tree_view.h"
#include "ui/dialogs.h"

namespace {

constexpr int kTree = 383, kStatus = 373, kNoteLabel = 374, kNote = 393, kSource = 394, kSameName = 1035;
constexpr int kOneGroup = 406, kGroupName = 395, kSystemImport = 440, kSpecialExport = 441;
constexpr plat::Color kConflictText = plat::rgb(255, 120, 90);

int formulaImage(const CFormula* f) {
    switch (f->type()) {
        // The cast is valid only because type() has just said that this is an indicator.
        case FORMULA_INDICATOR: return static_cast<const CIndicator*>(f)->m_nMainChart ? 3 : 2;
        case FORMULA_EXPLORATION: return 4;
        case FORMULA_TRADE_SYSTEM: return 5;
        default: return 6;
    }
}

evaldesk::ConflictAnswer askByQuery(plat::Window* owner, const std::wstring& text) {
    CQueryDlg query(owner);
    query.m_strQuestion = text;
    // Closing the question without an answer cancels, which differs from answering no.
    if (query.DoModal() != plat::IDOK) return evaldesk::ConflictAnswer::Cancel;
    switch (query.m_nAnswer) {
        case CQueryDlg::kYes: return evaldesk::ConflictAnswer::Yes;
        case CQueryDlg::kYesToAll: return evaldesk::ConflictAnswer::YesToAll;
        default: return evaldesk::ConflictAnswer::No;
    }
}

}  // namespace

CFncPortDlg::CFncPortDlg(int mode, CFormulaTree* collection, plat::Window* parent)
    : CFormulaDialogBase(evaldesk::IDD_FNC_PORT, parent), m_nMode(mode), m_pCollection(collection) {
    if (!mode) title = L"导出公式";
}

CFncPortDlg::~CFncPortDlg() = default;

plat::TreeView* CFncPortDlg::Tree() const { return Item<plat::TreeView>(kTree); }

bool CFncPortDlg::OnInitDialog() {
    CFormulaDialogBase::OnInitDialog();
    if (plat::TreeView* tree = Tree()) {
        if (const plat::Image* strip = evaldesk::formulaTreeIcons())
            tree->setImageStrip(*strip, 16, plat::rgb(255, 0, 255));
    }
    if (auto* ok = Control<ui::CTalvorButtonEx>(plat::IDOK)) ok->clickSignal.connect(this, &CFncPortDlg::OnOK);
    if (auto* cancel = Control<ui::CTalvorButtonEx>(plat::IDCANCEL))
        cancel->clickSignal.connect(static_cast<CFormulaDialogBase*>(this), &CFormulaDialogBase::OnBtnClose);
    if (auto* same = Control<ui::CTalvorButtonEx>(kSameName)) {
        same->clickSignal.connect(this, &CFncPortDlg::OnSameName);
        // ShowFormula looks at this button only in an import, so an export hides it.
        same->SetVisible(m_nMode != 0);
    }
    if (auto* b = Control<ui::CTalvorButtonEx>(kSystemImport)) b->clickSignal.connect(this, &CFncPortDlg::OnSystemImport);
    if (auto* b = Control<ui::CTalvorButtonEx>(kSpecialExport))
        b->clickSignal.connect(this, &CFncPortDlg::OnSpecialExport);
    if (!m_nMode) {
        // Exporting has no target group.
        for (int id : {kOneGroup, kGroupName})
            if (plat::Control* c = GetDlgItem(id)) c->hide();
        if (ui::CTalvorControlBase* label = FindControl(453)) label->SetVisible(false);
    }
    FillTree();
    return true;
}

void CFncPortDlg::SetStatus(const std::wstring& text) {
    if (auto* label = Control<ui::CTalvorText>(kStatus)) label->SetText(text);
}

std::wstring CFncPortDlg::StatusText() const {
    const auto* label = Control<ui::CTalvorText>(kStatus);
    return label ? label->text : std::wstring();
}

void CFncPortDlg::FillTree() {
    plat::TreeView* tree = Tree();
    if (!tree || !m_pCollection) return;
    tree->deleteAllItems();
    const CFormulaTree* store = CFormulaTree::instance();
    int usable = 0, conflicts = 0;
    // Relies on the formula kinds being consecutive enum values from FORMULA_INDICATOR to
    // FORMULA_CANDLES_FORM.
    for (int kind = FORMULA_INDICATOR; kind <= FORMULA_CANDLES_FORM; ++kind) {
        const st_formula_type& type = m_pCollection->get_formula_type(static_cast<enum_formula_type>(kind));
        std::vector<CFormula*> formulas;
        m_pCollection->get_formula(static_cast<enum_formula_type>(kind), formulas, false);
        if (formulas.empty()) continue;
        const plat::TreeItem kindItem = tree->insertItem(type.name);
        tree->setItemImage(kindItem, 19, 19);
        tree->setBold(kindItem, true);
        // The groups in the file's order, then any group a formula names that the list lacks.
        std::vector<std::wstring> groups;
        for (const auto& g : type.groups) groups.push_back(g.name);
        // Without this step, formulas whose group is missing from the list would not appear in the
        // tree and could not be checked. With listed groups A and B and formulas in B and C, the
        // list becomes A, B, C, and A is dropped below for having no members.
        for (const CFormula* f : formulas)
            if (std::find(groups.begin(), groups.end(), f->group_name()) == groups.end()) groups.push_back(f->group_name());
        for (const std::wstring& group : groups) {
            std::vector<CFormula*> members;
            for (CFormula* f : formulas)
                if (f->group_name() == group) members.push_back(f);
            if (members.empty()) continue;
            const plat::TreeItem groupItem = tree->insertItem(group.empty() ? L"其它" : group, kindItem);
            tree->setItemImage(groupItem, 18, 18);
            for (CFormula* f : members) {
                // The pointer kept as item data is what ItemOf, CheckedFormulas, ShowFormula and
                // the renaming work from.
                const plat::TreeItem item =
                    tree->insertItem(f->GetName(), groupItem, plat::kTreeLast, reinterpret_cast<std::uintptr_t>(f));
                tree->setItemImage(item, formulaImage(f), formulaImage(f));
                ++usable;
                // Only an import compares names with the store. Conflicting formulas are counted
                // in usable as well, so 10 formulas with 3 taken names give 10 and 3.
                if (m_nMode && store->is_exist_formula(f->GetName())) {
                    tree->setBold(item, true);
                    tree->setItemColors(item, kConflictText, plat::rgb(16, 19, 25));
                    ++conflicts;
                }
            }
            tree->expand(groupItem, true);
        }
        tree->expand(kindItem, true);
    }
    const std::wstring status = m_nMode ? evaldesk::importStatusText(usable, conflicts) : std::wstring();
    // An export has no status of its own, so it falls back to the hint to tick formulas, as does
    // an import whose status text is empty.
    SetStatus(status.empty() ? L"请在选中的公式前打勾" : status);
}

std::uint64_t CFncPortDlg::ItemOf(const CFormula* formula) const {
    plat::TreeView* tree = Tree();
    if (!tree) return 0;
    // Each entry is the first item of a sibling run. The inner loop walks the whole run and puts
    // the first child of every item that has children on the stack, so no recursion is needed. An
    // empty tree starts with 0, and the search ends at once.
    std::vector<plat::TreeItem> pending{tree->childItem(plat::kTreeRoot)};
    while (!pending.empty()) {
        plat::TreeItem item = pending.back();
        pending.pop_back();
        for (; item; item = tree->nextSibling(item)) {
            if (tree->itemData(item) == reinterpret_cast<std::uintptr_t>(formula)) return item;
            if (plat::TreeItem child = tree->childItem(item)) pending.push_back(child);
        }
    }
    return 0;
}

// Gives everything below the item the same check; the item itself and its parents are left alone.
// A heading may thus stay checked above an unchecked formula, which does no harm because
// CheckedFormulas skips headings. The tree must exist, as it does when its own notification leads
// here.
void CFncPortDlg::CheckBranch(std::uint64_t item, bool checked) {
    plat::TreeView* tree = Tree();
    for (plat::TreeItem child = tree->childItem(item); child; child = tree->nextSibling(child)) {
        tree->setCheck(child, checked);
        CheckBranch(child, checked);
    }
}

std::vector<CFormula*> CFncPortDlg::CheckedFormulas() const {
    std::vector<CFormula*> out;
    plat::TreeView* tree = Tree();
    if (!tree) return out;
    // Depth first, in tree order.
    std::function<void(plat::TreeItem)> walk = [&](plat::TreeItem first) {
        for (plat::TreeItem item = first; item; item = tree->nextSibling(item)) {
            // Headings can be checked too, but they carry no formula pointer and are left out.
            if (tree->itemData(item) && tree->check(item)) out.push_back(reinterpret_cast<CFormula*>(tree->itemData(item)));
            walk(tree->childItem(item));
        }
    };
    walk(tree->childItem(plat::kTreeRoot));
    return out;
}

void CFncPortDlg::ShowFormula(std::uint64_t item) {
    plat::TreeView* tree = Tree();
    // Null for a heading, which empties the label, the note and the source below.
    auto* f = reinterpret_cast<CFormula*>(tree->itemData(item));
    auto* note = Item<plat::Edit>(kNote);
    auto* source = Item<plat::Edit>(kSource);
    auto* same = Control<ui::CTalvorSwitchButton>(kSameName);
    // The swap comes before any field is set, so all three describe the same formula. If the store
    // has none of that name, the collection's own stays on show.
    if (f && m_nMode && same && same->GetCheck()) {
        // The store's formula of the same name, while the button is down.
        if (CFormula* stored = CFormulaTree::instance()->GetFoumulaByName(f->GetName())) f = stored;
    }
    if (auto* label = Control<ui::CTalvorText>(kNoteLabel)) label->SetText(f ? f->GetName() + L" 说明" : L"");
    if (note) note->setText(f ? f->description() : L"");
    // A fully encrypted formula shows its name and note but leaves the source box empty.
    if (source) source->setText(f && !f->is_full_crypt() ? f->source_code() : L"");
}

plat::LResult CFncPortDlg::handleMessage(plat::Message& m) {
    if (m.id == plat::WM_NOTIFY && static_cast<int>(m.wparam) == kTree) {
        auto* header = reinterpret_cast<plat::NotifyHeader*>(m.lparam);
        plat::TreeView* tree = Tree();
        switch (header->code) {
            case plat::TVN_ITEMCHANGED: {
                auto* n = reinterpret_cast<plat::NotifyTreeView*>(header);
                // Ticking a kind or group heading ticks all formulas below it, and clearing it
                // clears them.
                CheckBranch(n->itemNew, n->checked);
                return 0;
            }
            case plat::TVN_SELCHANGED: ShowFormula(reinterpret_cast<plat::NotifyTreeView*>(header)->itemNew); return 0;
            case plat::TVN_BEGINLABELEDIT: {
                // Only formulas of an import are renamed.
                auto* n = reinterpret_cast<plat::NotifyTreeLabel*>(header);
                // Returning 1 refuses the edit, 0 lets it start.
                return (m_nMode && tree->itemData(n->item)) ? 0 : 1;
            }
            case plat::TVN_ENDLABELEDIT: {
                auto* n = reinterpret_cast<plat::NotifyTreeLabel*>(header);
                auto* f = reinterpret_cast<CFormula*>(tree->itemData(n->item));
                // No text means that the edit was cancelled; an empty name is ignored as well, and
                // headings have no formula to rename.
                if (!n->hasText || !f || n->text.empty()) return 0;
                const bool free = evaldesk::renameImported(*m_pCollection, f, n->text, *CFormulaTree::instance());
                // Read back from the formula instead of the typed text, so the tree shows the name
                // the formula really has after the call.
                tree->setText(n->item, f->GetName());
                // The conflict mark goes only when the new name is free; otherwise the item stays
                // bold and coloured.
                if (free) {
                    tree->setBold(n->item, false);
                    tree->setItemColors(n->item, plat::rgb(200, 210, 230), plat::rgb(16, 19, 25));
                }
                return 0;  // the text was set here
            }
            default: break;
        }
    }
    return CFormulaDialogBase::handleMessage(m);
}

void CFncPortDlg::OnSameName(ui::CEventObject*, ui::CTalvorArgs&) {
    // The selection has not changed, so the tree sends no message; the fields are refreshed here
    // for the new button state.
    if (plat::TreeView* tree = Tree()) ShowFormula(tree->selected());
}

void CFncPortDlg::OnSystemImport(ui::CEventObject*, ui::CTalvorArgs&) {
    // Takes effect only when OK runs DoImport, and stays set until the dialog is gone.
    m_bImportAsSystem = true;
    SetStatus(L"导入为系统公式");
}

void CFncPortDlg::OnSpecialExport(ui::CEventObject*, ui::CTalvorArgs&) {
    m_bSpecialEncoding = true;
    SetStatus(L"导出为特殊编码公式");
}

void CFncPortDlg::OnOK(ui::CEventObject*, ui::CTalvorArgs&) {
    if (m_nMode) DoImport();
    else DoExport();
}

void CFncPortDlg::DoImport() {
    evaldesk::ImportOptions options;
    auto* oneGroup = Item<plat::Button>(kOneGroup);
    options.oneGroup = oneGroup && oneGroup->isChecked();
    if (auto* group = Item<plat::Edit>(kGroupName)) options.groupName = group->text();
    options.asSystem = m_bImportAsSystem;
    evaldesk::ImportQuestions questions;
    // A handler set by the caller replaces the question window, so conflicts can be answered
    // without one.
    questions.conflict = askConflict ? askConflict
                                     : [this](const std::wstring& text) { return askByQuery(this, text); };
    questions.createGroup = [this](const std::wstring& text) {
        return plat::messageBox(handle(), text, L"导入公式", plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES;
    };
    // Gathered before the import starts, because imported formulas move to the store while it
    // runs.
    const std::vector<CFormula*> checked = CheckedFormulas();
    const evaldesk::ImportResult result =
        evaldesk::importFormulas(*CFormulaTree::instance(), *m_pCollection, checked, options, questions);
    plat::messageBox(handle(), result.message, L"导入公式", plat::MB_OK | (result.refused ? plat::MB_ICONWARNING : 0));
    // A refused import keeps the dialog open after its message, so the user can change the checks
    // or options and try again.
    if (result.refused) return;
    EndDialog(plat::IDOK);
}

void CFncPortDlg::DoExport() {
    const std::vector<CFormula*> checked = CheckedFormulas();
    if (checked.empty()) {
        plat::messageBox(handle(), L"请选择要输出的公式", L"导出公式", plat::MB_OK);
        return;
    }
    plat::FileChooserInfo info;
    info.kind = plat::FileChooserInfo::Kind::Save;
    info.owner = handle();
    // The suggested file name; with the default m_strExportName it is out.ALG.
    info.initial = evaldesk::pathOf(m_strExportName + L".ALG");
    info.filters = {{L"公式文件", L"*.alg"}};
    info.defaultExtension = L"ALG";
    const auto chosen = plat::chooseFiles(info);
    // Cancelling the file choice returns to the dialog with the checks as they were.
    if (chosen.empty()) return;
    const std::wstring path = evaldesk::wideOf(chosen.front());
    // A result below 1 also leaves the dialog open; only a written file is reported and ends it
    // with IDOK.
    if (evaldesk::exportFormulas(checked, path) < 1) return;
    plat::messageBox(handle(), L"已导出为公式文件:" + path, L"导出公式", plat::MB_OK);
    EndDialog(plat::IDOK);
}
