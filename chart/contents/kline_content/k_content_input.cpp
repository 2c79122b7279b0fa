// The K-line content's input: mouse and keys of the page window, command
// numbers and private messages with two parameters.
#include <algorithm>
#include <cwchar>
#include <cwctype>

#include "chart/chart_ids.h"
#include "chart/drawtools/draw_line_serialize.h"
#include "chart/drawtools/draw_line_signals.h"
#include "chart/drawtools/draw_line_tools.h"
#include "chart_data_api.h"
#include "chart_messages.h"
#include "explain_dialog.h"
#include "graph_setting.h"
#include "k_content.h"
#include "owned_messages.h"
#include "panelmanager/auto_share_request.h"
#include "panelmanager/panel_codes.h"
#include "ui/cursor.h"
#include "ui/input.h"
#include "ui/message.h"
#include "ui/message_ids.h"
#include "ui/window.h"
#include "view_messages.h"

namespace {

constexpr unsigned kKeyAltFlag = 0x2000;  // the Alt bit of a key message's flags
constexpr int kVkTab = 9, kVkEnter = 13, kVkEscape = 27, kVkPageUp = 33, kVkPageDown = 34, kVkEnd = 35,
              kVkDown = 40, kVkDelete = 46, kVkF5 = 116, kVkF8 = 119, kVkF10 = 121, kVkF24 = 135;
constexpr std::int64_t kKDividedTime = 19700101080000000LL;

// Alt counts as held if either the message's flag or the present key state says so, which covers
// messages that come without the flag.
bool kAltHeld(unsigned flags) { return (flags & kKeyAltFlag) != 0 || plat::isKeyDown(plat::VK_MENU); }
bool kCtrlHeld() { return plat::isKeyDown(plat::VK_CONTROL); }

// A decimal number in a wide text; nothing for a null, empty or non-numeric
// text, so a malformed message changes nothing.
bool kParseNumber(plat::LParam text, int& out) {
    const auto* s = reinterpret_cast<const wchar_t*>(text);
    if (s == nullptr) return false;
    while (std::iswspace(*s)) ++s;
    if (*s == L'\0') return false;
    wchar_t* end = nullptr;
    // The whole text must be one number: " 12 " gives 12, while "12a" stops at the letter and
    // fails. A number too long for wcstol comes back as the limit of long, which the range test
    // below rejects. `out` is written only on success.
    const long value = std::wcstol(s, &end, 10);
    if (end == s) return false;
    while (std::iswspace(*end)) ++end;
    if (*end != L'\0' || value < -1000000 || value > 1000000) return false;
    out = static_cast<int>(value);
    return true;
}

}  // namespace

// Offers a message to the main block first and then to the panes until one takes it. Any answer
// but -1 from the main block ends the search. Among the panes, `until_zero` asks for an answer of
// exactly 0; otherwise anything but -1 will do. If nobody stops it, the last answer comes back.
int CK_Content::offer_Blocks(int code, const WINDOWS_MSG& msg, bool until_zero) {
    int answer = block_->DealStandardMessage(code, msg);
    if (answer != -1) return answer;
    for (auto& pane : panes_) {
        answer = pane->DealStandardMessage(code, msg);
        if (until_zero ? answer == 0 : answer != -1) return answer;
    }
    return answer;
}

// Unlike offer_Blocks, this reaches every block whatever the others answer; 0 means at least one
// took the message, -1 that none did.
int CK_Content::all_Blocks_Standard(int code, const WINDOWS_MSG& msg) {
    int answer = block_->DealStandardMessage(code, msg);
    for (auto& pane : panes_)
        if (pane->DealStandardMessage(code, msg) != -1) answer = 0;
    return answer == -1 ? -1 : 0;
}

// Every block gets the message and their answers are dropped: the result is -1 in every case.
int CK_Content::all_Blocks_Customized(int code, plat::WParam w, plat::LParam l) {
    if (!block_) return -1;
    block_->DealCustomizedMessage(code, static_cast<std::intptr_t>(w), l);
    for (auto& pane : panes_) pane->DealCustomizedMessage(code, static_cast<std::intptr_t>(w), l);
    return -1;
}

// The panes are asked only when the main block declines, and the first pane that answers 0 ends
// the round.
int CK_Content::to_Blocks_Command(int code) {
    if (!block_) return -1;
    int answer = block_->DealCommandMessage(code);
    if (answer == -1)
        for (auto& pane : panes_)
            if ((answer = pane->DealCommandMessage(code)) == 0) break;
    return answer;
}

