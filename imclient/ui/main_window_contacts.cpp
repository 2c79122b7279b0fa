// The main window's contact and circle trees: buddy-list nodes as tree
// items, their labels, the trees' clicks and their context menus.
#include <purple.h>

#include "core/user_ids.h"
#include "purple/buddy_services.h"
#include "purple/circle_services.h"
#include "purple/talvor_account.h"
#include "ui/circle_tree.h"
#include "ui/conversation_window.h"
#include "ui/live_room_hooks.h"
#include "ui/main_window.h"
#include "ui/main_window_parts.h"
#include "ui/main_window_texts.h"
#include "ui/message_box.h"
#include "ui/small_dialogs.h"

namespace {

// Null, group and chat nodes all give false, so callers can pass a node on without testing it
// first.
bool isBuddyLike(PurpleBlistNode* node) {
    return node && (PURPLE_BLIST_NODE_IS_BUDDY(node) || PURPLE_BLIST_NODE_IS_CONTACT(node));
}

// Resolves a node to the one buddy that stands for it: a buddy is its own answer, a contact
// answers with its priority buddy. Null, groups and chats give null, and callers use that null to
// tell a person's node from the rest.
PurpleBuddy* buddyOf(PurpleBlistNode* node) {
    if (node == nullptr) return nullptr;
    if (PURPLE_BLIST_NODE_IS_BUDDY(node)) return reinterpret_cast<PurpleBuddy*>(node);
    if (PURPLE_BLIST_NODE_IS_CONTACT(node))
        return purple_contact_get_priority_buddy(reinterpret_cast<PurpleContact*>(node));
    return nullptr;
}

// Goes through the buddy, so it works alike for a buddy and for the contact above it. A group node
// has no buddy and yields null here, not itself.
PurpleBlistNode* groupNodeOf(PurpleBlistNode* node) {
    PurpleBuddy* buddy = buddyOf(node);
    return buddy ? reinterpret_cast<PurpleBlistNode*>(purple_buddy_get_group(buddy)) : nullptr;
}

}  // namespace

// Serves both groups and buddies, since command 2002 is shared by both menus. The loop comes round
// again only when a group's new name was refused and the user confirmed the message; every other
// outcome returns.
void CQirvoIMClientDlg::RenameItem(plat::TreeItem item) {
    PurpleBlistNode* node = NodeOf(item);
    if (node == nullptr) return;
    const bool group = PURPLE_BLIST_NODE_IS_GROUP(node);
    PurpleBuddy* buddy = buddyOf(node);
    if (!group && buddy == nullptr) return;
    // This starting text also serves as the comparison value below: a group compares its display
    // name, a buddy its local alias.
    std::wstring current = group ? GetGroupDisplayName(reinterpret_cast<PurpleGroup*>(node)) : GetBuddyLocalAlias(buddy);
    for (;;) {
        CRenameDlg dialog(current, group, this);
        if (dialog.RunModal() != 1) return;
        // A group name left as it was ends here without calling RenameBlistNode. A buddy's alias
        // is passed on even when it is unchanged.
        if (group && dialog.Name() == current) return;
        PurpleBlistNode* target = group ? node : reinterpret_cast<PurpleBlistNode*>(buddy);
        // A nonzero result matters for groups only; for a buddy the call's result is ignored and
        // the method ends.
        if (RenameBlistNode(target, plat::text::toUtf8(dialog.Name())) != 0 && group) {
            // A group of that name exists: ask again.
            if (ShowGeneralMessageBox(this, L"提示", L"该好友分组已存在, 请重命名!", plat::MB_OK) == plat::IDOK) continue;
            return;
        }
        // The label is rebuilt through LabelOf because a group's item shows its counts as well as
        // its name; the bare dialog text would drop them.
        if (group) contactTree_.setText(item, LabelOf(node));
        return;
    }
}

// Returns 0 for a node without an item. Null is a valid argument and also gives 0, which lets
// callers pass the result of groupNodeOf straight in.
plat::TreeItem CQirvoIMClientDlg::ItemOf(PurpleBlistNode* node) const {
    auto it = items_.find(node);
    return it == items_.end() ? 0 : it->second;
}

// Reads the pointer stored with the item at insertion. For a person that is the buddy, even when
// the item was created from a contact node. Item 0, meaning no item, gives null.
PurpleBlistNode* CQirvoIMClientDlg::NodeOf(plat::TreeItem item) const {
    return item ? reinterpret_cast<PurpleBlistNode*>(contactTree_.itemData(item)) : nullptr;
}

