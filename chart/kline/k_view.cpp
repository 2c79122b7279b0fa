/*
 * Paints the candles of the shown bars and answers questions about them: which bar lies under a
 * point, where its corners are, and what values it holds. prepare_Bars caches one record per shown
 * bar and rebuilds only when `dirty` is set, so whatever changes the data or the range must set
 * that flag. Rows come from this rebuild, while the left and right columns are filled in later by
 * draw or set_BarColumns. Bar numbers here count from the first shown bar; adding the data's first
 * index gives the absolute bar.
 */
#include "k_view.h"

#include <charconv>
#include <cmath>

#include "graph_setting.h"
#include "k_data.h"
#include "theme.h"
#include "value_axis_scale.h"

namespace {

constexpr std::uint64_t kNoTime = 0xFFFFFFFFFFFFFFFFull;
constexpr plat::Color kMarkColour = plat::rgb(200, 200, 200);
// Above this many bars narrower than a pixel, one bar per pixel column is painted.
constexpr int kDenseBars = 80;

// Negative digits give a fraction: 2 yields 100, -2 yields 0.01.
double power_Of10(int digits) {
    double scale = 1;
    for (int i = 0; i < std::abs(digits); ++i) scale *= 10;
    return digits < 0 ? 1 / scale : scale;
}

// The digits are plain ASCII, so they widen one by one into the wide string. A number too long for
// the buffer gives an empty text.
std::wstring fixed_Price(double value, int digits) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, std::max(digits, 0));
    return r.ec == std::errc() ? std::wstring(buffer, r.ptr) : std::wstring();
}

}  // namespace

// The four colours are read through the KVIEW_ indexes, so their order here must match them.
CK_ViewCore::CK_ViewCore(CK_Data* data) : CBasic_ViewBase(data), kdata_(data) {
    colours = {IGetColor(L"K-ShangZhangYanSe"), IGetColor(L"K-XiaDieYanSe"), IGetColor(L"K-PingPanYanSe"),
               IGetColor(L"K-ZuiZhiYanSe")};
    LOGFONTW font{};
    font.lfHeight = -14;
    const std::wstring face = L"宋体";
    // copy adds no terminator; the zero-initialised structure supplies it.
    face.copy(font.lfFaceName, face.size());
    label_font_ = qvtheme::toFont(font);
}

void CK_ViewCore::calc_Geometry() {
    if (kdata_ != nullptr) calc_BarGeometry(kdata_->is_AtEnd(), kdata_->get_ShowCount());
}

// Returns true at once for a clean cache, even one left empty by a rebuild that found no records.
// Code that indexes bars_ must therefore check for emptiness or range itself.
bool CK_ViewCore::prepare_Bars() {
    if (kdata_ == nullptr) return false;
    if (!dirty) return true;
    dirty = false;
    const int d = kdata_->get_PriceDigits();
    const auto records = kdata_->get_FetchData();
    if (!records || records->items.empty()) {
        bars_.clear();
        bar_count_ = 0;
        return false;
    }
    const int first = kdata_->get_FirstIndex();
    const int count = std::max(0, kdata_->get_LastIndex() - first + 1);
    // Starting from default records keeps entry k tied to bar first + k, even where the data holds
    // no such bar and the loop below skips it.
    bars_.assign(static_cast<std::size_t>(count), stBarRecord{});
    bar_count_ = count;
    const double scale = 1 / power_Of10(d);
    const int held = static_cast<int>(records->items.size());
    for (int k = 0; k < count; ++k) {
        const int i = first + k;
        if (i < 0 || i >= held) continue;
        const stHistory_T& bar = records->items[static_cast<std::size_t>(i)];
        stBarRecord& record = bars_[static_cast<std::size_t>(k)];
        // Points 0 to 3 take the rows of open, high, low and close in this order. Points 0 and 3
        // later also carry the left and right columns of the body.
        const stValueItem values[4] = {{bar.open * scale, k}, {bar.high * scale, k}, {bar.low * scale, k},
                                       {bar.close * scale, k}};
        calc_Points(4, values, record.points, kPointRows);
        record.open = bar.open * scale;
        record.close = bar.close * scale;
        record.previous_close = bar.last_close * scale;
        // A bar without a time keeps its place on the axis but gets neither a candle nor a
        // selection mark.
        record.skip = bar.time == kNoTime;
    }
    return true;
}

