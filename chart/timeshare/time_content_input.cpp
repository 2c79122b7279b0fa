// The time-share content's answers to the panel's input: mouse and keys,
// panel commands, the context menu with its day and custom-group sub-menus,
// and the clicks on the tab strip, the buttons and the overlay row.
#include <algorithm>

#include "chart/chart_ids.h"
#include "chart/drawtools/draw_line_serialize.h"
#include "chart/drawtools/draw_line_tools.h"
#include "chart_data_api.h"
#include "graph_setting.h"
#include "menu_members.h"
#include "minute_time_lua.h"
#include "owned_messages.h"
#include "panel_codes.h"
#include "qvutility.h"
#include "select_goods_dlg.h"
#include "text/text.h"
#include "time_chart_content.h"
#include "ui/input.h"
#include "ui/message.h"
#include "ui/message_ids.h"
#include "ui/window.h"
#include "view_messages.h"
#include "window_tip.h"

namespace {

// Key codes this content posts back to the host window as key-up messages, so menu items, Enter
// and double clicks take the same path as the real key.
constexpr int VK_F5 = 0x74;
constexpr int VK_F10 = 0x79;
constexpr int VK_F24 = 0x87;

bool alt_Held() { return plat::isKeyDown(plat::VK_MENU); }
bool ctrl_Held() { return plat::isKeyDown(plat::VK_CONTROL); }

// Climbs to the window without a parent; a null w gives handle 0, which the caller tests before
// posting.
plat::Handle top_Window(plat::Window* w) {
    while (w != nullptr && w->parent() != nullptr) w = w->parent();
    return w ? w->handle() : 0;
}

}  // namespace

// Returns a copy, and an empty list when the fetch callback is not set or yields nothing, so
// callers need not tell these cases apart.
std::vector<stBlock> CTimeChartContent::user_Groups() const {
    const auto& fetch = chartDataApi().fetchSubBlock;
    const auto groups = fetch ? fetch(L"00") : nullptr;
    return groups ? *groups : std::vector<stBlock>{};
}

// Built afresh for each right click from the current goods, groups, shown days and overlays. The
// ids it hands out are decoded again by processmenu, so the two must use the same offsets.
plat::Menu CTimeChartContent::build_Menu() {
    plat::Menu menu;
    menu.appendItem(ID_TIME_KLINE, L"K线(Enter,F5)");
    const auto record = get_currentCommodity();
    const int type = record ? record->type : 0;
    // With no record the type is 0, which keeps the item.
    const bool no_f10 = type == 3 || type == 4 || type == 5 || type == 11 || type == 14 || type == 22;
    if (!no_f10) menu.appendItem(ID_TIME_F10, L"公司资料(F10)");
    const auto groups = user_Groups();
    if (!groups.empty()) {
        plat::Menu sub;
        std::vector<std::uint32_t> members;
        const std::uint32_t id = block_ ? block_->main_Data()->get_StockId() : 0;
        // Only the ids of the sub-menu's range: a twelfth group would carry another command's id.
        const std::size_t n = std::min<std::size_t>(groups.size(), ID_ADD_SELFBLOCK_LAST - ID_ADD_SELFBLOCK_FIRST + 1);
        for (std::size_t i = 0; i < n; ++i) {
            const auto& fetch = chartDataApi().fetchBlockCommodity;
            // One fetch per group, to see whether the main goods is already a member; such a group
            // stays visible but greyed.
            const auto held = fetch ? fetch({groups[i].id}) : nullptr;
            const bool in = held && std::find(held->begin(), held->end(), id) != held->end();
            sub.appendItem(ID_ADD_SELFBLOCK_FIRST + static_cast<int>(i), plat::text::readField(groups[i].name),
                           in ? plat::MF_GRAYED : plat::MF_STRING);
        }
        menu.appendSubmenu(L"加入自选股", std::move(sub));
    }
    // processmenu repeats this large_Graph test for the day ids, so the two conditions belong
    // together.
    if (props_->large_Graph != 0) {
        plat::Menu days;
        days.appendItem(ID_TIME_DAYS_FIRST, L"当日分时图  \tAlt+1");
        // The id is the first id plus the day count less one, so 3 days is ID_TIME_DAYS_FIRST + 2;
        // processmenu adds the one back.
        for (int d = 2; d <= 9; ++d)
            days.appendItem(ID_TIME_DAYS_FIRST + d - 1, L"最近" + std::to_wstring(d) + L"日  \tAlt+" + std::to_wstring(d));
        days.appendItem(ID_TIME_DAYS_LAST, L"最近10日 \tAlt+0");
        // The tick follows the days really shown, not those requested, and a count outside 1 to 10
        // has no item to tick.
        const auto shown = block_ ? block_->main_Data()->get_ShowDays() : 0;
        if (shown >= 1 && shown <= 10) days.checkItem(ID_TIME_DAYS_FIRST + static_cast<int>(shown) - 1, true);
        menu.appendSubmenu(L"多日分时图", std::move(days));
    }
    if (row_ && !row_->buttons().empty()) menu.appendItem(ID_TIME_DELETE_OVERLAYS, L"删除叠加品种 \tCtrl+G");
    return menu;
}