// Builds the text from the current state of the node at each call and caches nothing, so whoever
// changes a name, status or count has to set the item's text again.
std::wstring CQirvoIMClientDlg::LabelOf(PurpleBlistNode* node) const {
    if (PURPLE_BLIST_NODE_IS_GROUP(node)) {
        auto* group = reinterpret_cast<PurpleGroup*>(node);
        // FALSE leaves buddies of offline accounts out of the group's total.
        return imui::GroupLabel(GetGroupDisplayName(group), purple_blist_get_group_online_count(group),
                                purple_blist_get_group_size(group, FALSE));
    }
    PurpleBuddy* buddy = buddyOf(node);
    if (buddy == nullptr) return {};
    // Both the local alias and the account name go in, and ShownAlias settles which text is
    // displayed. The delete prompt uses the same call, so it names the person as the tree does.
    const std::wstring alias = imui::ShownAlias(GetBuddyLocalAlias(buddy), imui::FromUtf8OrEmpty(purple_buddy_get_name(buddy)));
    return imui::BuddyLabel(alias, TranslateStatusName(plat::text::toUtf8(GetBuddyStatusName(buddy))),
                            IsBuddyChatAllowed(buddy));
}

// Nodes arriving before the contact tree exists are dropped, and so are nodes that are neither
// group, contact nor buddy, such as chats.
void CQirvoIMClientDlg::InsertBlistNode(PurpleBlistNode* node) {
    if (node == nullptr || !contactTree_.exists()) return;
    if (PURPLE_BLIST_NODE_IS_GROUP(node)) InsertGroupItem(node);
    else if (isBuddyLike(node)) InsertBuddyItem(node);
}

// A repeated call for a group already in items_ does nothing, so one group cannot get two items in
// the contact tree.
void CQirvoIMClientDlg::InsertGroupItem(PurpleBlistNode* group) {
    if (ItemOf(group)) return;
    // Groups standing for circles go to the hidden tree under their
    // heading; their members are never shown.
    const CircleGroupKind kind = GetCircleGroupKind(reinterpret_cast<PurpleGroup*>(group));
    // Circle groups never enter items_. InsertBuddyItem therefore finds no group item for their
    // members and leaves them out; adding such a group to items_ would make its members appear.
    if (kind != CircleGroupKind::kNone) {
        if (!circleGroups_) return;
        circleGroups_->InsertCircle(group, GetGroupDisplayName(reinterpret_cast<PurpleGroup*>(group)),
                                    kind == CircleGroupKind::kCreated);
        for (const auto heading : {CCircleTreeItems::kCreated, CCircleTreeItems::kJoined})
            if (const plat::TreeItem item = circleGroups_->HeadingItem(heading)) circleGroupTree_.expand(item, true);
        return;
    }
    const plat::TreeItem item = contactTree_.insertItem(LabelOf(group), plat::kTreeRoot, plat::kTreeLast,
                                                        reinterpret_cast<std::uintptr_t>(group));
    // This entry is what lets the group's buddies be inserted; until it exists InsertBuddyItem
    // returns early.
    items_[group] = item;
}

// Needs the group's item to exist already. A buddy that comes before its group is skipped here and
// picked up by a later UpdateBlistNodeText.
void CQirvoIMClientDlg::InsertBuddyItem(PurpleBlistNode* node) {
    PurpleBlistNode* group = groupNodeOf(node);
    const plat::TreeItem groupItem = ItemOf(group);
    if (groupItem == 0) return;
    // A contact is shown through its priority buddy: both nodes share one item.
    PurpleBlistNode* buddy = reinterpret_cast<PurpleBlistNode*>(buddyOf(node));
    // The buddy and its parent contact are both looked up, so whichever of the two nodes arrives
    // first creates the item and the other one finds it. Without the second lookup a person could
    // be listed twice.
    plat::TreeItem item = ItemOf(buddy);
    if (item == 0) item = ItemOf(buddy->parent);
    if (item == 0) {
        // The stored data is the buddy and not the node passed in, so menu and click code gets a
        // buddy back from NodeOf.
        item = contactTree_.insertItem(LabelOf(node), groupItem, plat::kTreeLast, reinterpret_cast<std::uintptr_t>(buddy));
        contactTree_.expand(groupItem, true);
    }
    // The key is the node as passed, so after both calls the contact and the buddy are two entries
    // with one item. ForgetItem has to erase by item for this reason.
    items_[node] = item;
    RefreshGroupOf(node);
}

