// The K-line block's layout: the graphs' rectangles, their value ranges,
// painting, the shown range of bars, the axis kind and zooming.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

#include "axis_draw.h"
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

void CK_Block::set_Rect(const plat::Rect& r) {
    const auto& settings = CGraphSetting::instance();
    const int w = settings.get_AxisTextWidth(host_, 0);
    inner_rect = r;
    switch (settings.axis_placement) {
    case 0:
        inner_rect.left += w;
        break;
    case 1:
        inner_rect.right -= w;
        break;
    case 2:
        inner_rect.left += w;
        inner_rect.right -= w;
        break;
    default:
        break;
    }
    if (signal_area_) {
        signal_area_->rect = {inner_rect.left, inner_rect.bottom - 20, inner_rect.right, inner_rect.bottom};
        inner_rect.bottom -= 20;
    }
    if (main_) main_->set_Rect(inner_rect);
    for (auto& o : overlays_) o->set_Rect(inner_rect);
    if (pro_) pro_->set_Rect(inner_rect);
    if (rating_ && main_) rating_->set_Rect(main_->rect());
    if (axis_ && settings.value_axis_shown) {
        axis_->state.side = settings.axis_placement;
        axis_->set_Rect(inner_rect);
    }
    for (auto& g : indicators_) g->set_Rect(inner_rect);
    if (legend_) legend_->set_Rect(inner_rect);
    // The marks' strip moves down below the pro-sticks legend line.
    if (mine_) mine_->set_Rect({inner_rect.left, r.top + (pro_ ? 20 : 0), inner_rect.right, inner_rect.bottom});
    lines_.set_Rect(inner_rect.left, r.top + 21, inner_rect.right, inner_rect.bottom);
    CBasic_Block::set_Rect(r);
    set_GraphRect(r.left, r.top, r.right, r.bottom);
}

void CK_Block::hide_Tips() {
    for (auto& g : indicators_) g->hide_Tip();
}

void CK_Block::update_Graphs() {
    for (auto& g : indicators_) g->update_Range();
    if (pro_) pro_->update_Range();
    update_Ranges();
}

void CK_Block::follow_Bars() {
    for (auto& g : indicators_) g->follow_Source();
    if (pro_) pro_->update_Range();
    update_Ranges();
}