bool CTimeChartContent::RButtonUp(const plat::Point&) {
    if (parentWnd == nullptr) return false;
    const plat::Menu menu = build_Menu();
    // TPM_RETURNCMD makes the menu hand the chosen id back instead of posting it; 0 means it was
    // closed without a choice.
    const int id = menu.track(plat::Window::cursorPos(), parentWnd->handle(), plat::TPM_RETURNCMD);
    if (id != 0) processmenu(id);
    return true;
}

// Callers check block_ first, since it is used here without a test. The request has to be set
// before get_data, and the overlays then get the day count the data reports as shown, which may
// differ from the one asked for. clear drops the held data first: the menu asks for that, the keys
// do not.
void CTimeChartContent::set_Days(int days, bool clear) {
    auto* data = block_->main_Data();
    data->set_RequestedDays(days);
    if (clear) data->clear_Data();
    get_data();
    block_->set_ModalDays(static_cast<int>(data->get_ShowDays()));
    if (parentWnd) parentWnd->invalidate(rect);
}

// The return value does not tell whether the id was known: day changes and overlay removal return
// -1 just as an unknown id does, while a posted key or a group insertion returns 0.
int CTimeChartContent::processmenu(int id) {
    if (!block_) return -1;
    if (id == ID_TIME_KLINE || id == ID_TIME_F10) {
        // The chart switch is posted as F24 instead of F5 when MenuType is set.
        const int key = id == ID_TIME_F10 ? VK_F10 : (props_->MenuType != 0 ? VK_F24 : VK_F5);
        if (parentWnd) plat::post(parentWnd->handle(), plat::WM_KEYUP, static_cast<plat::WParam>(key), 0);
        return 0;
    }
    if (id >= ID_TIME_DAYS_FIRST && id <= ID_TIME_DAYS_LAST) {
        if (props_->large_Graph != 0) set_Days(id - ID_TIME_DAYS_FIRST + 1, true);
        return -1;
    }
    if (id == ID_TIME_DELETE_OVERLAYS) {
        // The block's overlays and the row's buttons describe the same goods, so both are emptied
        // together, before setrectbyself runs with the unchanged rect.
        block_->delete_ModalStocks();
        row_->clear_Buttons();
        row_->show_Buttons(false);
        setrectbyself(rect);
        return -1;
    }
    if (id >= ID_ADD_SELFBLOCK_FIRST && id <= ID_ADD_SELFBLOCK_LAST) {
        // The groups are fetched again and not remembered from the menu, so the list may have
        // become shorter in between; the index is checked against the new one.
        const auto groups = user_Groups();
        const auto index = static_cast<std::size_t>(id - ID_ADD_SELFBLOCK_FIRST);
        if (index >= groups.size()) return -1;
        insert_SelfBlock(groups[index].id, block_->main_Data()->get_StockId(),
                         plat::text::readField(groups[index].name));
        return 0;
    }
    return -1;
}

