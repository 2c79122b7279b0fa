#pragma once
// One configured node of the indicator menu's top or bottom row: a tab, a
// drop-down, a picture button or the indicator list. A node reads the host
// content's current state through a value handler per command id, keeps its
// items' hover and selection, sends its command to the host when clicked,
// and (the list node) keeps which new cloud indicators the user has seen in
// "QvCloudIndex.ini" of the system data folder.
//
// Threads: UI thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chart/core/menu_members.h"
#include "menu_item.h"
#include "ui/types.h"

namespace plat {
class Window;
class Canvas;
}  // namespace plat
class QvTimer;
class QvWindowTip;
class CQvMenu_Component;
class CKMenuHost;

class CQvMenu_Node {
public:
    explicit CQvMenu_Node(CQvMenu_Component* owner = nullptr);
    virtual ~CQvMenu_Node();
    CQvMenu_Node(const CQvMenu_Node&) = delete;
    CQvMenu_Node& operator=(const CQvMenu_Node&) = delete;

    // Takes the configured values and builds the items; false for a null
    // window.
    bool init(const stMenuNode& record, plat::Window* hostWindow);
    void set_Host(CKMenuHost* host) { host_ = host; }
    void set_Colors(const std::uint32_t (&colors)[5]);

    // Filters: the commodity type against tDisplay, the period against the
    // analysis commands (45450..45452 only for day bars).
    void apply_StockType(int type);
    void apply_TimeUnit(int period);

    // Shown for the current period and content, and allowed by the product.
    bool is_Visible() const { return shown && allowed; }
    // The node's answer to the messages 45477 and 45478.
    std::wstring answer_Zero() const { return L"0"; }

    int get_Width() const;
    void layout(const plat::Rect& slice);
    void draw(plat::Canvas* dc, const plat::Rect& clip);
    bool on_MouseMove(int x, int y);
    // 1 handled, -1 not.
    int on_Click(int x, int y);

    void refresh();
    void show_Item(int index);
    void deactivate();
    void activate();

    // List node: the entries of a list kind, new ones blinking until seen.
    void set_Entries(int kind, const std::vector<stMenuItem>& entries);
    void mark_Seen(int index);
    void store_SeenList(int kind);
    bool is_Seen(int kind, const std::wstring& name) const;

    void on_InfoTimer();
    void close_Info();

    // The first item with that caption; only a tab node answers.
    CQvMenu_Item* find_Item(const std::wstring& caption) const;
    std::wstring get_Name() const { return name_; }

    // The host's current value for this node's command; empty without a
    // handler.
    std::wstring current_Value() const;
    // The rectangle a click or hover must hit: the node rectangle with
    // items, else the icon rectangle.
    plat::Rect hit_Rect() const;

    int node_Type() const { return type_; }
    int command_Id() const { return command_; }
    const std::wstring& display() const { return display_; }
    const std::vector<stMenuItem>& entries() const { return entries_; }
    const std::vector<std::unique_ptr<CQvMenu_Item>>& items() const { return items_; }
    const plat::Rect& node_Rect() const { return rect_; }
    const plat::Rect& icon_Rect() const { return icon_rect_; }
    const std::wstring& info_Url() const { return info_url_; }
    const std::wstring& seen_List(int kind) const { return kind == 1 ? seen1_ : seen2_; }
    QvWindowTip* tip() const { return tip_.get(); }

    bool shown = true;
    bool allowed = true;
    bool active = false;
    int state = 0;
    int period = 0;
    int list_kind = -1;

private:
    void register_Handlers();
    void build_Items();
    // The pop-up menu of the entries at a client point; the chosen entry's
    // position, -1 when cancelled.
    int track_Entries(plat::Point anchor, bool checks);
    void send(const wchar_t* wparam, const wchar_t* lparam);
    void invalidate(bool erase = false);
    void hide_Tip();

    CQvMenu_Component* owner_ = nullptr;
    CKMenuHost* host_ = nullptr;
    plat::Window* wnd_ = nullptr;
    std::wstring name_;
    std::wstring display_;
    int product_ = 0;
    int type_ = 0;
    int command_ = 0;
    std::vector<stMenuItem> entries_;
    std::vector<std::unique_ptr<CQvMenu_Item>> items_;
    std::uint32_t colors_[5] = {};
    std::map<int, std::function<std::wstring()>> handlers_;
    std::wstring seen1_;
    std::wstring seen2_;
    std::wstring info_url_;
    plat::Rect rect_;
    plat::Rect icon_rect_;
    plat::Rect info_rect_;
    std::unique_ptr<QvWindowTip> tip_;
    std::unique_ptr<QvTimer> info_timer_;
    bool info_shown_ = false;  // this node opened the information pop-up
};
