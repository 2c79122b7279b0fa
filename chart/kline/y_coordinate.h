#pragma once
// The value axis of a graph: the strip beside it with the tick labels, the
// dotted grid across the graph and the boxed cursor label. CY_AxisBase holds
// the state and paints; the numbers come from value_axis_scale.h.
//
// CY_BasicCoordinate<T, V> types the data object and the painter,
// CY_Coordinate<T> is the price axis of the K-line block and the base of
// the time-share axis, which replaces calc_Ticks and calc_PercentTicks.
//
// Threads: UI thread only. The host window and the data are not owned and
// must outlive the axis.

#include <memory>
#include <string>
#include <vector>

#include "axis_draw.h"
#include "axis_tick.h"
#include "graph_basic_data.h"
#include "ui/canvas.h"
#include "ui/font.h"
#include "ui/image.h"
#include "value_axis_scale.h"

namespace plat {
class Window;
}

class CY_AxisBase {
public:
    CY_AxisBase(plat::Window* host, CGraphBasicData* data, std::unique_ptr<CAxisDraw> painter);
    virtual ~CY_AxisBase();
    CY_AxisBase(const CY_AxisBase&) = delete;
    CY_AxisBase& operator=(const CY_AxisBase&) = delete;

    // Rebuilds the tick list by mode; false without data or ticks.
    virtual bool update_Ticks();
    // Stores the range; answers the decimals of the labels.
    virtual int set_Range(double high, double low);
    virtual int draw_CursorLabel(plat::Canvas* dc, int x, int y);
    virtual void add_Tick(int y, double value, plat::Color colour, bool no_dot);
    virtual bool calc_Ticks();
    virtual bool calc_PercentTicks(std::vector<stTickPosition>& out, double base);
    virtual bool gen_LinearTicks(std::vector<stTickPosition>& out);

    bool make_PercentTicks();
    bool make_LogTicks();

    void set_Rect(const plat::Rect& graph_rect);
    void Paint(const plat::Rect& update, plat::Canvas& dc);
    void on_MouseMove(int x, int y);
    void show_BarValue(int x, int y);
    // Takes the cursor label away: the pointer left the chart.
    void hide_CursorLabel();
    void draw_GridDots(plat::Canvas& dc);
    int get_Y(bool half, double value) const { return axis_ValueToRow(state, half, value); }
    double y_to_Value(int y) const { return axis_RowToValue(state, y); }
    std::vector<double> y_to_Value(const std::vector<plat::Point>& points) const;

    const std::vector<stAxisTick>& get_Ticks() const { return ticks_; }
    const plat::Rect& get_Rect() const { return state.rect; }
    const plat::Rect& get_LabelRect() const { return label_rect_; }

    stValueAxisState state;
    bool grid = false;
    bool cursor_label = true;
    bool follow_bar = false;
    plat::Point cursor_point{-1, -1};

protected:
    // The boxed label at row y; answers the area to restore next time.
    plat::Rect draw_Label(plat::Canvas& dc, const std::wstring& text, int y);
    bool data_ShowsBars() const;
    // Close of a bar of the data in label units; the empty marker when none.
    double bar_Close(int index) const;
    // Restores the axis saved at the last paint and draws the label anew.
    void redraw_Label(int x, int y);

    std::vector<stAxisTick> ticks_;
    plat::Rect label_rect_;
    CGraphBasicData* data_;
    std::unique_ptr<CAxisDraw> painter_;
    plat::Window* host_;
    bool painted_ = false;  // the cursor label is drawn only after a paint
    plat::Image saved_background_;
    plat::Font label_font_;
};

template <class T, class V = CY_CoordinateView>
class CY_BasicCoordinate : public CY_AxisBase {
public:
    CY_BasicCoordinate(plat::Window* host, T* data) : CY_AxisBase(host, data, std::make_unique<V>()), data_T(data) {}

protected:
    T* data_T;
};

template <class T>
class CY_Coordinate : public CY_BasicCoordinate<T, CY_CoordinateView> {
public:
    using CY_BasicCoordinate<T, CY_CoordinateView>::CY_BasicCoordinate;
};