int CK_Content::DealStandardMessage(int code, WINDOWS_MSG msg) {
    // Nothing is handled before data is shown. The helpers called from here, such as offer_Blocks,
    // key_Message and delete_Key, use block_ without testing it and rely on this check.
    if (!data_shown_ || !block_) return -1;
    const plat::Point p{msg.x, msg.y};
    const bool in_rect = rect.contains(p);
    const bool in_k = k_part_.contains(p);
    const unsigned flags = static_cast<unsigned>(msg.nFlags);
    switch (code) {
    case UM_LBUTTONDOWN:
        if (!in_rect) return -1;
        // A press inside the content but outside the chart part is taken and does nothing; the
        // indicator menu acts on the release.
        if (!in_k) return 0;
        LButtonDown(flags, p);
        offer_Blocks(code, msg, true);
        invalidate(rect);
        return 0;
    case UM_LBUTTONUP:
        if (!in_rect) return -1;
        if (!in_k) {
            kmenu_LButtonUp(p);
            return 0;
        }
        LButtonUp(flags, p);
        offer_Blocks(code, msg, true);
        return 0;
    case UM_LBUTTONDBLCLK:
        if (!in_k) return -1;
        // The blocks come first; the content's own double click runs only when all of them
        // decline.
        if (offer_Blocks(code, msg, false) == -1) LButtonDblClk(flags, p);
        return 0;
    case UM_RBUTTONDOWN:
        if (!in_k) return -1;
        // The right press selects the pane under the pointer, or none over the main chart.
        // DealCommandMessage later sends the indicator commands to that selection.
        selected_ = -1;
        for (std::size_t i = 0; i < panes_.size(); ++i)
            if (panes_[i]->block_rect.contains(p)) selected_ = static_cast<int>(i);
        invalidate(k_part_);
        block_->DealStandardMessage(code, msg);
        for (auto& pane : panes_) pane->DealStandardMessage(code, msg);
        return 1;
    case UM_RBUTTONUP:
        if (!in_k) return -1;
        if (offer_Blocks(code, msg, false) == -1) RButtonUp(flags, p);
        return -1;
    case UM_MOUSEMOVE:
        // Set before the rectangle test, so that a move out of the content also clears it;
        // on_DataComing reads it to decide whether the date tag should follow.
        pointer_in_chart_ = in_k;
        if (!in_rect) return -1;
        if (in_k) {
            if (axis_) axis_->on_MouseMove(p.x, p.y);
            // With the cross-hair on, every block needs the move to draw its part of the lines.
            // Without it the first block that takes the move ends the round, and the border check
            // in MouseMove runs only if none did.
            if (block_->cross_hair_on) {
                block_->DealStandardMessage(code, msg);
                for (auto& pane : panes_) pane->DealStandardMessage(code, msg);
            } else if (offer_Blocks(code, msg, false) == -1) {
                MouseMove(flags, p);
            }
            if (row_) row_->on_MouseMove(p);
        }
        kmenu_MouseMove(p);
        return 0;
    case UM_MOUSEWHEEL:
        // Only the low 16 bits of the wheel value count, read as signed: 0x0078 is 120 and steps
        // back through the list like Page Up, 0xFF88 is -120 and steps forward like Page Down.
        process_ChangeStockId(static_cast<std::int16_t>(msg.nDelta & 0xFFFF) > 0 ? kVkPageUp : kVkPageDown);
        return -1;
    case UM_KEYDOWN:
        // The content's own keys (Alt+digits, Enter, page keys, Ctrl
        // combinations, periods) act when the key is released.
        if (msg.nChar == kVkTab || (msg.nChar >= kVkEnd && msg.nChar <= kVkDown)) return key_Message(code, msg);
        return -1;
    case UM_KEYUP:
        // The cursor keys have already acted on the key press; handling the release too would move
        // the cursor twice.
        if (msg.nChar >= kVkEnd && msg.nChar <= kVkDown) return -1;
        if (msg.nChar == kVkDelete || msg.nChar == kVkEscape) return delete_Key(code, msg);
        return key_Message(code, msg);
    case UM_MOUSELEAVE: {
        // The date tag goes with the pointer; the key cursor keeps its own.
        pointer_in_chart_ = false;
        if (axis_ && !block_->cross_hair_on) axis_->hide_CursorLabel();
        const int answer = all_Blocks_Standard(code, msg);
        // A border drag does not outlive the pointer's leaving the window.
        border_drag_ = false;
        kmenu_MouseLeave();
        if (row_) row_->on_MouseLeave(p);
        return answer;
    }
    default:
        return all_Blocks_Standard(code, msg);
    }
}