// The override colour replaces only an existing fill, so hollow bodies stay hollow.
void CK_ViewCore::draw_Bar(plat::Canvas& dc, const plat::Point points[4], double centre, double half, int direction,
                           const plat::Color* fill) {
    const plat::Color* body_fill = fill;
    if (fill != nullptr && override_colour != kNoOverrideColour) body_fill = &override_colour;
    paint_Candle(dc, get_DrawRect(), rows_Of(points), centre, half, body, direction, pen_colour_, body_fill,
                 {colours[KVIEW_RISE], colours[KVIEW_FALL]});
}

// The rows are prepared before the geometry, and both before the visibility test. x is the centre
// of the current bar and advances in the loop header, so skipped bars still take up their pitch.
void CK_ViewCore::draw(plat::Canvas& dc, const plat::Rect& update) {
    const plat::Rect r = get_DrawRect();
    if (r.intersect(update).isEmpty() || !prepare_Bars()) return;
    calc_Geometry();
    if (!visible) return;
    dc.save();
    dc.intersectClipRect(r);
    const double half = body * 0.5;
    double x = r.left + half;
    const CGraphSetting& settings = CGraphSetting::instance();
    const bool solid_fall = settings.is_SolidBody(L"down");
    const bool solid_rise = settings.is_SolidBody(L"up");
    const double pitch = gap + static_cast<double>(body);
    const bool dense = body < 1 && bar_count_ > kDenseBars;
    bool pending = false;
    double pending_x = 0;
    for (int k = 0; k < bar_count_; ++k, x += pitch) {
        stBarRecord& bar = bars_[static_cast<std::size_t>(k)];
        if (bar.skip) continue;
        int direction = kBarRising;
        const plat::Color* fill = nullptr;
        // Open against close decides the colour. When they are equal, the previous close decides:
        // 10.00 after 10.20 is drawn as flat, 10.00 after 9.90 in the rise colour.
        if (bar.open > bar.close) {
            direction = kBarFalling;
            pen_colour_ = colours[KVIEW_FALL];
            if (solid_fall) fill = &colours[KVIEW_FALL];
        } else if (bar.open < bar.close) {
            pen_colour_ = colours[KVIEW_RISE];
            if (solid_rise) fill = &colours[KVIEW_RISE];
        } else if (bar.open < bar.previous_close) {
            direction = kBarFlat;
            pen_colour_ = colours[KVIEW_FLAT];
        } else {
            pen_colour_ = colours[KVIEW_RISE];
        }
        if (override_colour != kNoOverrideColour) pen_colour_ = override_colour;
        if (bar.open == bar.close) fill = nullptr;  // an unchanged bar has no body
        if (!dense) {
            draw_Bar(dc, bar.points, x, half, direction, fill);
        } else {
            const int column = static_cast<int>(x - half);
            // In dense mode the first bar only notes its x, and the next bar falling in another
            // pixel column is drawn there. With a pitch of 0.5 the columns run 0, 0, 1, 1, 2: bar
            // 2 is drawn at bar 0's x, bar 3 waits, and bar 4 is drawn at bar 3's x.
            if (!pending) {
                pending = true;
                pending_x = x;
                continue;
            }
            if (column == static_cast<int>(pending_x - half)) continue;
            draw_Bar(dc, bar.points, pending_x, half, direction, fill);
            pending = false;
        }
        // The exact test in hit_Bar reads these columns, so it matches what was last painted. A
        // left edge at 40 with a body of 6 stores 41 and 47.
        bar.points[0].x = static_cast<int>(x - half + 1);
        bar.points[3].x = static_cast<int>(x - half + body + 1);
    }
    // Bars painted in an override colour get no price labels.
    if (override_colour == kNoOverrideColour) draw_Extremes(dc);
    if (selected) draw_SelectMarks(dc);
    dc.restore();
}

