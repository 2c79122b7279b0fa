#pragma once
// CFmlTreeWnd: the formula store shown in a tree view of a host dialog:
// local formulas by kind and group (or by modification time, own formulas
// or favourites only), the combined selection conditions, the fundamental
// and pattern folders, and the cloud formulas in four categories. It
// classifies the selection, tells its owner window about every selection
// change (UM_FMLTREESELCHANGED), finds formulas by text and rebuilds itself
// when another part of the system announces a change of the store.
//
// The host binds it to its tree-view control (Attach) and hands it the
// control's notifications (OnNotify) from its own message handler.
//
// Threads: UI thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <boost/signals2/connection.hpp>

#include "system/hook_table.h"
#include "ui/controls/tree_view.h"
#include "ui/types.h"
#include "view_messages.h"

class CFormula;
class CFormulaDialogBase;
class select_stock_combine_condition;
namespace evaldesk {
class TreeDragImage;
}
namespace plat {
class Menu;
class TreeView;
class Window;
struct NotifyHeader;
}  // namespace plat

enum eTree_Chart : int { eTree_Chart_Main = 0, eTree_Chart_Sub = 1, eTree_Chart_All = 2 };

inline constexpr std::uint32_t UM_FMLTREESELCHANGED = 1034;

// The tree's hooks into the later dialogs of the library: the trade
// evaluation wizard on a formula and the combination editor, which the
// program's composition root fills (RegisterFormulaTreeDialogs), and the
// condition page of an open condition selection, which that window fills
// as it is made.
struct FormulaTreeHooks {
    std::function<void(CFormula*)> tradeEvaluation;
    std::function<bool(CFormula*, select_stock_combine_condition*)> exploration;
    // Edits the condition (empty for a new one) and gives true on OK.
    std::function<bool(select_stock_combine_condition&)> combinationEditor;

    template <class Visit>
    static constexpr void forEachMember(Visit&& visit) {
        using enum plat::hooks::Filler;
        visit("tradeEvaluation", &FormulaTreeHooks::tradeEvaluation, root);
        visit("exploration", &FormulaTreeHooks::exploration, inside);
        visit("combinationEditor", &FormulaTreeHooks::combinationEditor, root);
    }
};
static_assert(plat::hooks::namesEveryMember<FormulaTreeHooks>());

class CFmlTreeWnd {
public:
    using Item = std::uint64_t;

    // Node kinds (GetNodeKind).
    enum NodeKind {
        kLocalSection = 0, kKindItem = 1, kGroup = 2, kDateGroup = 3, kFormula = 4, kCombinedFolder = 5,
        kCombined = 6, kPatternFolder = 7, kPattern = 8, kFundamentalFolder = 9, kOtherTop = 10, kRoot = 13,
        kCloudSection = 14, kCloudGroup = 15, kCloudKind = 16, kNone = -1,
    };

    CFmlTreeWnd();
    ~CFmlTreeWnd();
    CFmlTreeWnd(const CFmlTreeWnd&) = delete;
    CFmlTreeWnd& operator=(const CFmlTreeWnd&) = delete;

    void Attach(plat::TreeView* tree);
    plat::TreeView* Tree() const { return m_pTree; }

    void SetTreeMode(unsigned short mode, int chart);
    void InitTree(unsigned short mode, int chart);
    void FillTree();
    void Refresh();

    int GetNodeKind(Item item);
    bool IsInCloudSection(Item item) const;
    void SetFormulaItemText(const CFormula* formula, Item item);
    // The name, two blanks and the description; a user formula's protection after it.
    static std::wstring FormulaItemText(const CFormula* formula);
    Item FindFormulaItemUnder(Item item, const CFormula* formula) const;
    Item FindFormulaItem(const CFormula* formula) const;
    bool SelectFormula(const CFormula* formula);
    bool SelectCombineConditionByName(const std::wstring& name);
    bool SelectPatternByName(const std::wstring& name);
    // Selects the next formula whose text holds `text`, in the direction
    // (1 next, 2 previous); "未找到" and false when none does.
    bool FindNext(const std::wstring& text, int direction);

    // The tree's WM_NOTIFY; true when handled (result in `result`).
    bool OnNotify(plat::NotifyHeader* header, std::intptr_t& result);
    void OnSelChanged();

    // Tells every other formula tree that the store changed; this one has
    // updated its own items.
    void AnnounceChange();

    // ---- commands (the context menu's ids 1060 to 1093) ----
    void OnCommand(int id);
    // The context menu for an item (menu 158's pop-up for its node kind,
    // adjusted), shown and run on a right click.
    plat::Menu ContextMenu(Item item);
    void OnRightClick(Item item);
    void OnNewGroup();
    void OnDelete();
    void OnFavorite();
    void OnRenameGroup();
    void OnMoveToGroup();
    // A drag of a formula onto a group of its kind other than its own moves
    // it there and saves the store; false (nothing changes) otherwise.
    bool IsDropTarget(Item dragged, Item target);
    bool DropFormula(Item dragged, Item target);
    Item m_hDragged = 0;  // the item a drag started on
    // The dragged item's picture under the pointer while dragging.
    std::unique_ptr<evaldesk::TreeDragImage> m_pDragImage;
    // The mouse during a drag (tree client points): the group under it is
    // highlighted while it would take the formula; releasing drops there.
    void OnDragMove(plat::Point client);
    bool OnDragEnd(plat::Point client);

