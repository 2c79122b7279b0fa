// The formula tree's commands that open the editor and the file dialogs:
// new formula, edit, export, import, usage note, formula check, the system
// flag, condition selection and the double click.
#include <memory>

#include "evaldesk/callback_mgr.h"
#include "evaldesk/fnc_port_dlg.h"
#include "evaldesk/formula_edit_dlg.h"
#include "evaldesk/formula_tree_wnd.h"
#include "evaldesk/input_dialogs.h"
#include "evaldesk/path_text.h"
#include "quantcore/data/kdata_mgr.h"
#include "quantcore/store/formula_tree.h"
#include "quantcore/store/select_condition.h"
#include "ui/controls/tree_view.h"
#include "ui/dialogs.h"
#include "ui/message.h"

namespace {

// Yields 0 when there is no tree or the tree has no parent, so callers can pass the result on
// untested.
plat::Handle ownerOf(plat::TreeView* tree) { return tree && tree->parent() ? tree->parent()->handle() : 0; }

// Flags the one side of the store that the formula belongs to, read from m_bSystem at the moment
// of the call. Both save callbacks below run it right before Flash2File.
void markChanged(CFormulaTree* store, const CFormula* f) {
    if (f->m_bSystem) store->m_bSysModified = 1;
    else store->m_bUserModified = 1;
}

}  // namespace

// A function-local static: one set of hooks shared by the windows of this class, built at the
// first call and returned by reference so that the host can fill it in.
FormulaTreeHooks& CFmlTreeWnd::Hooks() {
    static FormulaTreeHooks hooks;
    return hooks;
}

// Stays 0 until the host assigns it through the reference, which is why the methods below test it
// before they post.
plat::Handle& CFmlTreeWnd::MainWindow() {
    static plat::Handle main = 0;
    return main;
}

// When m_runDialog is set it stands in for the modal loop, and its return value is read like
// DoModal's. The password prompt in OnEdit does not pass through here; m_askPassword replaces that
// one.
int CFmlTreeWnd::RunDialog(CFormulaDialogBase& dlg) { return m_runDialog ? m_runDialog(dlg) : dlg.DoModal(); }

// The caret's node kind decides what is made: a kind item leads to a new group, a group or formula
// to a new formula, the combined folder or one of its conditions to a new condition. Cloud items
// are turned away first, because GetNodeKind reports cloud formulas as kFormula too.
void CFmlTreeWnd::OnNew() {
    const Item caret = m_pTree ? m_pTree->selected() : 0;
    if (!caret || IsInCloudSection(caret)) return;
    switch (GetNodeKind(caret)) {
        case kKindItem: OnNewGroup(); break;
        case kGroup:
        case kFormula: NewFormula(caret, GetNodeKind(caret)); break;
        case kCombinedFolder:
        case kCombined: {
            select_stock_combine_condition made;
            // A missing hook, a cancelled editor or an empty name ends the command before anything
            // is saved.
            if (!CombinationEditorHook() || !CombinationEditorHook()(made) || made.get_name().empty()) break;
            auto& conditions = select_stock_combine_condition_mgr::instance();
            conditions.save(made);
            // With the caret on a condition its parent is the folder, so the new item becomes a
            // sibling.
            const Item folder = GetNodeKind(caret) == kCombinedFolder ? caret : m_pTree->parentItem(caret);
            const select_stock_combine_condition* last = conditions.get(conditions.get_count() - 1);
            // 22 and 6 are the picture and item data that FillTree gives conditions as well, so
            // this item matches one made by a refill.
            const Item item = Insert(last ? last->get_name() : made.get_name(), folder, 22, false, 6, true);
            m_pTree->expand(folder, true);
            m_pTree->ensureVisible(item);
            break;
        }
        default: break;  // patterns have an editor of their own
    }
}

