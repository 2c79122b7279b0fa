/*
 * Turns one configured menu record into clickable captions and keeps them in step with the host's
 * state. init builds the items, the filters decide whether the node is visible, and layout gives
 * each item its rectangle for drawing, hovering and clicking. State flows both ways: a click sends
 * the node's command to the host, and refresh, which runs on every draw, reads the value back
 * through the handler for that command. entries_ and items_ run in parallel on a list node, while
 * other nodes have a single item standing for all entries. The lists of seen indicators are read
 * in init and written back on destruction.
 */
#include "menu_node.h"

#include <cwchar>

#include "chart_messages.h"
#include "explain_dialog.h"
#include "graph_setting.h"
#include "info_dialog.h"
#include "k_popup_menu.h"
#include "kline_block_hooks.h"
#include "menu_component.h"
#include "menu_host.h"
#include "menu_pictures.h"
#include "menu_seen_store.h"
#include "qv_timer.h"
#include "small_helpers.h"
#include "ui/canvas.h"
#include "ui/image.h"
#include "ui/message.h"
#include "ui/window.h"
#include "view_messages.h"
#include "window_tip.h"

namespace {

constexpr unsigned kMenuNodeInfoMs = 300;
constexpr int kMenuNodeKLine = 5;

// The commands whose nodes apply_TimeUnit hides for every period except 1.
bool menuNodeIsAnalysis(int command) { return command == UM_ANALYSISCONTROL || command == UM_ANALYSISFINANCIAL || command == UM_ORGRATING; }

}  // namespace

// Handlers can be registered before set_Host or init runs, because they look up the host, name and
// list kind only when they are called.
CQvMenu_Node::CQvMenu_Node(CQvMenu_Component* owner) : owner_(owner) { register_Handlers(); }

CQvMenu_Node::~CQvMenu_Node() {
    // The timer callback captures this node, so the timer goes first and cannot fire into members
    // that are already being torn down.
    if (info_timer_) info_timer_->Stop();
    info_timer_.reset();
    if (tip_) tip_->DestroyTip();
    tip_.reset();
    if (wnd_ != nullptr) close_Info();
    items_.clear();
    if (wnd_ == nullptr) return;  // never initialised: it owns no stored state
    // The seen lists were filled by init and updated by clicks. This is where they are written
    // back, so a node that dies without its destructor running loses the session's changes.
    if (type_ & kMenuList) kmenu_StoreSeenLists(seen1_, seen2_);
    if (type_ & (kMenuTab | kMenuCounted)) kmenu_ClearNoticeKeys();
}

// Fills the table that current_Value looks up by command id. Each handler returns the host's state
// as text in the form the entries use, so refresh can compare it with an entry's name or id.
// On/off commands answer "1" or "-1", and most handlers answer an empty string when the host is
// not a K-line one, which refresh takes as no value.
void CQvMenu_Node::register_Handlers() {
    // Only a K-line host has these values.
    auto kline = [this]() -> CKMenuHost* {
        // Checked again on each call, so a host that is set late or changes its content type is
        // picked up without registering the handlers anew.
        return host_ != nullptr && host_->menu_ContentType() == kMenuNodeKLine ? host_ : nullptr;
    };
    handlers_[UM_CHANGEBLOCKNUM] = [kline] { return kline() ? std::to_wstring(kline()->menu_PaneCount()) : std::wstring(); };
    handlers_[UM_CHANGEIDXNAME] = [this, kline]() -> std::wstring {
        CKMenuHost* h = kline();
        if (h == nullptr) return {};
        // Kinds 4 and 8 list index groups, so the value to match is a group name. Otherwise it is
        // an index name, and the flag tells the host whether this node is the one named as the
        // main chart's.
        if (list_kind == 4 || list_kind == 8) return h->menu_IndexGroupName();
        return h->get_idIndex(name_ == L"主图指标");
    };
    handlers_[UM_CHANGETIMEUNIT] = [kline] { return kline() ? std::to_wstring(kline()->menu_Period()) : std::wstring(); };
    handlers_[UM_CHANGEDIVIDTYPE] = [kline] { return kline() ? std::to_wstring(kline()->menu_ExRights()) : std::wstring(); };
    handlers_[UM_EXPLAINDIALOG] = [] { return std::wstring(CExplainDialog::instance().isVisible() ? L"1" : L"-1"); };
    handlers_[UM_ANALYSISCONTROL] = [kline] {
        return kline() ? std::to_wstring(kline()->is_AnalysisControlStock()) : std::wstring();
    };
    handlers_[UM_ANALYSISFINANCIAL] = [kline] { return kline() ? std::to_wstring(kline()->is_AnalysisFinancial()) : std::wstring(); };
    handlers_[UM_ORGRATING] = [kline] {
        return kline() ? std::wstring(kline()->menu_RatingShown() ? L"1" : L"-1") : std::wstring();
    };
    handlers_[UM_OVERLAYPICKER] = [this] { return answer_Zero(); };
    handlers_[UM_DRAWTOOLBAR] = [this] { return answer_Zero(); };
    handlers_[UM_DRAWTOOLGROUP] = [kline] { return kline() ? std::to_wstring(kline()->menu_DrawToolType()) : std::wstring(L"0"); };
    handlers_[UM_AUTOCHANGEGROUP] = [kline] {
        return kline() ? std::wstring(CGraphSetting::instance().auto_change_group ? L"1" : L"-1") : std::wstring();
    };
}

