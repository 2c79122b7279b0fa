/*
 * Runs one indicator block: its own indicator graph and those added later share a rectangle, a
 * legend, a value axis and a set of user-drawn lines. Nearly everything needs create_Graph to have
 * run; until then the handlers mostly return early. Changes of goods, period or formula pass
 * through update_Graphs, which reruns the formulas and copies each range into that graph's scale,
 * and then refresh_Block, which gives the drawn lines their coordinate mapping and invalidates the
 * block. Paint only reads the scales left by those steps. While a line is being drawn, the full
 * refresh is held back until the drawing ends.
 */
#include "index_block.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "axis_draw.h"
#include "chart/chart_ids.h"
#include "chart/drawtools/draw_line_ui.h"
#include "chart_messages.h"
#include "chart_values.h"
#include "datahelpers/qvtime.h"
#include "explain_dialog.h"
#include "graph_setting.h"
#include "k_data.h"
#include "kline_block_hooks.h"
#include "panel_codes.h"
#include "qvcontent.h"
#include "qvutility.h"
#include "self_graph_data.h"
#include "theme.h"
#include "time_chart_data.h"
#include "view_messages.h"

namespace {

// The time of a bar that has none (beyond the held bars).
constexpr std::int64_t kIndexOpenBoundTime = 30010101000000000LL;
// The data notification of a cross-hair moved by a key.
constexpr int kIndexCodeCursorMoved = 5;

}  // namespace

// The line tie keeps pointers to lines_ and to this block, so it must not outlive either.
CIndex_Block::CIndex_Block() : line_ui_(std::make_unique<CDrawLineUi>(&lines_, this)) {}

// Teardown runs from callers to callees: the line tie points into this block and the hooks capture
// `this`, so they go before the axis, which was built over the graph's data, and before the graphs
// themselves.
CIndex_Block::~CIndex_Block() {
    line_ui_.reset();
    line_hooks_.clear();
    data_connection_.disconnect();
    axis_.reset();
    // The legend holds the graphs' items; the graphs go first.
    added_.clear();
    graph_.reset();
    legend_.reset();
}

// The block's own graph comes first, then the added ones in the order they were added. The
// pointers are not owned, and delete_SelectedGraph makes the one it erases dangle, so the list is
// built anew for each use.
std::vector<CSelf_GraphCore*> CIndex_Block::all_Graphs() const {
    std::vector<CSelf_GraphCore*> graphs;
    if (graph_) graphs.push_back(graph_.get());
    for (const auto& g : added_) graphs.push_back(g.get());
    return graphs;
}

void CIndex_Block::repaint_Legend() {
    if (host_ == nullptr || !legend_) return;
    // Drawn at once so the values follow the cross-hair; the next paint
    // draws it again under the cross-hair.
    legend_->refresh();
    host_->invalidate(legend_->get_Rect(), false);
}

void CIndex_Block::create_Graph(plat::Window* host, CGraphBasicData* source, const std::wstring& name,
                                const std::wstring& group, TimeShareSourceHooks minutes) {
    if (host == nullptr) return;
    CBasic_Block::Create(host);
    source_ = source;
    minutes_ = std::move(minutes);
    line_ui_->wnd = host;
    // The indicator offers no snapping points: the point signal stays unanswered.
    line_hooks_.emplace_back(lines_.connect_AnchorSignal(
        [this](const CFeedport& in, CFeedport& out, bool& ok) { anchor_to_Time(in, out, ok); }));
    // The two anchor hooks are inverses: the first turns a bar position into a time, the second
    // finds the position for that time again after the shown bars have moved.
    line_hooks_.emplace_back(lines_.connect_AnchorSignal2(
        [this](const CFeedport& in, CFeedport& out, bool& ok) { time_to_Anchor(in, out, ok); }));
    line_hooks_.emplace_back(lines_.connect_StateSignal([this](e_draw_state state) { on_DrawState(state); }));
    lines_.set_Wnd(host);
    lines_.disabled = !closable || !large_graph_;
    graph_ = std::make_unique<CSelf_GraphCore>();
    graph_->create(host, source, minutes_);
    // The formula is set before the type signal is connected below, so notifications raised by
    // this call do not reach refresh_Block while the axis and legend are still missing.
    graph_->set_Formula(name, group);
    axis_ = std::make_unique<CY_SelfCoordinate<CSelfGraph_Data>>(host, graph_->data());
    axis_->set_IndexName(name);
    axis_->grid = grid;
    // The block's own indicator keeps its legend item; added ones may close theirs.
    legend_ = std::make_unique<CGraphLegendControlBase>(host, false);
    // The item moves from the graph's own legend into the shared one, so a single legend lists the
    // block's own and the added indicators.
    legend_->add_View(false, graph_->legend()->release_View());
    data_connection_ = graph_->data()->connect_TypeSignal([this](int code) { refresh_Block(code); });
    attach_FundFlowData();
}

