/*
 * Runs three modal choices that leave their result in members for the caller to read after OK. The
 * block list keeps block ids as row data and rebuilds its id vector from the ticks. The block tree
 * dialog follows the tree's selection in m_nBlockId, and its create and rename paths go to the
 * data service first, then refresh the block store, then the tree, and last post
 * UM_SELFBLOCKCHANGED to the main window. The third dialog reduces two radio buttons to one flag.
 */
#include "evaldesk/runs/block_choice_dlgs.h"

#include <algorithm>

#include "button_ex.h"
#include "evaldesk/dialog_descriptions.h"
#include "evaldesk/formula_tree_wnd.h"
#include "evaldesk/runs/run_dialog_descriptions.h"
#include "evaldesk/runs/wide_format.h"
#include "evaldesk/stock_tree_wnd.h"
#include "quantcore/data/data_api.h"
#include "quantcore/data/stock_block_mgr.h"
#include "text/text.h"
#include "text_label.h"
#include "ui/application.h"
#include "ui/controls/edit.h"
#include "ui/controls/list_view.h"
#include "ui/controls/tree_view.h"
#include "ui/dialogs.h"
#include "ui/message.h"
#include "view_messages.h"

namespace {

// An unset fetch function or a null result gives an empty list, which callers cannot tell from a
// user without blocks.
std::vector<std::uint32_t> userBlockIds() {
    std::vector<std::uint32_t> ids;
    const auto& fetch = quantcore::data::dataApi().fetchSubBlock;
    if (const auto blocks = fetch ? fetch(L"00") : nullptr)
        for (const stBlock& b : *blocks) ids.push_back(b.id);
    return ids;
}

// An unset service function counts as a failed change, so callers need to test the result alone.
eModifyBlockTypeResult modifyUserBlock(std::uint32_t id, const std::wstring& name, eModifyBlockType type) {
    const auto& modify = quantcore::data::dataApi().modifyBlock;
    return modify ? modify(id, name, type, static_cast<unsigned>(-1)) : MODIFY_RESULT_FAILED;
}

std::wstring choiceBlockName(std::uint32_t id) {
    stBlock block{};
    stock_block_mgr::instance().get_block_by_id(id, block);
    return plat::text::readField(block.name);
}

}  // namespace

// ---- CSelAddBlockDlg ----

CSelAddBlockDlg::CSelAddBlockDlg(plat::Window* parent) : CFormulaDialogBase(evaldesk::IDD_SEL_ADD_BLOCK, parent) {}

bool CSelAddBlockDlg::OnInitDialog() {
    CFormulaDialogBase::OnInitDialog();
    auto* list = Item<plat::ListView>(481);
    if (!list) return false;
    // The check boxes must be on before the rows are filled, as the loop below ticks the blocks of
    // the current range.
    list->setExtendedStyle(list->extendedStyle() | plat::LVS_EX_CHECKBOXES);
    const plat::Rect r = list->geometryInParent();
    list->move(plat::Rect{r.left, r.top, clientRect().right - 4, r.bottom}, true);
    list->insertColumn(0, L"板块", r.width() - 24);
    for (int id : {plat::IDOK, plat::IDCANCEL})
        if (auto* b = Control<ui::CTalvorButtonEx>(id)) b->clickSignal.connect(this, &CSelAddBlockDlg::OnClick);
    auto& blocks = stock_block_mgr::instance();
    for (const auto& all : {blocks.get_all_system_blocks(), blocks.get_all_self_block()}) {
        for (const auto& [id, block] : all) {
            const int row = list->insertItem(-1, plat::text::readField(block.name));
            // The row keeps the block's id; OnClick and QuickLocate get back to the block through
            // it, not through the row number.
            list->setItemData(row, id);
            for (std::uint32_t wanted : m_vecBlockIds)
                if (wanted == id) list->setCheck(row, true);
        }
    }
    return true;
}