void CK_Block::update_Ranges() {
    if (!main_) return;
    double high = kEmptyDouble, low = kEmptyDouble;
    main_->get_Range(high, low);
    if (!follow_k) {
        for (auto& g : indicators_) {
            // Signals and selections stand on the bars' prices; their 0/1
            // outputs are no prices and would stretch the axis down to 0.
            if (kblock::formula_Kind(g->data()->get_IndexName()) != 0) continue;
            double h = 0, l = 0;
            g->get_Range(h, l);
            if (is_EmptyValue(h) || is_EmptyValue(l)) continue;
            high = is_EmptyValue(high) ? h : std::max(high, h);
            low = is_EmptyValue(low) ? l : std::min(low, l);
        }
    }
    // Overlays share one relative scale with the main goods: the largest
    // rise and fall against each goods' own base price.
    float rise = kEmptyFloat, fall = kEmptyFloat;
    if (!overlays_.empty()) {
        float main_rise = 0, main_fall = 0;
        main_->get_PercentRange(main_rise, main_fall);
        rise = main_rise;
        fall = main_fall;
        for (auto& o : overlays_) {
            float h = 0, l = 0;
            o->get_PercentRange(h, l);
            if (is_EmptyFloat(h) || is_EmptyFloat(l)) continue;
            rise = std::max(rise, h);
            fall = std::min(fall, l);
        }
        const double base = main_->data()->get_BasePrice();
        if (!is_EmptyFloat(rise) && !is_EmptyFloat(fall) && !is_EmptyValue(base)) {
            high = base + base * rise;
            low = base + base * fall;
        } else {
            rise = fall = kEmptyFloat;
        }
    }
    if (stAxisScale* scale = main_->scale()) {
        scale->shown_high = high;
        scale->shown_low = low;
    }
    for (auto& o : overlays_) {
        stAxisScale* scale = o->scale();
        const double base = o->data()->get_BasePrice();
        if (!is_EmptyFloat(rise) && !is_EmptyValue(base)) {
            scale->shown_high = base + base * rise;
            scale->shown_low = base + base * fall;
        } else {
            scale->shown_high = high;
            scale->shown_low = low;
        }
        if (o->view()) o->view()->set_Dirty();
    }
    if (main_->view()) {
        main_->view()->set_Range(high, low);
        main_->view()->set_Dirty();
    }
    for (auto& g : indicators_) {
        if (stAxisScale* scale = g->scale()) {
            scale->shown_high = high;
            scale->shown_low = low;
        }
        if (g->view()) g->view()->set_Dirty();
    }
    CK_Data* data = main_->data();
    st_CoordMapping mapping;
    if (const stAxisScale* scale = main_->scale()) {
        mapping.top_value = is_EmptyValue(scale->shown_high) ? 0 : scale->shown_high;
        mapping.bottom_value = is_EmptyValue(scale->shown_low) ? 0 : scale->shown_low;
        // The shown range spans the main graph's drawing area, which is not
        // the lines' rectangle (that leaves the legend row free): the values
        // at the lines' edges are taken from the graph's scale, so that a
        // line keeps the price under the pointer. The graph puts a value
        // on row bottom - trunc(offset - 0.5): a row stands for the offsets
        // one pixel above it, give or take half a pixel.
        if (main_->view() && mapping.top_value != mapping.bottom_value) {
            const plat::Rect area = main_->view()->mapping().area;
            const plat::Rect& own = lines_.get_Rect();
            const double height = area.bottom - area.top;
            if (height > 0 && own.bottom > own.top) {
                const double low = mapping.bottom_value, span = mapping.top_value - mapping.bottom_value;
                mapping.top_value = low + span * (area.bottom - own.top + 1) / height;
                mapping.bottom_value = low + span * (area.bottom - own.bottom + 1) / height;
            }
        }
    }
    if (data != nullptr) {
        mapping.right_x = data->get_ShowCount() + (data->is_AtEnd() ? 2 : 0);
        mapping.bar_count = data->get_LastIndex() - data->get_FirstIndex() + 1;
    }
    lines_.set_CoordMapping(mapping, true);
}

void CK_Block::Paint(plat::Canvas& dc, const plat::Rect& update) {
    if (block_rect.intersect(update).isEmpty() || !main_) return;
    const auto& settings = CGraphSetting::instance();
    if (axis_ && settings.value_axis_shown) {
        const stAxisScale* scale = main_->scale();
        axis_->set_Range(scale ? scale->shown_high : 0, scale ? scale->shown_low : 0);
        axis_->Paint(update, dc);
        axis_->draw_GridDots(dc);
    }
    for (auto& g : indicators_) g->update_Cursor();
    if (pro_) pro_->legend()->update_Legend();
    if (legend_) legend_->Paint(dc, update);
    for (auto& o : overlays_) o->Paint(update, dc);
    main_->Paint(update, dc);
    for (auto& g : indicators_) g->draw_Graph(update, dc);
    if (signal_area_) signal_area_->paint(dc);
    if (inspect_) inspect_->Paint(dc);
    if (mine_) mine_->Paint(dc);
    if (rating_) rating_->Paint(dc, update);
    if (pro_) pro_->Paint(update, dc);
    lines_.draw_Lines(&dc);
    const plat::Rect& r = main_->rect();
    draw_GraphFrame(dc, IGetColor(L"BianKuangYanSe"), r.left, r.top, r.right, r.bottom);
}