// Adds the goods to a group unless it is already there, and reports the outcome in a tip. The
// membership is asked for again here, as the greyed menu item only reflects the moment the menu
// was built. Needs block_ for the goods name.
void CTimeChartContent::insert_SelfBlock(std::uint32_t group, std::uint32_t id, const std::wstring& name) {
    if (id == 0) return;
    const auto& api = chartDataApi();
    const auto states = api.fetchCommodityState ? api.fetchCommodityState({id}) : nullptr;
    bool held = false;
    if (states)
        for (const auto& state : *states)
            for (const auto& block : state.blocks) held = held || block.id == group;
    const std::wstring goods_name = block_->main_Data()->get_StockName();
    if (held) {
        show_Tip(goods_name + L"   已存在于   [ " + name + L" ]   分组中", QvWindowTip::e_ICON_REFUSED);
        return;
    }
    // A missing callback counts as result 1, which ends in the last branch with an empty tip, like
    // other unnamed failures.
    const int result = api.modifyBlockCommodity ? api.modifyBlockCommodity(group, {id}, 0, static_cast<unsigned>(-1)) : 1;
    if (result == 0) {
        // Posted only after a successful change, and to the outermost window, not to the panel.
        if (const plat::Handle main = top_Window(parentWnd))
            plat::post(main, UM_SELFBLOCKCHANGED, static_cast<plat::WParam>(group), 0);
        show_Tip(L"已添加   " + goods_name + L"   至   [ " + name + L" ]   分组", QvWindowTip::e_ICON_DONE);
    } else if (result == 4) {
        show_Tip(name + L"  分组已满，添加失败！", QvWindowTip::e_ICON_REFUSED);
    } else {
        show_Tip(L"", QvWindowTip::e_ICON_NONE);
    }
}

// Turns a key into a day count d, where 0 means the key asked for none. Digits count only with Alt
// held, and 0 stands for 10 days.
bool CTimeChartContent::KeyDown(int key) {
    if (!block_) return false;
    auto* data = block_->main_Data();
    int d = 0;
    if ((key >= 0x30 && key <= 0x39) || (key >= 0x60 && key <= 0x69)) {
        if (alt_Held()) {
            d = (key >= 0x60 ? key - 0x60 : key - 0x30);
            if (d == 0) d = 10;
        }
    } else if (key == plat::VK_DOWN) {
        // Down asks for one day more once the request has been met: 3 shown of 3 requested gives
        // 4. With 3 shown of 5 requested it asks for 5 again.
        d = data->get_ShowDays() >= data->get_RequestedDays() ? data->get_RequestedDays() + 1 : data->get_RequestedDays();
    } else if (key == plat::VK_UP) {
        // Up goes one below what is visible if the request was not met: 3 shown of 5 requested
        // gives 2, while 5 of 5 gives 4.
        d = data->get_ShowDays() < data->get_RequestedDays() ? static_cast<int>(data->get_ShowDays()) - 1
                                                             : data->get_RequestedDays() - 1;
    }
    // Up at one day gives d = 0 and also ends here, so the view never goes below one day. Delete
    // and the overlay shortcut act in both graph sizes, yet the result stays false.
    if (props_->large_Graph == 0 || d < 1) {
        if (key == plat::VK_DELETE) DeleteSelectedStockGraph();
        if ((key == 0x47 || key == 0x67) && ctrl_Held()) processmenu(ID_TIME_DELETE_OVERLAYS);
        return false;
    }
    // Down at ten days gives 11; the key counts as handled but changes nothing.
    if (d > 10) return true;
    set_Days(d, false);
    return true;
}

// Enter is passed on as F5. Page Up and Page Down step through the goods of the current block, and
// the mouse wheel comes through here as well.
bool CTimeChartContent::KeyUp(int key) {
    if (key == plat::VK_RETURN) {
        if (parentWnd) plat::post(parentWnd->handle(), plat::WM_KEYUP, VK_F5, 0);
        return true;
    }
    if (key != plat::VK_PRIOR && key != plat::VK_NEXT) return false;
    const auto& fetch = chartDataApi().fetchBlockCommodity;
    const auto list = fetch ? fetch({goods.block_id}) : nullptr;
    if (!list || list->empty()) return false;
    const auto it = std::find(list->begin(), list->end(), goods.goods_id);
    // Goods that are not in the block's list have no neighbour to step to.
    if (it == list->end()) return false;
    const auto n = static_cast<std::ptrdiff_t>(list->size());
    std::ptrdiff_t i = it - list->begin();
    // The list is a ring: among 3 goods, Page Up from index 0 goes to 2 and Page Down from 2 goes
    // to 0.
    i = key == plat::VK_PRIOR ? (i == 0 ? n - 1 : i - 1) : (i + 1 == n ? 0 : i + 1);
    if (parentWnd == nullptr) return true;
    // The host takes the record from the process's registry and frees it.
    auto request = std::make_unique<qvpanel::StockChangeRecord>();
    request->goods = (*list)[static_cast<std::size_t>(i)];
    request->block = goods.block_id;
    request->flag = static_cast<std::uint8_t>(props_->ModifyShare ? 1 : 0);
    qvpanel::OwnedRecords<qvpanel::StockChangeRecord>::Post(parentWnd->handle(), UM_CHANGESTOCKID,
                                                            std::move(request), goods.block_id);
    return true;
}