// Labels the highest and the lowest bar with their prices. If either one lies outside the shown
// bars or has no value, neither label is drawn.
void CK_ViewCore::draw_Extremes(plat::Canvas& dc) {
    const int d = kdata_ ? kdata_->get_PriceDigits() : -1;
    if (d == -1 || bars_.empty()) return;
    const plat::Rect r = get_DrawRect();
    const int first = kdata_->get_FirstIndex();
    const int kh = kdata_->highest_bar() - first;
    const int kl = kdata_->lowest_bar() - first;
    if (kh < 0 || kh >= bar_count_ || kl < 0 || kl >= bar_count_) return;
    const std::int64_t vh = kdata_->get_Int64Value(kdata_->highest_bar(), L"ZuiGaoJia");
    const std::int64_t vl = kdata_->get_Int64Value(kdata_->lowest_bar(), L"ZuiDiJia");
    if (vh == kEmptyInt64 || vl == kEmptyInt64) return;
    const double pitch = gap + static_cast<double>(body);
    const float scale = price_ScaleOf(d);
    dc.save();
    dc.setFont(label_font_);
    dc.setBkMode(plat::BkMode::Transparent);
    dc.setTextColor(colours[KVIEW_EXTREME]);
    const plat::Size five = dc.textExtent(L"5");
    const int arrow_width = dc.textExtent(L"→").cx;
    auto label = [&](int k, int row, std::int64_t value) {
        const int x = static_cast<int>(k * pitch + body * 0.5 + r.left);
        const std::wstring text = fixed_Price(static_cast<double>(value) / scale, d);
        const int width = dc.textExtent(text).cx;
        // Lifts the text by a little over half a digit's height, so its middle sits near the price
        // row.
        const int y = row - static_cast<int>(five.cy * 0.6);
        // The label goes left of the bar when it fits there with two digits to spare. With left
        // edge 0, digits 7 wide and a text of 35, a bar at 100 leaves 51 and is labelled on the
        // left; one at 40 would need -9 and is labelled on the right.
        if (x - (width + 2 * five.cx) > r.left)
            dc.textOut(x - static_cast<int>(text.size()) * five.cx - arrow_width, y, text + L"→");
        else
            dc.textOut(x, y, L"←" + text);
    };
    label(kh, bars_[static_cast<std::size_t>(kh)].points[1].y, vh);
    label(kl, bars_[static_cast<std::size_t>(kl)].points[2].y, vl);
    dc.restore();
}

// Puts a small XOR square at the open row of every fifth bar; x steps five pitches at a time to
// stay in line with k.
void CK_ViewCore::draw_SelectMarks(plat::Canvas& dc) {
    dc.save();
    dc.setRop2(plat::Rop2::XorPen);
    dc.setPen({plat::PenStyle::Solid, 0, kMarkColour});
    dc.setBrush({plat::BrushStyle::Solid, kMarkColour});
    double x = rect.left;
    const double step = 5 * (gap + static_cast<double>(body));
    for (int k = 0; k < bar_count_; k += 5, x += step) {
        const stBarRecord& bar = bars_[static_cast<std::size_t>(k)];
        if (bar.skip) continue;
        const int o = bar.points[0].y;
        dc.rectangle({static_cast<int>(x - 2), o - 2, static_cast<int>(x + 2), o + 2});
    }
    dc.restore();
}

// A point beyond -1 on either axis is refused and leaves the selection as it was. Any other miss
// clears it.
bool CK_ViewCore::select_At(const plat::Point& p) {
    if (p.x < -1 || p.y < -1) return false;
    const int k = hit_Bar(p.x, p.y, false);
    selected = k >= 0 && k < bar_count_;
    return selected;
}