// Needed after any change to a person, because the group's label carries the counts. For a group
// node groupNodeOf gives null, ItemOf gives 0 and nothing happens.
void CQirvoIMClientDlg::RefreshGroupOf(PurpleBlistNode* node) {
    PurpleBlistNode* group = groupNodeOf(node);
    if (const plat::TreeItem item = ItemOf(group)) contactTree_.setText(item, LabelOf(group));
}

// Also acts as the second chance for people who could not be inserted earlier. A group without an
// item is left alone, as circle groups have none here.
void CQirvoIMClientDlg::UpdateBlistNodeText(PurpleBlistNode* node) {
    if (node == nullptr) return;
    if (!PURPLE_BLIST_NODE_IS_GROUP(node) && !isBuddyLike(node)) return;
    if (isBuddyLike(node) && ItemOf(node) == 0) {
        InsertBuddyItem(node);  // its group arrived after it
        return;
    }
    if (const plat::TreeItem item = ItemOf(node)) contactTree_.setText(item, LabelOf(node));
    // A person's change of status can alter the group's online count, so the heading is renewed
    // too.
    if (isBuddyLike(node)) RefreshGroupOf(node);
}

// Walks the whole map by value, since several nodes can map to one item. The iterator comes from
// erase when an entry goes, because the erased one is no longer valid.
void CQirvoIMClientDlg::ForgetItem(plat::TreeItem item) {
    for (auto it = items_.begin(); it != items_.end();) it = it->second == item ? items_.erase(it) : std::next(it);
}

// Circle groups are tried first, as they live in the other tree and would not be found in items_.
// For a person, either the contact or the buddy node takes away the item they share.
void CQirvoIMClientDlg::RemoveBlistNode(PurpleBlistNode* node) {
    if (circleGroups_ && circleGroups_->ItemOf(node)) {
        circleGroups_->RemoveCircle(node);
        return;
    }
    const plat::TreeItem item = ItemOf(node);
    if (item == 0) return;
    // This runs before deleteItem, while the children can still be walked. Entries left behind
    // would make ItemOf hand out items that no longer exist.
    if (PURPLE_BLIST_NODE_IS_GROUP(node)) {
        // The group's children go with its item.
        for (plat::TreeItem child = contactTree_.childItem(item); child; child = contactTree_.nextSibling(child))
            ForgetItem(child);
    }
    contactTree_.deleteItem(item);
    ForgetItem(item);
}

// Circle records are keyed by plain pointers in circles_, apart from the buddy-list nodes in
// items_. Calls made before CreateTrees has built circles_ are ignored, here and in the two
// methods below.
void CQirvoIMClientDlg::InsertCircleNode(const void* node, const std::wstring& name, bool owned) {
    if (circles_) circles_->InsertCircle(node, name, owned);
}

void CQirvoIMClientDlg::UpdateCircleNodeText(const void* node, const std::wstring& name) {
    if (circles_) circles_->UpdateCircle(node, name);
}

void CQirvoIMClientDlg::RemoveCircleNode(const void* node) {
    if (circles_) circles_->RemoveCircle(node);
}

// An item that stands for no circle leaves the menu empty, and OnTreeNotify then shows none. The
// same holds when the hook for circle menus is not set.
void CQirvoIMClientDlg::BuildCircleMenu(plat::TreeItem item, TalvorMenu& menu) {
    // The circles' own entries come with the circle records; the empty area
    // offers creating (experts only) and joining.
    if (item != 0) {
        const void* circle = circles_ ? circles_->NodeOf(item) : nullptr;
        const LiveRoomHooks& rooms = GetLiveRoomHooks();
        if (circle && rooms.buildCircleMenu) rooms.buildCircleMenu(static_cast<PurpleCircle*>(const_cast<void*>(circle)), menu);
        return;
    }
    // The entry stays visible but greyed for accounts that may not create circles; OnMenuCommand
    // tests the same condition again.
    menu.AppendItem(nullptr, 4004, L"创建圈子")->enabled = CTalvorAccount::Instance().IsMasterhand();
    menu.AppendItem(nullptr, 4005, L"加入圈子");
}