std::wstring CQvMenu_Node::current_Value() const {
    const auto found = handlers_.find(command_);
    return found == handlers_.end() ? std::wstring() : found->second();
}

// Must run before set_Entries: it supplies the type that set_Entries checks, the window the items
// are measured on, and the seen lists that decide which entries blink. The host is not set here
// but through set_Host.
bool CQvMenu_Node::init(const stMenuNode& record, plat::Window* hostWindow) {
    if (hostWindow == nullptr) return false;
    name_ = record.node_name;
    display_ = record.tDisplay;
    product_ = record.tProduct;
    type_ = record.node_type;
    command_ = record.command_id;
    entries_ = record.items;
    wnd_ = hostWindow;
    build_Items();
    const auto product = get_numProduct();
    // Each bit of the running product must be present in the node's mask, and a mask of 0 allows
    // every product. For example, product 2 with mask 6 gives 2 & 6 = 2 and is allowed, while with
    // mask 4 it gives 0 and the node stays hidden.
    allowed = product_ == 0 || (product & static_cast<std::uint32_t>(product_)) == product;
    if (type_ & kMenuList) {
        kmenu_ReadSeenLists(seen1_, seen2_);
        kmenu_SharedPicture(L"common_setting.png");
        kmenu_SharedPicture(L"more_index.png");
    }
    // A repeated init keeps the existing timer and its connection.
    if (!info_timer_) {
        info_timer_ = std::make_unique<QvTimer>(kMenuNodeInfoMs);
        info_timer_->connect([this] { on_InfoTimer(); });
    }
    return true;
}

void CQvMenu_Node::build_Items() {
    items_.clear();
    // A list node gets one item per entry in the same order, and later code relies on equal
    // positions. Other nodes get a single item captioned with the node name, and a drop-down's
    // caption is replaced by the current entry's name on the next refresh.
    if (type_ & kMenuList) {
        for (const auto& entry : entries_)
            items_.push_back(std::make_unique<CQvMenu_Item>(type_, 2, wnd_, entry.name));
    } else {
        items_.push_back(std::make_unique<CQvMenu_Item>(type_, 1, wnd_, name_));
        items_.back()->best_fit = (type_ & kMenuPicture) && name_ == L"最佳适配";
    }
    for (auto& item : items_) item->set_Colors(colors_);
}

void CQvMenu_Node::set_Colors(const std::uint32_t (&c)[5]) {
    for (int i = 0; i < 5; ++i) colors_[i] = c[i];
    for (auto& item : items_) item->set_Colors(colors_);
}

void CQvMenu_Node::apply_StockType(int type) {
    // A display text of "0" switches this filter off and leaves the visibility as it was.
    if (display_ == L"0") return;
    if (display_.find(std::to_wstring(type)) != std::wstring::npos) {
        shown = true;
        // The period filter is applied again because shown was just set to true; otherwise an
        // analysis node would reappear on a period other than 1. While no period is known (0), the
        // call changes nothing.
        apply_TimeUnit(period);
    } else {
        shown = false;
        // The empty rectangle makes draw return early for a hidden node.
        rect_ = {};
    }
}

void CQvMenu_Node::apply_TimeUnit(int p) {
    if (p == 0) return;
    period = p;
    if (menuNodeIsAnalysis(command_) && p != 1) {
        shown = false;
        rect_ = {};
    } else {
        shown = true;
    }
}