// The content's own shortcuts come first. If KeyDown leaves the key alone, the main block decides:
// when it declines, the panes never see the key.
int CK_Content::key_Message(int code, const WINDOWS_MSG& msg) {
    if (KeyDown(static_cast<unsigned>(msg.nChar), static_cast<unsigned>(msg.nRepCnt), static_cast<unsigned>(msg.nFlags)))
        return 0;
    if (block_->DealStandardMessage(code, msg) == -1) return -1;
    for (auto& pane : panes_) pane->DealStandardMessage(code, msg);
    if (axis_) {
        // The axis is moved last because it takes the cursor point from the main block, which has
        // just handled the key.
        const plat::Point at = block_->get_CursorPoint();
        axis_->on_KeyMove(at.x, at.y);
    }
    return 0;
}

// One target per key press, in this order: the selected pane, a selected overlay, the main block.
// A non-zero answer from remove_SelectedOverlay means the key is used up.
int CK_Content::delete_Key(int code, const WINDOWS_MSG& msg) {
    if (selected_ >= 0 && selected_ < static_cast<int>(panes_.size()))
        return panes_[static_cast<std::size_t>(selected_)]->DealStandardMessage(code, msg);
    if (remove_SelectedOverlay() != 0) return 0;
    return block_->DealStandardMessage(code, msg);
}

// Tests a pane's close button, then a border to drag, and last selects the pane under the pointer.
// A true result means the press was used for one of the first two, and the selection step is
// skipped.
bool CK_Content::LButtonDown(unsigned, plat::Point p) {
    if (close_IndexBlock(p)) {
        delete_Block(static_cast<unsigned>(selected_));
        --selected_;
        return true;
    }
    // No border can be taken while the cross-hair is on. border_index_ remembers which border was
    // hit for the whole drag.
    if (!block_->cross_hair_on && (border_index_ = is_pointOnBolder(p)) != -1) {
        if (parentWnd != nullptr) {
            // The capture keeps mouse messages coming to this window during the drag; LButtonUp
            // gives it back.
            parentWnd->setCapture();
            parentWnd->setCursor(plat::Cursor::standard(plat::IDC_SIZENS));
        }
        border_drag_ = true;
        return true;
    }
    selected_ = -1;
    for (std::size_t i = 0; i < panes_.size(); ++i)
        if (panes_[i]->block_rect.contains(p)) {
            selected_ = static_cast<int>(i);
            break;
        }
    invalidate(k_part_);
    return false;
}

// The end of a drag is handled alone, so the same release cannot also press a button in the row.
bool CK_Content::LButtonUp(unsigned, plat::Point p) {
    if (border_drag_) {
        border_drag_ = false;
        plat::Window::releaseCapture();
        return true;
    }
    if (row_ && row_->visible()) {
        int part = 0;
        // The button row acts on the release, though its method is named for the press; -1 means
        // no button was hit.
        const int id = row_->on_LButtonDown(p, part);
        if (id != -1) process_btn_grp_opt(id, part);
    }
    return false;
}

bool CK_Content::MouseMove(unsigned flags, plat::Point p) {
    if (flags == 2) return false;
    // A running drag goes before the border test, which would overwrite border_index_ as soon as
    // the pointer left the border's hit zone.
    if (border_drag_) {
        processResetGraphSize(p);
        return true;
    }
    border_index_ = is_pointOnBolder(p);
    if (border_index_ != -1) {
        if (parentWnd != nullptr) parentWnd->setCursor(plat::Cursor::standard(plat::IDC_SIZENS));
        return true;
    }
    return false;
}

// In a large graph a double click maximizes the selected pane. In a small one it sends the host a
// key, F5 or F24 depending on type_DblClk. While a drawing is being started the click is left
// alone.
bool CK_Content::LButtonDblClk(unsigned, plat::Point) {
    if (block_->drawing_state == DRAW_STATE_BEGIN) return false;
    if (props_->large_Graph != 0) {
        if (selected_ >= 0) maximize_Block(static_cast<unsigned>(selected_));
        return true;
    }
    if (props_->type_DblClk == 0) {
        // The present indicators are put into the shared settings before the key goes out, so the
        // layout is already there when the host acts on it.
        auto& pending = CGraphSetting::instance().pending_layout;
        pending.pending = true;
        pending.main_indicator = props_->Index_M;
        pending.panes = props_->Index_S;
    }
    post_Host(plat::WM_KEYUP, props_->type_DblClk != 0 ? kVkF5 : kVkF24, 0);
    return true;
}