// Handles the notices of two trees, told apart by idFrom. Each branch first settles which item is
// meant and selects it, then acts on a double or right click; other codes change nothing but the
// selection.
void CQirvoIMClientDlg::OnTreeNotify(const plat::NotifyHeader& header) {
    if (header.idFrom == IDC_CIRCLE_TREE) {
        // A click's notice names the item under the click; the mouse's place
        // stands in for one that does not.
        const bool click = header.code == plat::NM_DBLCLK || header.code == plat::NM_RCLICK;
        // The header may be read as a tree-view notice only for the click codes, so itemNew is not
        // touched for any other code.
        plat::TreeItem item = click ? reinterpret_cast<const plat::NotifyTreeView&>(header).itemNew : 0;
        if (!item) item = circleTree_.hitTest(circleTree_.screenToClient(plat::Window::cursorPos()));
        if (item) circleTree_.select(item);
        if (header.code == plat::NM_DBLCLK) {
            // The chat is requested by a posted message, so it opens after this notice has been
            // handled and not from inside the tree's own click.
            if (const void* node = item ? circles_->NodeOf(item) : nullptr)
                plat::post(handle(), UM_OPENCIRCLECHAT, reinterpret_cast<plat::WParam>(node));
        } else if (header.code == plat::NM_RCLICK) {
            TalvorMenu circleMenu;
            circleMenu.Create(this);
            BuildCircleMenu(item, circleMenu);
            if (circleMenu.RootPanel()->items.empty()) return;
            const plat::Point at = plat::Window::cursorPos();
            const int chosen = circleMenu.TrackPopupMenu(at.x, at.y);
            // The circle is looked up after the menu has closed, not carried over from before it
            // opened.
            const void* circle = item ? circles_->NodeOf(item) : nullptr;
            const LiveRoomHooks& rooms = GetLiveRoomHooks();
            // The hook gets the first try at a circle's command and returns true when it has dealt
            // with it. Otherwise the id falls through to OnMenuCommand, which is how 4004 and 4005
            // of the empty area are run.
            if (chosen > 0 && circle && rooms.runCircleCommand &&
                rooms.runCircleCommand(static_cast<PurpleCircle*>(const_cast<void*>(circle)), chosen))
                return;
            if (chosen > 0) OnMenuCommand(chosen);
        }
        return;
    }
    if (header.idFrom != IDC_CONTACT_TREE) return;
    plat::TreeItem item = contactTree_.hitTest(contactTree_.screenToClient(plat::Window::cursorPos()));
    // The press of the click selected the item under the mouse.
    if (item == 0) item = contactTree_.selected();
    if (item) contactTree_.select(item);
    if (header.code == plat::NM_DBLCLK) {
        PurpleBlistNode* node = NodeOf(item);
        // The name is copied to a heap string because the message is handled later. Nothing here
        // frees it, so the handler of UM_OPENIMCHAT has to take it over.
        if (PurpleBuddy* buddy = buddyOf(node))
            plat::post(handle(), UM_OPENIMCHAT, reinterpret_cast<plat::WParam>(purple_buddy_get_account(buddy)),
                       reinterpret_cast<plat::LParam>(new std::string(purple_buddy_get_name(buddy))));
    } else if (header.code == plat::NM_RCLICK) {
        TalvorMenu contactMenu;
        contactMenu.Create(this);
        BuildContactMenu(item, contactMenu);
        const plat::Point at = plat::Window::cursorPos();
        const int chosen = contactMenu.TrackPopupMenu(at.x, at.y);
        if (chosen > 0) OnContactCommand(item, chosen);
    }
}