void CSelAddBlockDlg::OnClick(ui::CEventObject* sender, ui::CTalvorArgs&) {
    // Cancel leaves before the vector is cleared, so the caller's range survives it.
    if (sender == FindControl(plat::IDCANCEL)) return EndDialog(plat::IDCANCEL);
    if (sender != FindControl(plat::IDOK)) return;
    // The range is rebuilt from the rows, so an id handed in that has no row in the list is
    // dropped on OK.
    m_vecBlockIds.clear();
    if (const auto* list = Item<plat::ListView>(481))
        for (int row = 0; row < list->itemCount(); ++row)
            if (list->check(row)) m_vecBlockIds.push_back(static_cast<std::uint32_t>(list->itemData(row)));
    EndDialog(plat::IDOK);
}

// Works on the name looked up by id, with case counting. Without a match the selection stays as it
// was; an empty text is found in every name and so selects the first row.
void CSelAddBlockDlg::QuickLocate(const std::wstring& text) {
    auto* list = Item<plat::ListView>(481);
    if (!list) return;
    for (int row = 0; row < list->itemCount(); ++row) {
        if (choiceBlockName(static_cast<std::uint32_t>(list->itemData(row))).find(text) == std::wstring::npos) continue;
        const std::uint32_t mask = plat::LVIS_SELECTED | plat::LVIS_FOCUSED;
        // The old selection goes first, so that just the located row is left selected.
        for (int other : list->selectedItems()) list->setItemState(other, 0, mask);
        list->setItemState(row, mask, mask);
        list->ensureVisible(row);
        return;
    }
}

plat::LResult CSelAddBlockDlg::handleMessage(plat::Message& m) {
    // The search runs anew at every change of the locate field, from the first row on.
    if (m.id == plat::WM_COMMAND && plat::loWord(m.wparam) == 392 && plat::hiWord(m.wparam) == plat::EN_CHANGE) {
        if (const auto* edit = Item<plat::Edit>(392)) QuickLocate(edit->text());
        return 0;
    }
    return CFormulaDialogBase::handleMessage(m);
}

// ---- CSelectBlockDlg ----

std::uint32_t evaldesk::newUserBlockId(std::vector<std::uint32_t> ids) {
    // Sorting puts the ids in step with the counter, and the first mismatch is the gap: with
    // 0xFFFD0001 and 0xFFFD0003 the counter reaches 0xFFFD0002 at the second id and returns it. An
    // empty list gives kFirstUserBlock. The ids must be distinct and not below kFirstUserBlock,
    // because a repeated one would look like a gap.
    std::sort(ids.begin(), ids.end());
    std::uint32_t counter = kFirstUserBlock - 1;
    for (std::uint32_t id : ids)
        if (id != ++counter) return counter;
    return counter + 1;
}

CSelectBlockDlg::CSelectBlockDlg(plat::Window* parent)
    : CFormulaDialogBase(evaldesk::IDD_SELECT_BLOCK, parent), m_pTree(std::make_unique<CStkTreeWnd>()) {}

// The window goes while m_pTree still exists: members are destroyed after this body, and
// handleMessage uses the tree for notifications.
CSelectBlockDlg::~CSelectBlockDlg() { destroy(); }

bool CSelectBlockDlg::OnInitDialog() {
    CFormulaDialogBase::OnInitDialog();
    for (int id : {plat::IDOK, plat::IDCANCEL, 1030})
        if (auto* b = Control<ui::CTalvorButtonEx>(id)) b->clickSignal.connect(this, &CSelectBlockDlg::OnClick);
    // The tree object needs its control before InitTree fills it.
    m_pTree->Attach(Item<plat::TreeView>(383));
    m_pTree->m_pOwner = this;
    m_pTree->InitTree(4);
    if (m_bCaption) {
        title = L"选择板块";
        setCaption(title);
    }
    if (auto* create = FindControl(1030)) create->SetEnabled(userBlockIds().size() < evaldesk::kMaxUserBlocks);
    return true;
}