// The kind of the new formula comes from its neighbourhood: from the record under the caret for a
// formula, or, for a group, from the st_formula_type held by the kind item above it. The type
// stays -1 when that item data is null.
void CFmlTreeWnd::NewFormula(Item caret, int nodeKind) {
    const Item parent = nodeKind == kGroup ? caret : m_pTree->parentItem(caret);
    int type = -1;
    if (nodeKind == kFormula) {
        if (const auto* f = reinterpret_cast<const CFormula*>(m_pTree->itemData(caret))) type = f->type();
    } else if (const auto* t = reinterpret_cast<const st_formula_type*>(m_pTree->itemData(m_pTree->parentItem(caret)))) {
        type = t->type;
    }
    CFormula* f = new_formula_of_kind(type);
    if (!f) return;
    // Just in group mode is the parent's text a group name; otherwise the parent is a kind or date
    // item and the group stays empty.
    f->SetGroup(m_bGroupMode ? m_pTree->text(parent) : std::wstring());
    CFormulaTree* store = CFormulaTree::instance();
    {
        // The record joins the store at the first OK, so that the files
        // written then hold it; a save that fails keeps the editor open.
        bool added = false;
        CFormulaEditDlg dlg(m_pTree->parent());
        dlg.set_Formula(f);
        // Can run more than once for the same dialog, so `added` keeps a second OK after a failed
        // save from adding the record twice.
        dlg.m_saveStore = [&] {
            if (!added) store->AddFormula(f);
            added = true;
            markChanged(store, f);
            return store->Flash2File();
        };
        // Not IDOK can still mean that f is in the store, when a save failed and the user then
        // cancelled. In that case f is deleted only once RemoveFormula reports success, since
        // otherwise the store would be left with a dangling pointer.
        if (RunDialog(dlg) != plat::IDOK) {
            if (!added || store->RemoveFormula(f)) delete f;
            return;
        }
    }
    const Item item = InsertFormula(f, parent);
    SetFormulaItemText(f, item);
    m_pTree->expand(parent, true);
    m_pTree->ensureVisible(item);
    // Other listeners hear of the change, while this tree is detached during the signal and keeps
    // the item just inserted.
    AnnounceChange();
    CCallBackMgr::instance()->insert_CallBack(eCallBack_Added, L"", L"");
    CCallBackMgr::instance()->send(f->GetName(), f->GetName());
}