int CQvMenu_Node::get_Width() const {
    int width = 0;
    // A drop-down asks for 5 pixels more than its caption; layout does not add them to the item,
    // so they remain as a gap at the end of the slice.
    for (const auto& item : items_) width += item->get_Width() + ((type_ & kMenuDropDown) ? 5 : 0);
    return width;
}

// Places the items from left to right in the slice. A list of kind 0 or 2 first reserves room for
// its icon at the right end. A hidden node keeps its previous rectangles.
void CQvMenu_Node::layout(const plat::Rect& slice) {
    if (!is_Visible()) return;
    icon_rect_ = {};
    rect_ = slice;
    int limit = slice.right;
    if ((type_ & kMenuList) && (list_kind == 0 || list_kind == 2)) {
        const auto icon = kmenu_SharedPicture(L"common_setting.png");
        const int w = icon->isNull() ? 0 : icon->width();
        const int h = icon->isNull() ? 0 : icon->height();
        const int top = slice.top + (slice.height() - h) / 2;
        // The icon keeps 10 pixels from the right edge and 10 from the items. With a slice ending
        // at 300 and an icon 16 wide, it spans 274 to 290 and the items may reach 264.
        icon_rect_ = {slice.right - 10 - w, top, slice.right - 10, top + h};
        limit = icon_rect_.left - 10;
    }
    int x = slice.left;
    bool full = false;
    for (auto& item : items_) {
        const int w = item->get_Width();
        // Once an item does not fit, all later ones are dropped too, even narrow ones, so no entry
        // is shown out of order. With a limit of 264 and widths 100, 100, 100, 20, the third would
        // end at 300, so the third and fourth get empty rectangles.
        if (full || x + w > limit) {
            full = true;
            item->rect = {};
            continue;
        }
        item->rect = {x, slice.top, x + w, slice.bottom};
        // An item that ends exactly at the limit gives up its last pixel column; x still advances
        // by the full width.
        if (x + w == limit) item->rect.right -= 1;
        x += w;
    }
}

plat::Rect CQvMenu_Node::hit_Rect() const { return items_.empty() ? icon_rect_ : rect_; }

void CQvMenu_Node::draw(plat::Canvas* dc, const plat::Rect& clip) {
    if (dc == nullptr || rect_.intersect(clip).isEmpty()) return;
    if ((type_ & kMenuList) && !icon_rect_.isEmpty() && (list_kind == 0 || list_kind == 2)) {
        const auto icon = kmenu_SharedPicture(list_kind == 0 ? L"common_setting.png" : L"more_index.png");
        if (!icon->isNull()) dc->drawImage(*icon, icon_rect_);
    }
    dc->save();
    dc->intersectClipRect(rect_);
    // Reading the host's value on each draw means a change made elsewhere shows up with the next
    // repaint, without the host having to notify the node.
    refresh();
    for (auto& item : items_) item->draw(dc);
    dc->restore();
}

// Brings the items in line with the host's current value, with different rules per node type. A
// value list matches entry names, a drop-down matches entry ids, a tab ignores the value and
// follows its own state, and the remaining buttons treat "-1" as off.
void CQvMenu_Node::refresh() {
    const std::wstring value = current_Value();
    if (type_ & kMenuValueList) {
        // Only selected items are reset, so an item in a hover state keeps it.
        for (auto& item : items_)
            if (item->state == 3) item->unselect();
        if (value.empty()) return;
        for (std::size_t i = 0; i < entries_.size() && i < items_.size(); ++i)
            if (entries_[i].name == value) items_[i]->select();
    } else if (type_ & kMenuTab) {
        if (items_.empty()) return;
        // State 2 is set by activate and cleared by deactivate, so the selected tab is decided by
        // the owner and not by the host's value.
        if (state == 2) items_.front()->select();
        else items_.front()->unselect();
    } else if (type_ & kMenuDropDown) {
        if (items_.empty()) return;
        for (const auto& entry : entries_)
            if (entry.id == value) {
                // The caption shows the entry's name while the item's value holds its id. If no id
                // matches, the previous caption stays.
                items_.front()->set_Caption(entry.name);
                items_.front()->set_Value(entry.id);
            }
    } else {
        // A node without a value (no handler, no host) keeps its looks.
        if (items_.empty() || value.empty()) return;
        if (value != L"-1") items_.front()->select();
        else items_.front()->unselect();
        if (items_.front()->best_fit) items_.front()->lit = value != L"-1";
    }
}

