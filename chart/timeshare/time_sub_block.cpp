/*
 * Draws one indicator under the time-share chart on the minute columns of the main graph, whose
 * data it reads through a plain pointer and does not own. create_SubBlock comes first: painting
 * and reloading do nothing without the data it builds. New data reaches on_DataChanged, which sets
 * the value range; row_Of turns values into rows with it, bar_Xs gives the columns, and Paint
 * joins the two. While a user line is being placed the range is frozen and the refresh put off.
 * The fund-flow pane also asks its source again as new minutes arrive.
 */
#include "time_sub_block.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>

#include "chart/chart_ids.h"
#include "chart/drawtools/draw_line_ui.h"
#include "chart_values.h"
#include "graph_setting.h"
#include "indicator_series.h"
#include "legend.h"
#include "panel_codes.h"
#include "panelmanager/qvcontent.h"
#include "quantcore/language/result_item.h"
#include "quantcore/store/ansi_text.h"
#include "quantcore/store/formula.h"
#include "qvutility.h"
#include "segment_ends.h"
#include "series_painter.h"
#include "text/number_text.h"
#include "theme.h"
#include "time_chart_data.h"
#include "time_line_hooks.h"
#include "trade_marks.h"
#include "ui/message_ids.h"

namespace {

plat::Color defaultColour(std::size_t line) {
    return IGetColor(L"K-ZhiBiao" + std::to_wstring(std::min<std::size_t>(line, 9) + 1) + L"YanSe");
}

// A negative m_nColor means the formula set no colour. Otherwise the lowest byte is red, so
// 0x0000FF gives rgb(255, 0, 0).
plat::Color colourOf(const CFormulaResultItem& item, std::size_t line) {
    if (item.m_nColor < 0) return defaultColour(line);
    const auto c = static_cast<std::uint32_t>(item.m_nColor);
    return plat::rgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

}  // namespace

// Works out a step, moves the base onto it, then walks up and down from there. The ticks therefore
// come base first and are not sorted by row. A false return leaves out empty, as for a flat range
// or a height under 16 pixels.
bool calc_GeneralTicks(int top, int bottom, double high, double low, double base, int digits,
                       std::vector<stAxisTick>& out) {
    out.clear();
    if (base == kEmptyDouble || std::fabs(high - low) <= 0.000001) return false;
    const int n = std::abs(bottom - top) / 16;
    if (n <= 0) return false;
    // Steps are chosen in units of the last shown digit: with two digits, f is 100 and a step of 1
    // means 0.01. Both candidates are held at 1 or more before nice_Step is used, so the labels do
    // not ask for finer values than they can show.
    const double f = std::pow(10.0, digits);
    // This is the value of 16 pixels, so 2 * a is that of 32: a range of 10 over 160 pixels with
    // two digits gives a = 100, and 200 units, or 2.00, for each 32 pixels.
    const double a = (high - low) * f / n;
    const double s1 = 2 * a < 1 ? 1 : nice_Step(2 * a);
    const double g = (high - low + 1) * 0.5 * f;
    const double s2 = g < 1 ? 1 : nice_Step(g);
    double step = std::min(s1, s2) / f;
    const stValueAxisFrame frame{top, bottom, false, false, 0};
    const double span = high - low;
    // The pixels between the top and the base row. With 160 of them 5 steps fit, so a range of 10
    // above the base doubles a step of 1 to 2. The guard ends the loop when the base stands on the
    // top row and no step could satisfy the test.
    const int h = value_to_Y(&high, span, &base, frame) - top;
    for (int guard = 0; guard < 64 && (high - base) / step > h / 32.0; ++guard) step *= 2;
    // The ticks stand on whole steps: a base between them (the low of a
    // range above zero) moves up to the next one, and the ticks below it
    // still reach the bottom.
    base = std::ceil(base / step - 1e-9) * step;
    const auto add = [&](double v, int row) {
        stAxisTick t;
        t.y = row;
        t.text = plat::text::fixedDecimals(v, std::max(digits, 0));
        t.colour = plat::rgb(204, 225, 255);
        out.push_back(t);
    };
    // A negative row ends the walk as well as one above the top, and the size limit bounds it
    // should the step be tiny against the range.
    for (double v = base;; v += step) {
        const int row = value_to_Y(&high, span, &v, frame);
        if (row < top || row < 0 || out.size() > 200) break;
        add(v, row);
    }
    // Starts one step lower because the loop above has already taken the base itself.
    for (double v = base - step;; v -= step) {
        const int row = value_to_Y(&high, span, &v, frame);
        if (row > bottom || row < 0 || out.size() > 400) break;
        add(v, row);
    }
    return !out.empty();
}

namespace {

// A local static is built on first use, so a factory can be installed during static initialisation
// whatever the order of the source files.
FundFlowFactory& fundFlowFactory() {
    static FundFlowFactory factory;
    return factory;
}

}  // namespace

void set_FundFlowFactory(FundFlowFactory factory) { fundFlowFactory() = std::move(factory); }

// Gives null when no factory is installed, so the caller has to test the result.
std::unique_ptr<CFundFlowSource> make_FundFlowSource(plat::Window* host, std::uint32_t goods, int request_kind,
                                                     int value) {
    return fundFlowFactory() ? fundFlowFactory()(host, goods, request_kind, value) : nullptr;
}

// lines_ is declared before line_ui_ and so exists when its address is passed on. The empty high_
// and low_ make row_Of answer -1 until the first range arrives.
CTimeSubBlock::CTimeSubBlock()
    : line_ui_(std::make_unique<CDrawLineUi>(&lines_, this)), high_(kEmptyDouble), low_(kEmptyDouble) {
    line_ui_->data_WindowOn = [this] { return inspect_open; };
}

// Users go before what they use: the legend holds a pointer to data_, and line_ui_ one to lines_.
// data_connection_ is a plain connection that does not end by itself, and its handler captures
// this, so it is cut by hand before data_ goes.
CTimeSubBlock::~CTimeSubBlock() {
    legend_.reset();
    line_ui_.reset();
    line_hooks_.clear();
    data_connection_.disconnect();
    data_.reset();
}

// main is kept as a raw pointer and read by later calls, so it must outlive the pane.
void CTimeSubBlock::create_SubBlock(plat::Window* host, const std::wstring& name, CTimeChartData* main) {
    if (host == nullptr || main == nullptr) return;
    name_ = name;
    main_ = main;
    CBasic_Block::Create(host);
    line_ui_->wnd = host;
    // The pane's minutes are the main graph's: lines anchor on the same slots.
    line_hooks_ = connect_TimeLineHooks(
        lines_, [this]() -> const CTimeChartData* { return main_; }, nullptr,
        [this](e_draw_state state) { on_DrawState(state); });
    lines_.set_Wnd(host);
    // The flag is copied, not shared: a later change of lines_enabled reaches lines_ only through
    // set_StockId.
    lines_.disabled = !lines_enabled;
    closable = name != L"VOL1";
    data_ = std::make_unique<CSelfGraph_Data>(host, main, minute_SourceHooks());
    data_->change_Formula(name, L"");
    if (name != L"VOL1") {
        legend_ = std::make_unique<CGraphLegendControl<CLegend_View>>(host, false);
        legend_->set_Data(data_.get());
        legend_->set_Name(name);
    }
    axis_view_.right_side = CGraphSetting::instance().axis_placement != 1;
    // Connected after change_Formula, so a signal raised by that call is not seen here; the range
    // stays empty until the next signal or reload_Graph.
    data_connection_ = data_->connect_TypeSignal([this](int code) { on_DataChanged(code); });
}

// Takes the axis margins off the pane to get the graph area. For a pane from 0 to 800 with w0 = 60
// and the axis on the right, the graph runs from 20 to 740 and the axis from 740 to 800.
void CTimeSubBlock::set_Rect(const plat::Rect& rect) {
    const auto& setting = CGraphSetting::instance();
    const int w0 = setting.get_AxisTextWidth(host_, 0);
    const int w1 = setting.get_AxisTextWidth(host_, 1);
    inner_ = rect;
    if (setting.value_axis_shown) {
        if (setting.time_dual_axis) {
            inner_.left += w0;
            inner_.right -= w1;
        } else if (setting.axis_placement == 1) {
            inner_.left += w0;
            inner_.right -= 20;
        } else {
            inner_.left += 20;
            inner_.right -= w0;
        }
    }
    graph_rect = inner_;
    block_rect = rect;
    // A 13-pixel square that ends w1 short of the pane's right edge, which with two axes is the
    // graph's own right edge.
    close_rect = {rect.right - w1 - 13, rect.top, rect.right - w1, rect.top + 13};
    if (axis_view_.right_side)
        axis_view_.set_Rect(inner_.right, inner_.top, rect.right, inner_.bottom);
    else
        axis_view_.set_Rect(rect.left, inner_.top, inner_.left, inner_.bottom);
    // The top 20 pixels belong to the legend. row_Of and the axis ticks in Paint leave out the
    // same 20, so all of them must change together or user lines, curves and labels no longer
    // agree on a value's row.
    lines_.set_Rect(inner_.left, inner_.top + 20, inner_.right, inner_.bottom);
    // The legend stands on the graph's top line, clear of the frame.
    if (legend_) legend_->set_Rect({inner_.left + 4, inner_.top + 1, inner_.right - 16, inner_.top + 19});
    update_LineMapping();
}

// An id of 0 is ignored and the pane keeps its former goods.
void CTimeSubBlock::set_StockId(int id) {
    if (id == 0 || !data_) return;
    stock_id = id;
    if (legend_) legend_->goods_id = id;
    // The fund-flow data follows the pane's goods and is asked again each
    // time the goods is set, the same goods too (its minutes so far).
    if (name_ == kFundFlowPaneName && fundFlowFactory()) {
        // The former goods' figures never stand over the new goods' minutes.
        if (!fund_flow_ || fund_flow_->goods_Id() != static_cast<std::uint32_t>(id)) data_->set_InstitutionFlow({});
        ask_FundFlow();
    }
    lines_.disabled = !lines_enabled;
    if (!lines_enabled) return;
    switch_TimeLines(lines_, lines_loaded_, wstring2string(name_), static_cast<std::uint32_t>(id));
    lines_.set_Rect(inner_.left, inner_.top + 20, inner_.right, inner_.bottom);
    update_LineMapping();
}

// The division drops the last nine digits of the stored date and hhmm fills the four places added.
// The day is part of the number, so the same minute of another day counts as new.
std::int64_t CTimeSubBlock::newest_Minute() const {
    if (main_ == nullptr || main_->chart_Records().empty()) return 0;
    const st_TimeRecord& r = main_->chart_Records().back();
    return r.date / 1000000000 * 10000 + r.hhmm;
}

// The caller must have checked that a factory is installed, since it is called here untested. If
// it returns null nothing is pending, and follow_FundFlow stays idle until set_StockId asks again.
void CTimeSubBlock::ask_FundFlow() {
    // The source that asked last takes only its own answer.
    fund_flow_.reset();
    fund_flow_ = fundFlowFactory()(host_, static_cast<std::uint32_t>(stock_id), 2, 12);
    // Both marks start at the present minute, so only minutes that arrive after this request are
    // counted as waiting.
    flow_asked_minute_ = flow_seen_minute_ = newest_Minute();
    flow_minutes_waited_ = 0;
    flow_pending_ = fund_flow_ != nullptr;
}

// Decides on each data change whether to ask again. Asked at 10:00 and answered, it asks at 10:01.
// Unanswered, it lets 10:01 pass with a count of 1 and asks at 10:02 with a count of 2. Panes that
// never had a source leave at once.
void CTimeSubBlock::follow_FundFlow() {
    if (!fund_flow_ || !fundFlowFactory()) return;
    const std::int64_t newest = newest_Minute();
    if (newest == 0 || newest == flow_asked_minute_) return;
    // Several data changes within one minute count once, and a jump over several minutes counts as
    // one as well.
    if (newest != flow_seen_minute_) {
        flow_seen_minute_ = newest;
        ++flow_minutes_waited_;
    }
    // A request that a newer one replaces never has its answer taken: one
    // still unanswered is waited for, unless two minutes went by (an answer
    // that failed never comes).
    if (flow_pending_ && flow_minutes_waited_ < 2) return;
    ask_FundFlow();
}

// Any state other than the beginning counts as the end of drawing, and a refresh put off by
// on_DataChanged is made up for here.
void CTimeSubBlock::on_DrawState(e_draw_state state) {
    drawing_ = state == DRAW_STATE_BEGIN;
    if (drawing_ || !reload_pending_) return;
    reload_pending_ = false;
    on_DataChanged(0);
}

// User lines are placed in minute slots across all held days: 5 days of 240 minutes give 1200
// slots. It must run again whenever high_ or low_ changes, as the mapping takes copies.
void CTimeSubBlock::update_LineMapping() {
    if (main_ == nullptr || !lines_enabled) return;
    const double slots =
        static_cast<double>(main_->day_RangeCount()) * static_cast<double>(main_->minutes_PerDay());
    st_CoordMapping mapping;
    mapping.top_value = high_;
    mapping.bottom_value = low_;
    mapping.right_x = slots;
    mapping.bar_count = slots;
    lines_.set_CoordMapping(mapping, true);
}

void CTimeSubBlock::reload_Graph() {
    if (!data_) return;
    data_->compute_Data(0);
    // Called directly, so the range and the picture are renewed whether or not computing raises
    // the data signal.
    on_DataChanged(0);
}

// Follows the fund flow before the drawing test, so requests go on while a line is being placed.
void CTimeSubBlock::on_DataChanged(int) {
    if (!data_) return;
    follow_FundFlow();
    // A line being placed keeps its scale until it is complete.
    if (drawing_) {
        reload_pending_ = true;
        return;
    }
    double high = kEmptyDouble, low = kEmptyDouble;
    data_->get_ValueRange(high, low);
    if (high != kEmptyDouble && low != kEmptyDouble) {
        // Volume sticks stand on zero: a range of 500 to 900 becomes 0 to 900. This comes before
        // the equality test, so only volumes that are all zero are widened, to 0 to 1.
        if (low > 0 && name_ == L"VOL1") low = 0;
        if (high == low) high = low + 1;
    }
    high_ = high;
    low_ = low;
    update_LineMapping();
    if (host_) host_->invalidate(block_rect, false);
}

// Maps low_ to the graph's bottom and high_ to 20 pixels below its top. With a bottom of 220, h =
// 200 and a range of 0 to 100, the value 25 lands on row 170. Values outside the range are not
// clamped; Paint's clipping cuts them.
int CTimeSubBlock::row_Of(double value) const {
    // The formulas' empty value (a minute without a figure) has no row either.
    if (value == kEmptyDouble || value == static_cast<double>(kEmptyFloat) || high_ == kEmptyDouble ||
        low_ == kEmptyDouble || !(low_ <= high_))
        return -1;
    const int h = std::abs(graph_rect.bottom - graph_rect.top - 20);
    if (high_ - low_ <= 0) return graph_rect.bottom;
    return graph_rect.bottom - static_cast<int>((value - low_) * h / (high_ - low_));
}

// Entry i belongs to bar first + i, and the drawing methods rely on that to read values and days.
std::vector<int> CTimeSubBlock::bar_Xs() const {
    std::vector<int> xs;
    if (!data_ || main_ == nullptr) return xs;
    const int first = main_->get_FirstIndex(), last = main_->get_LastIndex();
    const auto& records = main_->chart_Records();
    const int m = main_->minutes_PerDay();
    const std::int64_t shown = main_->get_ShowDays();
    const std::int64_t held = static_cast<std::int64_t>(main_->day_RangeCount());
    if (m <= 0 || shown <= 0) return xs;
    const float w = static_cast<float>(graph_rect.right - graph_rect.left) / static_cast<float>(m * shown);
    for (int bar = first; bar <= last && bar < static_cast<int>(records.size()); ++bar) {
        const auto& r = records[static_cast<std::size_t>(bar)];
        // Shifts days so that the last held one fills the last shown place. With 2 of 5 days shown
        // and 240 minutes a day, minute 30 of day 4 is slot 30 + (4 + 2 - 5) * 240 = 270. At 2
        // pixels a slot its right edge is 542 pixels from the left.
        const double slot = main_->get_ElapsedMinutes(r.hhmm) + static_cast<double>(r.day + shown - held) * m;
        xs.push_back(static_cast<int>((slot + 1) * w) + graph_rect.left);
    }
    return xs;
}

std::vector<plat::Point> CTimeSubBlock::line_Points(int line) const { return line_Points(line, bar_Xs()); }

// Empty values keep their entry with y = -1; leaving them out would shift every later point to the
// wrong bar.
std::vector<plat::Point> CTimeSubBlock::line_Points(int line, const std::vector<int>& xs) const {
    std::vector<plat::Point> out;
    if (!data_ || main_ == nullptr) return out;
    const int first = main_->get_FirstIndex();
    static const std::wstring kValue;
    out.reserve(xs.size());
    for (std::size_t i = 0; i < xs.size(); ++i)
        out.push_back({xs[i], row_Of(data_->get_Value(line, first + static_cast<int>(i), kValue))});
    return out;
}

// The style picks sticks, the indicator painters or a solid curve. line must index an existing
// output line, which Paint checks before calling.
void CTimeSubBlock::draw_Line(plat::Canvas& dc, int line, plat::Color colour, const std::vector<int>& xs) const {
    const auto& item = *data_->lines()[static_cast<std::size_t>(line)];
    const auto points = line_Points(line, xs);
    if (points.empty()) return;
    const int style = item.m_nStyle;
    const int zero = row_Of(0);
    const int first = main_->get_FirstIndex();
    if (style == 2 || style == 3 || style == 4 || style == 5) {
        // A stick a minute, in order (neighbours may share a column), drawn in one call.
        const plat::Color rise = IGetColor(L"ShangZhangYanSe"), fall = IGetColor(L"XiaDieYanSe"),
                          flat = IGetColor(L"PingPanYanSe");
        std::vector<plat::Point> ends;
        std::vector<plat::Color> colours;
        ends.reserve(2 * points.size());
        colours.reserve(points.size());
        const std::wstring value_key;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const auto& p = points[i];
            if (p.y < 0) continue;
            const int bar = first + static_cast<int>(i);
            int from = graph_rect.bottom;
            // Style 3 grows from the zero row and is coloured by sign; the others stand on the
            // bottom. Style 4 takes its colour from the bar's flag and the rest use the line's
            // own.
            if (style == 3) {
                const double v = data_->get_Value(line, bar, value_key);
                colours.push_back(v > 0 ? rise : v < 0 ? fall : flat);
                from = zero;
            } else if (style == 4) {
                colours.push_back(data_->get_BarFlags(bar) == 2 ? rise : fall);
            } else {
                colours.push_back(colour);
            }
            // A stick that the next one in its column covers (rows from the
            // upper end down to, not including, the lower) is never seen.
            if (const std::size_t n = ends.size(); n >= 2 && ends[n - 1].x == p.x && ends[n - 1].y != ends[n - 2].y) {
                const int top = std::min(ends[n - 2].y, ends[n - 1].y), bottom = std::max(ends[n - 2].y, ends[n - 1].y);
                if (p.y != from && std::min(from, p.y) <= top && std::max(from, p.y) >= bottom) {
                    ends.resize(n - 2);
                    // The new stick's colour is already at the back, so the covered stick's is the
                    // one before it.
                    colours.erase(colours.end() - 2);
                }
            }
            ends.push_back({p.x, from});
            ends.push_back(p);
        }
        if (!colours.empty()) {
            dc.lines(ends, colours);
            dc.setPen({plat::PenStyle::Solid, 0, colours.back()});
        }
        // Styles 2 to 4 are complete with their sticks; style 5 goes on and is drawn once more
        // below, over them.
        if (style != 5) return;
    }
    const auto& records = main_->chart_Records();
    if (style >= SERIES_CROSSDOT && style <= SERIES_LINEDASHDOT) {
        // Dots, circles and dashed curves: the indicator painters, one
        // trading day at a time so that no stroke joins two days.
        stSeriesItem series;
        series.style = style;
        series.width = series_Width(item.m_nOffset);
        series.colour = colour;
        stSeriesPaint ctx;
        ctx.area = graph_rect;
        ctx.view_bottom = graph_rect.bottom;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const auto a = static_cast<std::size_t>(first) + i;
            if (i > 0 && a < records.size() && records[a].day != records[a - 1].day) {
                paint_SeriesStyle(dc, series, ctx);
                series.points.clear();
            }
            stSeriesPoint point;
            point.x = points[i].x;
            point.y = points[i].y;
            point.value = data_->get_Value(line, first + static_cast<int>(i), L"");
            series.points.push_back(point);
        }
        // The loop paints a day only when the next one begins, so the last day is still waiting
        // here.
        paint_SeriesStyle(dc, series, ctx);
        return;
    }
    dc.setPen({plat::PenStyle::Solid, 1, colour});
    std::vector<plat::Point> ends;
    ends.reserve(2 * points.size());
    for (std::size_t i = 1; i < points.size(); ++i) {
        // An empty value at either end leaves a gap, so a single value between two empty ones
        // draws nothing.
        if (points[i - 1].y < 0 || points[i].y < 0) continue;
        const auto a = static_cast<std::size_t>(first) + i;
        if (a < records.size() && records[a].day != records[a - 1].day) continue;
        add_SolidSegment(ends, points[i - 1], points[i]);
    }
    dc.lines(ends);
}