// The loose test looks at the column alone: left of the area gives bar 0, right of the last bar
// gives -1. The exact test also wants the point within the body's columns and between the high and
// low rows, so gaps give -1.
int CK_ViewCore::hit_Bar(int x, int y, bool loose) {
    if (bars_.empty()) return -1;
    calc_Geometry();
    const double pitch = gap + static_cast<double>(body);
    if (pitch <= 0) return -1;
    const int k = static_cast<int>((x - rect.left) / pitch);
    if (loose) {
        if (x - rect.left < 0) return 0;
        return k < bar_count_ ? k : -1;
    }
    // The separate test for the left side is needed because the cast truncates toward zero: 3
    // pixels left of the area at a pitch of 8 would also give bar 0.
    if (x - rect.left < 0 || k >= bar_count_) return -1;
    const stBarRecord& bar = bars_[static_cast<std::size_t>(k)];
    const bool in_x = x >= bar.points[0].x && x <= bar.points[3].x;
    const bool in_y = y >= bar.points[1].y && y <= bar.points[2].y;
    return in_x && in_y ? k : -1;
}

// An unknown time gives {-1, -1}. A bar that exists but is not shown still gets a point, whose bar
// number may be negative or past the last shown one.
plat::Point CK_ViewCore::get_Point(std::int64_t time, double value) {
    const auto records = kdata_ ? kdata_->get_FetchData() : nullptr;
    if (!records || records->items.empty()) return {-1, -1};
    calc_Geometry();
    const int index = CK_Data::find_TimeIndex(records, time);
    if (index < 0) return {-1, -1};
    const stValueItem item{value, index - kdata_->get_FirstIndex()};
    plat::Point p;
    calc_Points(1, &item, &p, kPointRows | kPointColumns);
    return p;
}

// With gap 2, body 6 and left edge 10, bar 3 spans 34 to 40 and its high and low points sit at 37.
// The caller must pass a k inside bars_.
void CK_ViewCore::set_BarColumns(int k) {
    const double left = (gap + static_cast<double>(body)) * k + get_DrawRect().left;
    stBarRecord& bar = bars_[static_cast<std::size_t>(k)];
    bar.points[0].x = static_cast<int>(left);
    bar.points[3].x = static_cast<int>(left + body);
    bar.points[1].x = bar.points[2].x = static_cast<int>(left + body * 0.5);
}

// Gives the four points of the bar at p.x, or eight when p.x falls in the gap before a following
// bar, so the caller can choose between both neighbours. Past the last bar the last one is used;
// left of the area the result is empty. The row of p plays no part.
void CK_ViewCore::get_BarPoints(const plat::Point& p, std::vector<plat::Point>& out) {
    out.clear();
    prepare_Bars();
    if (bars_.empty()) return;
    calc_Geometry();
    const double pitch = gap + static_cast<double>(body);
    if (pitch <= 0) return;
    const int k = std::min(static_cast<int>((p.x - rect.left) / pitch), bar_count_ - 1);
    if (k < 0 || p.x < rect.left) return;
    set_BarColumns(k);
    const stBarRecord& bar = bars_[static_cast<std::size_t>(k)];
    out.assign(bar.points, bar.points + 4);
    const bool outside = p.x < bar.points[0].x || p.x > bar.points[3].x;
    if (gap > 0 && outside && k + 1 < bar_count_) {
        set_BarColumns(k + 1);
        const stBarRecord& next = bars_[static_cast<std::size_t>(k + 1)];
        out.insert(out.end(), next.points, next.points + 4);
    }
}