// Updates the looks right after a click has been sent. A tab does nothing here, since its
// selection goes through activate and deactivate.
void CQvMenu_Node::show_Item(int index) {
    if (type_ & kMenuValueList) {
        for (auto& item : items_)
            if (item->state == 3) item->unselect();
        const std::wstring value = current_Value();
        // The clicked entry is selected only if the host now reports it as current. If the host
        // did not take the command, nothing is selected here.
        if (index >= 0 && static_cast<std::size_t>(index) < entries_.size() &&
            static_cast<std::size_t>(index) < items_.size() && entries_[index].name == value) {
            items_[index]->select();
            invalidate();
        }
    } else if (type_ & kMenuDropDown) {
        if (items_.empty() || index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return;
        // The new caption is set at once without asking the host; the next draw runs refresh,
        // which puts back whatever entry the host reports.
        items_.front()->set_Caption(entries_[index].name);
        items_.front()->set_Value(entries_[index].id);
        invalidate(true);
    } else if (type_ & kMenuPicture) {
        refresh();
        invalidate();
    }
}

void CQvMenu_Node::deactivate() {
    active = false;
    state = 0;
    for (auto& item : items_)
        if (item->state == 3) item->unselect();
}

void CQvMenu_Node::activate() {
    active = true;
    // Must be set before refresh, whose tab branch reads it.
    state = 2;
    refresh();
}

void CQvMenu_Node::send(const wchar_t* wparam, const wchar_t* lparam) {
    if (host_ == nullptr) return;
    host_->DealCustomizedMessage(command_, MSG_PARAM{reinterpret_cast<plat::WParam>(wparam),
                                                     reinterpret_cast<plat::LParam>(lparam)});
}

void CQvMenu_Node::invalidate(bool /*erase*/) {
    if (wnd_ != nullptr && wnd_->exists()) wnd_->invalidate(rect_);
}

// Menu ids are the command id plus the entry's position, so the choice is turned back by
// subtraction: with command 1000 the third entry has id 1002, and 1002 - 1000 gives position 2. A
// result of 0 from the menu means cancelled and becomes -1.
int CQvMenu_Node::track_Entries(plat::Point anchor, bool checks) {
    if (entries_.empty() || wnd_ == nullptr) return -1;
    CK_PopupMenu menu;
    menu.CreatePopupMenu();
    for (std::size_t i = 0; i < entries_.size(); ++i)
        menu.AppendOwnerDrawn(command_ + static_cast<int>(i), entries_[i].name);
    // Checks compare entry ids with the host's value, the same match refresh uses for drop-downs.
    if (checks) {
        const std::wstring value = current_Value();
        for (std::size_t i = 0; i <= entries_.size(); ++i) menu.CheckMenuItem(command_ + static_cast<int>(i), false);
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].id == value) menu.CheckMenuItem(command_ + static_cast<int>(i), true);
    }
    const int chosen = menu.TrackPopupMenu(wnd_->exists() ? wnd_->clientToScreen(anchor) : anchor, wnd_);
    if (chosen == 0) return -1;
    const int position = chosen - command_;
    return position >= 0 && static_cast<std::size_t>(position) < entries_.size() ? position : -1;
}