// Chooses the entries by what the item stands for: nothing, a group or a person. The ids are the
// contract with OnContactCommand, so an entry added here needs its case there.
void CQirvoIMClientDlg::BuildContactMenu(plat::TreeItem item, TalvorMenu& menu) {
    PurpleBlistNode* node = NodeOf(item);
    if (node == nullptr) {
        menu.AppendItem(nullptr, 4015, L"添加好友");
        menu.AppendItem(nullptr, 4002, L"添加分组");
        return;
    }
    if (PURPLE_BLIST_NODE_IS_GROUP(node)) {
        // This group gets no entries, so it can be neither renamed nor deleted from the menu. The
        // test is on the display name.
        if (GetGroupDisplayName(reinterpret_cast<PurpleGroup*>(node)) == L"我的好友") return;
        menu.AppendItem(nullptr, 2002, L"重命名");
        menu.AppendItem(nullptr, 2003, L"删除分组");
        return;
    }
    PurpleBuddy* buddy = buddyOf(node);
    if (buddy == nullptr) return;
    menu.AppendItem(nullptr, 2009, L"发送即时消息");
    menu.AppendItem(nullptr, 0, L"", true);
    menu.AppendItem(nullptr, 2005, L"查看资料");
    menu.AppendItem(nullptr, 2006, L"查看聊天记录");
    // Asking for verification again is offered only while chatting with this buddy is not allowed.
    if (!IsBuddyChatAllowed(buddy)) {
        menu.AppendItem(nullptr, 0, L"", true);
        menu.AppendItem(nullptr, 2007, L"重新验证");
    }
    menu.AppendItem(nullptr, 0, L"", true);
    menu.AppendItem(nullptr, 2000, L"删除好友");
    // The list is a member because OnContactCommand turns the chosen id back into a name through
    // it. It must stay unchanged between building the menu and running the command.
    groupNames_.clear();
    CollectGroupNames(groupNames_);
    // With a single group there is nowhere to move the buddy, so the submenu is left out.
    if (groupNames_.size() >= 2) {
        TalvorMenuItem* move = menu.AppendItem(nullptr, 2999, L"移动联系人至");
        const std::wstring own = GetGroupDisplayName(purple_buddy_get_group(buddy));
        // The buddy's own group is skipped but its index is not reused: with groups A, B, C and a
        // buddy in B, the ids are 3000 for A and 3002 for C. The limit of 50 keeps the ids within
        // 3000 to 3050, the range OnContactCommand accepts.
        for (std::size_t i = 0; i < groupNames_.size() && i <= 50; ++i)
            if (groupNames_[i] != own) menu.AppendItem(move, 3000 + static_cast<int>(i), groupNames_[i]);
    }
    menu.AppendItem(nullptr, 2002, L"修改别名");
    menu.AppendItem(nullptr, 0, L"", true);
    menu.AppendItem(nullptr, 5009, L"发送文件(测试)");
}

// Runs a command from BuildContactMenu on the item it was built for. For a group item buddy is
// null, so the commands meant for people do nothing there.
void CQirvoIMClientDlg::OnContactCommand(plat::TreeItem item, int id) {
    PurpleBlistNode* node = NodeOf(item);
    PurpleBuddy* buddy = buddyOf(node);
    // These two come from the empty-area menu and need no item; the window's general commands
    // handle them.
    if (id == 4002 || id == 4015) return OnMenuCommand(id);
    if (id == 2005) {
        if (buddy) ShowContactInfo(JidLeftOfAt(imui::FromUtf8OrEmpty(purple_buddy_get_name(buddy))));
        return;
    }
    if (id >= 3000 && id <= 3050) {
        const std::size_t index = static_cast<std::size_t>(id - 3000);
        // The index is checked against the list as it is now, so an id without a name moves
        // nothing.
        if (buddy && index < groupNames_.size()) MoveBuddyToGroup(buddy, plat::text::toUtf8(groupNames_[index]));
        return;
    }
    switch (id) {
        case 2000:
        case 2003:
            // What gets deleted depends on the node and not on which of the two ids arrived.
            if (node && PURPLE_BLIST_NODE_IS_GROUP(node)) {
                auto* group = reinterpret_cast<PurpleGroup*>(node);
                const std::wstring text =
                    L"您确认要删除 [" + GetGroupDisplayName(group) + L"] 组\n\n及该组下所有的联系人吗? \n";
                if (ShowGeneralMessageBox(this, L"删除组", text, plat::MB_OKCANCEL) != plat::IDCANCEL)
                    RemoveGroup(group);
            } else if (buddy) {
                const std::wstring alias = imui::ShownAlias(GetBuddyLocalAlias(buddy), imui::FromUtf8OrEmpty(purple_buddy_get_name(buddy)));
                // Only the part before the @ is shown: lee@host becomes lee. Without an @, find
                // returns npos and substr keeps the whole alias.
                const std::wstring text = L"您确认要删除以下联系人吗? \n\n[" + alias.substr(0, alias.find(L'@')) + L"]";
                if (ShowGeneralMessageBox(this, L"删除好友", text, plat::MB_OKCANCEL) != plat::IDCANCEL) RemoveBuddy(buddy);
            }
            return;
        case 2002: RenameItem(item); return;
        case 2006:
            // Kind 0: a person's history (1 would ask for a circle's).
            if (buddy) OpenHistoryWindow(purple_buddy_get_account(buddy), 0, purple_buddy_get_name(buddy));
            return;
        case 2007:
            if (buddy) QueryBuddyForMenu(buddy);
            return;
        case 2009:
            // Sends the same message as a double click on the contact, with the same heap copy of
            // the name for its handler to free.
            if (buddy)
                plat::post(handle(), UM_OPENIMCHAT, reinterpret_cast<plat::WParam>(purple_buddy_get_account(buddy)),
                           reinterpret_cast<plat::LParam>(new std::string(purple_buddy_get_name(buddy))));
            return;
        default: return;
    }
}