// True means the key is used up and key_Message passes it to no block; false lets the main block
// have it.
bool CK_Content::KeyDown(unsigned key, unsigned, unsigned flags) {
    if ((key >= '1' && key <= '9') || (key >= 97 && key <= 105)) {
        if (!kAltHeld(flags)) return false;
        // Both digit rows map to the same argument: Alt+1 gives 0 and Alt+9 gives 8, whether typed
        // above the letters or on the number pad.
        add_Block(key >= 97 ? key - 97 : key - '1');
        return true;
    }
    switch (key) {
    case kVkEnter:
        post_Host(plat::WM_KEYUP, kVkF5, 0);
        return true;
    case kVkPageUp:
    case kVkPageDown:
        // Returns false although the commodity has been switched, so the blocks also get the page
        // key.
        process_ChangeStockId(static_cast<int>(key));
        return false;
    case 'B':
        // Works as a toggle: if the chart is already in backward mode, the same keys go back to 0,
        // otherwise to 2. The key counts as used even without Ctrl.
        if (kCtrlHeld()) change_Divided(get_typeDivided() == DIVIDED_BACKWARD ? 0 : 2);
        return true;
    case 'V':
    case 118:
        if (kCtrlHeld()) change_Divided(get_typeDivided() == DIVIDED_FORWARD ? 0 : 1);
        return true;
    case 'G':
        if (kCtrlHeld()) remove_AllOverlays();
        return true;
    case kVkF8:
    case 219:
        loop_ChangeTimeUnit(true);
        return true;
    case 221:
        loop_ChangeTimeUnit(false);
        return true;
    case 191:
        return !panes_.empty();
    default:
        return false;
    }
}

// Steps to the neighbouring commodity in the list of the current block. Nothing changes if the
// list is missing or empty or does not hold the commodity on show. The new bars are not fetched
// here; the host is told instead.
void CK_Content::process_ChangeStockId(int key) {
    if ((key != kVkPageUp && key != kVkPageDown) || main_Data() == nullptr) return;
    const auto& fetch = chartDataApi().fetchBlockCommodity;
    const auto list = fetch ? fetch({goods.block_id}) : nullptr;
    if (!list || list->empty()) return;
    const auto it = std::find(list->begin(), list->end(), main_Data()->get_StockId());
    if (it == list->end()) return;
    const std::size_t n = list->size();
    const std::size_t at = static_cast<std::size_t>(it - list->begin());
    // The list is a ring. With three entries, Page Up at position 0 gives 2 and Page Down at
    // position 2 gives 0.
    const std::size_t next = key == kVkPageUp ? (at == 0 ? n - 1 : at - 1) : (at + 1 == n ? 0 : at + 1);
    goods.goods_id = (*list)[next];
    if (parentWnd == nullptr) return;
    // The host takes the record from the process's registry and frees it.
    auto request = std::make_unique<qvpanel::StockChangeRecord>();
    request->goods = goods.goods_id;
    request->period = static_cast<std::int32_t>(get_timeUnit());
    request->flag = static_cast<std::uint8_t>(props_->ModifyShare ? 1 : 0);
    request->block = goods.block_id;
    qvpanel::OwnedRecords<qvpanel::StockChangeRecord>::Post(parentWnd->handle(), UM_CHANGESTOCKID,
                                                            std::move(request), goods.block_id);
}

// Mode 0 is none, 1 forward and 2 backward. The bars are refreshed before any block recomputes,
// and the main block goes before the panes. Analysis panes are left out.
void CK_Content::change_Divided(int mode) {
    if (!block_) return;
    if (CK_Data* data = main_Data()) {
        // The bars are fetched again in the new mode.
        data->set_DividedInfo(stDividedInfo_T{kKDividedTime, mode});
        block_->main_graph()->refresh(false);
    }
    block_->update_Graphs();
    for (std::size_t i = 0; i < panes_.size(); ++i)
        if (!is_AnalysisPane(i)) panes_[i]->update_Graphs();
    invalidate(rect);
}

