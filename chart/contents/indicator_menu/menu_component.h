#pragma once
// The indicator menu of the K-line content: two rows of clickable nodes
// drawn straight onto the content's page window. The top row (period, panes,
// ex-rights, overlay, drawing, explanation, analysis, rating, group
// switching) runs along the content's top edge; the bottom row (indicator
// tabs and the indicator list) along its bottom edge. The nodes come from
// "kmenu_component.xml" of the system data folder, read once per process
// into the chart settings.
//
// The component owns no window: the host paints it with its own canvas,
// passes mouse input to it and receives each node's command through
// CKMenuHost::DealCustomizedMessage. It keeps the lists the bottom row's
// list node shows: favourite formulas, the user's cloud indicators and the
// index groups associated with the current commodity (fetched off the UI
// thread when the commodity changes, delivered back by a posted message).
//
// Use by the host: construct, `create`(page window), `set_Content`(host),
// set `enabled`; `set_Rect` on every layout, `draw` in every paint,
// `set_StockType` when the commodity changes, `update_UserIndex` after each
// data fetch, `set_TimeUnit` when the period changes; messages 45481 to
// `on_IndexNotice` and 45435 to `show_NextNotice`.
//
// Threads: UI thread only, except that the data API calls the user-indicator
// notice slot on its own thread (it only posts 45435 to the page window).

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chart/core/menu_members.h"
#include "feedgate/api/index_records.h"
#include "menu_host.h"
#include "panel_codes.h"
#include "ui/types.h"
#include "view_messages.h"

namespace plat {
class Window;
class Canvas;
class Image;
}  // namespace plat
class CIrregularDialog;
class CQvMenu_Node;
class KMenuGroupFetch;
namespace boost::signals2 {
class scoped_connection;
}

// One selectable entry of a node (the file's "id", "name", "link_url",
// "default").
using stMenuEntry = stMenuItem;
// One indicator of an index group: index id (decimal text), index name
// (ending in "(云)"), index class (decimal text).
using stIndexGroupItem = stIndexGroupEntry;

// A notice of a new user indicator waiting for its bubble.
struct stIndexNotice {
    int kind = 0;
    std::wstring name;
};

// List kinds: the command ids of the tab nodes.
inline constexpr int kMenuListFavorites = 0;
inline constexpr int kMenuListCloud1 = 1;
inline constexpr int kMenuListCloud2 = 2;
inline constexpr int kMenuListGroups = 4;
inline constexpr int kMenuListTcGroups = 8;

class CQvMenu_Component {
public:
    CQvMenu_Component();
    ~CQvMenu_Component();
    CQvMenu_Component(const CQvMenu_Component&) = delete;
    CQvMenu_Component& operator=(const CQvMenu_Component&) = delete;

    // Builds the rows from the menu tree; false for a null window.
    bool create(plat::Window* hostWindow);
    // Stores the host and hands it to every node; a time-share host (type 8)
    // hides the top row.
    void set_Content(CKMenuHost* host);
    // Lays both rows out: top (l, t, r, t + 22), bottom (l, b - 24, r - 3, b - 4).
    void set_Rect(const plat::Rect& rect);
    void draw(plat::Canvas* dc, const plat::Rect& clip);
    // Invalidates both row rectangles of the host window (no erase).
    void invalidate();

    void on_MouseMove(int x, int y);
    void on_MouseLeave(int x, int y);
    // True when a node took the click.
    bool on_LButtonUp(int x, int y);

    // Commodity-type filter (0 without a commodity); also starts fetching
    // the index groups of the host's commodity when it changed.
    void set_StockType(int type);
    // Period filter (an eTimePeriod_T value, 1 = day) of the top row.
    void set_TimeUnit(int period);

    // Rebuilds the user's cloud-indicator lists (kinds 1 and 2).
    void update_UserIndex();
    // Reloads the list node from the active tab: -1 any tab, else only a
    // tab of that kind (0 after the favourites changed).
    void refresh_IndexList(int kind);
    // Fills the list node with the list of a kind; false without list node.
    bool show_IndexList(int kind);
    // The list of a kind: 0 favourites, 4 groups, 8 TC groups, else the
    // user's cloud indicators (kind 1's before kind 2's).
    std::vector<stUserIndexItem> get_IndexNames(int kind);
    // A cloud indicator (kinds 1, 2) added less than three days ago.
    bool is_NewIndex(int kind, const std::wstring& name);

