#pragma once
// The time axis under a chart: CX_BasicCoordinate keeps the strip, the bar
// geometry, the label and separator lists, the cursor time label and the
// vertical grid lines over a data class T and a painter V. CX_Coordinate
// labels K-line bars; CTimeChartXCoordinateMgr (time_chart_x_coordinate.h)
// lays out trading sessions.
//
// T answers the graph data interface (graph_basic_data.h): get_FirstIndex,
// get_LastIndex, get_ShowCount, get_Count, get_CursorPos, is_AtEnd,
// get_Period and get_Int64Value(index, L"ShiJian").
//
// Threads: UI thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "axis_draw.h"
#include "axis_tick.h"
#include "bar_geometry.h"
#include "kline_axis_labels.h"
#include "theme.h"
#include "ui/image.h"
#include "ui/window.h"

// Shared helpers of the time axes (x_coordinate.cpp).
namespace xaxis {
// Single pixels every third row from `from` up to, not including, `to`.
void dotColumn(plat::Canvas& dc, int x, int from, int to, plat::Color colour);
// The month of the last quarter separator, one value for every K-line axis.
int& lastQuarterMonth();
inline constexpr plat::Color kSeparatorColour = plat::rgb(63, 69, 91);
}  // namespace xaxis

template <class T, class V>
class CX_BasicCoordinate {
public:
    CX_BasicCoordinate(plat::Window* host, T* data)
        : data_(data),
          view_(std::make_unique<V>()),
          host_(host),
          font_(qvtheme::font(L"ZuoBiaoKeDuoZiTi")),
          border_pen_{plat::PenStyle::Solid, 1, IGetColor(L"K-YouBiaoBianKuangYanSe")} {}
    virtual ~CX_BasicCoordinate() = default;
    CX_BasicCoordinate(const CX_BasicCoordinate&) = delete;
    CX_BasicCoordinate& operator=(const CX_BasicCoordinate&) = delete;

    // Rebuilds `labels` (and `separators`); false leaves the axis unlabelled.
    virtual bool calc_Labels() = 0;
    // Calendar time of the bar under column x; INT64_MAX when none.
    virtual std::int64_t get_TimeAt(int x) {
        if (!visible || data_ == nullptr) return INT64_MAX;
        const int first = data_->get_FirstIndex();
        const int last = data_->get_LastIndex();
        const int slots = data_->get_ShowCount();
        if (last < first || slots <= 0 || axis_rect.width() <= 0) return INT64_MAX;
        calc_BarWidth(data_->is_AtEnd(), body, gap, axis_rect.width(), slots);
        const int index = calc_TimeAtIndex(x, axis_rect.left, body, gap, key_driven, first, data_->get_Count(),
                                           data_->get_CursorPos());
        return data_->get_Int64Value(index, L"ShiJian");
    }

    // The strip goes below the chart rectangle.
    void set_Rect(const plat::Rect& chart) {
        painted_ = false;
        chart_height = chart.bottom > chart.top ? chart.bottom - chart.top : chart.top - chart.bottom;
        axis_rect = {chart.left, chart.bottom, chart.right, chart.bottom + get_AxisHeight()};
        view_->set_Rect(axis_rect.left, axis_rect.top, axis_rect.right, axis_rect.bottom);
        label_unit = 6;
    }

    void Paint(plat::Canvas& dc, const plat::Rect& update) {
        if (axis_rect.intersect(update).isEmpty() || !visible) return;
        painted_ = true;
        if (calc_Labels()) view_->Paint(dc, update, labels, kPainterLineColour);
        if (!cursor_label_on) return;
        save_Background(dc);
        const plat::Rect area{axis_rect.left, axis_rect.top - chart_height, axis_rect.right, axis_rect.bottom};
        if (area.contains(cursor_point)) draw_CursorLabel(dc, cursor_point.x);
    }

    // Vertical lines across the chart: at the labels (grid flag bit 0) and
    // at the separators of the selected kind.
    void draw_GridLines(plat::Canvas& dc, plat::Color colour = kPainterLineColour) {
        const int top = axis_rect.top;
        const int h = chart_height;
        const plat::Color dots = colour == kPainterLineColour ? IGetColor(L"BianKuangYanSe") : colour;
        if (grid_flags & 1) {
            const plat::Color noon = IGetColor(L"T-WuJianXiuPanXianYanSe");
            for (const auto& label : labels) {
                if (label.x >= axis_rect.right) continue;
                if (label.noon_break) {
                    dc.setPen({plat::PenStyle::Solid, 0, noon});
                    dc.line(label.x, top - h, label.x, top);
                } else {
                    xaxis::dotColumn(dc, label.x, top - h + 2, top, dots);
                }
            }
        }
        const int kind = (grid_flags & 0x1000) ? 6 : (grid_flags & 0x100) ? 5 : (grid_flags & 0x10) ? 4 : 0;
        if (kind == 0) return;
        const plat::Color sepColour = colour == kPainterLineColour ? xaxis::kSeparatorColour : colour;
        for (const auto& sep : separators)
            if (sep.kind == kind && sep.x < axis_rect.right)
                xaxis::dotColumn(dc, sep.x, top - h + 22, top, sepColour);
    }

    void on_MouseMove(int x, int y) {
        if (!painted_ || !cursor_label_on) return;
        key_driven = false;
        move_Cursor(x, y);
    }
    void on_KeyMove(int x, int y) {
        key_driven = true;
        if (!painted_ || !cursor_label_on || x <= 0 || y < 0) return;
        move_Cursor(x, y);
    }