// Combined conditions go to the hook's editor. Formulas pass three gates in turn, the system
// warning, the password and full encryption, before the editor opens; other node kinds are
// ignored.
void CFmlTreeWnd::OnEdit() {
    const Item caret = m_pTree ? m_pTree->selected() : 0;
    if (!caret || IsInCloudSection(caret)) return;
    if (GetNodeKind(caret) == kCombined) {
        auto& conditions = select_stock_combine_condition_mgr::instance();
        select_stock_combine_condition* c = conditions.get(m_pTree->text(caret));
        if (!c || !CombinationEditorHook()) return;
        const std::wstring oldName = c->get_name();
        // The editor works on a copy, so a cancel leaves the managed record as it was.
        select_stock_combine_condition edited;
        edited.copy(*c);
        if (!CombinationEditorHook()(edited)) return;
        // Renaming A to B deletes A's file, puts B on the record and the item, and the save below
        // then writes the record under B. Without the delete the old file would stay beside the
        // new one.
        if (edited.get_name() != oldName) {
            conditions.delete_file(oldName);
            c->set_name(edited.get_name());
            m_pTree->setText(caret, edited.get_name());
        }
        c->copy(edited);
        conditions.save(*c);
        return;
    }
    if (GetNodeKind(caret) != kFormula) return;
    auto* f = reinterpret_cast<CFormula*>(m_pTree->itemData(caret));
    if (!f) return;
    const plat::Handle owner = ownerOf(m_pTree);
    if (f->m_bSystem && plat::messageBox(owner, L"系统指标, 建议不要随便改动算法!\n是否继续?", L"编辑公式",
                                         plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES)
        return;
    if (f->is_need_password()) {
        std::wstring password;
        // An empty answer from m_askPassword counts as a cancel, whereas the dialog's OK passes an
        // empty password on to verify_password.
        if (m_askPassword) {
            password = m_askPassword();
            if (password.empty()) return;
        } else {
            CInputDlg ask(1, m_pTree->parent());
            ask.SetCaption(L"请输入公式密码");
            ask.SetLabel(f->GetName());
            if (ask.DoModal() != plat::IDOK) return;
            password = ask.GetPassword();
        }
        if (!f->verify_password(password)) {
            plat::messageBox(owner, L"输入密码不正确!", L"编辑公式", plat::MB_OK);
            return;
        }
    }
    // Even the right password does not open a fully encrypted formula; one that has both
    // protections asks for the password first.
    if (f->is_full_crypt()) {
        plat::messageBox(owner, L"完全加密公式", L"编辑公式", plat::MB_OK);
        return;
    }
    CFormulaEditDlg dlg(m_pTree->parent());
    dlg.set_Formula(f);
    dlg.m_saveStore = [f] {
        CFormulaTree* store = CFormulaTree::instance();
        markChanged(store, f);
        return store->Flash2File();
    };
    // The editor got the record itself, not a copy, so after OK the item's text, and for an
    // indicator its picture (3 for main chart, 2 otherwise), must follow the record.
    if (RunDialog(dlg) == plat::IDOK) {
        SetFormulaItemText(f, caret);
        if (f->type() == FORMULA_INDICATOR) {
            const int image = static_cast<const CIndicator*>(f)->m_nMainChart ? 3 : 2;
            m_pTree->setItemImage(caret, image, image);
        }
    }
    // A fresh selection change tells the owner about the edited formula.
    if (!m_bExpand && m_pTree->exists()) {
        // The caret is already selected, so choosing it alone would be no change; the detour over
        // the root makes it one.
        m_pTree->choose(m_hRoot);
        m_pTree->choose(caret);
    }
}

// A group or a single formula is exported from the local collection `chosen`; other local nodes
// export the whole store, with `name` left empty so that the dialog keeps its own export name.
void CFmlTreeWnd::OnExport() {
    const Item caret = m_pTree ? m_pTree->selected() : 0;
    if (!caret) {
        plat::messageBox(ownerOf(m_pTree), L"请选择要导出的公式或公式组", L"导出公式", plat::MB_OK);
        return;
    }
    if (IsInCloudSection(caret)) return;
    const int kind = GetNodeKind(caret);
    CFormulaTree chosen;
    CFormulaTree* source = CFormulaTree::instance();
    std::wstring name;
    if (kind == kGroup || (kind == kKindItem && (m_nViewMode == 2 || m_nViewMode == 3))) {
        name = m_pTree->text(caret);
        if (name.empty()) return;
        // Clones go in, so the collection shares no record with the store. Formulas not meant for
        // the file are skipped.
        for (Item c = m_pTree->childItem(caret); c; c = m_pTree->nextSibling(c))
            if (const auto* f = reinterpret_cast<const CFormula*>(m_pTree->itemData(c)); f && f->m_bSaveToFile)
                chosen.AddFormula(f->clone());
        source = &chosen;
    } else if (kind == kFormula) {
        const auto* f = reinterpret_cast<const CFormula*>(m_pTree->itemData(caret));
        if (!f) return;
        if (f->m_bSaveToFile) chosen.AddFormula(f->clone());
        name = f->GetName();
        source = &chosen;
    }
    CFncPortDlg dlg(0, source, m_pTree->parent());
    if (!name.empty()) dlg.m_strExportName = name;
    RunDialog(dlg);
}

// Loads the file into a collection of its own and lets the dialog take formulas over from it. A
// temporary import still announces the change but neither sets the modified flags nor writes the
// store.
void CFmlTreeWnd::ImportFile(std::wstring path, bool temporary) {
    if (path.empty()) {
        plat::FileChooserInfo info;
        info.kind = plat::FileChooserInfo::Kind::Open;
        info.owner = ownerOf(m_pTree);
        info.filters = {{L"公式文件", L"*.alg"}, {L"所有文件", L"*.*"}};
        info.defaultExtension = L"ALG";
        const auto picked = plat::chooseFiles(info);
        if (picked.empty()) return;
        path = evaldesk::wideOf(picked.front());
    }
    CFormulaTree collection;
    if (!collection.Import(path)) return;
    CFncPortDlg dlg(1, &collection, m_pTree ? m_pTree->parent() : nullptr);
    if (RunDialog(dlg) != plat::IDOK) return;
    CFormulaTree* store = CFormulaTree::instance();
    if (!temporary) store->m_bSysModified = store->m_bUserModified = 1;
    // Sent without AnnounceChange, so a connected tree rebuilds itself through Refresh and shows
    // the imported formulas.
    CKDataMgr::instance().send_signal_tree_changed();
    if (!temporary) store->Flash2File();
}

void CFmlTreeWnd::OnUsageNote() {
    const auto* f = m_pSelFormula;
    if (!f) return;
    CInputTextsDlg dlg(m_pTree->parent());
    dlg.m_bReadOnly = true;
    dlg.SetNoteFormula(f);
    RunDialog(dlg);
}

void CFmlTreeWnd::OnCheckFormula() {
    if (!m_pSelFormula) return;
    plat::messageBox(ownerOf(m_pTree), m_pSelFormula->GetCheckTip(), L"公式检测", plat::MB_OK);
}

void CFmlTreeWnd::OnToggleSystem() {
    if (!m_pSelFormula) return;
    m_pSelFormula->m_bSystem = !m_pSelFormula->m_bSystem;
    CFormulaTree* store = CFormulaTree::instance();
    // Both flags are needed: the formula leaves one side and joins the other.
    store->m_bSysModified = store->m_bUserModified = 1;
    store->Flash2File();
}

// Works on what OnSelChanged last stored, not on the caret.
void CFmlTreeWnd::OnExecuteSelection() {
    const int kind = m_nSelNodeKind;
    if (kind != kFormula && kind != kCombined && kind != kPattern) return;
    // Posted, so the owner does not close while this method is still using the window's members.
    if (m_pOwner && m_pOwner->exists()) plat::post(m_pOwner->handle(), plat::WM_CLOSE);
    if (m_pSelFormula && m_pSelFormula->is_cloud()) {
        // The receiver owns and deletes the posted name.
        auto* name = new std::wstring(m_pSelFormula->GetName());
        // Without a main window, or when the post fails, there is no receiver to free the name, so
        // it is deleted here.
        if (!MainWindow() || !plat::post(MainWindow(), UM_SHOWEXPLORATION, 1, reinterpret_cast<plat::LParam>(name)))
            delete name;
        return;
    }
    if (MainWindow()) plat::post(MainWindow(), UM_SHOWEXPLORATION, 2, 0);
    // A selected formula takes precedence over a condition; for a pattern both arguments are null.
    if (ExplorationHook()) ExplorationHook()(m_pSelFormula, m_pSelFormula ? nullptr : m_pSelCombine);
}

void CFmlTreeWnd::OnDoubleClick() {
    const Item caret = m_pTree ? m_pTree->selected() : 0;
    if (!caret) return;
    const int kind = GetNodeKind(caret);
    if (kind == kFormula && (m_nMode == 2 || m_nMode == 32)) {
        // The name stays in the formula record; the receiver reads it at once.
        static const std::wstring kEmpty;
        const auto* f = reinterpret_cast<const CFormula*>(m_pTree->itemData(caret));
        // The message is handled after this method has returned, so a local string could not be
        // posted by address; hence the static kEmpty.
        if (f && MainWindow())
            plat::post(MainWindow(), UM_CHANGEIDXNAME, reinterpret_cast<plat::WParam>(&kEmpty),
                       reinterpret_cast<plat::LParam>(&f->m_strName));
        return;
    }
    // OnEdit makes its own tests: cloud formulas and patterns come back from it without an editor.
    if (kind == kFormula || kind == kCombined || kind == kPattern) OnEdit();
}
