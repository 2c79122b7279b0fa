/*
 * Turns the shown minute records into cached pixel points, then paints and hit-tests from those
 * points. The setters that change the geometry and the data's signal only mark the cache stale;
 * the next reader of the points goes through ensure_Points, which runs rebuild_Points to fetch the
 * records, lay out the slots and extend the lists through calc_Points. row_Of places prices,
 * averages, leads, sticks and the previous close on one vertical scale. Painting has a fixed
 * order, because draw_PrevCloseLine leaves the base point that draw_Sticks measures from.
 */
#include "time_chart_view.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "graph_setting.h"
#include "segment_ends.h"
#include "theme.h"
#include "trade_minutes.h"

namespace {

plat::Pen solid(float width, const wchar_t* key) { return {plat::PenStyle::Solid, width, IGetColor(key)}; }

// Half-open test: the left and top edges count, the right and bottom ones do not.
bool contains(const plat::Rect& r, const plat::Point& p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}  // namespace

// The pens read their colours and widths once, here; afterwards only the price pen can change,
// through set_LineColor. line_width_ is declared before the pens in the class, and members are
// initialised in declaration order, so the pen initialisers may read it.
CTimeChartView::CTimeChartView(CTimeChartData* data)
    : data_(data),
      line_width_(CGraphSetting::instance().time_line_width),
      prev_close_pen_(solid(static_cast<float>(line_width_ + 1), L"T-ZuoShouJiaXianYanSe")),
      average_pen_(solid(static_cast<float>(line_width_), L"T-JunJiaXianYanSe")),
      rising_pen_(solid(0, L"K-ShangZhangYanSe")),
      falling_pen_(solid(0, L"K-XiaDieYanSe")),
      price_pen_(solid(static_cast<float>(line_width_), L"T-ZhuXianYanSe")) {}

// The connected slot captures this, so it has to be cut before the view goes away, or a later
// signal would write to a dead object.
CTimeChartView::~CTimeChartView() { connection_.disconnect(); }

void CTimeChartView::set_Rect(int left, int top, int right, int bottom) {
    rect_ = {left + 1, top, right, bottom};
    layout(left + 1, right);
    // Connected on the first call that has data and not again: set_Rect runs on each resize, and a
    // second connection would be lost to the destructor.
    if (!connected_ && data_ != nullptr) {
        connection_ = data_->connect_DataSignal([this](int) { mark_Stale(); });
        connected_ = true;
    }
    mark_Stale();
}

void CTimeChartView::set_Range(double high, double low) {
    // Setting the same range again keeps the cached points valid, so repeated calls cost no
    // rebuild.
    if (high == high_ && low == low_) return;
    high_ = high;
    low_ = low;
    mark_Stale();
}

void CTimeChartView::set_ModalDays(int days) {
    modal_days_ = days;
    layout(rect_.left, rect_.right);
    mark_Stale();
}

// Shares the width out evenly among all trading minutes of all days. With 240 minutes a day, 2
// days and 960 pixels, a slot is 960 / 480 = 2 pixels wide. modal_days_ is a lower bound on the
// days, so a view with fewer days of its own still uses the wider common scale. No minutes or no
// days gives width 0.
void CTimeChartView::layout(int left, int right) {
    if (data_ == nullptr) return;
    const int days = static_cast<int>(std::max<std::int64_t>(data_->get_ShowDays(), modal_days_));
    minutes_per_day_ = trade_MinutesOf(data_->get_OpenIntervals());
    const int slots = minutes_per_day_ * days;
    slot_width_ = slots > 0 ? static_cast<float>(right - left) / static_cast<float>(slots) : 0.f;
}

void CTimeChartView::rebuild_Points(int) {
    // Cleared before the work starts, so a read of the points from within the rebuild would not
    // start another one.
    stale_ = false;
    std::vector<st_TimeRecord> previous;
    // The swap keeps the old records for comparison and leaves records_ empty, so the early return
    // and an empty index range both end with no records.
    previous.swap(records_);
    if (data_ == nullptr) return;
    if (data_->get_LastIndex() >= data_->get_FirstIndex()) data_->get_ShowRecords(records_);
    prev_close_ = data_->get_PrevClose();
    if (records_.empty()) {
        basis_valid_ = false;
        return;
    }
    digits_ = data_->get_PriceDigits();
    // The day count or the trading intervals may have changed with the data. This must come before
    // the basis is built, since the basis stores slot_width_ and minutes_per_day_.
    layout(rect_.left, rect_.right);
    const PointsBasis basis{rect_,
                            slot_width_,
                            minutes_per_day_,
                            data_->get_ShowDays(),
                            std::max<std::int64_t>(static_cast<std::int64_t>(data_->day_RangeCount()), modal_days_),
                            high_,
                            low_,
                            data_->get_StockId(),
                            data_->show_average,
                            data_->is_LeadLineShown()};
    // A new minute changes the last point or adds one: the others stay.
    std::size_t kept = 0;
    if (basis_valid_ && basis == basis_) {
        // Counts the leading records that are unchanged. If 100 records become 101 and the 100th
        // changed too, kept is 99 and only the last two points are computed.
        const std::size_t n = std::min(previous.size(), records_.size());
        while (kept < n && previous[kept] == records_[kept]) ++kept;
    }
    basis_ = basis;
    basis_valid_ = true;
    // Each list is cut back to its unchanged points, and its remaining size is then the index
    // calc_Points starts from. A series that is switched off is emptied.
    price_points_.resize(std::min(kept, price_points_.size()));
    average_points_.resize(basis.average ? std::min(kept, average_points_.size()) : 0);
    lead_points_.resize(basis.lead ? std::min(kept, lead_points_.size()) : 0);
    stick_points_.clear();
    const auto n = records_.size();
    calc_Points(kTimePointX | kTimePointY, SERIES_PRICE, records_, price_points_, n, price_points_.size());
    if (basis.average)
        calc_Points(kTimePointX | kTimePointY, SERIES_AVERAGE, records_, average_points_, n, average_points_.size());
    if (basis.lead) calc_Points(kTimePointX | kTimePointY, SERIES_LEAD, records_, lead_points_, n, lead_points_.size());
    // The sticks are built anew each time because their running means depend on the earlier
    // minutes of the day. They take their x from price_points_, so the price series has to be
    // complete by now.
    if (data_->show_sticks) {
        const double p = static_cast<double>(prev_close_) / std::pow(10.0, digits_);
        double k = records_[0].price, j = records_[0].price;
        stick_points_.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            // k is a fast mean and j a slow one; their gap, relative to j and doubled, is laid
            // around the previous close p. With p = 10 and prices 10 then 10.6, k is 10.3, j is
            // 10.1 and value is about 10.40. Each day's first minute restarts both means and sits
            // on p itself.
            double value = p;
            if (i > 0 && records_[i].day == records_[i - 1].day) {
                k = (k + records_[i].price) / 2;
                j = (5 * j + records_[i].price) / 6;
                value = (2 * (k - j) / j + 1) * p;
            } else if (i > 0) {
                k = j = records_[i].price;
            }
            stick_points_.push_back({price_points_[i].x, row_Of(value)});
        }
    }
}