void CSelectBlockDlg::OnBtnNew() {
    const std::vector<std::uint32_t> ids = userBlockIds();
    // Ten blocks are all there may be.
    if (ids.size() >= evaldesk::kMaxUserBlocks) return;
    const std::uint32_t id = evaldesk::newUserBlockId(ids);
    // Nothing in the tree or the store is touched unless the service has created the block.
    if (modifyUserBlock(id, evaldesk::kNewUserBlockName, MODIFY_CREATE_BLOCK) != MODIFY_RESULT_OK) return;
    stock_block_mgr::instance().update_self_block();
    plat::TreeView* tree = m_pTree->Tree();
    if (tree) {
        // Beside the user's other blocks, under their folder.
        const plat::TreeItem folder = tree->childItem(plat::kTreeRoot);
        const plat::TreeItem item = tree->insertItem(evaldesk::kNewUserBlockName, folder, plat::kTreeLast, id);
        tree->expand(folder, true);
        tree->choose(item);
        tree->setFocus();
        tree->editLabel(item);
    }
    // `ids` was read before the creation, hence the + 1: with nine blocks before, this one is the
    // tenth and the button goes off.
    if (ids.size() + 1 >= evaldesk::kMaxUserBlocks)
        if (auto* create = FindControl(1030)) create->SetEnabled(false);
    plat::post(CFmlTreeWnd::MainWindow(), UM_SELFBLOCKCHANGED, id, 0);
}

void CSelectBlockDlg::OnEndLabelEdit(const plat::NotifyTreeLabel& label) {
    plat::TreeView* tree = m_pTree->Tree();
    // Without hasText there is no new name to store, and an item with children is a folder, not a
    // block.
    if (!tree || !label.item || !label.hasText || tree->childItem(label.item)) return;
    const auto id = static_cast<std::uint32_t>(tree->itemData(label.item));
    if (label.text.size() > evaldesk::kMaxUserBlockNameChars) {
        plat::messageBox(handle(), L"名称不能超过6个字！！", title, plat::MB_OK);
        // Editing starts again once this notification is over.
        const plat::Handle self = handle();
        const plat::TreeItem item = label.item;
        // The task keeps the window handle instead of the dialog, which may be closed before the
        // task runs; the tree is touched only if the handle still leads to a window.
        plat::Application::postTask([self, tree, item] {
            if (plat::Window::fromHandle(self)) tree->editLabel(item);
        });
        return;
    }
    if (modifyUserBlock(id, label.text, MODIFY_RENAME_BLOCK) != MODIFY_RESULT_OK) return;
    // The store must be refreshed before OnSelChanged, which reads the block's name from it for
    // the line of text.
    stock_block_mgr::instance().update_self_block();
    tree->setText(label.item, label.text);
    if (id == m_nBlockId) OnSelChanged();
    plat::post(CFmlTreeWnd::MainWindow(), UM_SELFBLOCKCHANGED, id, 0);
}

void CSelectBlockDlg::OnClick(ui::CEventObject* sender, ui::CTalvorArgs&) {
    if (sender == FindControl(plat::IDOK)) OnBtnOK();
    else if (sender == FindControl(plat::IDCANCEL)) EndDialog(plat::IDCANCEL);
    else if (sender == FindControl(1030)) OnBtnNew();
}

void CSelectBlockDlg::OnBtnOK() {
    // Id 0 means no block is selected, so the dialog stays open.
    if (!m_nBlockId) {
        plat::messageBox(handle(), L"请选择板块！", title, plat::MB_OK);
        return;
    }
    EndDialog(plat::IDOK);
}

// Copies the tree's selection into m_nBlockId, which OK and the double click rely on, and shows
// the name with its number of securities. With id 0 the text is emptied.
void CSelectBlockDlg::OnSelChanged() {
    m_nBlockId = m_pTree->m_nSelBlockId;
    auto* text = Control<ui::CTalvorText>(373);
    if (!text) return;
    text->SetText(m_nBlockId ? evaldesk::wideFormat(L"%ls (证券数: %d)", choiceBlockName(m_nBlockId).c_str(),
                                                    stock_block_mgr::instance().get_block_stocks_count(m_nBlockId))
                             : std::wstring());
    text->Invalidate(&text->rect, false);
}

