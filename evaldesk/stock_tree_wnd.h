#pragma once
// CStkTreeWnd (condition_tree.cpp): the blocks of the block store in a tree view of a host
// dialog, from which the user picks a block or a custom-stock group. Kind 2
// shows "所有板块" with the system blocks and the custom-stock groups;
// any other kind only the custom-stock groups. Every selection change is
// reported to the owner window (UM_STKTREESELCHANGED) with the selected
// block id kept here (0 for a folder).
//
// The host binds it to its tree-view control (Attach) and hands it the
// control's notifications (OnNotify) and commands (OnCommand).
//
// Threads: UI thread only.

#include <cstdint>
#include <string>

struct stBlock;
namespace plat {
class TreeView;
class Window;
struct NotifyHeader;
}  // namespace plat

inline constexpr std::uint32_t UM_STKTREESELCHANGED = 1125;
// Command that rebuilds the tree from the block store.
inline constexpr int ID_STKTREE_REFILL = 1124;

class CStkTreeWnd {
public:
    using Item = std::uint64_t;
    // The custom-stock group a tree of any kind but 2 leaves out.
    static constexpr std::uint32_t kHiddenSelfGroup = 0xFFFD0001;

    void Attach(plat::TreeView* tree) { m_pTree = tree; }
    plat::TreeView* Tree() const { return m_pTree; }

    void InitTree(short kind);
    void FillTree();
    // A bold folder item (item data 0); nothing for an empty text.
    Item InsertFolderItem(const std::wstring& text, Item parent);
    Item InsertBlockItem(Item parent, const stBlock& block);
    // Makes the item the selected one and tells the owner.
    void SetSelectedItem(Item item);

    // The tree's WM_NOTIFY; true when handled (result in `result`).
    bool OnNotify(plat::NotifyHeader* header, std::intptr_t& result);
    // The host's WM_COMMAND; true when handled.
    bool OnCommand(int id);

    Item m_hFirstBlock = 0;
    short m_nTreeKind = 0;
    plat::Window* m_pOwner = nullptr;
    Item m_hSelected = 0;
    std::uint32_t m_nSelBlockId = 0;

private:
    void TellOwner();

    plat::TreeView* m_pTree = nullptr;
};
