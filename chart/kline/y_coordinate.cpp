/*
 * Turns a value range into painted ticks, grid dots and a cursor label for one axis. set_Range and
 * set_Rect fill the shared state, Paint rebuilds the ticks for the current mode and hands them to
 * the painter, and the scale functions answer rows, values and texts from that same state. While
 * the cursor label is on, Paint also copies the finished strip into an image; pointer moves put
 * that copy back before drawing a new label, so they need no full repaint. Range and rectangle
 * must be set before Paint, and draw_GridDots uses the ticks left by the last update_Ticks.
 */
#include "y_coordinate.h"

#include <cmath>

#include "graph_setting.h"
#include "self_coordinate.h"
#include "theme.h"
#include "ui/window.h"

CY_AxisBase::CY_AxisBase(plat::Window* host, CGraphBasicData* data, std::unique_ptr<CAxisDraw> painter)
    : data_(data), painter_(std::move(painter)), host_(host), label_font_(qvtheme::font(L"ZuoBiaoKeDuoZiTi")) {
    for (int i = 0; i < kAxisColourCount; ++i) state.colours[static_cast<std::size_t>(i)] = IGetColor(kAxisColourKeys[static_cast<std::size_t>(i)]);
}

CY_AxisBase::~CY_AxisBase() = default;

// Without data the previous ticks stay, because the return comes before the clear. On false, Paint
// skips the painter.
bool CY_AxisBase::update_Ticks() {
    if (data_ == nullptr) return false;
    ticks_.clear();
    switch (state.mode) {
    case kAxisPercent:
        return make_PercentTicks();
    case kAxisLog:
        return make_LogTicks();
    default:
        return calc_Ticks();
    }
}

// Without data the decimals become -1, which switches off both the tick texts and the cursor
// label.
int CY_AxisBase::set_Range(double high, double low) {
    state.high = high;
    state.low = low;
    state.decimals = data_ ? data_->get_PriceDigits() : -1;
    return state.decimals;
}

void CY_AxisBase::add_Tick(int y, double value, plat::Color colour, bool no_dot) {
    stAxisTick tick;
    tick.y = y;
    tick.text = axis_TickText(state, value);
    tick.noon_break = no_dot;
    tick.colour = colour;
    ticks_.push_back(std::move(tick));
}

// The :: is needed: inside the class the member name hides the free function, and the two-argument
// call would not compile.
bool CY_AxisBase::gen_LinearTicks(std::vector<stTickPosition>& out) { return ::gen_LinearTicks(state, out); }

bool CY_AxisBase::calc_PercentTicks(std::vector<stTickPosition>& out, double base) {
    return ::calc_PercentTicks(state, out, base);
}

bool CY_AxisBase::calc_Ticks() {
    std::vector<stTickPosition> positions;
    const bool made = gen_LinearTicks(positions);
    for (const auto& p : positions) add_Tick(p.y, p.value, kLinearTickColour, false);
    return made;
}

// Labels carry no sign; the colour tells the direction. With base 10, a tick at 10.5 gives the
// label value 5 and e = 50000, so it takes the rise colour. Differences below 0.00001 truncate to
// 0 and take the plain text colour.
bool CY_AxisBase::make_PercentTicks() {
    const double base = data_ ? data_->get_BasePrice() : kEmptyDouble;
    // A zero base has no percentages (the labels would divide by it).
    if (is_EmptyValue(base) || base == 0) return false;
    std::vector<stTickPosition> positions;
    const bool made = calc_PercentTicks(positions, base);
    for (const auto& p : positions) {
        const double label = std::abs(p.value - base) / base * 100;
        const int e = static_cast<int>((p.value - base) * 100000);
        const plat::Color colour = e >= 1    ? state.colours[AXIS_RISE]
                                   : e <= -1 ? state.colours[AXIS_FALL]
                                             : state.colours[AXIS_TEXT];
        add_Tick(p.y, label, colour, false);
    }
    return made;
}

