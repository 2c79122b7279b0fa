// The K-line block's commands: the content's private messages, the menu and
// tool-bar commands, and the minute dialog of a day.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

#include "axis_draw.h"
#include "chart/chart_ids.h"
#include "chart/drawtools/draw_line_tools.h"
#include "chart/drawtools/draw_line_ui.h"
#include "chart_content_data.h"
#include "chart_messages.h"
#include "datahelpers/qvtime.h"
#include "explain_dialog.h"
#include "graph_setting.h"
#include "info_mine.h"
#include "k_data.h"
#include "kline_block.h"
#include "kline_block_hooks.h"
#include "kline_block_parts.h"
#include "panel_codes.h"
#include "pro_sticks_data.h"
#include "quantcore/data/cloud/cloud_index_group_mgr.h"
#include "quantcore/store/favorite_formula.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_tree.h"
#include "qvcontent.h"
#include "qvutility.h"
#include "self_graph_data.h"
#include "signal_area.h"
#include "theme.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/window.h"
#include "view_messages.h"

namespace {

// The ids are brought in from chart under short names; DealCommandMessage tests kCmdAxisNumeric to
// kCmdAxisLog as a range and counts from the first, so those two must keep their order.
constexpr int kCmdExport = chart::kCmdExport;
constexpr int kCmdRangeZoom = chart::kCmdRangeZoom;
constexpr int kCmdProSticks = chart::kCmdProSticks;
constexpr int kCmdDeleteTradingSystem = chart::kCmdDeleteTradingSystem;
constexpr int kCmdDeleteCondition = chart::kCmdDeleteCondition;
constexpr int kCmdDeleteCloud = chart::kCmdDeleteCloud;
constexpr int kCmdFavorite = chart::kCmdFavoriteIndicator;
constexpr int kCmdHideLinesCell = chart::kCmdHideLinesCell;
constexpr int kCmdAxisNumeric = chart::kCmdAxisNumeric;
constexpr int kCmdAxisLog = chart::kCmdAxisLog;
constexpr int kCmdFollowK = chart::kCmdFollowK;
constexpr int kCmdSignalArea = chart::kCmdSignalArea;
constexpr int kCmdGraphInspect = chart::kCmdGraphInspect;

}  // namespace

// Sorts a message by kind and returns -1 on every path, so the answer does not tell the caller
// whether it was used. The named messages are tried first; what remains must be UM_KDATACOMING,
// whose lparam names the goods and whose wparam says what arrived.
int CK_Block::DealCustomizedMessage(int message, std::intptr_t wparam, std::intptr_t lparam) {
    if (!main_) return -1;
    if (message == UM_CHANGEIDXNAME) {
        // Both parameters carry pointers to wide strings, so the sender must keep them alive for
        // the whole call. A null group becomes an empty one, which sends the lookup to the formula
        // tree instead of the cloud groups.
        const auto* name = reinterpret_cast<const wchar_t*>(lparam);
        const auto* group = reinterpret_cast<const wchar_t*>(wparam);
        if (name != nullptr && *name != L'\0') {
            add_MainIndex(name, group != nullptr ? group : L"");
            if (inspect_) inspect_->update_Values();
            if (host_ != nullptr && legend_) host_->invalidate(legend_->get_Rect());
        }
        return -1;
    }
    if (message == UM_ORGRATING) {
        if (period_ == PERIOD_DAY) toggle_RatingGraph();
        return -1;
    }
    if (message == UM_BREAKEVENDATACOMING) {
        if (rating_) rating_->take_Data(wparam);
        return -1;
    }
    if (message == UM_MINUTEDAYMOVE) {
        const CK_Data* data = main_->data();
        if (data == nullptr || data->get_Count() <= 0) return -1;
        // wparam counts from the first shown bar: with first index 100, a 5 means bar 105. The
        // result is held within 1 to count - 1, so with 103 bars it becomes 102; bar 0 is reached
        // only when it is the only bar.
        int index = data->get_FirstIndex() + static_cast<int>(wparam);
        if (index < 1) index = 1;
        if (index >= data->get_Count()) index = data->get_Count() - 1;
        show_MinuteDay(index);
        return -1;
    }
    if (message != static_cast<int>(UM_KDATACOMING)) return -1;
    // Ids travel on their low 16 bits; a clash with another goods only costs a refresh.
    const std::uint32_t low16 = static_cast<std::uint32_t>(lparam) & 0xFFFF;
    // The loop does not return after a match, because the same goods may also be the main graph's
    // or be referred to by an indicator.
    for (auto& o : overlays_) {
        if ((o->data()->get_StockId() & 0xFFFF) != low16) continue;
        o->take_Data(static_cast<int>(wparam));
        update_Ranges();
    }
    // Bars of other goods can matter only to indicators that refer to them. The upper half of
    // lparam is the period: 0x00050123 gives id 0x0123 and period 5.
    if (low16 != (static_cast<std::uint32_t>(stock_id) & 0xFFFF)) {
        refresh_ReferringIndicators(low16, static_cast<int>((static_cast<std::uint32_t>(lparam) >> 16) & 0xFFFF));
        return -1;
    }
    // While a line is being drawn the bars stay as they are.
    if (drawing_state == DRAW_STATE_BEGIN) {
        // The arrival is left untaken by the main graph and only noted in update_pending. Overlays
        // have already taken theirs above.
        update_pending = true;
        return -1;
    }
    // This code and kProSticksArrived share wparam with the ordinary bar arrivals, so both must be
    // caught before main_->take_Data would read them as one.
    if (wparam == kMineTextArrived) {
        if (host_ != nullptr) host_->invalidate(block_rect);
        return -1;
    }
    if (wparam == kProSticksArrived) {
        // When the answer is not applied nothing has changed, so neither the Ichimoku formula nor
        // a repaint is run.
        if (pro_ && pro_->data()->apply_Answer()) {
            pro_->on_DataChanged(0);
            // The Ichimoku chart runs its formula once the series is in.
            if (CSelf_GraphCore* kinko = find_KinkoHyo()) kinko->update_Range();
            if (host_ != nullptr) host_->invalidate(block_rect);
        }
        return -1;
    }
    main_->take_Data(static_cast<int>(wparam));
    follow_Bars();
    if (inspect_) {
        // Older bars put the cursor bar elsewhere on the screen: the cross-hair follows it.
        const CK_Data* data = main_->data();
        // Only a wparam of 0 that answers a request for older bars takes this branch; other
        // arrivals just renew the values shown.
        if (wparam == 0 && data != nullptr && data->get_FetchRequest().older)
            cursor_Moved();
        else
            inspect_->update_Values();
    }
    if (host_ != nullptr) host_->invalidate(block_rect);
    return -1;
}