int CK_Content::DealCommandMessage(int code) {
    if (!block_) return -1;
    // Goes to every block; the remaining commands below end at a single target or at the first
    // block that takes them.
    if (code == kcontent::UM_GRAPHINSPECT) {
        block_->DealCommandMessage(code);
        for (auto& pane : panes_) pane->DealCommandMessage(code);
        return -1;
    }
    // The position within the range is the argument for add_Block, in the same way as the
    // Alt+digit keys pass theirs.
    if (code >= chart::kCmdPanesFirst && code <= chart::kCmdPanesLast) {
        add_Block(static_cast<unsigned>(code - chart::kCmdPanesFirst));
        return 0;
    }
    switch (code) {
    case ID_OPEN_STOCK:
        post_Host(plat::WM_KEYUP, kVkF5, 0);
        return 0;
    case ID_COMPANY_INFO:
        post_Host(plat::WM_KEYUP, kVkF10, 0);
        return 0;
    case chart::kCmdAddFirstGroup:
        return on_AddFirstSelfBlock();
    case chart::kCmdDividedNone:
    case chart::kCmdDividedForward:
    case chart::kCmdDividedBackward:
        // Relies on the three commands following each other in the order none, forward, backward,
        // so that the difference is the mode 0, 1 or 2.
        change_Divided(code - chart::kCmdDividedNone);
        kmenu_InvalidateRows();
        invalidate(rect);
        return -1;
    case chart::kCmdRemoveOverlays:
        remove_AllOverlays();
        return -1;
    case chart::kCmdIndicatorNote:
    case chart::kCmdIndicatorParams:
    case chart::kCmdIndicatorEdit:
    case chart::kCmdFavoriteIndicator:
        // The indicator commands act on the selected pane, or on the main block when no pane is
        // selected.
        if (selected_ >= 0 && selected_ < static_cast<int>(panes_.size()))
            panes_[static_cast<std::size_t>(selected_)]->DealCommandMessage(code);
        else
            block_->DealCommandMessage(code);
        // The menu's list is read again only after the block has handled the command, so it can
        // show the new set of favourites.
        if (code == chart::kCmdFavoriteIndicator) kmenu_RefreshIndexList();
        return -1;
    case chart::kCmdHideLinesCell:
        if (const CK_Data* data = main_Data()) {
            auto& store = CDrawLineSerialize::instance();
            // The stored state is flipped per commodity and period, and the tools get the old
            // state: if the lines were shown, set_Mode receives true. The blocks hear the command
            // last, when the store already holds the new state.
            const bool shown = store.is_show(data->get_StockId(), data->get_Period());
            store.show_hide(data->get_StockId(), data->get_Period(), !shown);
            CDrawLineTools::instance().set_Mode(shown);
        }
        to_Blocks_Command(code);
        return -1;
    default:
        to_Blocks_Command(code);
        return -1;
    }
}

// lparam packs the period into its high 16 bits and the commodity into its low 16. Commodity 70001
// in period 5 arrives as 5 * 65536 + 4465, and 70001 cut to 16 bits is 4465 as well, so it
// matches.
void CK_Content::on_DataComing(plat::WParam wparam, plat::LParam lparam) {
    const CK_Data* data = main_Data();
    if (data == nullptr) return;
    const std::uint32_t id16 = static_cast<std::uint32_t>(lparam) & 0xFFFF;
    const int period = static_cast<int>((static_cast<std::uint32_t>(lparam) >> 16) & 0xFFFF);
    // Only the low 16 bits of the id travel: both sides are compared on them.
    bool for_main = false;
    if (period == static_cast<int>(data->get_Period())) {
        if ((data->get_StockId() & 0xFFFF) == id16) for_main = true;
        // Data for a commodity in the main block's own list counts too, even when it is not the
        // main one. The period has to match in either case.
        for (int id : block_->get_ModalDataList())
            if ((static_cast<std::uint32_t>(id) & 0xFFFF) == id16) for_main = true;
    }
    if (for_main) {
        block_->DealCustomizedMessage(UM_KDATACOMING, static_cast<std::intptr_t>(wparam), lparam);
        for (std::size_t i = 0; i < panes_.size(); ++i)
            if (!is_AnalysisPane(i))
                panes_[i]->DealCustomizedMessage(UM_KDATACOMING, static_cast<std::intptr_t>(wparam), lparam);
        // The date tag follows the cursor where it is (the cross-hair or the
        // pointer over the chart), not the newest bar: a chart nobody points
        // at keeps its axis labels free, and the pointer's tag stays on the
        // bar under it.
        if (axis_ && (pointer_in_chart_ || block_->cross_hair_on)) {
            const plat::Point at = block_->get_CursorPoint();
            // A cursor point outside the chart part is not handed to the axis, which then keeps
            // its present state.
            if (k_part_.contains(at)) axis_->set_CursorPos(at.x, at.y);
        }
    }
}

