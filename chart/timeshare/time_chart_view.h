#pragma once
// The price view of a time-share graph: previous-close line, red-green
// sticks, price line, selection marks, average and lead lines of one goods
// over one to ten trading days. One instance draws the main goods, one each
// overlaid goods (its data a CModalAdd_TimeData). Points are computed once
// per data change, layout or range change; painting only walks them.
//
// Threads: UI thread only. The data is not owned and outlives the view.

#include <climits>
#include <cstdint>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "chart_values.h"
#include "time_chart_data.h"
#include "ui/canvas.h"

// calc_Points flags and series.
inline constexpr int kTimePointX = 1;
inline constexpr int kTimePointY = 2;
enum eTimeSeries : int { SERIES_PRICE = 1, SERIES_AVERAGE = 2, SERIES_LEAD = 3, SERIES_LEAD_BYTE = 4 };

class CTimeChartView {
public:
    explicit CTimeChartView(CTimeChartData* data);
    virtual ~CTimeChartView();
    CTimeChartView(const CTimeChartView&) = delete;
    CTimeChartView& operator=(const CTimeChartView&) = delete;

    virtual void set_Rect(int left, int top, int right, int bottom);
    virtual bool hit_Test(const plat::Point& p);
    virtual void draw(plat::Canvas& dc);
    // The point of a price at a time of the day-th shown day; (-1, -1) when
    // nothing is shown.
    virtual plat::Point value_to_Point(std::int64_t day, std::int64_t time, double price);

    // The value range of the drawing (display units); points follow it.
    void set_Range(double high, double low);
    void rebuild_Points(int code = 0);
    void layout(int left, int right);
    // Appends the points of records [from, count) to out.
    void calc_Points(int flags, int series, const std::vector<st_TimeRecord>& records,
                     std::vector<plat::Point>& out, std::size_t count, std::size_t from = 0) const;
    void set_LineColor(plat::Color colour);
    void get_LinePoints(std::vector<plat::Point>& out) const {
        ensure_Points();
        out = price_points_;
    }
    // The shown bar under p: exact mode by column, hover mode by the box at
    // each point. -1 (exact) right of the last point inside the view.
    bool find_Index(const plat::Point& p, int& index, bool exact) const;
    bool hit_Segment(const plat::Point& p, const plat::Point& a, const plat::Point& b) const;
    void set_ModalDays(int days);
    int modal_Days() const { return modal_days_; }

    plat::Rect rect() const { return rect_; }
    plat::Color line_Colour() const { return price_pen_.color; }
    float slot_Width() const { return ensure_Points(), slot_width_; }
    const std::vector<plat::Point>& price_Points() const { return ensure_Points(), price_points_; }
    const std::vector<plat::Point>& average_Points() const { return ensure_Points(), average_points_; }
    const std::vector<plat::Point>& lead_Points() const { return ensure_Points(), lead_points_; }
    const std::vector<plat::Point>& stick_Points() const { return ensure_Points(), stick_points_; }
    const std::vector<st_TimeRecord>& records() const { return ensure_Points(), records_; }

    bool selected = false;

private:
    // A new minute moves the data, the range and the overlays' common range
    // one after another: the points are built again once, when next read.
    void mark_Stale() { stale_ = true; }
    void ensure_Points() const {
        if (stale_) const_cast<CTimeChartView*>(this)->rebuild_Points(0);
    }
    void draw_PrevCloseLine(plat::Canvas& dc);
    void draw_Sticks(plat::Canvas& dc);
    void draw_PriceLine(plat::Canvas& dc);
    void draw_SelectMarks(plat::Canvas& dc);
    void draw_Polyline(plat::Canvas& dc, const std::vector<plat::Point>& points, const plat::Pen& pen);
    int row_Of(double value) const;

    CTimeChartData* data_;
    plat::Rect rect_;
    float slot_width_ = 0;
    double high_ = kEmptyDouble;
    double low_ = kEmptyDouble;
    std::int64_t prev_close_ = INT64_MAX;
    int line_width_ = 1;
    int digits_ = -1;
    bool connected_ = false;
    bool stale_ = false;
    // What every point depends on besides its own minute: while it holds,
    // the points of the minutes that did not change are kept.
    struct PointsBasis {
        plat::Rect rect;
        float slot_width = 0;
        int minutes_per_day = 0;
        std::int64_t shown = 0, held = 0;
        double high = 0, low = 0;
        std::uint32_t stock = 0;
        bool average = false, lead = false;
        friend bool operator==(const PointsBasis&, const PointsBasis&) = default;
    };
    PointsBasis basis_;
    bool basis_valid_ = false;
    std::vector<plat::Point> price_points_;
    std::vector<plat::Point> average_points_;
    std::vector<plat::Point> lead_points_;
    std::vector<plat::Point> stick_points_;
    std::vector<plat::Point> prev_close_point_;
    int minutes_per_day_ = 0;
    plat::Pen prev_close_pen_;
    plat::Pen average_pen_;
    plat::Pen rising_pen_;
    plat::Pen falling_pen_;
    plat::Pen price_pen_;
    int modal_days_ = 0;
    std::vector<st_TimeRecord> records_;
    boost::signals2::connection connection_;
};