// Returns 0 only when the drawn lines took the command. The block's own commands fall through to
// -1 even after they have been carried out.
int CK_Block::DealCommandMessage(int id) {
    if (!main_) return -1;
    // The drawing tool bar's commands go to the drawn lines first.
    if (line_ui_->on_Command(id) == 0) {
        if (host_ != nullptr) host_->invalidate(block_rect, false);
        return 0;
    }
    if (id == kCmdGraphInspect) {
        switch_GraphInspect();
    } else if (id >= kCmdAxisNumeric && id <= kCmdAxisLog) {
        // The offset within the id range plus one is the axis kind, so kCmdAxisNumeric itself
        // gives 1 and the id after it 2.
        set_AxisKind(id - kCmdAxisNumeric + 1);
    } else if (id == kCmdSignalArea) {
        toggle_SignalArea();
    } else if (id == kCmdFollowK) {
        follow_k = !follow_k;
        // The switch is also written to the shared settings object as 1 or 0, so the choice
        // reaches beyond this block.
        CGraphSetting::instance().follow_k_value = follow_k ? 1 : 0;
        refresh_After_Change();
    } else if (id == kCmdExport) {
        main_->export_Data();
    } else if (id == kCmdProSticks) {
        // A false from delete_ProSticks means nothing was removed, and only then is one created;
        // that makes the command a toggle.
        if (!delete_ProSticks()) create_ProSticks();
    } else if (id == kCmdRangeZoom) {
        main_->zoom_Range();
        refresh_After_Change();
    } else if (id == kblock::kCmdDeleteIndicator) {
        // The indicator selected by the user comes first, then the one of kind 0. With neither,
        // the name stays empty and the command does nothing.
        std::wstring name = selected_Indicator();
        if (name.empty()) name = get_IndexName(0);
        if (!name.empty()) delete_Indicator(name);
    } else if (id == kCmdDeleteTradingSystem || id == kCmdDeleteCondition) {
        const std::wstring name = get_IndexName(id == kCmdDeleteTradingSystem ? 2 : 1);
        if (!name.empty()) delete_Indicator(name);
    } else if (id == kCmdDeleteCloud) {
        // Everything but the technical indicator goes, one at a time.
        const std::wstring keep = get_IndexName(0);
        // delete_Indicator erases from indicators_, which breaks the running iteration, so the
        // search starts afresh after each removal. With A kept and B and C beside it, the first
        // pass removes B, the second C, and the third finds nothing and ends the loop. A failed
        // removal ends it too. The name is copied because g dies with its graph.
        for (bool removed = true; removed;) {
            removed = false;
            for (const auto& g : indicators_) {
                const std::wstring name = g->data()->get_IndexName();
                if (name == keep) continue;
                removed = delete_Indicator(name);
                break;
            }
        }
    } else if (id >= kblock::kCmdFormulaNote && id <= kblock::kCmdFormulaEdit) {
        std::wstring name = selected_Indicator();
        if (name.empty()) name = get_IndexName(0);
        // The command id is handed on unchanged, and run_FormulaDialog chooses the dialog from it.
        if (!name.empty()) run_FormulaDialog(id, name);
    } else if (id == kCmdFavorite) {
        toggle_Favorite();
    }
    return -1;
}

// Without a registered function the dialog counts as hidden.
bool CK_Block::minute_Visible() const {
    const auto& visible = kline_BlockHooks().is_MinuteDialogVisible;
    return visible && visible(*this);
}

// Hands the dialog the bar's time and its place among the shown bars: index 105 with first index
// 100 gives position 5. main_ is used unchecked, so the caller must have made sure it exists.
void CK_Block::show_MinuteDay(int index) {
    const CK_Data* data = main_->data();
    const auto& show = kline_BlockHooks().show_MinuteDialog;
    if (!show || data == nullptr) return;
    show(*this, data->get_Int64Value(index, L"ShiJian"), data->get_Period(), index - data->get_FirstIndex());
}

// A line in progress blocks by itself, whatever tool is selected; a selected type of 0 means that
// none is picked.
bool CK_Block::tool_Blocks() const {
    // A picked drawing tool owns the keys and double clicks; the hide cell does not.
    const int selected = CDrawLineTools::instance().get_SelectedType();
    return drawing_state == DRAW_STATE_BEGIN || (selected != 0 && selected != kCmdHideLinesCell);
}