// system may be null, when the formula is not of that class; the colours of a default CTradeSystem
// are used then.
void CTimeSubBlock::draw_TradeMarks(plat::Canvas& dc, int line, const CTradeSystem* system,
                                    const std::vector<int>& xs) const {
    const auto& item = *data_->lines()[static_cast<std::size_t>(line)];
    stSeriesItem series;
    series.formula_kind = FORMULA_TRADE_SYSTEM;
    series.signal = trade_Signal(item.m_strName);
    if (series.signal < 0) return;
    series.colour = system ? system->m_crSignal[series.signal] : CTradeSystem().m_crSignal[series.signal];
    const auto points = line_Points(line, xs);
    const int first = main_->get_FirstIndex();
    // The pane's scale is the signals' own (0 to 1), where no price row
    // exists: a signal marks its minute on the row of its value.
    for (std::size_t i = 0; i < points.size(); ++i) {
        stSeriesPoint point;
        point.x = points[i].x;
        const int bar = first + static_cast<int>(i);
        if (data_->get_Value(line, bar, L"") == 1.0) {
            point.value = 1.0;
            point.y = row_Of(1.0);
            point.trade_price = point.value;
            point.trade_x = point.x;
            point.trade_y = point.y;
        }
        // Minutes without a signal are added too, with only their x set.
        series.points.push_back(point);
    }
    paint_TradeMarks(dc, series);
}