// Keeps the fund-flow source in step with indicator and goods. Any other indicator drops the
// source; goods 0 or the goods already loaded leave it as it is; different goods clear the old
// figures and build a new source. Call it after the formula or stock_id has changed, since it
// reads both.
void CIndex_Block::attach_FundFlowData() {
    if (!graph_ || std::wstring(graph_->data()->get_IndexName()) != L"机构筹码") {
        fund_flow_.reset();
        return;
    }
    if (stock_id == 0 || (fund_flow_ && fund_flow_->goods_Id() == static_cast<std::uint32_t>(stock_id))) return;
    fund_flow_.reset();
    // The former goods' figures never stand over the new goods' bars.
    graph_->data()->set_InstitutionFlow({});
    fund_flow_ = make_FundFlowSource(host_, static_cast<std::uint32_t>(stock_id),
                                     source_Period() == PERIOD_TIMESHARE ? 2 : 1, 12);
}

// Without a source the answer is 0, which callers take as "no period" and then skip loading drawn
// lines.
eTimePeriod_T CIndex_Block::source_Period() const {
    return source_ != nullptr ? source_->get_Period() : static_cast<eTimePeriod_T>(0);
}

// Id 0 is ignored. The lines are saved before the new goods' lines are loaded, so those drawn on
// the former goods are kept.
void CIndex_Block::set_StockId(int id) {
    if (id == 0) return;
    lines_.save_Lines();
    if (graph_ && source_Period() != 0)
        lines_.load_Lines(wstring2string(graph_->data()->get_IndexName()), static_cast<std::uint32_t>(id),
                          source_Period());
    for (CSelf_GraphCore* g : all_Graphs()) g->set_Goods(id);
    if (legend_) legend_->goods_id = id;
    update_Graphs();
    refresh_Block(0);
    // Must be stored before the next call: attach_FundFlowData compares stock_id with the goods of
    // its source and would otherwise keep the former one.
    stock_id = id;
    attach_FundFlowData();
}

// Lays a further indicator over the block's own, on the same source and minute hooks. Its data is
// not connected to refresh_Block; only the block's own graph drives that. False when the block has
// no graph yet or the name is empty.
bool CIndex_Block::add_Graph(const std::wstring& name, const std::wstring& group) {
    if (!graph_ || !legend_ || name.empty()) return false;
    auto graph = std::make_unique<CSelf_GraphCore>();
    graph->create(host_, source_, minutes_);
    graph->set_Formula(name, group);
    legend_->add_View(true, graph->legend()->release_View());
    // Before the first layout the rectangle is empty; set_Rect then places this graph together
    // with the others.
    if (!graph_rect.isEmpty()) {
        graph->set_Rect(graph_rect);
        legend_->set_Rect(graph_rect);
    }
    // The goods are set before the formula runs below, so the first range already belongs to them.
    if (stock_id != 0) graph->set_Goods(stock_id);
    graph->update_Range();
    double high = 0, low = 0;
    graph->get_Range(high, low);
    graph->scale()->shown_high = high;
    graph->scale()->shown_low = low;
    added_.push_back(std::move(graph));
    if (host_ != nullptr) host_->invalidate(block_rect, false);
    return true;
}

// Removes at most one graph per call, the first selected among the added ones; the block's own is
// not in this list. The return right after the erase matters, because the iterator is invalid from
// then on.
bool CIndex_Block::delete_SelectedGraph() {
    for (auto it = added_.begin(); it != added_.end(); ++it) {
        if (!(*it)->view() || !(*it)->view()->selected) continue;
        // The item goes before the graph that fills it.
        if (legend_) {
            legend_->remove_View((*it)->data()->get_IndexName());
            legend_->set_Rect(graph_rect);
        }
        added_.erase(it);
        if (host_ != nullptr) host_->invalidate(block_rect, false);
        return true;
    }
    return false;
}