int CQvMenu_Node::on_Click(int x, int y) {
    if (!is_Visible()) return -1;
    const plat::Point p{x, y};
    bool arrow = false;
    // A node counts a click as an arrow click when it misses the item's body, which excludes the
    // width of the arrow picture.
    if ((type_ & kMenuArrow) && !items_.empty()) arrow = !items_.front()->body_Rect().contains(p);

    if (type_ & kMenuDropDown) {
        if (arrow) {
            const int count = static_cast<int>(entries_.size());
            const plat::Point anchor =
                (type_ & kMenuBottomRow) ? plat::Point{rect_.left, rect_.top - 30 * count + 3}
                                         : plat::Point{rect_.left, rect_.bottom + 1};
            const int position = track_Entries(anchor, true);
            if (position >= 0) {
                send(L"", entries_[position].id.c_str());
                show_Item(position);
            }
            return 1;
        }
        // Without entries there is nothing to switch between, so the host gets the command with
        // two plain coordinates in place of the usual text pointers.
        if (entries_.empty()) {
            if (host_ != nullptr)
                host_->DealCustomizedMessage(command_, MSG_PARAM{static_cast<plat::WParam>(rect_.top),
                                                                 static_cast<plat::LParam>(rect_.right)});
            return 1;
        }
        const std::wstring value = current_Value();
        std::size_t current = entries_.size();
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].id == value) {
                current = i;
                break;
            }
        if (current == entries_.size()) return -1;
        // A click on the body moves to the next entry marked as default, wrapping at the end. With
        // entries A, B, C where A and C are defaults, a click on A skips B and sends C, and the
        // next click wraps to A. The last step returns to the current entry, so a sole default is
        // sent again.
        for (std::size_t step = 1; step <= entries_.size(); ++step) {
            const std::size_t i = (current + step) % entries_.size();
            if (!entries_[i].is_default) continue;
            send(L"", entries_[i].id.c_str());
            show_Item(static_cast<int>(i));
            break;
        }
        return 1;
    }

    if (!(type_ & (kMenuValueList | kMenuTab))) {
        if (!arrow) {
            send(nullptr, nullptr);
            show_Item(0);
            return 1;
        }
        const int position = track_Entries({rect_.left, rect_.bottom + 1}, false);
        if (position >= 0 && !entries_[position].link_url.empty() && wnd_ != nullptr) {
            // The receiver frees the text.
            const std::wstring text = L"最新财报#" + entries_[position].link_url;
            // The message is handled after this function has returned, so it needs a heap copy
            // rather than the local string.
            auto* buffer = new wchar_t[text.size() + 1];
            std::wmemcpy(buffer, text.c_str(), text.size() + 1);
            // Ownership passes to the receiver only if the post succeeds; on failure the buffer is
            // released here.
            if (!plat::post(wnd_->handle(), UM_SHOWHTMLDLG, reinterpret_cast<plat::WParam>(buffer), 0))
                delete[] buffer;
        }
        return 1;
    }

    if (icon_rect_.contains(p)) {
        if (list_kind == 0) {
            if (const auto& dialog = kline_BlockHooks().show_CommonFormula) dialog(L"");
        } else {
            send(L"", L"更多...");
        }
        return -1;
    }
    int index = -1;
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->rect.contains(p)) {
            index = static_cast<int>(i);
            break;
        }
    if (index < 0) return -1;
    // Done before the command is sent, because the index refers to the present items and the host
    // could refill the list while handling it.
    mark_Seen(index);
    if (type_ & kMenuTab) {
        // The owner makes the switch because the other tabs have to change as well; this node
        // sends no command itself.
        if (owner_ != nullptr) owner_->select_Tab(this);
        return 1;
    }
    if (static_cast<std::size_t>(index) < entries_.size()) {
        // The copy keeps the text valid during the whole send, even if the host replaces the
        // entries meanwhile.
        const std::wstring name = entries_[index].name;
        // For index groups (kinds 4 and 8) the name travels in the first parameter, for all other
        // lists in the second.
        if (list_kind == 4 || list_kind == 8) send(name.c_str(), L"");
        else send(L"", name.c_str());
    }
    show_Item(index);
    return 1;
}

bool CQvMenu_Node::on_MouseMove(int x, int y) {
    if (!is_Visible()) return false;
    bool changed = false;
    CQvMenu_Item* hovered = nullptr;
    for (auto& item : items_) {
        changed |= item->on_MouseMove(x, y);
        if (item->state == 1) {
            hovered = item.get();
            break;
        }
    }
    bool handled = false;
    if (hovered != nullptr && wnd_ != nullptr) {
        if (command_ == 2 || command_ == 4 || command_ == UM_OVERLAYPICKER) {
            if (!tip_) {
                tip_ = std::make_unique<QvWindowTip>();
                tip_->CreateTipWnd(wnd_, false);
            }
            const bool visible = tip_->window() != nullptr && tip_->window()->isVisible();
            // The tip is placed only when it is not yet visible, so it stays where it first
            // appeared instead of following the mouse.
            if (!visible && wnd_->exists()) {
                tip_->ClearTip();
                if (command_ == 2) tip_->AddTip(L"在指标云平台购买或者体验的指标");
                else if (command_ == 4) tip_->AddTip(L"从指标云平台精选出当前股票的最佳适配指标组合（包含两个指标）");
                else tip_->AddTip(L"可叠加个股、指数、基金、债券");
                const plat::Point at = command_ == UM_OVERLAYPICKER ? plat::Point{x - 190, hovered->rect.bottom + 3}
                                                         : plat::Point{x, hovered->rect.top - 23};
                tip_->ShowTip(wnd_->clientToScreen(at));
            }
            handled = true;
        } else if (type_ & kMenuList) {
            const stIndexGroup* group = owner_ != nullptr ? owner_->find_Group(hovered->get_Caption()) : nullptr;
            if (group == nullptr) return false;
            // Cleared first so that an address from a previously hovered entry cannot be shown for
            // this one; only kind 4 sets a new one.
            info_url_.clear();
            if (list_kind == 4) {
                info_url_ = kmenu_GroupAlertUrl(group->stockid, group->index_group_id);
                // The pop-up area is 270 wide and 275 high, with its left edge on the item and its
                // bottom at the mouse. At y = 400 it spans 125 to 400.
                const plat::Rect local{hovered->rect.left, y - 275, hovered->rect.left + 270, y};
                info_rect_ = wnd_->exists() ? wnd_->clientToScreen(local) : local;
            }
            if (!info_url_.empty() && info_timer_) info_timer_->Start(wnd_);
            handled = true;
        }
    }
    // The mouse is over nothing that has a tip or pop-up, so a pending pop-up is cancelled and an
    // open one is closed.
    if (!handled) {
        if (info_timer_) info_timer_->Stop();
        close_Info();
        if (tip_ && tip_->window() != nullptr && tip_->window()->isVisible()) {
            tip_->DestroyTip();
            tip_.reset();
        }
    }
    if (changed) invalidate();
    return changed;
}