// The returned pointers lead into bars_ and become invalid with the next rebuild, so they must be
// used before that. `from` and `to` may come in either order; a negative one returns with the
// outputs untouched.
void CK_ViewCore::get_VolumePoints(double from, double to, std::vector<const plat::Point*>& points,
                                   std::vector<std::int64_t>& volumes, bool& clipped, const plat::Point*& last) {
    if (from < 0 || to < 0 || kdata_ == nullptr) return;
    const int shown = kdata_->get_LastIndex() - kdata_->get_FirstIndex() + 1;
    // A changed number of shown bars means the cache is out of date, even if nobody set the flag.
    if (bar_count_ != shown) dirty = true;
    prepare_Bars();
    if (bars_.empty()) return;
    calc_Geometry();
    // With 50 bars shown, a range up to 60 sets `clipped` and the loop ends at bar 49.
    clipped = std::max(from, to) > shown;
    const int end = std::min(static_cast<int>(std::max(from, to)), bar_count_ - 1);
    volumes.clear();
    for (int k = static_cast<int>(std::min(from, to)); k <= end; ++k) {
        points.push_back(bars_[static_cast<std::size_t>(k)].points);
        volumes.push_back(kdata_->get_Int64Value(kdata_->get_FirstIndex() + k, L"ChengJiaoLiang"));
    }
    stBarRecord& newest = bars_.back();
    // Both columns at 0 mean the newest bar has not been given its position yet.
    if (newest.points[0].x == 0 && newest.points[3].x == 0) set_BarColumns(bar_count_ - 1);
    last = newest.points;
}

// Values come from the data, not from the cache, and empty ones are not filtered out here. The
// caller must make sure that the data exists; outside the cached bars x keeps its default.
st_Midas_data CK_ViewCore::bar_Record(int k) const {
    st_Midas_data record;
    const int index = kdata_->get_FirstIndex() + k;
    const double scale = power_Of10(kdata_->get_PriceDigits());
    record.high = kdata_->get_Int64Value(index, L"ZuiGaoJia") / scale;
    record.low = kdata_->get_Int64Value(index, L"ZuiDiJia") / scale;
    record.close = kdata_->get_Int64Value(index, L"ShouPanJia") / scale;
    record.volume = static_cast<double>(kdata_->get_Int64Value(index, L"ChengJiaoLiang"));
    if (k >= 0 && k < bar_count_) {
        const stBarRecord& bar = bars_[static_cast<std::size_t>(k)];
        record.x = bar.points[0].x + (bar.points[3].x - bar.points[0].x) / 2;
    }
    return record;
}

// Forces a rebuild first, so bar_count_ matches the current range. floor rather than a cast makes
// -0.5 start at -1, the bar before the first shown one.
void CK_ViewCore::get_BarSeries(double from, std::vector<st_Midas_data>& out) {
    dirty = true;
    prepare_Bars();
    out.clear();
    if (kdata_ == nullptr) return;
    for (int k = static_cast<int>(std::floor(from)); k < bar_count_; ++k) out.push_back(bar_Record(k));
}

// `count` receives the number of shown bars, not the number of records returned.
void CK_ViewCore::get_BarSeriesBetween(double from, double to, std::vector<st_Midas_data>& out, long& count) {
    dirty = true;
    prepare_Bars();
    out.clear();
    if (kdata_ == nullptr) return;
    count = bar_count_;
    const int first = static_cast<int>(std::floor(from)), last = static_cast<int>(std::floor(to));
    for (int k = first, n = 0; k <= last; ++k, ++n) {
        const int index = kdata_->get_FirstIndex() + k;
        bool missing = false;
        for (const wchar_t* key : {L"ZuiGaoJia", L"ZuiDiJia", L"ShouPanJia", L"ChengJiaoLiang"})
            missing |= kdata_->get_Int64Value(index, key) == kEmptyInt64;
        // Ends the series at the first bar lacking one of the four values, so the result has no
        // holes but may be shorter than asked for.
        if (missing) break;
        st_Midas_data record = bar_Record(k);
        // Keeps the fraction of `from`: starting at 2.5, bars 2 and 3 get positions 2.5 and 3.5.
        record.position = from + n;
        out.push_back(record);
    }
}