// Later parts cover earlier ones: axis and grid dots, curves, legend, close button and the user's
// lines on top.
void CTimeSubBlock::Paint(plat::Canvas& dc, const plat::Rect& update) {
    if (!data_ || block_rect.intersect(update).isEmpty()) return;
    const plat::Color border = IGetColor(L"TimeBianKuangYanSe");
    if (CGraphSetting::instance().value_axis_shown && high_ != kEmptyDouble && low_ != kEmptyDouble) {
        // A range that crosses zero gets a tick on zero itself, such as -5 to 10; otherwise the
        // ticks start from the low. From 1000 upwards the labels drop their decimals.
        const double base = name_ == L"VOL1" || low_ >= 0 ? low_ : 0;
        calc_GeneralTicks(graph_rect.top + 20, graph_rect.bottom, high_, low_, base, high_ >= 1000 ? 0 : 2, ticks_);
        axis_view_.Paint(dc, update, ticks_, border);
        std::vector<plat::Point> dots;
        for (const auto& t : ticks_)
            for (int x = graph_rect.left + 2; x < graph_rect.right; x += 3) dots.push_back({x, t.y});
        dc.setPixels(dots, border);
    }
    dc.save();
    // One row more than the graph, because row_Of puts the lowest value on graph_rect.bottom
    // itself.
    dc.intersectClipRect({graph_rect.left, graph_rect.top, graph_rect.right, graph_rect.bottom + 1});
    const auto& lines = data_->lines();
    // Every line of the indicator shares the minutes' columns.
    const std::vector<int> xs = bar_Xs();
    const CFormula* formula = find_Formula(name_, *data_);
    const bool trade_system = formula != nullptr && formula->type() == FORMULA_TRADE_SYSTEM;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A line with m_bDraw set is left out here, as is one without data.
        if (lines[i] == nullptr || lines[i]->m_bDraw || lines[i]->m_pData == nullptr) continue;
        if (trade_system && trade_Signal(lines[i]->m_strName) >= 0)
            draw_TradeMarks(dc, static_cast<int>(i), dynamic_cast<const CTradeSystem*>(formula), xs);
        else if (lines[i]->m_nStyle > 0)
            draw_Line(dc, static_cast<int>(i), colourOf(*lines[i], i), xs);
    }
    dc.restore();
    if (legend_) {
        legend_->update_Legend();
        // An indicator whose formula is not (yet) known still shows its name.
        if (CLegend_View* view = legend_->shown_View(); view != nullptr && view->cells.empty())
            view->cells.push_back({name_, IGetColor(L"ZuoBiaoYanSe")});
        legend_->Paint(dc, update);
    }
    if (closable) draw_CloseButton(dc);
    if (lines_enabled) lines_.draw_Lines(&dc);
}

