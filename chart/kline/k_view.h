#pragma once
// The candlestick view of the main K-line graph and of overlaid goods, and
// the bar view of an overlay. The bars' pixel rows are kept in a cache that
// is rebuilt only when the view is dirty (a data change or a new rectangle).
//
// Threads: UI thread only. The data object is not owned.

#include <array>
#include <cstdint>
#include <vector>

#include "basic_view.h"
#include "candle_painter.h"
#include "chart/drawtools/line_data.h"
#include "ui/font.h"

class CK_Data;

// One shown bar: prices in units and the rows of open, high, low, close.
// The x of the first point holds the bar's left edge + 1 and of the fourth
// its right edge + 1 after the bar was last painted (0 before).
struct stBarRecord {
    double open = 0;
    double close = 0;
    double previous_close = 0;
    plat::Point points[4] = {};
    bool skip = false;  // a bar without time: never painted
};

// Colour slots of the K-line view.
enum eKViewColour : int { KVIEW_RISE = 0, KVIEW_FALL = 1, KVIEW_FLAT = 2, KVIEW_EXTREME = 3 };

class CK_ViewCore : public CBasic_ViewBase {
public:
    explicit CK_ViewCore(CK_Data* data);

    void draw(plat::Canvas& dc, const plat::Rect& update) override;
    bool select_At(const plat::Point& p) override;
    int hit_Bar(int x, int y, bool loose) override;
    plat::Point get_Point(std::int64_t time, double value) override;
    virtual void draw_Bar(plat::Canvas& dc, const plat::Point points[4], double centre, double half, int direction,
                          const plat::Color* fill);

    // Rebuilds the bar cache when dirty; false without bars.
    bool prepare_Bars();
    const std::vector<stBarRecord>& get_Bars() const { return bars_; }
    int bar_count() const { return bar_count_; }
    // The bar geometry of the layout (body and gap) from the data.
    void calc_Geometry();

    // Services for the drawn lines. The four points (open, high, low, close)
    // of the bar under p, and of the next bar when p lies in the gap after it.
    void get_BarPoints(const plat::Point& p, std::vector<plat::Point>& out);
    // The points and volumes of the bars from..to; clipped when the range
    // passes the shown bars; `last` the newest shown bar's points.
    void get_VolumePoints(double from, double to, std::vector<const plat::Point*>& points,
                          std::vector<std::int64_t>& volumes, bool& clipped, const plat::Point*& last);
    // High, low, close, volume and middle column of the bars from `from`
    // (and to `to`, with positions, when `to` is given: count = shown bars).
    void get_BarSeries(double from, std::vector<st_Midas_data>& out);
    void get_BarSeriesBetween(double from, double to, std::vector<st_Midas_data>& out, long& count);

    std::array<plat::Color, 4> colours{};

protected:
    void draw_Extremes(plat::Canvas& dc);
    void draw_SelectMarks(plat::Canvas& dc);
    // Writes the x values of bar k as its last paint would have.
    void set_BarColumns(int k);
    st_Midas_data bar_Record(int k) const;
    static stBarRows rows_Of(const plat::Point points[4]) {
        return {points[0].y, points[1].y, points[2].y, points[3].y};
    }

    CK_Data* kdata_;
    std::vector<stBarRecord> bars_;
    int bar_count_ = 0;
    plat::Font label_font_;
    plat::Color pen_colour_ = 0;  // pen of the bar being drawn
};

template <class T>
class CK_View : public CK_ViewCore {
public:
    explicit CK_View(T* data) : CK_ViewCore(data), data_(data) {}

protected:
    T* data_;
};

template <class T>
class CBar_View : public CK_View<T> {
public:
    using CK_View<T>::CK_View;
    void draw_Bar(plat::Canvas& dc, const plat::Point points[4], double centre, double half, int,
                  const plat::Color*) override {
        paint_OhlcBar(dc, this->get_DrawRect(), CK_ViewCore::rows_Of(points), centre, half, this->body,
                      this->pen_colour_, {this->colours[KVIEW_RISE], this->colours[KVIEW_FALL]});
    }
};