bool CY_AxisBase::make_LogTicks() {
    std::vector<stTickPosition> positions;
    const bool made = gen_LogTicks(state, positions);
    // The generator hands over natural logarithms, so the value is raised back for the label:
    // 2.302585 becomes about 10. The row needs no change.
    for (const auto& p : positions) add_Tick(p.y, std::pow(2.718282, p.value), p.colour, false);
    return made;
}

void CY_AxisBase::set_Rect(const plat::Rect& graph_rect) {
    set_AxisRect(state, graph_rect, CGraphSetting::instance().get_AxisTextWidth(host_, 0));
    // The saved copy belongs to the old rectangle, so on_MouseMove does nothing until the next
    // Paint.
    painted_ = false;
    painter_->right_side = state.side != kAxisLeft;
    painter_->set_Rect(state.rect.left, state.rect.top, state.rect.right, state.rect.bottom);
}

void CY_AxisBase::Paint(const plat::Rect& update, plat::Canvas& dc) {
    if (state.rect.intersect(update).isEmpty()) return;
    painted_ = true;
    if (update_Ticks()) painter_->Paint(dc, update, ticks_, kPainterLineColour);
    if (!cursor_label) return;
    const plat::Rect zone = axis_CursorZone(state);
    // The axis as painted, copied back before each cursor label.
    saved_background_ = plat::Image(state.rect.width(), state.rect.height());
    {
        // Copied after the ticks and before the label; a copy holding the label would bring the
        // old one back at every move.
        plat::Canvas copy(saved_background_);
        copy.blit({0, 0, state.rect.width(), state.rect.height()}, dc, {state.rect.left, state.rect.top});
    }
    if (zone.contains(cursor_point)) draw_CursorLabel(&dc, cursor_point.x, cursor_point.y);
}

bool CY_AxisBase::data_ShowsBars() const {
    // Both indexes are inclusive, so first 0 and last -1 count as no bars.
    return data_ != nullptr && data_->get_LastIndex() - data_->get_FirstIndex() + 1 > 0;
}

// Closes are stored as integers scaled by the decimals: 1234 with 2 decimals gives 12.34. Both the
// 64-bit and the 32-bit empty markers are checked before scaling, since a scaled marker would pass
// for a price. draw_CursorLabel turns away decimals of -1 before it calls this.
double CY_AxisBase::bar_Close(int index) const {
    if (data_ == nullptr) return kEmptyDouble;
    const std::int64_t close = data_->get_Int64Value(index, L"ShouPanJia");
    if (close == kEmptyInt64 || close == kEmptyPrice32) return kEmptyDouble;
    return static_cast<double>(close) / std::pow(10.0, state.decimals);
}

// Draws on the window's canvas outside Paint. Restoring the whole strip first wipes the previous
// label, wherever it stood.
void CY_AxisBase::redraw_Label(int x, int y) {
    if (host_ == nullptr) return;
    plat::Canvas dc = host_->canvas();
    if (!dc.isValid()) return;
    if (!saved_background_.isNull()) dc.drawImage(saved_background_, state.rect.left, state.rect.top);
    draw_CursorLabel(&dc, x, y);
}

void CY_AxisBase::on_MouseMove(int x, int y) {
    if (!data_ShowsBars() || is_EmptyValue(state.high) || !cursor_label || !painted_) return;
    cursor_point = {x, y};
    // Must be set before the redraw: draw_CursorLabel reads it to choose between the value of the
    // pointer's row and the close of a bar.
    follow_bar = false;
    redraw_Label(x, y);
}

void CY_AxisBase::hide_CursorLabel() {
    if (cursor_point.x < 0 && cursor_point.y < 0) return;
    // Reset even when there is no window or copy to restore, so that a later Paint does not use
    // the old position. The pair -1, -1 also makes a second call return at once.
    cursor_point = {-1, -1};
    if (host_ == nullptr || saved_background_.isNull()) return;
    plat::Canvas dc = host_->canvas();
    if (dc.isValid()) dc.drawImage(saved_background_, state.rect.left, state.rect.top);
}

// Here y only places the box; the text is the close of the bar at the data's cursor position,
// which need not be the value of that row.
void CY_AxisBase::show_BarValue(int x, int y) {
    if (!data_ShowsBars() || is_EmptyValue(state.high) || !cursor_label) return;
    cursor_point = {x, y};
    follow_bar = true;
    redraw_Label(x, y);
}