plat::LResult CSelectBlockDlg::handleMessage(plat::Message& m) {
    if (m.id == UM_STKTREESELCHANGED) {
        OnSelChanged();
        return 0;
    }
    if (m.id == plat::WM_NOTIFY && m.lparam) {
        auto* header = reinterpret_cast<plat::NotifyHeader*>(m.lparam);
        // A double click acts as OK only once a block is chosen; otherwise it goes on to the
        // tree's own handling.
        if (header->code == plat::NM_DBLCLK && header->idFrom == 383 && m_nBlockId) {
            EndDialog(plat::IDOK);
            return 0;
        }
        if (header->code == plat::TVN_ENDLABELEDIT && header->idFrom == 383) {
            OnEndLabelEdit(*reinterpret_cast<plat::NotifyTreeLabel*>(header));
            // The tree never takes the edited text itself.
            return 0;
        }
        std::intptr_t result = 0;
        // The tree object is asked after the cases above, and what it does not handle reaches the
        // base class.
        if (m_pTree->OnNotify(header, result)) return result;
    }
    return CFormulaDialogBase::handleMessage(m);
}

// ---- CSelExplorationDlg ----

CSelExplorationDlg::CSelExplorationDlg(plat::Window* parent) : CFormulaDialogBase(evaldesk::IDD_SELECT_SHARE, parent) {}

CSelExplorationDlg::~CSelExplorationDlg() { destroy(); }

bool CSelExplorationDlg::OnInitDialog() {
    CFormulaDialogBase::OnInitDialog();
    const std::pair<int, const wchar_t*> radios[] = {{1027, L"云端指标选股"}, {1028, L"本地指标选股"}};
    for (const auto& [id, text] : radios) {
        auto* rd = Control<ui::CTalvorRadioBox>(id);
        if (!rd) continue;
        rd->SetVisible(true);
        rd->caption = text;
        // With m_bCloudDefault set, 1027 is checked and 1028 is not. With it 0 the checks swap and
        // the cloud choice is also disabled.
        rd->SetCheck((id == 1027) == (m_bCloudDefault != 0));
        if (id == 1027) rd->SetEnabled(m_bCloudDefault != 0);
        // Connected after the first SetCheck, so setting up the buttons does not reach OnRadio.
        rd->checkChangedSignal.connect(this, &CSelExplorationDlg::OnRadio);
    }
    if (auto* never = FindControl(1029)) never->SetVisible(false);
    if (auto* never = GetDlgItem(1029)) never->hide();
    // Set here to agree with the radio buttons, so OK without a click returns the preset choice.
    m_bLocal = m_bCloudDefault ? 0 : 1;
    if (auto* ok = Control<ui::CTalvorButtonEx>(plat::IDOK)) {
        ok->SetVisible(true);
        const ui::CTalvorStyleBase* st = ok->GetStyle();
        ok->SetAnchor(st->anchor, st->m0, st->m1 + 8, st->m2, st->m3);
        ok->clickSignal.connect(this, &CSelExplorationDlg::OnOK);
    }
    return true;
}

// The sender alone decides; the button's check state is not read.
void CSelExplorationDlg::OnRadio(ui::CEventObject* sender, ui::CTalvorArgs&) {
    if (sender == FindControl(1027)) OnClickRadioC();
    else if (sender == FindControl(1028)) OnClickRadioL();
}

void CSelExplorationDlg::OnClickRadioC() {
    // The two buttons exclude each other by hand: choosing one unchecks the other.
    if (auto* other = Control<ui::CTalvorRadioBox>(1028)) other->SetCheck(false);
    m_bLocal = 0;
}

void CSelExplorationDlg::OnClickRadioL() {
    if (auto* other = Control<ui::CTalvorRadioBox>(1027)) other->SetCheck(false);
    m_bLocal = 1;
}

void CSelExplorationDlg::OnBtnOK() { EndDialog(plat::IDOK); }