// Rows grow downwards, so the low value lies on the bottom edge and the high one on the top. With
// 200 rows and a range of 10 to 12 the scale is 100 rows a unit, and 11 lands 100 rows above the
// bottom. An unset or nearly zero range gives scale 0, which puts each value on the bottom row.
int CTimeChartView::row_Of(double value) const {
    const double span = high_ - low_;
    const double k = std::fabs(span) > 0.00001 && high_ != kEmptyDouble && low_ != kEmptyDouble
                         ? std::abs(rect_.bottom - rect_.top) / span
                         : 0;
    return rect_.bottom - static_cast<int>(k * (value - low_) + 0.5);
}

void CTimeChartView::calc_Points(int flags, int series, const std::vector<st_TimeRecord>& records,
                                 std::vector<plat::Point>& out, std::size_t count, std::size_t from) const {
    if (data_ == nullptr) return;
    const std::int64_t shown = data_->get_ShowDays();
    const std::int64_t held = std::max<std::int64_t>(static_cast<std::int64_t>(data_->day_RangeCount()), modal_days_);
    plat::Point point{0, 0};
    // If flags ask for one coordinate only, the other is carried over from the last point already
    // in out.
    if (!out.empty()) point = out.back();
    for (std::size_t i = from; i < count && i < records.size(); ++i) {
        const auto& r = records[i];
        if (flags & kTimePointX) {
            // Days are counted among the held ones, and the shown ones are their tail: with 5 held
            // and 1 shown, day 4 becomes 4 + 1 - 5 = 0, the first column. The added half slot
            // below centres the point in its minute.
            const double slot =
                data_->get_ElapsedMinutes(r.hhmm) + static_cast<double>(r.day + shown - held) * minutes_per_day_;
            point.x = static_cast<int>((slot + 0.5) * slot_width_) + rect_.left;
        }
        if (flags & kTimePointY) {
            const double value = series == SERIES_PRICE     ? r.price
                                 : series == SERIES_AVERAGE ? r.average
                                 : series == SERIES_LEAD    ? r.lead_value
                                                            : r.lead_byte;
            point.y = row_Of(value);
        }
        out.push_back(point);
    }
}