// Paint does not call this, so the frame has to be asked for separately.
void CTimeSubBlock::draw_Frame(plat::Canvas& dc) const {
    draw_GraphFrame(dc, IGetColor(L"TimeBianKuangYanSe"), graph_rect.left, graph_rect.top, graph_rect.right,
                    graph_rect.bottom);
}

// The line tools see the command before inspect_open flips, and their answer is returned even when
// the flip took place.
int CTimeSubBlock::DealCommandMessage(int id) {
    const int answer = line_ui_->on_Command(id);
    if (answer == 0 && host_) host_->invalidate(block_rect, false);
    if (id == chart::kCmdGraphInspect) {
        inspect_open = !inspect_open;
        if (host_) host_->invalidate(graph_rect, false);
    }
    return answer;
}

int CTimeSubBlock::DealCustomizedMessage(int message, std::intptr_t w, std::intptr_t) {
    if (message != UM_BREAKEVENDATACOMING || !fund_flow_) return -1;
    // The figures are handed to data_ before reload_Graph computes with them. The reload also
    // reaches follow_FundFlow, which may replace fund_flow_; with flow_pending_ cleared it can ask
    // at once for a minute that came meanwhile.
    if (fund_flow_->on_DataComing(w)) {
        flow_pending_ = false;
        if (data_) data_->set_InstitutionFlow(fund_flow_->institution_Flow());
    }
    reload_Graph();
    return -1;
}

// The line tools come first, and an answer of 0 means they took the message, so nothing below
// runs.
int CTimeSubBlock::DealStandardMessage(int id, const WINDOWS_MSG& msg) {
    const plat::Point p{msg.x, msg.y};
    const int drawn = lines_enabled ? line_ui_->on_Message(id, p, static_cast<int>(msg.nChar)) : -1;
    if (drawn == 0) return 0;
    if (id == UM_MOUSEMOVE && closable) track_CloseButton(msg.x, msg.y);
    // The cursor minute may have moved: the legend shows its values.
    if (legend_ && host_ && (id == UM_MOUSEMOVE || (id == UM_KEYDOWN && (msg.nChar == plat::VK_LEFT || msg.nChar == plat::VK_RIGHT))))
        host_->invalidate(legend_->get_Rect(), false);
    if (!lines_enabled) return -1;
    if (id == UM_LBUTTONUP) return lines_.on_LButtonUp(p.x, p.y) ? 0 : -1;
    if (id == UM_MOUSELEAVE) lines_.on_MouseLeave();
    return -1;
}
