/*
 * Runs a chart's indicator menu, made of a top and a bottom row of nodes built from one menu tree.
 * The host window passes in size, mouse and stock changes; the component spreads them over the
 * nodes and lays the rows out again. Favourites, indicator groups and user indicators all end up
 * in the single list node of the bottom row, filled by show_IndexList for the kind asked for.
 * Notices about indicators wait in a queue and open as a bubble over their list item. The data
 * API's thread touches nothing but NoticeState; show_NextNotice picks the change up later.
 */
#include "menu_component.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <list>

#include <boost/signals2/connection.hpp>

#include "chart_data_api.h"
#include "graph_setting.h"
#include "irregular_dialog.h"
#include "menu_group_fetch.h"
#include "menu_node.h"
#include "menu_pictures.h"
#include "menu_tree_reader.h"
#include "panel_codes.h"
#include "quantcore/store/favorite_formula.h"
#include "quantcore/store/formula_tree.h"
#include "theme.h"
#include "ui/canvas.h"
#include "ui/image.h"
#include "ui/message.h"
#include "ui/window.h"
#include "view_messages.h"

namespace {

constexpr int kMenuKLineHost = 5;
constexpr int kMenuTimeShareHost = 8;
constexpr std::int64_t kMenuNewIndexSeconds = 259200;  // three days

// One source for all components, created on first use. While it is empty, kmenuNow falls back to
// the system clock.
std::function<std::int64_t()>& kmenuNowSource() {
    static std::function<std::int64_t()> source;
    return source;
}

std::int64_t kmenuNow() {
    if (kmenuNowSource()) return kmenuNowSource()();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// What the data API's notice slot shares with the component: it may run on
// the data API's thread while the component goes away.
struct CQvMenu_Component::NoticeState {
    // Set by the notice slot or on_UserIndexChanged and cleared by show_NextNotice, so several
    // changes in a row lead to one rebuild.
    std::atomic<bool> changed{false};
    // Where to post the wake-up message; 0 means post nothing.
    std::atomic<plat::Handle> window{0};
};

void CQvMenu_Component::set_NowSource(std::function<std::int64_t()> source) { kmenuNowSource() = std::move(source); }

CQvMenu_Component::CQvMenu_Component() : notice_state_(std::make_shared<NoticeState>()) {
    colors_[0] = IGetColor(L"K-CaiDanXiangWenBenSe");
    colors_[1] = IGetColor(L"K-CaiDanXiangYiDongYanSe");
    colors_[2] = IGetColor(L"K-CaiDanXiangXuanZhongWenBenSe");
    colors_[3] = IGetColor(L"K-CaiDanXiangXuanZhongWenBenSe");
    colors_[4] = IGetColor(L"K-CaiDanXiangWenBenSe");
}

CQvMenu_Component::~CQvMenu_Component() {
    // The slot is disconnected first. A call already running holds its own reference to the state,
    // so it can still finish, and once the handle is 0 it finds no window to post to. fetch_ goes
    // before the nodes because its callback reaches them through this component.
    user_index_link_.reset();
    notice_state_->window = 0;
    close_NoticeWindow();
    fetch_.reset();
    bottom_.clear();
    top_.clear();
    bottom_bg_.reset();
}

bool CQvMenu_Component::create(plat::Window* hostWindow) {
    if (hostWindow == nullptr) return false;
    wnd_ = hostWindow;
    notice_state_->window = hostWindow->exists() ? hostWindow->handle() : 0;
    CGraphSetting& settings = CGraphSetting::instance();
    // The tree is kept in the shared settings, so the file is read only while that copy is empty.
    // A failed read is not stored, and the next create tries again.
    tree_ = settings.menu_tree;
    if (tree_.empty()) {
        tree_ = kmenu_ReadMenuTree(kmenu_MenuTreeFile());
        if (!tree_.empty()) settings.set_MenuTree(tree_);
    }
    bottom_bg_ = std::make_unique<plat::Image>(plat::Image::load(kmenu_PictureFolder() / "kmenu_bottom_bg.png"));

    CQvMenu_Node* first_tab = nullptr;
    for (const auto& record : tree_) {
        auto node = std::make_unique<CQvMenu_Node>(this);
        node->set_Colors(colors_);
        node->init(record, hostWindow);
        if (record.node_type & kMenuBottomRow) {
            // The raw pointer stays valid after the move below, since only ownership changes
            // hands. Each visible node that is not the list replaces the previous one, so the last
            // of them in tree order gets activated.
            if (node->is_Visible() && !(record.node_type & kMenuList)) first_tab = node.get();
            bottom_.push_back(std::move(node));
        } else {
            top_.push_back(std::move(node));
        }
    }
    // Done after the loop because activate_Tab first walks the whole bottom row to deactivate its
    // tabs.
    if (first_tab != nullptr) activate_Tab(first_tab);

    // The slot captures only a weak reference to the state, never this, so it cannot reach a
    // component that has been destroyed.
    std::weak_ptr<NoticeState> state = notice_state_;
    if (const auto& reg = chartDataApi().userIndexNoticeRegister) {
        user_index_link_ = std::make_unique<boost::signals2::scoped_connection>(reg([state](int, int) {
            // The data API's thread: only flags and a posted message.
            const auto s = state.lock();
            if (!s) return;
            // The flag is set before the message is posted, so whoever handles the message already
            // sees the change.
            s->changed = true;
            if (const plat::Handle to = s->window) plat::post(to, UM_CLOSENOTICE, 0, 0);
        }));
    }
    return true;
}

void CQvMenu_Component::set_Content(CKMenuHost* host) {
    host_ = host;
    for (auto& node : top_) node->set_Host(host);
    for (auto& node : bottom_) node->set_Host(host);
    // A time-share host gets no top row.
    if (host != nullptr && host->menu_ContentType() == kMenuTimeShareHost)
        for (auto& node : top_) node->shown = false;
}

void CQvMenu_Component::set_Rect(const plat::Rect& r) {
    rect_ = r;
    // For a rectangle from (0, 0) to (800, 400) the top row spans y 0 to 22, and the bottom row
    // spans x 0 to 797 and y 376 to 396.
    top_rect_ = {r.left, r.top, r.right, r.top + 22};
    bottom_rect_ = {r.left, r.bottom - 24, r.right - 3, r.bottom - 4};
    layout_Rows();
}

// Places visible nodes only; hidden ones take no room. It has to run again after anything that
// changes a node's width, visibility or order.
void CQvMenu_Component::layout_Rows() {
    int left_end = top_rect_.left;
    int right_start = top_rect_.right;
    for (auto& node : top_) {
        if (!node->is_Visible()) continue;
        const int w = node->get_Width();
        plat::Rect slice{0, top_rect_.top, 0, top_rect_.bottom};
        // Drop-downs fill the top row from the left, the others from the right. In a row from 0 to
        // 300, a drop-down 60 wide takes 0 to 61, then two other nodes 40 wide take 260 to 300 and
        // 220 to 260.
        if (node->node_Type() & kMenuDropDown) {
            slice.left = left_end;
            slice.right = left_end + w + 1;
            left_end = slice.right;
        } else {
            slice.right = right_start;
            // Stops at the drop-downs placed so far, so a crowded row narrows this node instead of
            // overlapping them.
            slice.left = std::max(right_start - w, left_end);
            right_start = slice.left;
        }
        node->layout(slice);
    }
    int x = bottom_rect_.left;
    for (auto& node : bottom_) {
        if (!node->is_Visible()) continue;
        const int w = node->get_Width();
        plat::Rect slice{x, bottom_rect_.top, std::min(x + w + 1, bottom_rect_.right), bottom_rect_.bottom};
        // The list takes all the room left in the row, so a node placed after it would lie on top
        // of it.
        if (node->node_Type() & kMenuList) slice.right = bottom_rect_.right;
        node->layout(slice);
        x += w + 1;
    }
}

void CQvMenu_Component::draw(plat::Canvas* dc, const plat::Rect& clip) {
    if (dc == nullptr) return;
    for (auto& node : top_) node->draw(dc, clip);
    // Painted between the two rows, because the picture would cover bottom nodes drawn before it.
    if (bottom_bg_ && !bottom_bg_->isNull() && !bottom_rect_.isEmpty())
        GdiplusPaintHelper(*dc, *bottom_bg_, bottom_rect_, plat::Rect{0, 0, bottom_bg_->width(), bottom_bg_->height()});
    for (auto& node : bottom_) node->draw(dc, clip);
}

void CQvMenu_Component::invalidate() {
    if (wnd_ == nullptr || !wnd_->exists()) return;
    wnd_->invalidate(top_rect_);
    wnd_->invalidate(bottom_rect_);
}

void CQvMenu_Component::invalidate_Bottom() {
    if (wnd_ != nullptr && wnd_->exists()) wnd_->invalidate(bottom_rect_);
}

void CQvMenu_Component::on_MouseMove(int x, int y) {
    if (!enabled) return;
    // Every node gets the position, not just the one under the pointer, so a node can also notice
    // that the pointer has left it.
    for (auto& node : bottom_) node->on_MouseMove(x, y);
    for (auto& node : top_) node->on_MouseMove(x, y);
}

void CQvMenu_Component::on_MouseLeave(int x, int y) { on_MouseMove(x, y); }

bool CQvMenu_Component::on_LButtonUp(int x, int y) {
    if (!enabled) return false;
    const plat::Point p{x, y};
    for (auto* row : {&bottom_, &top_})
        for (auto& node : *row)
            if (node->hit_Rect().contains(p)) {
                // Returns straight after the click: select_Tab reorders bottom_, and a loop
                // continued after such a change would use invalid iterators.
                node->on_Click(x, y);
                return true;
            }
    return false;
}

void CQvMenu_Component::set_StockType(int type) {
    if (!enabled) return;
    for (auto& node : top_) node->apply_StockType(type);
    for (auto& node : bottom_) node->apply_StockType(type);
    CQvMenu_Node* active = active_Tab();
    // The new stock type may have hidden the active tab; the first bottom node then takes over.
    if (active != nullptr && !active->is_Visible() && !bottom_.empty()) activate_Tab(bottom_.front().get());
    // The groups belong to one commodity: a new one drops them until its own
    // document arrives from the worker.
    const std::uint32_t commodity = host_ != nullptr ? host_->menu_Commodity() : 0;
    // Repeated calls for the same commodity neither drop the groups nor request them again.
    // Commodity 0 and hosts other than the K-line one are left without groups.
    if (commodity != groups_commodity_) {
        groups_commodity_ = commodity;
        groups_.clear();
        if (commodity != 0 && host_ != nullptr && host_->menu_ContentType() == kMenuKLineHost) {
            if (!fetch_)
                fetch_ = std::make_unique<KMenuGroupFetch>(
                    [this](std::uint32_t id, const std::string& body) { on_GroupsArrived(id, body); });
            fetch_->request(commodity);
        }
    }
    layout_Rows();
}

void CQvMenu_Component::on_GroupsArrived(std::uint32_t commodity, const std::string& utf8Json) {
    // An answer for a commodity the host has left is stale.
    if (commodity != groups_commodity_ || utf8Json.empty()) return;
    load_IndexGroup(utf8Json);
    refresh_IndexList(kMenuListGroups);
    refresh_IndexList(kMenuListTcGroups);
    layout_Rows();
    invalidate();
    // The host is told last, when the groups are loaded and the lists show them.
    if (host_ != nullptr) host_->menu_GroupsLoaded();
}

bool CQvMenu_Component::groups_Pending() const { return fetch_ && fetch_->busy(); }

void CQvMenu_Component::set_TimeUnit(int period) {
    // Period 0 leaves the nodes as they are and only repeats the layout.
    if (period != 0)
        for (auto& node : top_) node->apply_TimeUnit(period);
    layout_Rows();
}

void CQvMenu_Component::update_UserIndex() {
    // Without a commodity the lists loaded earlier stay in place.
    if (host_ == nullptr || host_->menu_Commodity() == 0) return;
    user_index_.clear();
    if (const auto& get = chartDataApi().getUserIndex) {
        for (int kind : {kMenuListCloud1, kMenuListCloud2}) {
            const auto answer = get(kind);
            if (!answer) continue;
            auto& list = user_index_[kind];
            // Each item is copied, so the API's answer stays unchanged. The suffix becomes part of
            // the name, and later comparisons by name, as in is_NewIndex, must include it.
            for (auto item : answer->items) {
                item.indexname += L"(云)";
                list.push_back(std::move(item));
            }
        }
    }
    refresh_IndexList(-1);
}

// Refills the list only if an active node stands for this kind, so data arriving for a tab in the
// background does not replace what is shown. Kind -1 accepts whichever kind is active.
void CQvMenu_Component::refresh_IndexList(int kind) {
    for (auto& node : bottom_) {
        if (!(node->node_Type() & (kMenuTab | kMenuCounted)) || !node->active) continue;
        if (kind != -1 && node->command_Id() != kind) continue;
        show_IndexList(node->command_Id());
        if (kind != -1) return;
    }
}

// Replaces the list node's content with the names of one kind. Returns false when the menu has no
// list node.
bool CQvMenu_Component::show_IndexList(int kind) {
    CQvMenu_Node* list = find_ListNode();
    if (list == nullptr) return false;
    std::vector<stMenuEntry> entries;
    for (const auto& item : get_IndexNames(kind))
        entries.emplace_back(std::to_wstring(item.indexid), item.indexname, L"", false);
    list->set_Entries(kind, entries);
    layout_Rows();
    invalidate_Bottom();
    return true;
}

std::vector<stUserIndexItem> CQvMenu_Component::get_IndexNames(int kind) {
    std::vector<stUserIndexItem> names;
    auto add = [&names](const std::wstring& name) {
        stUserIndexItem item;
        item.indexname = name;
        names.push_back(std::move(item));
    };
    if (kind == kMenuListFavorites) {
        CFavoriteFormulaMgr& favourites = CFavoriteFormulaMgr::instance();
        // A copy of the favourites, so unfavorite can change the manager's own list during the
        // loop. Reading this kind therefore also removes names that the formula tree no longer
        // knows.
        const std::list<std::wstring> listed = favourites.get_favorite_list();
        const CFormulaTree* tree = CFormulaTree::instance();
        for (const auto& name : listed) {
            if (tree == nullptr || tree->GetFoumulaByName(name) == nullptr) {
                favourites.unfavorite(name);
                continue;
            }
            add(name);
        }
        return names;
    }
    if (kind == kMenuListGroups || kind == kMenuListTcGroups) {
        if (host_ == nullptr || host_->menu_ContentType() != kMenuKLineHost) return names;
        // Both group kinds share one vector, and is_TC decides which of the two lists a group
        // belongs to.
        for (const auto& group : groups_)
            if (group.is_TC == (kind == kMenuListTcGroups)) add(group.index_group_name);
        return names;
    }
    // Any other kind gets all the user lists joined together; the argument does not choose between
    // them.
    for (const auto& [list_kind, items] : user_index_) {
        (void)list_kind;
        names.insert(names.end(), items.begin(), items.end());
    }
    return names;
}

bool CQvMenu_Component::is_NewIndex(int kind, const std::wstring& name) {
    if (kind != kMenuListCloud1 && kind != kMenuListCloud2) return false;
    const std::int64_t now = kmenuNow();
    // An item without a positive time is never new. With now at 1000000, a time of 740801 is
    // 259199 seconds old and still new, while 740800 has reached the limit and is not.
    for (const auto& item : get_IndexNames(kind))
        if (item.indexname == name && item.indextime > 0 && now - item.indextime < kMenuNewIndexSeconds) return true;
    return false;
}

std::vector<stMenuEntry> CQvMenu_Component::get_IndexEntries() const {
    for (const auto& node : tree_)
        if (node.command_id == UM_CHANGEIDXNAME) return node.items;
    return {};
}

CQvMenu_Node* CQvMenu_Component::active_Tab() const {
    for (const auto& node : bottom_)
        if (node->active) return node.get();
    return nullptr;
}

void CQvMenu_Component::activate_Tab(CQvMenu_Node* node) {
    if (bottom_.empty()) return;
    // Only nodes flagged as tabs are switched off, so other active nodes stay as they are. A null
    // node leaves no tab active.
    for (auto& n : bottom_)
        if (n->node_Type() & kMenuTab) n->deactivate();
    if (node != nullptr) node->activate();
}

// Makes the node the active tab and moves it to the place before the last node. With tabs A, B, C
// and the list L, selecting A gives B, C, A, L, so the list stays last as layout_Rows needs.
void CQvMenu_Component::select_Tab(CQvMenu_Node* node) {
    activate_Tab(node);
    const auto found = std::find_if(bottom_.begin(), bottom_.end(), [node](const auto& n) { return n.get() == node; });
    if (found != bottom_.end() && bottom_.size() > 1) {
        // Ownership is taken out before the erase; otherwise the erase would destroy the node.
        auto owned = std::move(*found);
        bottom_.erase(found);
        bottom_.insert(bottom_.end() - 1, std::move(owned));
    }
    layout_Rows();
    invalidate_Bottom();
    if (node != nullptr) show_IndexList(node->command_Id());
}

void CQvMenu_Component::close_NoticeWindow() {
    if (!notice_) return;
    notice_->destroy();
    notice_.reset();
}

void CQvMenu_Component::open_Notice(int kind, const std::wstring& name, const plat::Rect& item) {
    if (!notice_) {
        notice_ = std::make_unique<CIrregularDialog>(wnd_, kind, false);
        notice_->subscribeClick([this](int k, const std::wstring& n) { on_NoticeClicked(k, n); });
    }
    // The anchor starts 160 pixels above the item: an item with top 400 gives an anchor from 240
    // down to the item's bottom.
    const plat::Rect anchor{item.left, item.top - 160, item.right, item.bottom};
    notice_->showDialog(wnd_ != nullptr && wnd_->exists() ? wnd_->clientToScreen(anchor) : anchor, kind, name);
}

void CQvMenu_Component::on_IndexNotice(unsigned wParam, const std::wstring& name) {
    if (!enabled) return;
    CQvMenu_Node* list = find_ListNode();
    if (list == nullptr) return;
    // The low 16 bits carry the kind; a nonzero high part asks for the notice to be queued.
    // 0x10005 means kind 5, queued.
    const int kind = static_cast<int>(wParam & 0xFFFF);
    // The list must hold this kind before the search below, since find_Item looks only at the list
    // node's present content.
    show_IndexList(kind);
    close_NoticeWindow();
    if ((wParam >> 16) != 0) {
        notices_.push_back({kind, name});
        return;
    }
    const CQvMenu_Item* item = list->find_Item(name);
    if (item == nullptr) {
        notices_.push_back({kind, name});
        return;
    }
    // An item that is listed but has no area on screen gives the bubble nothing to point at, so
    // the notice is dropped.
    if (item->rect.isEmpty()) return;
    notices_.clear();
    open_Notice(kind, name, item->rect);
}

void CQvMenu_Component::show_NextNotice() {
    // The user-indicator lists are rebuilt here, on the UI thread, after the
    // data API announced a change.
    if (notice_state_->changed.exchange(false) && enabled) update_UserIndex();
    if (notices_.empty()) return;
    // Copied because pop_front destroys the queued notice. It leaves the queue before the item is
    // looked up, so a notice whose item cannot be shown is not tried again.
    const stIndexNotice notice = notices_.front();
    notices_.pop_front();
    CQvMenu_Node* list = find_ListNode();
    const CQvMenu_Item* item = list != nullptr ? list->find_Item(notice.name) : nullptr;
    if (item == nullptr || item->rect.isEmpty()) return;
    close_NoticeWindow();
    open_Notice(notice.kind, notice.name, item->rect);
}

void CQvMenu_Component::close_Notice(const std::wstring& name) {
    // Closes the bubble only if it still shows this name; one opened since for another indicator
    // stays.
    if (notice_ && notice_->exists() && notice_->isVisible() && notice_->text() == name) close_NoticeWindow();
}

// Takes the same path as the data API's slot: mark the change, post the message and leave the
// rebuild to show_NextNotice.
void CQvMenu_Component::on_UserIndexChanged(int, int) {
    if (!enabled) return;
    notice_state_->changed = true;
    if (const plat::Handle to = notice_state_->window) plat::post(to, UM_CLOSENOTICE, 0, 0);
}

void CQvMenu_Component::on_NoticeClicked(int kind, const std::wstring& clicked) {
    const std::wstring name = clicked;  // the bubble's own text may go with it
    if (host_ != nullptr)
        host_->DealCustomizedMessage(UM_CHANGEIDXNAME,
                                     MSG_PARAM{reinterpret_cast<plat::WParam>(L""),
                                               reinterpret_cast<plat::LParam>(name.c_str())});
    // The item is looked up after the message, because handling it may have refilled the list.
    CQvMenu_Node* list = find_ListNode();
    if (list == nullptr) return;
    if (CQvMenu_Item* item = list->find_Item(name)) item->set_Blink(false);
    list->store_SeenList(kind);
}

CQvMenu_Node* CQvMenu_Component::find_Node(const std::wstring& name) const {
    if (name.empty()) return nullptr;
    for (const auto& node : bottom_)
        if (node->get_Name() == name) return node.get();
    return nullptr;
}

CQvMenu_Node* CQvMenu_Component::find_ListNode() const {
    for (const auto& node : bottom_)
        if (node->node_Type() & kMenuList) return node.get();
    return nullptr;
}