// Points do not depend on colour, so nothing is marked stale.
void CTimeChartView::set_LineColor(plat::Color colour) {
    price_pen_ = {plat::PenStyle::Solid, static_cast<float>(line_width_), colour};
}

void CTimeChartView::draw(plat::Canvas& dc) {
    ensure_Points();
    dc.save();
    dc.intersectClipRect({rect_.left, rect_.top - 1, rect_.right, rect_.bottom + 1});
    // Has to precede the sticks, which need its base point, and the later lines are painted over
    // both.
    draw_PrevCloseLine(dc);
    if (!records_.empty()) {
        draw_Sticks(dc);
        draw_PriceLine(dc);
        if (selected) draw_SelectMarks(dc);
        draw_Polyline(dc, average_points_, average_pen_);
        draw_Polyline(dc, lead_points_, average_pen_);
    }
    dc.restore();
}

void CTimeChartView::draw_PrevCloseLine(plat::Canvas& dc) {
    // digits_ stays -1 until a rebuild has found records; before that there is no scale for the
    // price.
    if (digits_ == -1) return;
    dc.setPen(prev_close_pen_);
    const double p = static_cast<double>(prev_close_) / std::pow(10.0, digits_);
    prev_close_point_.clear();
    // Without a usable previous close the line goes through the middle of the view, and the sticks
    // use that row as their base.
    int y = rect_.top + (rect_.bottom - rect_.top) / 2;
    if (prev_close_ > 0 && prev_close_ != kEmptyInt64) {
        y = row_Of(p);
        prev_close_point_.push_back({rect_.left, y});
    } else {
        prev_close_point_.push_back({rect_.left, y});
    }
    dc.line(rect_.left, y, rect_.right - 1, y);
}

void CTimeChartView::draw_Sticks(plat::Canvas& dc) {
    if (prev_close_point_.empty() || stick_points_.empty()) return;
    const int base = prev_close_point_.front().y;
    const int w = static_cast<int>(slot_width_) / 2;
    for (const auto& s : stick_points_) {
        if (s.y == INT_MIN) continue;
        // A larger y is lower on the screen, so a stick ending below the base is a falling one.
        dc.setPen(s.y > base ? falling_pen_ : rising_pen_);
        dc.line(s.x - w, base, s.x - w, s.y);
    }
}

void CTimeChartView::draw_PriceLine(plat::Canvas& dc) { draw_Polyline(dc, price_points_, price_pen_); }

void CTimeChartView::draw_Polyline(plat::Canvas& dc, const std::vector<plat::Point>& points, const plat::Pen& pen) {
    if (points.empty()) return;
    dc.save();
    dc.setRop2(plat::Rop2::CopyPen);
    dc.setPen(pen);
    // The first point's own dot, then a segment a minute, in one call.
    std::vector<plat::Point> ends;
    ends.reserve(2 * points.size());
    ends.push_back(points[0]);
    ends.push_back(points[0]);
    // Relies on points and records_ having the same indices, since the day break is looked up in
    // records_.
    for (std::size_t i = 1; i < points.size(); ++i) {
        // Consecutive days are not joined.
        if (i < records_.size() && records_[i].day != records_[i - 1].day) continue;
        add_SolidSegment(ends, points[i - 1], points[i]);
    }
    dc.lines(ends);
    dc.restore();
}

void CTimeChartView::draw_SelectMarks(plat::Canvas& dc) {
    const plat::Color white = plat::rgb(255, 255, 255);
    dc.setPen({plat::PenStyle::Solid, 0, white});
    dc.setBrush(plat::Brush{plat::BrushStyle::Solid, white});
    for (std::size_t i = 0; i < price_points_.size(); i += 3) {
        const auto& p = price_points_[i];
        dc.rectangle({p.x - 2, p.y - 2, p.x + 2, p.y + 2});
    }
}