// A press on the border between the blocks starts a divider drag, which MouseMove carries on and
// LButtonUp ends. In inspect mode the border is not draggable and the press goes to close_Block.
bool CTimeChartContent::LButtonDown(const plat::Point& p) {
    if (block_ && !block_->inspect() && isptonborder(p)) {
        divider_drag_ = true;
        return true;
    }
    return close_Block(p);
}

// Returns true only when a drag or the border claims the position. Hovering a button returns
// false, so that the caller still passes the move to the blocks.
bool CTimeChartContent::MouseMove(const plat::Point& p) {
    const bool closed = !block_ || !block_->inspect();
    if (closed && divider_drag_) {
        // The divider follows the mouse: the main block ends at the point
        // and the lowest-but-one pane takes the difference.
        if (!subs_.empty()) {
            const int dy = p.y - main_rect_.bottom;
            auto& top = *subs_.back();
            const plat::Rect s = top.block_rect;
            // Both the main block and the pane must keep some height, otherwise the move is
            // ignored. Their edges shift by the same dy, so the gap between them stays: a border
            // at 300 and the mouse at 320 move both by 20.
            if (dy != 0 && main_rect_.bottom + dy > main_rect_.top && s.top + dy < s.bottom) {
                main_rect_.bottom += dy;
                block_->set_Rect(main_rect_);
                top.set_Rect({s.left, s.top + dy, s.right, s.bottom});
                if (parentWnd) parentWnd->invalidate(rect);
            }
        }
        return true;
    }
    if (closed && isptonborder(p)) return true;
    if (tabs_) tabs_->on_MouseMove(p);
    if (add_button_.visible && add_button_.on_MouseMove(p) == 0) {
        // This test has to stay nested: joined to the outer condition, it would send each further
        // move over the button into the branch below and destroy the tip.
        if (parentWnd && !hover_tip_) {
            hover_tip_ = std::make_unique<QvWindowTip>();
            hover_tip_->CreateTipWnd(parentWnd, false);
            hover_tip_->AddTip(L"可叠加个股、指数、基金、债券", QvWindowTip::e_ICON_NONE);
            hover_tip_->ShowTip(parentWnd->clientToScreen(plat::Point{add_button_.rect().left, add_button_.rect().bottom}));
        }
    } else if (hover_tip_) {
        hover_tip_->DestroyTip();
        hover_tip_.reset();
    }
    if (draw_button_.visible) draw_button_.on_MouseMove(p);
    if (row_) row_->on_MouseMove(p);
    return false;
}

// Tries the possible targets in turn: a running drag, the tabs, the add button, the draw button
// and the overlay row. The first that matches consumes the click.
bool CTimeChartContent::LButtonUp(const plat::Point& p) {
    if ((!block_ || !block_->inspect()) && divider_drag_) {
        divider_drag_ = false;
        return true;
    }
    if (tabs_) {
        const int tab = tabs_->on_LButtonDown(p);
        // Any non-zero tab consumes the click, even one with no action below.
        if (tab != 0) {
            const auto record = get_currentCommodity();
            if (tab == 2) addSubChart(L"MACD");
            if (tab == 3) addSubChart(record && record->type == 22 ? L"OPEN_INTEREST" : L"VOLRATE");
            if (tab == 4) {
                if (parentWnd) parentWnd->invalidate(rect, true);
                Photograph();
                tabs_->reset_State(2);
            }
            if (tab == 6) addSubChart(L"机构筹码");
            return true;
        }
    }
    if (add_button_.visible && add_button_.hit_Test(p) != -1) {
        if (parentWnd == nullptr) return true;
        // Created on the first click and kept, so the callback is subscribed once; later clicks
        // only move the window and show it again.
        if (!picker_) {
            picker_ = std::make_unique<CSelectGoodsDlg>(parentWnd, false, true);
            picker_->subscribeKeyInputCallback([this](int id, std::string code, std::string name, int kind, int) {
                process_select_stock(id, code, name, kind);
            });
            picker_->set_border_width(1);
            picker_->create(1);
        }
        const plat::Rect b = add_button_.rect();
        const plat::Rect w = picker_->windowRect();
        // Left of the button with a gap of 4 and the tops level: for a button at 500 and a picker
        // 200 wide, it spans 296 to 496. The place is in client coordinates and is converted
        // before the move.
        const plat::Rect place{b.left - w.width() - 4, b.top, b.left - 4, b.top + w.height()};
        picker_->move(parentWnd->clientToScreen(place), true);
        picker_->show(plat::ShowCommand::Show);
        return true;
    }
    if (draw_button_.visible && draw_button_.hit_Test(p) != -1) {
        // In a small graph the toolbar does not open, but the click still counts as handled.
        if (props_->large_Graph != 0 && parentWnd) {
            auto& bar = CDrawLineTools::instance();
            // The toolbar is a single shared instance; its window is created on first use and only
            // repositioned afterwards.
            if (bar.window() == nullptr) bar.create_Tools(0, parentWnd, kToolHostTimeShare);
            const plat::Rect b = draw_button_.rect();
            const int width = bar.columns * bar.cell_width + 2 * bar.margin;
            const int height = bar.rows * bar.cell_height + bar.margin + 38;
            // Puts the bar's right edge 4 to the left of the button and its bottom edge 5 below
            // the button's top.
            const plat::Point at = parentWnd->clientToScreen(plat::Point{b.left - width - 4, b.top - height + 5});
            bar.set_Position(false, at.x, at.y);
        }
        return true;
    }
    int part = -1;
    const int id = row_ ? row_->on_LButtonDown(p, part) : -1;
    if (id == -1) return false;
    process_btn_grp_opt(id, part);
    return true;
}