void CQvMenu_Node::on_InfoTimer() {
    // Stopping the timer first makes it fire once per start.
    if (info_timer_) info_timer_->Stop();
    if (info_url_.empty()) return;
    info_shown_ = true;
    QvInfoDialog::Instance()->setinfo(info_url_, L"", info_rect_);
}

void CQvMenu_Node::close_Info() {
    if (info_timer_) info_timer_->Stop();
    // Only a pop-up this node opened: asking for the instance would make one.
    if (!info_shown_) return;
    // The flag is cleared before the request, so repeated mouse moves post a single close message.
    info_shown_ = false;
    QvInfoDialog* info = QvInfoDialog::Instance();
    if (info->exists() && info->isVisible()) plat::post(info->handle(), plat::WM_CLOSE);
}

void CQvMenu_Node::set_Entries(int kind, const std::vector<stMenuItem>& entries) {
    // Recorded even for nodes that are not lists, because the index name handler reads the kind on
    // any node.
    list_kind = kind;
    if (!(type_ & kMenuList)) return;
    // The new items have empty rectangles until the next layout.
    items_.clear();
    entries_ = entries;
    for (const auto& entry : entries_) {
        auto item = std::make_unique<CQvMenu_Item>(type_, 2, wnd_, entry.name);
        item->set_Colors(colors_);
        item->is_new = owner_ != nullptr && owner_->is_NewIndex(kind, entry.name);
        if (item->is_new) {
            item->blink_phase = true;
            // A new entry that was already seen keeps its new mark but does not blink.
            if (!is_Seen(kind, entry.name)) item->set_Blink(true);
        }
        items_.push_back(std::move(item));
    }
}

bool CQvMenu_Node::is_Seen(int kind, const std::wstring& name) const {
    return (kind == 1 ? seen1_ : seen2_).find(name) != std::wstring::npos;
}

void CQvMenu_Node::mark_Seen(int index) {
    if (!(type_ & kMenuList) || index < 0 || static_cast<std::size_t>(index) >= items_.size()) return;
    CQvMenu_Item& item = *items_[index];
    // Blinking must stop before the list is stored, since store_SeenList takes every item that is
    // not blinking as seen.
    item.set_Blink(false);
    store_SeenList(list_kind);
    if (owner_ != nullptr) owner_->close_Notice(item.get_Caption());
}

void CQvMenu_Node::store_SeenList(int kind) {
    // Only kinds 1 and 2 have a seen list, and it can be rebuilt only while that kind is the one
    // displayed.
    if (kind != list_kind || (kind != 1 && kind != 2)) return;
    std::wstring seen;
    for (const auto& item : items_) {
        if (item->get_Caption().empty()) break;
        // The list is built anew from the current items, so names no longer offered drop out. With
        // A not new, B blinking and C just clicked, the result is "A,C,".
        if (!item->blinking) seen += item->get_Caption() + L",";
    }
    (kind == 1 ? seen1_ : seen2_) = seen;
}

CQvMenu_Item* CQvMenu_Node::find_Item(const std::wstring& caption) const {
    // The list node answers too: the notice bubble points at its entries.
    if (!(type_ & (kMenuTab | kMenuList)) || items_.empty()) return nullptr;
    for (const auto& item : items_)
        if (item->get_Caption() == caption) return item.get();
    return nullptr;
}

void CQvMenu_Node::hide_Tip() {
    if (tip_) tip_->HideTip();
}