void CK_Block::show_Range(const std::wstring& name, std::int64_t start, std::int64_t end) {
    CK_Data* data = main_ ? main_->data() : nullptr;
    if (data == nullptr || data->get_Count() <= 0) return;
    const auto bars = data->get_FetchData();
    // The bar that holds a time: the last one stamped at or before it (a
    // signal inside a day lies in that day's bar); -1 before the first.
    const auto holding = [&bars](std::int64_t time) {
        const std::int64_t t = qvtime_to_time_t(static_cast<qvtime>(time));
        const auto after = std::upper_bound(bars->items.begin(), bars->items.end(), t,
                                            [](std::int64_t v, const auto& bar) { return v < qvtime_to_time_t(bar.time); });
        return static_cast<int>(after - bars->items.begin()) - 1;
    };
    const int s = holding(start);
    int e = holding(end);
    // The indicator of the formula's kind holds the signal's bars as its own
    // signal range: a formula drawn on the price scale marks them, and its
    // later runs mark the same bars.
    if (CSelf_GraphCore* signal = find_SameTypeIndex(name, L"")) signal->data()->set_MarkBars(s, e);
    if (e == -1) e = data->get_Count() - 1;
    int first = 0, count = 0;
    // A short signal still shows twenty bars; a longer one starts five bars early.
    if (e - s + 1 < 20) {
        first = std::max(0, e - 20);
        count = 21;
    } else {
        first = std::max(0, s - 5);
        count = e - first + 2;
    }
    data->set_ShowCount(count);
    data->set_ShowRange(first, e);
    update_Ranges();
    if (host_ != nullptr) {
        if (legend_) host_->invalidate(legend_->get_Rect());
        host_->invalidate(block_rect);
    }
}

bool CK_Block::set_AxisKind(int kind) {
    if (!axis_ || axis_->state.mode == kind) return false;
    axis_->state.mode = kind;
    if (main_->view()) {
        main_->view()->axis_kind = kind;
        main_->view()->set_Dirty();
    }
    for (auto& g : indicators_) {
        g->view()->axis_kind = kind;
        g->view()->set_Dirty();
    }
    if (host_ != nullptr) host_->invalidate(block_rect);
    return true;
}

void CK_Block::refresh_After_Change() {
    update_Ranges();
    if (host_ != nullptr) host_->invalidate(block_rect);
}

bool CK_Block::change_ShowBars(int step, int direction) {
    CK_Data* data = main_ ? main_->data() : nullptr;
    if (data == nullptr) return false;
    const int n = data->get_ShowCount();
    if (step != 0) {
        // Without the cross-hair the window moves by a whole page.
        const bool left = step < 0;
        if (left ? data->is_AtBegin() && data->get_FirstIndex() <= 0 : data->is_AtEnd()) return false;
        data->scroll_Bars(n, left);
        refresh_After_Change();
        return true;
    }
    if (n >= zoom_steps_.front() && n < zoom_steps_.back() &&
        std::find(zoom_steps_.begin(), zoom_steps_.end(), n) == zoom_steps_.end())
        zoom_steps_.insert(std::upper_bound(zoom_steps_.begin(), zoom_steps_.end(), n), n);
    if (direction < 0) {
        const auto below = std::lower_bound(zoom_steps_.begin(), zoom_steps_.end(), n);
        if (below == zoom_steps_.begin()) return true;
        const int count = *(below - 1);
        data->set_ShowCount(count);
        data->zoom_Cursor(n, count);
    } else {
        const auto above = std::upper_bound(zoom_steps_.begin(), zoom_steps_.end(), n);
        if (above == zoom_steps_.end()) return true;
        data->set_ShowCount(*above);
        data->set_ShowBars(*above);
    }
    refresh_After_Change();
    return true;
}

bool CK_Block::zoom_AtCursor(int direction) {
    change_ShowBars(0, direction);
    // The cross-hair, data window and price label follow the cursor bar to
    // its new place (a zoom out that shows the newest bars keeps it inside).
    CK_Data* data = main_->data();
    const int last = data->get_LastIndex() - data->get_FirstIndex();
    data->set_CursorPos(std::min(std::max(data->get_CursorPos(), 0), std::max(last, 0)));
    cursor_Moved();
    return true;
}