// Answers 1 once a text went to draw_Label, even if the box then does not fit and nothing is
// painted. The cursor position counts from the first shown bar: position 5 with first index 100
// reads bar 105.
int CY_AxisBase::draw_CursorLabel(plat::Canvas* dc, int x, int y) {
    (void)x;
    if (dc == nullptr || state.decimals == -1 || y < state.rect.top || y > state.rect.bottom) return 0;
    const double value = follow_bar && data_ ? bar_Close(data_->get_CursorPos() + data_->get_FirstIndex())
                                             : y_to_Value(y);
    const double base = data_ ? bar_Close(data_->get_FirstIndex()) : kEmptyDouble;
    const std::wstring text = axis_CursorText(state, value, base);
    if (text.empty()) return 0;
    label_rect_ = draw_Label(*dc, text, y);
    return 1;
}

plat::Rect CY_AxisBase::draw_Label(plat::Canvas& dc, const std::wstring& text, int y) {
    dc.save();
    // Keeps the label inside the strip; the save and restore around it stop the clip, font and
    // colours from leaking into later drawing on this canvas.
    dc.setClipRect(state.rect);
    dc.setFont(label_font_);
    // One character more than the text, for the padding either side.
    const plat::Size extent = dc.textExtent(text + L"0");
    const stLabelBox label = axis_LabelBox(state, extent.cx, extent.cy, y);
    if (label.fits) {
        const plat::Rect& b = label.box;
        dc.fillRect(b, state.colours[AXIS_LABEL_BACK]);
        dc.setPen({plat::PenStyle::Solid, 0, state.colours[AXIS_LABEL_FRAME]});
        dc.line(b.left, b.top, b.right, b.top);
        dc.line(b.right, b.top, b.right, b.bottom);
        dc.line(b.right, b.bottom, b.left, b.bottom);
        dc.line(b.left, b.bottom, b.left, b.top);
        dc.setBkMode(plat::BkMode::Transparent);
        dc.setTextColor(state.colours[AXIS_LABEL_TEXT]);
        plat::Rect text_rect = b;
        if (state.side == kAxisLeft) {
            text_rect.right -= 2;
            dc.drawText(text, text_rect, plat::DT_RIGHT | plat::DT_VCENTER | plat::DT_SINGLELINE);
        } else {
            text_rect.left += 2;
            dc.drawText(text, text_rect, plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE);
        }
    }
    dc.restore();
    return label.restore;
}

// Ticks flagged noon_break or lying below the axis get no dots, so the reserved size, columns
// times ticks, is an upper bound.
void CY_AxisBase::draw_GridDots(plat::Canvas& dc) {
    if (!grid) return;
    const plat::Color colour = state.colours[AXIS_BORDER];
    const std::vector<int> columns = axis_GridDotColumns(state);
    // Every row of dots in one call.
    std::vector<plat::Point> dots;
    dots.reserve(columns.size() * ticks_.size());
    for (const auto& tick : ticks_) {
        if (tick.y > state.rect.bottom || tick.noon_break) continue;
        for (int x : columns) dots.push_back({x, tick.y});
    }
    dc.setPixels(dots, colour);
}

std::vector<double> CY_AxisBase::y_to_Value(const std::vector<plat::Point>& points) const {
    std::vector<double> values;
    values.reserve(points.size());
    for (const auto& p : points) values.push_back(y_to_Value(p.y));
    return values;
}

bool is_IntegerIndicator(const std::wstring& name) {
    static const wchar_t* const kNames[] = {L"VOL", L"MAVOL", L"VOL1", L"AMOUNT", L"OPEN_INTEREST", L"机构筹码", L"RSI"};
    for (const wchar_t* n : kNames)
        if (name == n) return true;
    return false;
}

// These three names also stand in the list of is_IntegerIndicator; both tests match the whole
// name, case included.
bool is_VolumeIndicator(const std::wstring& name) { return name == L"VOL" || name == L"MAVOL" || name == L"VOL1"; }