// Opens the other chart as F5 does, but only in a small graph and away from the tabs and buttons,
// whose quick double clicks must not switch the chart. The result is true in each case.
bool CTimeChartContent::LButtonDblClk(const plat::Point& p) {
    if (tabs_ && tabs_->hit_Test(p) > 0) return true;
    int part = -1;
    const bool on_button = (add_button_.visible && add_button_.hit_Test(p) != -1) ||
                           (draw_button_.visible && draw_button_.hit_Test(p) != -1) ||
                           (row_ && row_->on_LButtonDown(p, part) != -1);
    if (!on_button && props_->large_Graph == 0 && parentWnd)
        plat::post(parentWnd->handle(), plat::WM_KEYUP, VK_F5, 0);
    return true;
}

// id names an overlay goods, or is 0 for the button that opens the menu of further ones. It comes
// from row_, so row_ exists when this is called.
void CTimeChartContent::process_btn_grp_opt(int id, int part) {
    if (!block_) return;
    if (part == PART_CLOSE) {
        // The row's entry is removed only if the block really had that overlay.
        if (block_->delete_ModalStock(static_cast<std::uint32_t>(id))) remove_Overlay(static_cast<std::uint32_t>(id));
        if (parentWnd) parentWnd->invalidate(rect);
        return;
    }
    if (id == 0)
        row_->show_MoreMenu();
    else
        block_->select_ModalStock(static_cast<std::uint32_t>(id));
}

// The picked goods are handed to the script object with their id and name; without one the choice
// has no effect.
void CTimeChartContent::process_select_stock(int id, const std::string&, const std::string& name, int) {
    if (lua_) lua_->add_stock(static_cast<std::uint32_t>(id), name);
}

// Asks the main block and then the panes until one answers 0. Otherwise the result is that of the
// last one asked, or -1 if there was none to ask.
int CTimeChartContent::offer_Blocks(int code, const WINDOWS_MSG& msg) {
    int answer = block_ ? block_->DealStandardMessage(code, msg) : -1;
    if (answer == 0) return 0;
    for (auto& sub : subs_) {
        answer = sub->DealStandardMessage(code, msg);
        if (answer == 0) return 0;
    }
    return answer;
}