    void OnNew();
    void OnEdit();
    void OnExport();
    // Imports a formula file (asked for when `path` is empty) through the
    // import dialog; a temporary import leaves the store's files alone.
    void ImportFile(std::wstring path, bool temporary);
    void OnUsageNote();
    void OnCheckFormula();
    void OnToggleSystem();
    void OnExecuteSelection();
    void OnDoubleClick();

    // Runs a prepared dialog modally and gives its result; a host or a test
    // may run it otherwise (modeless, driven by its controls).
    std::function<int(CFormulaDialogBase&)> m_runDialog;
    std::function<std::wstring()> m_askPassword;  // empty: cancelled

    // The hooks of the later dialogs (see FormulaTreeHooks), one set for
    // the process, and each of them by itself.
    static FormulaTreeHooks& Hooks();
    static std::function<void(CFormula*)>& TradeEvaluationHook() { return Hooks().tradeEvaluation; }
    static std::function<bool(CFormula*, select_stock_combine_condition*)>& ExplorationHook() {
        return Hooks().exploration;
    }
    static std::function<bool(select_stock_combine_condition&)>& CombinationEditorHook() {
        return Hooks().combinationEditor;
    }
    // The terminal's main window, which opens the condition selection.
    static plat::Handle& MainWindow();

    // Stand-ins for the modal questions (hosts and tests may set them):
    // the text of the input dialog (empty: cancelled), the group chosen
    // for a formula, and what happens when the favourites are full.
    std::function<std::wstring(const std::wstring& caption, const std::wstring& label, const std::wstring& text)> m_askText;
    std::function<std::wstring(CFormula*)> m_chooseGroup;
    std::function<void(const std::wstring&)> m_onFavoritesFull;

    // The formula item's colour (text), by its attributes; 0 for defaults.
    static std::uint32_t FormulaColor(const CFormula* formula, bool* hasColor);
    // Colours a formula's item by its attributes; a formula imported in this
    // session (its run-time mark set) also gets the imported background.
    void ColourFormulaItem(const CFormula* formula, Item item);
    // A group holding a formula imported in this session: item data 1 and
    // the imported background.
    void MarkNewlyImportedGroup(Item group);

    unsigned short m_nMode = 0;
    unsigned short m_nKindMask = 0x17;
    unsigned short m_nSectionMask = 3;
    int m_nViewMode = 0;
    int m_nSelNodeKind = kRoot;
    int m_nPrevNodeKind = kRoot;
    int m_nSelKindValue = -1;
    CFormula* m_pSelFormula = nullptr;
    select_stock_combine_condition* m_pSelCombine = nullptr;
    plat::Window* m_pOwner = nullptr;
    int m_nSearchDirection = 1;
    std::wstring m_strSearch;
    int m_bExpand = 0;
    int m_bGroupMode = 1;
    int m_bFullMenu = 1;
    int m_nChart = eTree_Chart_All;
    std::wstring m_strSelText;
    // The formula picker's variant of the tree: the root stands for the
    // local section (its kinds and folders directly under it, its text with
    // the view mode's caption), empty groups are left out, combined
    // conditions are marked like groups of newly imported formulas, and the
    // tree neither listens to nor announces changes of the store.
    bool m_bStandalone = false;

    Item m_hRoot = 0, m_hLocal = 0, m_hCloud = 0;
    std::array<Item, 4> m_hCloudGroups{};
    std::array<Item, 4> m_hKinds{};
    Item m_hCombined = 0, m_hFundamental = 0, m_hPattern = 0;
    std::array<std::array<Item, 4>, 4> m_hCloudKinds{};

private:
    std::wstring AskText(const std::wstring& caption, const std::wstring& label, const std::wstring& text);
    bool Confirm(const std::wstring& text);
    void Tell(const std::wstring& text);
    bool MoveFormulaItem(Item item, Item group);
    static constexpr std::uint32_t kPlainItemText = 0xE6D2C8;  // rgb(200, 210, 230)
    static constexpr std::uint32_t kItemBase = 0x191310;       // rgb(16, 19, 25)
    bool ChartAccepts(const CFormula* formula) const;
    Item InsertFormula(CFormula* formula, Item parent);
    int RunDialog(CFormulaDialogBase& dlg);
    void NewFormula(Item caret, int kind);
    Item ChildWithText(Item parent, const std::wstring& text) const;
    Item Insert(const std::wstring& text, Item parent, int image, bool bold, std::uintptr_t data, bool sorted);
    void Connect();

    plat::TreeView* m_pTree = nullptr;
    boost::signals2::connection m_connection;
};

namespace evaldesk {

// The tree view under a formula tree window: a drag it started follows
// the mouse and ends where the button is released.
class FormulaTreeView : public plat::TreeView {
public:
    explicit FormulaTreeView(CFmlTreeWnd& fml) : fml_(fml) {}
    ~FormulaTreeView() override { destroy(); }
    plat::LResult handleMessage(plat::Message& m) override;

private:
    CFmlTreeWnd& fml_;
};

}  // namespace evaldesk