    // Takes the cursor label away: the pointer left the chart.
    void hide_CursorLabel() {
        if (cursor_point.x < 0 && cursor_point.y < 0) return;
        cursor_point = {-1, -1};
        if (host_ == nullptr || background_.isNull()) return;
        plat::Canvas dc = host_->canvas();
        if (dc.isValid()) dc.drawImage(background_, axis_rect.left, axis_rect.top);
    }

    // Moves the cursor label to (x, y) after the bars changed, keeping what
    // drives it: the bar under the pointer stays the pointer's, the key
    // cursor's bar the key cursor's.
    void set_CursorPos(int x, int y) {
        if (!painted_ || !cursor_label_on || x <= 0 || y < 0) return;
        move_Cursor(x, y);
    }

    int get_AxisHeight() const {
        if (host_ == nullptr) return 0;
        return plat::textExtent(font_, L"5").cy + 7;
    }
    T* data() const { return data_; }
    V& view() { return *view_; }
    // Draws the cursor time label at column x (inside the strip only).
    void draw_CursorLabel(plat::Canvas& dc, int x) {
        if (x < axis_rect.left || x > axis_rect.right) return;
        const std::int64_t t = get_TimeAt(x);
        if (t == INT64_MAX) return;
        const std::wstring text = format_CursorTime(t, data_ ? static_cast<int>(data_->get_Period()) : 0, data_ != nullptr);
        dc.save();
        dc.setFont(font_);
        const auto size = dc.textExtent(text);
        dc.intersectClipRect(axis_rect);
        const auto b = calc_CursorLabelBox(x, size.cx, axis_rect.left, axis_rect.top, axis_rect.right, axis_rect.bottom);
        const plat::Rect box{b.left, b.top, b.right, b.bottom};
        dc.fillRect(box, IGetColor(L"K-YouBiaoBeiJingYanSe"));
        last_label_rect = {box.left - 1, box.top - 1, box.right + 2, box.bottom + 2};
        dc.setPen(border_pen_);
        dc.setBrush({plat::BrushStyle::Null});
        dc.rectangle(box);
        dc.setBkMode(plat::BkMode::Transparent);
        dc.setTextColor(IGetColor(L"K-YouBiaoWenBenYanSe"));
        dc.drawText(text, box, plat::DT_SINGLELINE | plat::DT_CENTER | plat::DT_VCENTER | plat::DT_NOPREFIX);
        dc.restore();
    }

    std::vector<stAxisTick> labels;
    std::vector<stAxisTick> separators;
    plat::Rect axis_rect;
    int chart_height = 0;
    bool visible = true;
    bool cursor_label_on = true;
    bool key_driven = false;
    float body = 0;
    int gap = 0;
    int label_unit = 6;
    int grid_flags = 0;
    plat::Point cursor_point{-1, -1};
    plat::Rect last_label_rect;

protected:
    void save_Background(plat::Canvas& dc) {
        if (axis_rect.isEmpty()) return;
        background_ = plat::Image(axis_rect.width(), axis_rect.height());
        plat::Canvas copy(background_);
        const plat::Point origin = dc.logicalToDevice(axis_rect.topLeft());
        copy.blit({0, 0, axis_rect.width(), axis_rect.height()}, dc, origin);
    }
    void move_Cursor(int x, int y) {
        cursor_point = {x, y};
        if (host_ == nullptr) return;
        plat::Canvas dc = host_->canvas();
        if (!dc.isValid()) return;
        if (!background_.isNull()) dc.drawImage(background_, axis_rect.left, axis_rect.top);
        draw_CursorLabel(dc, x);
    }

    T* data_;
    std::unique_ptr<V> view_;
    plat::Window* host_;
    bool painted_ = false;
    plat::Image background_;
    plat::Font font_;
    plat::Pen border_pen_;
};

// The K-line pane's time axis over its bar data.
template <class T>
class CX_Coordinate : public CX_BasicCoordinate<T, CX_CoordinateView> {
public:
    using Base = CX_BasicCoordinate<T, CX_CoordinateView>;
    // flags: the grid flag word (0x1000 while an analysis pane exists).
    CX_Coordinate(plat::Window* host, T* data, int flags = 0) : Base(host, data) { this->grid_flags = flags; }

    bool calc_Labels() override {
        T* data = this->data_;
        if (data == nullptr) return false;
        this->labels.clear();
        this->separators.clear();
        const int first = data->get_FirstIndex();
        const int last = data->get_LastIndex();
        if (this->axis_rect.width() < 2 * this->label_unit || last < first) return false;
        const bool atEnd = data->is_AtEnd();
        if (data->get_ShowCount() + (atEnd ? 2 : 0) <= 0) return false;
        calc_BarWidth(atEnd, this->body, this->gap, this->axis_rect.width(), data->get_ShowCount());
        stKLineLabelInput in;
        in.period = static_cast<int>(data->get_Period());
        in.first_shown = first;
        in.last_shown = last;
        in.strip_left = this->axis_rect.left;
        in.strip_width = this->axis_rect.width();
        in.body = this->body;
        in.gap = this->gap;
        in.label_unit = this->label_unit;
        in.time_at = [data](int i) { return data->get_Int64Value(i, L"ShiJian"); };
        build_KLineLabels(in, xaxis::lastQuarterMonth(), this->labels, this->separators);
        return true;
    }
};