bool CIndex_Block::has_RefCommodity(std::uint32_t id, int period) const {
    return graph_ && graph_->data()->has_RefCommodity(id, period);
}

void CIndex_Block::update_Legend() {
    if (graph_ && graph_->legend() && graph_->legend()->shown_View()) graph_->legend()->update_Legend();
}

void CIndex_Block::refresh_Data() {
    update_Graphs();
    refresh_Block(0);
}

void CIndex_Block::refresh_Unless_Financial() {
    if (get_BlockName() == L"Financial_Analysis") return;
    update_Graphs();
    refresh_Block(0);
}

void CIndex_Block::refresh_Block(int code) {
    // on_KeyDown already moves the cursors and redraws the legend for a held cursor key, so the
    // repaint of the whole block is left out here.
    if (code == kIndexCodeCursorMoved && cross_hair_on && key_held) return;
    if (!graph_ || refreshing_) return;
    // Taking the range never recomputes the formula, so no new notification arrives meanwhile.
    refreshing_ = true;
    double high = 0, low = 0;
    graph_->get_Range(high, low);
    update_Legend();
    refreshing_ = false;
    if (drawing_) {
        // The block waits for the line; its legend shows the new values now.
        repaint_Legend();
        // Any value but -1 means a refresh is owed. A later code replaces an earlier one, so
        // several notifications during one drawing end in a single refresh.
        pending_update_ = code;
        return;
    }
    const CSelfGraph_Data* data = graph_->data();
    st_CoordMapping mapping;
    // A graph without values reports empty markers; they become 0 so that they do not enter the
    // lines' coordinate arithmetic.
    mapping.top_value = is_EmptyValue(high) ? 0 : high;
    mapping.bottom_value = is_EmptyValue(low) ? 0 : low;
    // Counted in bars from the first shown one, with two slots added at the newest bar: 100 shown
    // bars give 102 at the end of the data and 100 when scrolled back.
    mapping.right_x = data->get_SourceShowCount() + (const_cast<CSelfGraph_Data*>(data)->is_AtEnd() ? 2 : 0);
    // Both ends are included: first bar 50 and last bar 149 make 100.
    mapping.bar_count = data->get_LastIndex() - data->get_FirstIndex() + 1;
    lines_.set_CoordMapping(mapping, true);
    if (host_ != nullptr) host_->invalidate(block_rect, false);
}

void CIndex_Block::on_DrawState(e_draw_state state) {
    if (state == DRAW_STATE_BEGIN) {
        drawing_ = true;
    } else if (state == DRAW_STATE_END) {
        drawing_ = false;
        // drawing_ is already false here, so the refresh below runs through instead of being put
        // off again. The formulas are rerun too, and the stored code is not replayed: code 0
        // stands for a full refresh.
        if (pending_update_ != -1) {
            pending_update_ = -1;
            update_Graphs();
            refresh_Block(0);
        }
    }
}

void CIndex_Block::anchor_to_Time(const CFeedport& in, CFeedport& out, bool& ok) const {
    ok = false;
    out.value2 = out.y;
    if (!graph_ || source_ == nullptr) return;
    // The fraction inside a bar is dropped: x 3.7 with first shown bar 50 gives bar 53.
    const double whole = std::trunc(in.x);
    const int bar = static_cast<int>(graph_->data()->get_FirstIndex() + whole);
    std::int64_t time = kIndexOpenBoundTime;
    if (source_Period() == PERIOD_TIMESHARE) {
        // Minute data answers packed times of its slots directly.
        if (const auto* minutes = dynamic_cast<const CTimeChartData*>(source_)) time = minutes->get_TimeOfIndex(bar);
    } else {
        const std::int64_t seconds = source_->get_Int64Value(bar, L"ShiJian");
        // A bar without a time leaves `ok` false, so the caller gets no time for the anchor.
        if (seconds == -1 || seconds == kEmptyInt64) return;
        time = static_cast<std::int64_t>(time_t_to_qvtime(seconds));
    }
    // Still the starting marker when the minute source has no time for the slot or is of another
    // type; either way there is no answer.
    if (time == kIndexOpenBoundTime) return;
    out.time = static_cast<double>(time);
    ok = true;
}

void CIndex_Block::set_LargeGraph(bool large) {
    large_graph_ = large;
    // Before create_Graph only the flag is kept; create_Graph applies the same condition itself.
    if (host_ != nullptr) lines_.disabled = !closable || !large_graph_;
}