// Decides for each message who sees it first. Clicks go to the blocks before the content's own
// buttons, while mouse moves go to the content first so that a divider drag is not disturbed.
int CTimeChartContent::DealStandardMessage(int code, WINDOWS_MSG msg) {
    if (!block_) return -1;
    const plat::Point p{msg.x, msg.y};
    const bool inside = rect.contains(p);
    switch (code) {
    case UM_LBUTTONDOWN:
    case UM_LBUTTONUP:
    case UM_LBUTTONDBLCLK: {
        if (!inside) return -1;
        // An answer of 0 from a block ends the matter. Otherwise the result is 1 if the content
        // itself took the click and 0 if it did not.
        int answer = offer_Blocks(code, msg);
        if (answer != 0) {
            const bool took = code == UM_LBUTTONDOWN ? LButtonDown(p) : code == UM_LBUTTONUP ? LButtonUp(p) : LButtonDblClk(p);
            answer = took ? 1 : 0;
        }
        if (code == UM_LBUTTONDOWN && parentWnd) parentWnd->invalidate(rect);
        return answer;
    }
    case UM_RBUTTONDOWN:
        if (block_->inspect() && parentWnd) plat::post(parentWnd->handle(), plat::WM_COMMAND, UM_GRAPHINSPECT, 0);
        return 1;
    case UM_RBUTTONUP: {
        int answer = block_->DealStandardMessage(code, msg);
        // Here any answer other than -1 stops the search, and the context menu opens only if the
        // main block and all panes returned -1.
        if (answer == -1)
            for (auto& sub : subs_)
                if ((answer = sub->DealStandardMessage(code, msg)) != -1) break;
        if (answer == -1) answer = RButtonUp(p) ? 1 : 0;
        return answer;
    }
    case UM_MOUSEMOVE: {
        if (!inside) return -1;
        // Ends here during a drag or over the border, so neither the blocks nor the axis see that
        // move.
        if (MouseMove(p)) return 0;
        int answer = block_->DealStandardMessage(code, msg);
        if (answer == -1)
            for (auto& sub : subs_)
                if ((answer = sub->DealStandardMessage(code, msg)) == 0) break;
        if (axis_) axis_->on_MouseMove(p.x, p.y);
        return answer;
    }
    case UM_MOUSEWHEEL:
        // Turning the wheel forward acts as Page Up and backward as Page Down. A delta of 0 counts
        // as backward.
        KeyUp(msg.nDelta < 1 ? plat::VK_NEXT : plat::VK_PRIOR);
        return -1;
    case UM_KEYDOWN: {
        const int answer = block_->DealStandardMessage(code, msg);
        // The panes get the key only in inspect mode; the content's own KeyDown runs in either
        // mode, and the main block's answer is returned.
        if (block_->inspect())
            for (auto& sub : subs_) sub->DealStandardMessage(code, msg);
        KeyDown(msg.nChar);
        return answer;
    }
    case UM_KEYUP: {
        // Escape is caught before the blocks see it, and the host is told by a posted command
        // instead of the mode being changed here.
        if (msg.nChar == plat::VK_ESCAPE && block_->inspect()) {
            if (parentWnd) plat::post(parentWnd->handle(), plat::WM_COMMAND, UM_GRAPHINSPECT, 0);
            return 0;
        }
        const int answer = offer_Blocks(code, msg);
        if (answer == 0) return 0;
        return KeyUp(msg.nChar) ? 0 : answer;
    }
    case UM_MOUSELEAVE:
        // Each element with a hover state is told, and the tip is closed, because no further move
        // will arrive to reset them.
        block_->DealStandardMessage(code, msg);
        if (tabs_) tabs_->on_MouseLeave();
        if (add_button_.visible) add_button_.on_MouseLeave();
        if (draw_button_.visible) draw_button_.on_MouseLeave();
        if (row_) row_->on_MouseLeave(p);
        if (hover_tip_) {
            hover_tip_->DestroyTip();
            hover_tip_.reset();
        }
        return -1;
    default:
        return block_->DealStandardMessage(code, msg);
    }
}

// The two chart commands are answered here alone. The line toggle falls through to the blocks, and
// for it and all other codes the panes are asked only if the main block returns -1.
int CTimeChartContent::DealCommandMessage(int code) {
    if (!block_) return -1;
    if (code == chart::kCmdTimeShareMacd) {
        addSubChart(L"MACD");
        return 0;
    }
    if (code == chart::kCmdTimeShareVolRate) {
        addSubChart(L"VOLRATE");
        return 0;
    }
    if (code == chart::kCmdHideLinesCell) {
        // The shown state is kept per commodity; the blocks then apply it.
        const std::uint32_t goods = block_->main_Graph()->stock_id();
        auto& store = CDrawLineSerialize::instance();
        const bool shown = store.is_show(goods, PERIOD_TIMESHARE);
        store.show_hide(goods, PERIOD_TIMESHARE, !shown);
        // shown still holds the state before the switch: hiding visible lines stores false but
        // passes true here.
        CDrawLineTools::instance().set_Mode(shown);
    }
    int answer = block_->DealCommandMessage(code);
    if (answer == -1)
        for (auto& sub : subs_)
            if ((answer = sub->DealCommandMessage(code)) == 0) break;
    return answer;
}