// Runs the price through calc_Points as a one-record series, so the result agrees with the drawn
// line. The time is taken as local time and reduced to hhmm: 14:05 becomes 1405.
plat::Point CTimeChartView::value_to_Point(std::int64_t day, std::int64_t time, double price) {
    ensure_Points();
    if (records_.empty()) return {-1, -1};
    st_TimeRecord r;
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    if (localtime_r(&t, &local) != nullptr)
        r.hhmm = local.tm_hour * 100 + local.tm_min;
    else
        r.hhmm = -1 * 100 - 1;
    r.day = day;
    r.price = price;
    std::vector<plat::Point> out;
    calc_Points(kTimePointX | kTimePointY, SERIES_PRICE, {r}, out, 1);
    return out.size() == 1 ? out[0] : plat::Point{-1, -1};
}

bool CTimeChartView::hit_Test(const plat::Point& p) {
    // Such a position leaves the selection as it was, whereas a miss further down clears it.
    if (p.x < -1 || p.y < -1) return false;
    ensure_Points();
    for (std::size_t i = 1; i < price_points_.size(); ++i)
        if (hit_Segment(p, price_points_[i - 1], price_points_[i])) {
            selected = true;
            return true;
        }
    selected = false;
    return false;
}

// Accepts p near either end, or within 3 columns of the line at p's row. It expects a to be no
// further right than b, as the points run in time order. For a (10,100), b (20,80) and p (16,90),
// the line is at x = 10 + 10 * 10 / 20 = 15, one column away, so it is a hit.
bool CTimeChartView::hit_Segment(const plat::Point& p, const plat::Point& a, const plat::Point& b) const {
    const auto square = [&](const plat::Point& c) {
        plat::Rect r{c.x - 3, c.y - 3, c.x + 3, c.y + 3};
        r.left = std::max(r.left, rect_.left);
        r.top = std::max(r.top, rect_.top);
        r.right = std::min(r.right, rect_.right);
        r.bottom = std::min(r.bottom, rect_.bottom);
        return contains(r, p);
    };
    if (square(a) || square(b)) return true;
    const plat::Rect box{std::min(a.x, b.x) - 3, std::min(a.y, b.y) - 3, std::max(a.x, b.x) + 3,
                         std::max(a.y, b.y) + 3};
    if (!contains(box, p)) return false;
    if (p.x == a.x) return true;
    // Also keeps the division below from having a zero divisor.
    if (a.y == b.y) return false;  // horizontal: only through the end squares
    const double x = a.x + std::fabs(static_cast<double>(p.y - a.y)) * std::abs(b.x - a.x) / std::abs(a.y - b.y);
    return std::fabs(x - p.x) <= 3;
}

// index counts from the first shown bar. In exact mode a point owns the columns up to the next
// point, and a position left of the first point fails.
bool CTimeChartView::find_Index(const plat::Point& p, int& index, bool exact) const {
    ensure_Points();
    if (data_ == nullptr || data_->get_LastIndex() < data_->get_FirstIndex() || price_points_.empty()) return false;
    const int bars = data_->get_LastIndex() - data_->get_FirstIndex() + 1;
    if (exact && bars == 1) {
        index = 0;
        return true;
    }
    const int half = static_cast<int>(slot_width_ / 2);
    const auto box_of = [&](const plat::Point& at) {
        return normalize_Rect({at.x, at.y, at.x + half + 2, at.y + 4});
    };
    const auto inside = [&](const plat::Rect& r) {
        return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
    };
    const std::size_t n = price_points_.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (exact) {
            if (p.x >= price_points_[i].x && p.x < price_points_[i + 1].x) {
                index = static_cast<int>(i);
                return true;
            }
        } else if (inside(box_of(price_points_[i]))) {
            index = static_cast<int>(i);
            return true;
        }
    }
    const plat::Point& last = price_points_.back();
    const plat::Rect last_box =
        n == 1 ? normalize_Rect({last.x, last.y - 2, last.x + half, last.y + 2}) : box_of(last);
    if (exact) {
        // The last point has no successor, so its column ends by its box. With a slot width of 4,
        // half is 2 and, given several points, the box ends at x + 4: columns x to x + 2 are the
        // last bar, and from x + 3 to the view's edge index is -1.
        if (p.x >= last.x && p.x < last_box.right - 1) {
            index = static_cast<int>(n) - 1;
            return true;
        }
        if (p.x >= last_box.right - 1 && p.x <= rect_.right) {
            index = -1;
            return true;
        }
        return false;
    }
    if (static_cast<int>(n) < bars - 2 || inside(last_box)) {
        index = bars - 1;
        return true;
    }
    return false;
}