void CIndex_Block::set_Period(eTimePeriod_T period) {
    if (!graph_) return;
    lines_.save_Lines();
    // The lines are looked up with the period passed in, not the one the source reports. With
    // period or goods 0 the old lines are saved and none are loaded.
    if (period != 0 && stock_id != 0)
        lines_.load_Lines(wstring2string(graph_->data()->get_IndexName()), static_cast<std::uint32_t>(stock_id), period);
    update_Graphs();
    refresh_Block(0);
}

void CIndex_Block::time_to_Anchor(const CFeedport& in, CFeedport& out, bool& ok) const {
    ok = false;
    out.y = in.value2;
    if (!graph_) return;
    const int bar = graph_->data()->find_TimeIndex(static_cast<std::int64_t>(in.time));
    if (bar == -1) return;
    // Relative to the first shown bar, so it can be negative: bar 40 with first shown bar 50 gives
    // -10, left of the visible bars.
    out.x = bar - graph_->data()->get_FirstIndex();
    ok = true;
}

void CIndex_Block::update_Formula(const std::wstring& name) {
    if (name.empty() || !graph_ || name != graph_->data()->get_IndexName()) return;
    update_Graphs();
    refresh_Block(0);
}

void CIndex_Block::rename_Formula(const std::wstring& old_name, const std::wstring& new_name) {
    if (old_name.empty() || new_name.empty() || !graph_ || old_name != graph_->data()->get_IndexName()) return;
    graph_->set_Formula(new_name, L"");
    update_Graphs();
    if (axis_) axis_->set_IndexName(new_name);
    if (legend_) legend_->set_Rect(graph_rect);
    refresh_Block(0);
}

std::wstring CIndex_Block::get_BlockName() const { return graph_ ? graph_->data()->get_IndexName() : L""; }

void CIndex_Block::set_Rect(const plat::Rect& r) {
    CBasic_Block::set_Rect(r);
    set_GraphRect(r.left, r.top, r.right, r.bottom);
    for (CSelf_GraphCore* g : all_Graphs()) g->set_Rect(graph_rect);
    if (legend_) legend_->set_Rect(graph_rect);
    const auto& settings = CGraphSetting::instance();
    // A hidden axis is not placed, so one switched on in the settings gets its rectangle at the
    // next set_Rect.
    if (axis_ && settings.value_axis_shown) {
        axis_->state.side = settings.axis_placement;
        axis_->set_Rect(graph_rect);
    }
    // The legend line stays free of drawn lines.
    lines_.set_Rect(graph_rect.left, graph_rect.top + 20, graph_rect.right, graph_rect.bottom);
    refresh_Block(0);
}

// Changes data and scales only; callers follow with refresh_Block or an invalidate to bring the
// result to the screen.
void CIndex_Block::update_Graphs() {
    for (CSelf_GraphCore* g : all_Graphs()) {
        g->update_Range();
        take_Scale(*g);
    }
}

// Kept apart from update_Graphs so that UM_KDATACOMING can take a range without forcing the
// formula to run again.
void CIndex_Block::take_Scale(CSelf_GraphCore& g) {
    double high = 0, low = 0;
    g.get_Range(high, low);
    if (stAxisScale* scale = g.scale()) {
        scale->shown_high = high;
        scale->shown_low = low;
    }
}

// Later steps cover earlier ones: grid, legend, graphs, close button, frame, and the user's lines
// on top. The axis is labelled from the block's own graph alone; added graphs keep their own
// ranges in their own scales.
void CIndex_Block::Paint(plat::Canvas& dc, const plat::Rect& update) {
    if (block_rect.intersect(update).isEmpty() || !graph_) return;
    const stAxisScale* scale = graph_->scale();
    if (axis_ && CGraphSetting::instance().value_axis_shown) {
        axis_->set_Range(scale->shown_high, scale->shown_low);
        axis_->Paint(update, dc);
        axis_->draw_GridDots(dc);
    }
    if (legend_) legend_->Paint(dc, update);
    for (CSelf_GraphCore* g : all_Graphs()) g->draw_Graph(update, dc);
    if (closable) draw_CloseButton(dc);
    draw_GraphFrame(dc, IGetColor(L"BianKuangYanSe"), graph_rect.left, graph_rect.top, graph_rect.right,
                    graph_rect.bottom);
    lines_.draw_Lines(&dc);
}