// Number ranges are tested first, then single messages; whatever is left goes to all blocks. The
// answer is 0 or -1 depending on the case, and several cases return -1 although they did their
// work.
int CK_Content::DealCustomizedMessage(int code, MSG_PARAM param) {
    if (!data_shown_ || !block_) return -1;
    const plat::WParam w = param.wParam;
    const plat::LParam l = param.lParam;
    int number = 0;
    if (code >= UM_CHANGETIMEUNITRNG && code <= UM_CHANGETIMEUNITRNGEND) {
        // The offset into the range is the period itself. The period is set before the fetch here
        // and in the two other cases that change it.
        set_TimeUnit(static_cast<eTimePeriod_T>(code - UM_CHANGETIMEUNITRNG));
        fetch_Data(goods.goods_id);
        invalidate(rect);
        return 0;
    }
    if (code >= UM_CHANGEIDXRNG && code <= UM_CHANGEIDXRNGEND)
        return on_IndexListEntry(code - UM_CHANGEIDXRNG, param);
    // The rest of the active content's range, and the first message of every
    // content's, go to all blocks.
    if (code > UM_APPENDIDXRNG && code <= UM_ALLBEGIN) return all_Blocks_Customized(code, w, l);
    if (code >= ID_ADD_SELFBLOCK_FIRST && code <= ID_ADD_SELFBLOCK_LAST) return on_SelfBlockMessage(code);
    switch (code) {
    case UM_CHANGEBLOCKNUM:
        // A text that is not a number changes nothing.
        if (kParseNumber(l, number) && number >= 0 && number <= kcontent::kMaxPanes)
            add_Block(static_cast<unsigned>(number));
        return 0;
    case UM_CHANGEIDXNAME:
        return on_ChangeIndexName(param);
    case UM_CHANGETIMEUNIT:
        if (kParseNumber(l, number) && number >= 0) {
            set_TimeUnit(static_cast<eTimePeriod_T>(number));
            fetch_Data(goods.goods_id);
            invalidate(rect);
        }
        return 0;
    case UM_CHANGEDIVIDTYPE:
        if (kParseNumber(l, number) && number >= 0 && number <= 2) {
            change_Divided(number);
            invalidate(rect);
        }
        return 0;
    case UM_APPENDIDXRNG:
        return on_AppendIndex();
    case UM_KDATACOMING:
        on_DataComing(w, l);
        return -1;
    // Takes over the commodity (wParam) and its block (lParam). goods is filled in first, because
    // the fetch, the share step and the notification all work from it.
    case UM_ANSWERCHANGE:
        goods.goods_id = static_cast<std::uint32_t>(w);
        goods.block_id = static_cast<std::uint32_t>(l);
        fetch_Data(goods.goods_id);
        modify_Share(goods.goods_id);
        Notify(goods);
        invalidate(rect);
        return -1;
    case UM_BREAKEVENDATACOMING:
        for (auto& pane : panes_)
            if (pane->get_BlockName() == L"机构筹码" || is_AnalysisName(pane->get_BlockName()))
                pane->DealCustomizedMessage(code, static_cast<std::intptr_t>(w), l);
        // The rating graph of the main block takes its documents here too.
        if (block_) block_->DealCustomizedMessage(code, static_cast<std::intptr_t>(w), l);
        return -1;
    case UM_CLOSENOTICE:
        kmenu_ShowNextNotice();
        return -1;
    case UM_AUTOSHARE: {
        // The view's record, which it frees once every content has seen it.
        if (const auto* record = reinterpret_cast<const AutoShareRequest*>(l)) {
            // The values are copied to locals, so whatever cut_photoK does with them leaves the
            // record as it was for the other contents that read it.
            std::int64_t start = record->third, end = record->fourth;
            double rise = record->sixth;
            cut_photoK(record->commodityId, record->formulaId, start, end, record->fifth, rise);
        }
        return -1;
    }
    case UM_EXPLAINDIALOG: {
        // 解盘: the explanation pop-up of the shown indicators, at the main
        // block's top-right corner inside the price scale.
        CExplainDialog& explain = CExplainDialog::instance();
        if (explain.isVisible()) {
            explain.hide_Dialog();
        } else if (parentWnd != nullptr) {
            // The width of the price scale is taken off the right edge, so the pop-up starts left
            // of the scale, and the point is turned into screen coordinates.
            const int scale = CGraphSetting::instance().get_AxisTextWidth(parentWnd, 0);
            explain.show_At(parentWnd->clientToScreen(
                plat::Point{block_->block_rect.right - scale, block_->block_rect.top}));
        }
        invalidate(rect);
        return 0;
    }
    case UM_ANALYSISCONTROL:
        analysis_ControlStock();
        return -1;
    case UM_ANALYSISFINANCIAL:
        analysis_Financial();
        return -1;
    case UM_ORGRATING:
        block_->DealCustomizedMessage(code, static_cast<std::intptr_t>(w), l);
        invalidate(rect);
        return 0;
    case UM_RELAYSINGLE: {
        const int c = static_cast<int>(w);
        int period = 0;
        // Codes 96 to 100 give periods 1 to 5, codes 91 to 95 give 6 to 10, and 910 gives 5 as
        // well: 97 becomes 2, 92 becomes 7. Any other code leaves the chart alone.
        if (c >= 96 && c <= 100)
            period = c - 95;
        else if (c >= 91 && c <= 95)
            period = c - 85;
        else if (c == 910)
            period = 5;
        else
            return -1;
        set_TimeUnit(static_cast<eTimePeriod_T>(period));
        fetch_Data(goods.goods_id);
        invalidate(rect);
        return 0;
    }
    case UM_OVERLAYPICKER:
        show_Picker(static_cast<int>(l), static_cast<int>(w));
        return -1;
    case UM_DRAWTOOLBAR:
        if (parentWnd != nullptr) {
            auto& tools = CDrawLineTools::instance();
            // The tools are created here only for a large graph and only if there is no window
            // yet; an existing one is just moved. lParam is the x and wParam the y of the point,
            // in client coordinates.
            if (props_->large_Graph != 0 && tools.window() == nullptr) tools.create_Tools(0, parentWnd, kToolHostKLine);
            const plat::Point at = parentWnd->clientToScreen(plat::Point{static_cast<int>(l) + 1, static_cast<int>(w)});
            tools.set_Position(false, at.x, at.y);
        }
        return -1;
    case UM_CLOUDREMINDER:
        if (const auto* name = reinterpret_cast<const wchar_t*>(l)) kmenu_IndexNotice(w, name);
        return -1;
    case UM_DRAWTOOLGROUP:
        // Text that is not a number leaves the tools and drawline_type_ unchanged. Unlike
        // UM_DRAWTOOLBAR, this calls create_Tools even when a tool window exists, since the group
        // may differ.
        if (kParseNumber(l, number) && parentWnd != nullptr) {
            auto& tools = CDrawLineTools::instance();
            if (props_->large_Graph != 0) tools.create_Tools(number, parentWnd, kToolHostKLine);
            const plat::Point at = parentWnd->clientToScreen(plat::Point{rect.left + 10, rect.top + 40});
            tools.set_Position(false, at.x, at.y);
            drawline_type_ = number;
            invalidate(rect);
        }
        return 0;
    case UM_PHOTOGRAPH:
        if (parentWnd != nullptr) {
            // The content is repainted at once, before Photograph runs, so that a change still
            // waiting to be drawn is on the page by then.
            parentWnd->invalidate(rect);
            parentWnd->update();
        }
        Photograph();
        return -1;
    case UM_AUTOCHANGEGROUP: {
        auto& setting = CGraphSetting::instance();
        // The setting is flipped first, because change_IndexGroup() checks it and would return at
        // once. Switching it off leaves the present group in place.
        setting.auto_change_group = !setting.auto_change_group;
        if (setting.auto_change_group) change_IndexGroup();
        return -1;
    }
    case UM_INSTITUTIONCHIPS:
        // Takes the ordinary route by name, so nothing happens if the formula tree does not hold
        // this formula.
        change_Index(L"机构筹码", L"");
        return 0;
    default:
        return all_Blocks_Customized(code, w, l);
    }
}