    // Replaces the index groups from the association document (UTF-8 JSON);
    // a malformed document keeps the groups read before the fault.
    void load_IndexGroup(const std::string& utf8Json);
    // The entries of the first node with command 45302 (the host's
    // indicator menu).
    std::vector<stMenuEntry> get_IndexEntries() const;
    // The group the automatic switching applies: the first group while the
    // tab "最佳" is active, the first TC group while "丛林战法" is; else empty.
    std::wstring get_BestGroupName() const;
    // The items of the first group of that name; an empty list for none.
    const std::vector<stIndexGroupItem>& get_GroupItems(const std::wstring& groupName) const;
    stIndexGroup* find_Group(const std::wstring& groupName);
    const std::vector<stIndexGroup>& groups() const { return groups_; }

    // Tabs (used by the nodes).
    void activate_Tab(CQvMenu_Node* node);
    void select_Tab(CQvMenu_Node* node);

    // Message 45481: wParam = kind (low 16 bits) | queue flag (high 16 bits).
    void on_IndexNotice(unsigned wParam, const std::wstring& name);
    // Message 45435: rebuilds the user-indicator lists when the data API
    // announced a change, then shows the next queued notice.
    void show_NextNotice();
    // Closes the notice bubble when it shows that indicator name.
    void close_Notice(const std::wstring& name);
    // The data API's user-indicator notice (any thread): posts 45435.
    void on_UserIndexChanged(int, int);

    // The first bottom-row node of that name; null for none or "".
    CQvMenu_Node* find_Node(const std::wstring& name) const;
    // The first bottom-row node with node-type bit 0x80.
    CQvMenu_Node* find_ListNode() const;

    // ---- For the host and the nodes ----
    const plat::Rect& get_Rect() const { return rect_; }
    const plat::Rect& get_TopRect() const { return top_rect_; }
    const plat::Rect& get_BottomRect() const { return bottom_rect_; }
    CKMenuHost* host() const { return host_; }
    plat::Window* host_Window() const { return wnd_; }
    const std::vector<std::unique_ptr<CQvMenu_Node>>& top_Row() const { return top_; }
    const std::vector<std::unique_ptr<CQvMenu_Node>>& bottom_Row() const { return bottom_; }
    // The bottom-row node with the active flag; null for none.
    CQvMenu_Node* active_Tab() const;
    const std::deque<stIndexNotice>& notices() const { return notices_; }
    CIrregularDialog* notice_Window() const { return notice_.get(); }
    // The index-group document arrived for `commodity` (UI thread).
    void on_GroupsArrived(std::uint32_t commodity, const std::string& utf8Json);
    // Whether the index groups of the current commodity are still on their way.
    bool groups_Pending() const;
    // The clock of `is_NewIndex` (seconds since 1970); empty: the system clock.
    static void set_NowSource(std::function<std::int64_t()> source);

    // Off: the component ignores commodity-type changes, mouse input and
    // notices (set by the host from "is_ShowKMenu").
    bool enabled = true;

private:
    void layout_Rows();
    void invalidate_Bottom();
    void open_Notice(int kind, const std::wstring& name, const plat::Rect& item);
    void close_NoticeWindow();
    void on_NoticeClicked(int kind, const std::wstring& name);

    plat::Window* wnd_ = nullptr;
    CKMenuHost* host_ = nullptr;
    std::vector<stMenuNode> tree_;
    std::uint32_t colors_[5] = {};
    std::vector<std::unique_ptr<CQvMenu_Node>> top_;
    std::vector<std::unique_ptr<CQvMenu_Node>> bottom_;
    std::map<int, std::vector<stUserIndexItem>> user_index_;
    std::vector<stIndexGroup> groups_;
    std::deque<stIndexNotice> notices_;
    plat::Rect rect_;
    plat::Rect top_rect_;
    plat::Rect bottom_rect_;
    std::unique_ptr<plat::Image> bottom_bg_;
    std::unique_ptr<CIrregularDialog> notice_;
    std::unique_ptr<KMenuGroupFetch> fetch_;
    std::uint32_t groups_commodity_ = 0;  // commodity whose groups were asked for
    // Shared with the data API's notice slot, which may outlive a call.
    struct NoticeState;
    std::shared_ptr<NoticeState> notice_state_;
    std::unique_ptr<boost::signals2::scoped_connection> user_index_link_;
};