namespace {

constexpr int kIndexCmdInspect = chart::kCmdGraphInspect;
constexpr int kIndexCmdNote = chart::kCmdIndicatorNote;
constexpr int kIndexCmdEdit = chart::kCmdIndicatorEdit;
constexpr int kIndexCmdFavorite = chart::kCmdFavoriteIndicator;
// Virtual key codes: 35 to 40 are End, Home, Left, Up, Right and Down without a gap, which lets
// on_KeyDown test them as a range.
constexpr int kIndexVkEnd = 35, kIndexVkDown = 40, kIndexVkDelete = 46, kIndexVkSlash = 191;

}  // namespace

// The line tie sees each command first and its answer is returned even when the block carries out
// the command itself.
int CIndex_Block::DealCommandMessage(int id) {
    const int answer = line_ui_->on_Command(id);
    if (answer == 0 && host_ != nullptr) host_->invalidate(block_rect, false);
    if (!graph_) return answer;
    const std::wstring name = graph_->data()->get_IndexName();
    if (id == kIndexCmdInspect) {
        // The switch also changes other paths: with it on, mouse moves drive cursor and legend
        // instead of hover tips, and the axis tag stays when the pointer leaves.
        cross_hair_on = !cross_hair_on;
        for (CSelf_GraphCore* g : all_Graphs()) g->update_Cursor();
        if (host_ != nullptr) host_->invalidate(block_rect);
    } else if (id >= kIndexCmdNote && id <= kIndexCmdEdit) {
        // The range test relies on the note id not being above the edit id; an id between them
        // would come here too.
        run_FormulaDialog(id, name);
    } else if (id == kIndexCmdFavorite) {
        toggle_FavoriteFormula(name);
    }
    return answer;
}

void CIndex_Block::change_Indicator(const std::wstring& name, const std::wstring& group) {
    if (!graph_) return;
    // Each indicator keeps its own drawn lines per goods and period.
    lines_.save_Lines();
    if (source_Period() != 0)
        lines_.load_Lines(wstring2string(name), static_cast<std::uint32_t>(stock_id), source_Period());
    graph_->set_Formula(name, group);
    // Reads the indicator name from the graph's data, so it has to follow set_Formula.
    attach_FundFlowData();
    update_Graphs();
    if (axis_) axis_->set_IndexName(name);
    if (!graph_rect.isEmpty()) {
        graph_->set_Rect(graph_rect);
        if (legend_) legend_->set_Rect(graph_rect);
    }
    refresh_Block(0);
    if (host_ != nullptr) host_->invalidate(block_rect);
}

int CIndex_Block::DealCustomizedMessage(int message, std::intptr_t wparam, std::intptr_t lparam) {
    if (!graph_) return 0;
    if (message == UM_BREAKEVENDATACOMING) {
        if (!fund_flow_) return -1;
        // Handed over before update_Graphs, so the formula runs on the new figures.
        if (fund_flow_->on_DataComing(wparam)) graph_->data()->set_InstitutionFlow(fund_flow_->institution_Flow());
        update_Graphs();
        if (host_ != nullptr) host_->invalidate(block_rect);
        return -1;
    }
    if (message == UM_CHANGEIDXNAME) {
        // Both parameters are pointers to zero-terminated wide strings, name in lparam and group
        // in wparam. change_Indicator receives them as std::wstring copies, so the pointers need
        // to live only for this call.
        const auto* name = reinterpret_cast<const wchar_t*>(lparam);
        const auto* group = reinterpret_cast<const wchar_t*>(wparam);
        if (name != nullptr && *name != L'\0') {
            // The explanation pop-up drops the indicator that goes away.
            if (CExplainDialog::instance().isVisible())
                CExplainDialog::instance().remove_Indicator(graph_->data()->get_IndexName());
            change_Indicator(name, group != nullptr ? group : L"");
        }
    } else if (message == UM_KDATACOMING) {
        // The graphs follow the bars' signal: most have run on the new bars already.
        for (CSelf_GraphCore* g : all_Graphs()) {
            g->follow_Source();
            // Needed even for a graph that has already run: refresh_Block, reached by the data's
            // signal, reads the range but does not write it to the scale.
            take_Scale(*g);
        }
        if (host_ != nullptr) host_->invalidate(block_rect);
    }
    return 0;
}

