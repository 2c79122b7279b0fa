/*
 * Fills a host's tree view with stock blocks and keeps track of the one selected. InitTree stores
 * the kind and builds the tree, and FillTree rebuilds it from the block store when the refill
 * command arrives. Selection notices pass through OnNotify to SetSelectedItem, which stores item
 * and block id before telling the owner, so the owner can read both while handling the message.
 * Attach must come first, as nothing is filled without a tree.
 */
#include "evaldesk/stock_tree_wnd.h"

#include <string>

#include "evaldesk/dialog_base.h"
#include "feedgate/api/commodity_records.h"
#include "quantcore/data/stock_block_mgr.h"
#include "text/text.h"
#include "ui/controls/tree_view.h"
#include "ui/window.h"

namespace {
constexpr int kStkTreeFolderImage = 27, kStkTreeBlockImage = 1;
}  // namespace

void CStkTreeWnd::InitTree(short kind) {
    m_nTreeKind = kind;
    if (m_pTree)
        if (const plat::Image* strip = evaldesk::formulaTreeIcons()) m_pTree->setImageStrip(*strip, 16, plat::rgb(255, 0, 255));
    FillTree();
}

void CStkTreeWnd::FillTree() {
    if (!m_pTree) return;
    // Redrawing is off during the rebuild and must be switched on again at the end, so no return
    // may be added in between.
    m_pTree->setRedraw(false);
    m_pTree->deleteAllItems();
    // The old item handles are void after the deletion. Resetting afterwards also overrides
    // anything a selection notice stored while items were going.
    m_hFirstBlock = 0;
    m_hSelected = 0;
    m_nSelBlockId = 0;
    const stock_block_mgr& blocks = stock_block_mgr::instance();
    Item top = 0;
    if (m_nTreeKind == 2) {
        top = InsertFolderItem(L"所有板块", plat::kTreeRoot);
        const Item system = InsertFolderItem(L"系统板块", top);
        for (const auto& [id, block] : blocks.get_all_system_blocks()) {
            const Item item = InsertBlockItem(system, block);
            if (!m_hFirstBlock) m_hFirstBlock = item;
        }
        m_pTree->expand(system, true);
        // Blocks below this folder never become m_hFirstBlock; without system blocks a tree of
        // kind 2 starts with nothing chosen here.
        const Item self = InsertFolderItem(L"自选股", top);
        for (const auto& [id, block] : blocks.get_all_self_block()) InsertBlockItem(self, block);
        m_pTree->expand(self, true);
    } else {
        top = InsertFolderItem(L"自选股", plat::kTreeRoot);
        for (const auto& [id, block] : blocks.get_all_self_block()) {
            if (block.id == kHiddenSelfGroup) continue;
            const Item item = InsertBlockItem(top, block);
            if (!m_hFirstBlock) m_hFirstBlock = item;
        }
    }
    m_pTree->expand(top, true);
    if (m_hFirstBlock) {
        m_pTree->choose(m_hFirstBlock);
        m_pTree->ensureVisible(m_hFirstBlock);
    }
    m_pTree->setRedraw(true);
}

CStkTreeWnd::Item CStkTreeWnd::InsertFolderItem(const std::wstring& text, Item parent) {
    // A result of 0 means that no item was made.
    if (!m_pTree || text.empty()) return 0;
    const Item item = m_pTree->insertItem(text, parent, plat::kTreeLast, 0);
    m_pTree->setItemImage(item, kStkTreeFolderImage, kStkTreeFolderImage);
    m_pTree->setBold(item, true);
    return item;
}

CStkTreeWnd::Item CStkTreeWnd::InsertBlockItem(Item parent, const stBlock& block) {
    if (!m_pTree) return 0;
    // The block id travels as the item's data, which is how SetSelectedItem gets from an item back
    // to its block.
    const Item item = m_pTree->insertItem(plat::text::readField(block.name), parent, plat::kTreeLast, block.id);
    m_pTree->setItemImage(item, kStkTreeBlockImage, kStkTreeBlockImage);
    return item;
}

void CStkTreeWnd::SetSelectedItem(Item item) {
    m_hSelected = item;
    // Folders carry 0 as item data, so a folder and no selection at all both give block id 0.
    m_nSelBlockId = (m_pTree && item) ? static_cast<std::uint32_t>(m_pTree->itemData(item)) : 0;
    TellOwner();
}

void CStkTreeWnd::TellOwner() {
    // The message carries no values; the owner reads m_hSelected and m_nSelBlockId instead.
    if (m_pOwner && m_pOwner->exists()) m_pOwner->dispatch(UM_STKTREESELCHANGED, 0, 0);
}

bool CStkTreeWnd::OnNotify(plat::NotifyHeader* header, std::intptr_t& result) {
    if (!m_pTree || !header || header->from != m_pTree->handle()) return false;
    switch (header->code) {
        case plat::TVN_SELCHANGED:
            SetSelectedItem(m_pTree->selected());
            result = 1;
            return true;
        // Reports the item even if the selection has not changed, so the owner can hear of the
        // same block twice.
        case plat::NM_DBLCLK:
            // Default handling follows: the host's tree keeps its own response.
            if (const Item item = reinterpret_cast<plat::NotifyTreeView*>(header)->itemNew) SetSelectedItem(item);
            return false;
        default: return false;
    }
}

bool CStkTreeWnd::OnCommand(int id) {
    if (id != ID_STKTREE_REFILL) return false;
    FillTree();
    return true;
}