// The first taker wins: drawn lines, then the cross-hair, the legend and the graphs' tips. An
// active cross-hair therefore keeps legend hover and tips from being reached.
bool CIndex_Block::on_MouseMove(int x, int y) {
    if (lines_.on_MouseMove(x, y)) return true;
    if (cross_hair_on) {
        for (CSelf_GraphCore* g : all_Graphs()) g->update_Cursor();
        repaint_Legend();
        return true;
    }
    if (legend_ && legend_->on_MouseMove(x, y)) return true;
    for (CSelf_GraphCore* g : all_Graphs())
        if (g->on_MouseMove(x, y)) return true;
    return false;
}

void CIndex_Block::hide_Tips() {
    for (CSelf_GraphCore* g : all_Graphs()) g->hide_Tip();
}

bool CIndex_Block::on_KeyDown(int key) {
    if (drawing_) return false;
    if (key >= kIndexVkEnd && key <= kIndexVkDown) {
        // The cursor is the K-line block's; the indicators follow it.
        for (CSelf_GraphCore* g : all_Graphs()) g->update_Cursor();
        repaint_Legend();
        return true;
    }
    if (key == kIndexVkDelete) {
        // Only an added indicator goes; the block's own stays.
        delete_SelectedGraph();
        // Reported as used even when no added indicator was selected.
        return true;
    }
    return key == kIndexVkSlash;
}

int CIndex_Block::DealStandardMessage(int id, const WINDOWS_MSG& msg) {
    if (!graph_) return -1;
    const plat::Point at{msg.x, msg.y};
    // The drawing tool bar's tie sees every input first.
    const int r = line_ui_->on_Message(id, at, static_cast<int>(msg.nChar));
    // 0 means the input was used; otherwise the cases below answer -1 or pass on the tie's own
    // answer.
    if (r == 0) return 0;
    switch (id) {
    case UM_LBUTTONDOWN:
        return lines_.on_LButtonDown(msg.x, msg.y) ? 0 : -1;
    case UM_LBUTTONUP:
        if (lines_.on_LButtonUp(msg.x, msg.y)) return 0;
        for (CSelf_GraphCore* g : all_Graphs()) g->update_Cursor();
        // A click on an indicator's title selects it, as a click on its line does.
        if (legend_) {
            const std::wstring title = legend_->name_At(at);
            if (!title.empty()) {
                // Every graph is assigned, not just the match, so picking one title deselects the
                // others.
                for (CSelf_GraphCore* g : all_Graphs())
                    if (g->view()) g->view()->selected = title == g->data()->get_IndexName();
                if (host_ != nullptr) host_->invalidate(block_rect, false);
                return 0;
            }
        }
        return -1;
    case UM_LBUTTONDBLCLK:
        return block_rect.contains(at) ? -1 : r;
    case UM_RBUTTONDOWN:
        // A press inside the block counts as used only while one of its indicators is selected.
        if (!block_rect.contains(at)) return r;
        for (CSelf_GraphCore* g : all_Graphs())
            if (g->view() && g->view()->selected) return 0;
        return -1;
    case UM_MOUSEMOVE:
        // The axis gets the move before any step that may return, so its tag follows the pointer
        // even over the close button or a drawn line.
        if (axis_) axis_->on_MouseMove(msg.x, msg.y);
        if (track_CloseButton(msg.x, msg.y)) return r;
        return on_MouseMove(msg.x, msg.y) ? 0 : -1;
    case UM_KEYDOWN:
        // Set before on_KeyDown, so a cursor notification raised while the key is handled already
        // finds it in refresh_Block.
        key_held = true;
        return on_KeyDown(msg.nChar) ? 0 : -1;
    case UM_KEYUP:
        key_held = false;
        // Delete works in two halves: key down removes a selected added indicator, key up the
        // selected drawn lines.
        if (msg.nChar == kIndexVkDelete && lines_.delete_SelectedLines()) return 0;
        return r;
    case UM_MOUSELEAVE:
        // The value tag follows the pointer, not the key cursor.
        if (axis_ && !cross_hair_on) axis_->hide_CursorLabel();
        for (CSelf_GraphCore* g : all_Graphs()) g->hide_Tip();
        lines_.on_MouseLeave();
        if (legend_) legend_->on_MouseLeave();
        return r;
    default:
        return r;
    }
}
