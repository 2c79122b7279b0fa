/*
 * Drives the graphs of the chart area: the goods' own price graph, with overlaid goods as a
 * variant, the indicator panes, and the 乾坤烛 pane. Each graph object owns a data object, a view
 * that reads it through a raw pointer, and an axis scale; create must run before the rest has
 * anything to work on. Data flows one way: bars or computed values arrive, their value range goes
 * into the scale, and the paint hands the scale's shown bounds to the view. The price graph also
 * turns a right-button drag into a box with statistics, from which a menu can zoom into the
 * covered bars.
 */
#include "graphs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "chart/chart_ids.h"
#include "evaldesk/fml_params.h"
#include "explain_dialog.h"
#include "inspect_control.h"
#include "k_data.h"
#include "k_export.h"
#include "modal_add_data.h"
#include "pro_sticks_data.h"
#include "quantcore/data/cloud/index_statistics.h"
#include "quantcore/store/formula.h"
#include "range_selection.h"
#include "self_graph_data.h"
#include "signal_area.h"
#include "text/text.h"
#include "ui/canvas.h"
#include "ui/menu.h"
#include "ui/message_ids.h"
#include "ui/window.h"
#include "window_tip.h"

namespace {

// Marks all six bounds empty but keeps the name and the decimals. Callers clear before they ask
// for a new range, so a failed fetch or computation in between leaves an empty scale instead of
// the bounds of earlier data.
void clear_Bounds(stAxisScale& scale) {
    scale.last_high = scale.last_low = kEmptyDouble;
    scale.tick_high = scale.tick_low = kEmptyDouble;
    scale.shown_high = scale.shown_low = kEmptyDouble;
}

}  // namespace

// Range selection texts and statistics (range_selection.h).
namespace {

// Breaks a time into local calendar fields; zero and negative times fail before tm is touched.
bool range_BreakDown(std::int64_t t, std::tm& tm) {
    const std::time_t tt = static_cast<std::time_t>(t);
    return t > 0 && localtime_r(&tt, &tm) != nullptr;
}

// The lead followed by the bar's time, or an empty string for a time that cannot be broken down.
// Minute periods leave out the year, the others leave out the clock. tm_mon counts from 0 and
// tm_year from 1900, so a tm_mon of 2 prints as 3.
std::wstring range_NameBar(const wchar_t* lead, std::int64_t t, bool minute_period) {
    std::tm tm{};
    if (!range_BreakDown(t, tm)) return {};
    wchar_t text[64];
    if (minute_period)
        std::swprintf(text, 64, L"%ls%d月%d日%d点%d分", lead, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min);
    else
        std::swprintf(text, 64, L"%ls%d年%d月%d日", lead, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return text;
}

bool range_Missing(std::int64_t v) { return v == kEmptyInt64; }

}  // namespace

stRangeTexts make_RangeTexts(std::int64_t first_time, std::int64_t last_time, bool minute_period) {
    return {range_NameBar(L"起:", first_time, minute_period), range_NameBar(L"止:", last_time, minute_period)};
}

// Sums up the bars b1 to b2, both included and given in either order. Indexes outside the data
// leave out as it was; a missing first or last close also returns false, but with out already
// reset and partly filled.
bool collect_RangeStats(const CK_Data& data, int b1, int b2, stRangeStats& out) {
    if (b1 > b2) std::swap(b1, b2);
    if (b1 < 0 || b2 >= data.get_Count()) return false;
    out = stRangeStats{};
    out.first_close = data.get_Int64Value(b1, L"ShouPanJia");
    out.last_close = data.get_Int64Value(b2, L"ShouPanJia");
    if (range_Missing(out.first_close) || range_Missing(out.last_close)) return false;
    // Starting from a real price keeps low meaningful even if no bar in the range has a low of its
    // own.
    out.low = out.first_close;
    for (int b = b1; b <= b2; ++b) {
        const std::int64_t high = data.get_Int64Value(b, L"ZuiGaoJia");
        const std::int64_t low = data.get_Int64Value(b, L"ZuiDiJia");
        const std::int64_t volume = data.get_Int64Value(b, L"ChengJiaoLiang");
        const std::int64_t amount = data.get_Int64Value(b, L"ChengJiaoJinE");
        // A missing cell holds the kEmptyInt64 marker, which must not get into the extremes or the
        // sums; the bar still counts in bars.
        if (!range_Missing(high)) out.high = std::max(out.high, high);
        if (!range_Missing(low)) out.low = std::min(out.low, low);
        if (!range_Missing(volume)) out.volume += volume;
        if (!range_Missing(amount)) out.amount += amount;
    }
    // Both ends count: bars 10 to 14 make 5.
    out.bars = b2 - b1 + 1;
    return true;
}

// Prices come as integers scaled by 10^decimals, so with 2 decimals 1234 prints as 12.34. Negative
// decimals, which get_PriceDigits can return, count as 0 and leave the prices undivided.
std::vector<std::wstring> format_RangeStats(const stRangeStats& s, int decimals) {
    const double p = std::pow(10.0, std::max(decimals, 0));
    const std::int64_t change = s.last_close - s.first_close;
    wchar_t line[128];
    std::vector<std::wstring> lines;
    // The change is measured against the last bar's close; no close, no percentage.
    if (s.last_close != 0)
        std::swprintf(line, 128, L"涨跌：%8.2f  涨幅：%8.2f%%", change / p,
                      static_cast<double>(change) / static_cast<double>(s.last_close) * 100.0);
    else
        std::swprintf(line, 128, L"涨跌：%8.2f  涨幅：%8ls", change / p, L"--");
    lines.emplace_back(line);
    std::swprintf(line, 128, L"最高：%8.2f  最低：%9.2f", s.high / p, s.low / p);
    lines.emplace_back(line);
    // The average is amount over volume as stored, without the price scale p; without volume there
    // is nothing to divide by and dashes are shown.
    if (s.volume != 0)
        std::swprintf(line, 128, L"均价：%8.2f  周期数：%7d",
                      static_cast<double>(s.amount) / static_cast<double>(s.volume), s.bars);
    else
        std::swprintf(line, 128, L"均价：%8ls  周期数：%7d", L"--", s.bars);
    lines.emplace_back(line);
    lines.emplace_back();
    return lines;
}

CK_GraphCore::CK_GraphCore() = default;
// The hover window and both views were built on the raw pointer held by data_, so they are
// released before it.
CK_GraphCore::~CK_GraphCore() {
    buoy_.reset();
    close_view_.reset();
    view_.reset();  // the view disconnects from the data before it goes
    data_.reset();
}

void CK_GraphCore::create(plat::Window* host) {
    if (host == nullptr) return;
    adopt(host, std::make_unique<CK_Data>(host), kGraphCandles);
}

// Shared by create and create_Overlay; takes ownership of the data. Candles and bars both live in
// view_, the close line in close_view_, so a close-line graph has no view_ and its refresh, hover,
// hit tests and selection do nothing. A kind other than these three leaves both views null.
void CK_GraphCore::adopt(plat::Window* host, std::unique_ptr<CK_Data> data, int kind) {
    host_ = host;
    kind_ = kind;
    data_ = std::move(data);
    view_.reset();
    close_view_.reset();
    if (kind == kGraphCandles)
        view_ = std::make_unique<CK_View<CK_Data>>(data_.get());
    else if (kind == kGraphBars)
        view_ = std::make_unique<CBar_View<CK_Data>>(data_.get());
    else if (kind == kGraphCloseLine)
        close_view_ = std::make_unique<CClose_View<CK_Data>>(data_.get());
    fill_percent_ = 90;
    scale_ = std::make_unique<stAxisScale>(make_AxisScale(90, L"", true));
}

// An overlay differs from the main graph by its data type: set_Goods, take_Data and on_MouseMove
// recognise it by a dynamic_cast to CModalAdd_Data.
void CK_GraphCore::create_Overlay(plat::Window* host, int kind, CK_Data* source) {
    if (host == nullptr) return;
    adopt(host, std::make_unique<CModalAdd_Data>(host, source), kind);
}

void CK_GraphCore::set_Rect(const plat::Rect& r) {
    rect_ = r;
    if (view_) view_->set_Rect(r.left, r.top, r.right, r.bottom);
    if (close_view_) close_view_->set_Rect(r.left, r.top, r.right, r.bottom);
}

// Changes the goods without fetching bars itself; refresh does that and refuses to while the id is
// 0. The hover window is hidden first because it still shows a bar of the former goods.
void CK_GraphCore::set_Goods(std::uint32_t id) {
    if (!data_) return;
    hide_Buoy();
    goods_ = id;
    if (auto* overlay = dynamic_cast<CModalAdd_Data*>(data_.get()))
        overlay->change_Stock(id);
    else
        data_->set_StockId(id, 0);
    // When the digits are -1 the scale keeps the decimals it had.
    const int digits = data_->get_PriceDigits();
    if (digits != -1 && scale_) scale_->price_decimals = digits;
}

void CK_GraphCore::set_Period(eTimePeriod_T period) {
    if (!data_) return;
    hide_Buoy();
    period_ = period;
    data_->set_Period(period);
}

// Routes an arrival by its kind and returns -1 in each case. Pulled and reload arrivals run a
// whole refresh and differ only in the push argument handed on to fetch_Data. A pushed one is
// taken only while the data is at its end, so a user looking at older bars is not disturbed.
int CK_GraphCore::take_Data(int arrival) {
    if (arrival == kArrivalPulled) {
        refresh(true);
    } else if (arrival == kArrivalReload) {
        refresh(false);
    } else if (arrival == kArrivalPushed && data_ && data_->is_AtEnd()) {
        const bool moved = dynamic_cast<CModalAdd_Data*>(data_.get())
                               ? static_cast<CModalAdd_Data*>(data_.get())->refresh_Overlay()
                               : data_->refresh_Data();
        // The range is worked out again only if the refresh reports a change. Only the scale is
        // updated here; the view receives the new bounds in Paint.
        if (moved && scale_) {
            clear_Bounds(*scale_);
            double high = 0, low = 0;
            data_->get_ValueRange(high, low);
            set_AxisScaleRange(*scale_, high, low);
        }
        // The hover window over a bar shows the bar as it is now.
        if (buoy_ && buoy_->shown && hovered_bar_ >= 0) buoy_->update_Bar(hovered_bar_);
    }
    return -1;
}

// Fetches the shown bars and fits the scale and the view to them. Without goods, period or view_
// it changes nothing; a failed fetch leaves the scale empty.
void CK_GraphCore::refresh(bool push) {
    if (!data_ || !view_ || goods_ == 0 || data_->get_Period() == 0) return;
    clear_Bounds(*scale_);
    const stFetchRequest request = data_->get_FetchRequest();
    // The fetch gets the size of the count without its sign: both 200 and -200 ask for 200 bars.
    if (!data_->fetch_Data(request.time, fetch_flag_, std::abs(request.count), push)) return;
    double high = 0, low = 0;
    data_->get_ValueRange(high, low);
    set_AxisScaleRange(*scale_, high, low);
    view_->set_Range(scale_->shown_high, scale_->shown_low);
}

// Works the range out afresh, so asking also rewrites the bounds in scale_. The answer is the tick
// bounds, while painting uses the shown bounds.
void CK_GraphCore::get_Range(double& high, double& low) {
    high = low = kEmptyDouble;
    if (!scale_ || !data_) return;
    clear_Bounds(*scale_);
    double h = 0, l = 0;
    data_->get_ValueRange(h, l);
    set_AxisScaleRange(*scale_, h, l);
    high = scale_->tick_high;
    low = scale_->tick_low;
}

// The range as fractions of the base price, not as percent numbers: base 10 with high 11 and low 9
// gives 0.1 and -0.1. It goes through get_Range and so rewrites the scale as well.
void CK_GraphCore::get_PercentRange(float& high, float& low) {
    double h = 0, l = 0;
    get_Range(h, l);
    const double base = data_ ? data_->get_BasePrice() : kEmptyDouble;
    // An empty range or no base price has no percentages.
    if (is_EmptyValue(h) || is_EmptyValue(l) || is_EmptyValue(base) || base == 0) {
        high = low = kEmptyFloat;
        return;
    }
    high = static_cast<float>((h - base) / base);
    low = static_cast<float>((l - base) / base);
}

// Here bar counts from the first shown bar, not from the start of the data: with a first index of
// 100, bar 5 reads data index 105. The stored close is an integer and is divided by 10^digits
// before it is mapped.
bool CK_GraphCore::get_BarPoint(int bar, plat::Point& out) {
    if (!view_ || !data_) return false;
    const int index = data_->get_FirstIndex() + bar;
    const std::int64_t close = data_->get_Int64Value(index, L"ShouPanJia");
    const std::int64_t time = data_->get_Int64Value(index, L"ShiJian");
    if (close == kEmptyInt64 || time == kEmptyInt64) return false;
    out = view_->get_Point(time, static_cast<double>(close) / std::pow(10.0, data_->get_PriceDigits()));
    return true;
}

// The point (-1, -1) stands for no position. For any other point out is written even when the
// result is false, and is then negative.
bool CK_GraphCore::hit_Bar(int& out, int x, int y) {
    if (!view_ || (x == -1 && y == -1)) return false;
    out = view_->hit_Bar(x, y, true);
    return out >= 0;
}

// Paints whichever view the kind created, if the update touches the graph's rectangle. The
// selection comes last so that its box and texts lie over the bars.
void CK_GraphCore::Paint(const plat::Rect& update, plat::Canvas& dc) {
    if (close_view_ && !rect_.intersect(update).isEmpty()) {
        close_view_->set_Range(scale_->shown_high, scale_->shown_low);
        close_view_->draw(dc, update);
    }
    if (!view_ || rect_.intersect(update).isEmpty()) return;
    // Handed over at every paint, because take_Data and get_Range change the scale without telling
    // the view.
    view_->set_Range(scale_->shown_high, scale_->shown_low);
    view_->draw(dc, update);
    draw_Selection(dc);
}

bool CK_GraphCore::export_Data() { return data_ && export_KData(*data_); }

namespace {

constexpr int kGraphCmdRangeZoom = chart::kCmdRangeZoom;
constexpr plat::Argb kSelectionFill = 0x64640000;
constexpr plat::Color kSelectionFrame = plat::rgb(0x8A, 0, 0);

plat::Font range_Font() {
    plat::Font font;
    font.face = L"宋体";
    font.height = 12;
    return font;
}

}  // namespace

// The width one bar takes along the time axis, gap plus body: a gap of 2 and a body of 5 give 7.
// The geometry is calculated first so that both values fit the current layout. This is the least
// width a selection must exceed.
float CK_GraphCore::bar_Slot() {
    if (!view_) return 0;
    view_->calc_Geometry();
    return static_cast<float>(view_->gap) + view_->body;
}

// Shows the hover window for the bar under the pointer and returns whether there is one. The same
// bar as before is refilled in place; another bar has the window hidden, filled and moved to the
// pointer before its index is kept. Off the bars the window is hidden and the negative index is
// stored, so the next bar counts as a new one.
bool CK_GraphCore::on_Hover(int x, int y) {
    if (!view_ || !data_ || inspect_rows_ == nullptr) return false;
    if (!buoy_) buoy_ = std::make_unique<CBuoy_Inspect<CInspectWndDraw, CK_Data>>(host_, data_.get(), *inspect_rows_);
    // The hit test reads the view's prepared bars, so they must be ready before it.
    view_->prepare_Bars();
    const int b = view_->hit_Bar(x, y, false);
    if (b >= 0 && b == hovered_bar_) {
        // Filled again at every show: the bar may have changed since.
        buoy_->update_Bar(b);
        buoy_->show();
        return true;
    }
    if (b >= 0) {
        buoy_->hide_Window();
        buoy_->show_Bar(goods_, b);
        buoy_->move_Window(x, y);
        hovered_bar_ = b;
        return true;
    }
    buoy_->hide_Window();
    hovered_bar_ = b;
    return false;
}

void CK_GraphCore::hide_Buoy() {
    if (buoy_) buoy_->hide_Window();
}

// Only sets both corners to the press point; selecting_ turns true in on_MouseMove, so a plain
// right click makes no selection.
void CK_GraphCore::start_Selection(plat::Point p) {
    sel_start_ = sel_end_ = p;
}

// True only if a selection was up, which is then wiped by a repaint. on_RButtonUp tests
// selecting_, so it has to run before this call for the menu to appear.
bool CK_GraphCore::end_Selection() {
    if (!selecting_) return false;
    selecting_ = false;
    if (host_ != nullptr) host_->invalidate(rect_);
    return true;
}

// Compares the flags for equality, so a drag with the right button plus any other key or button
// counts as a hover.
bool CK_GraphCore::on_MouseMove(int key_flags, int x, int y) {
    if (key_flags == static_cast<int>(plat::MK_RBUTTON)) {
        // Overlaid goods take no selection.
        if (!data_ || !view_ || dynamic_cast<CModalAdd_Data*>(data_.get()) != nullptr) return false;
        // The box must be wider than one bar slot and higher than one pixel: with a slot of 7, a
        // drag of 8 by 2 passes and one of 7 by 2 does not. A move back below these limits leaves
        // the last box standing.
        if (!(std::abs(x - sel_start_.x) > bar_Slot()) || std::abs(y - sel_start_.y) <= 1) return false;
        sel_end_ = {x, y};
        selecting_ = true;
        if (host_ != nullptr) host_->invalidate(rect_);
        return true;
    }
    return on_Hover(x, y);
}

void CK_GraphCore::draw_Selection(plat::Canvas& dc) {
    if (!selecting_) return;
    // A drag may run up or to the left, so the corners are put in order before the box is painted.
    const plat::Rect box = plat::Rect{sel_start_.x, sel_start_.y, sel_end_.x, sel_end_.y}.normalized();
    dc.fillRectArgb(box, kSelectionFill);
    dc.frameRect(box, kSelectionFrame);
    draw_RangeInfo(&dc, true);
}

// Serves two callers. With draw false it only tells whether the box is wider than a bar slot,
// which on_RButtonUp needs; with draw true it also writes the labels and statistics, and fails if
// either corner hits no bar.
bool CK_GraphCore::draw_RangeInfo(plat::Canvas* dc, bool draw) {
    const int w = std::abs(sel_start_.x - sel_end_.x);
    if (!(bar_Slot() < static_cast<float>(w))) return false;
    if (!draw || dc == nullptr) return true;
    if (!view_ || !data_ || !view_->prepare_Bars()) return false;
    const int b1 = view_->hit_Bar(sel_start_.x, sel_start_.y, true);
    const int b2 = view_->hit_Bar(sel_end_.x, sel_end_.y, true);
    if (b1 < 0 || b2 < 0) return false;
    const int first = data_->get_FirstIndex();
    // The labels follow the drag, not time: dragging from right to left puts the later bar in the
    // start label. Hit results count from the first shown bar, hence the added first.
    const stRangeTexts texts = make_RangeTexts(data_->get_Int64Value(first + b1, L"ShiJian"),
                                               data_->get_Int64Value(first + b2, L"ShiJian"), period_ > 5);
    dc->save();
    dc->setFont(range_Font());
    dc->setBkMode(plat::BkMode::Transparent);
    dc->setTextColor(plat::rgb(255, 255, 255));
    dc->textOut(sel_start_.x + 1, sel_start_.y + 1, texts.start);
    draw_RangeStats(*dc, first + b1, first + b2);
    const plat::Size extent = dc->textExtent(texts.end);
    // The end label is set back by its own size, so its lower right corner lies one pixel up and
    // left of the end point.
    dc->textOut(sel_end_.x - extent.cx - 1, sel_end_.y - extent.cy - 1, texts.end);
    dc->restore();
    return true;
}

void CK_GraphCore::draw_RangeStats(plat::Canvas& dc, int b1, int b2) {
    const plat::Size line = dc.textExtent(kRangeStatsTemplate);
    const int h = line.cy;
    // A box lower than three text lines shows only its two labels.
    if (std::abs(sel_end_.y - sel_start_.y) < 3 * h) return;
    stRangeStats stats;
    if (!collect_RangeStats(*data_, b1, b2, stats)) return;
    const plat::Rect box = plat::Rect{sel_start_.x, sel_start_.y, sel_end_.x, sel_end_.y}.normalized();
    // Centred by the width of the template line, so the rows share one left edge whatever their
    // own widths: a box of 200 and a line of 120 start 40 in. A line that does not fit starts one
    // pixel inside the box.
    const int x = line.cx < box.width() ? box.left + (box.width() - line.cx) / 2 : box.left + 1;
    // Leaves the topmost line free for a label. With a line height of 12 the rows begin 20 below
    // the top and follow every 15.
    int y = box.top + h + 8;
    for (const std::wstring& text : format_RangeStats(stats, data_->get_PriceDigits())) {
        dc.textOut(x, y, text);
        y += h + 3;
    }
}

// Offers the zoom for a selection wide enough. True means the menu was shown, even if the user
// closed it without a choice.
bool CK_GraphCore::on_RButtonUp(plat::Point client) {
    if (!selecting_ || !draw_RangeInfo(nullptr, false)) return false;
    const plat::Point screen = host_ != nullptr ? host_->clientToScreen(client) : client;
    plat::Menu menu;
    menu.appendItem(kGraphCmdRangeZoom, L"区间放大");
    // TPM_RETURNCMD makes the menu return the chosen command instead of sending it to the window,
    // so the zoom runs right here.
    if (menu.track(screen, host_ != nullptr ? host_->handle() : 0, plat::TPM_RETURNCMD) == kGraphCmdRangeZoom)
        zoom_Range();
    return true;
}

// Shows just the bars under the selection. The selection is dropped first, so it is gone even when
// the zoom cannot be done.
void CK_GraphCore::zoom_Range() {
    selecting_ = false;
    if (!view_ || !data_) return;
    view_->prepare_Bars();  // hit tests read the bar cache
    int i1 = view_->hit_Bar(sel_start_.x, sel_start_.y, true);
    int i2 = view_->hit_Bar(sel_end_.x, sel_end_.y, true);
    // Equal hits mean a single bar, or both corners off the bars, and leave nothing to zoom. The
    // test is repeated after -1 becomes the last bar, since one corner on that bar and one right
    // of it then coincide.
    if (i1 == i2) return;
    // Right of the last bar counts as the last bar.
    const int last = view_->bar_count() - 1;
    if (i1 == -1) i1 = last;
    if (i2 == -1) i2 = last;
    if (i1 == i2) return;
    const int first = data_->get_FirstIndex();
    // Both ends are shown: hits 29 and 10 with a first index of 100 give 20 bars, data indexes 110
    // to 129.
    data_->set_ShowCount(std::abs(i2 - i1) + 1);
    data_->set_ShowRange(first + std::min(i1, i2), first + std::max(i1, i2));
    if (host_ != nullptr) host_->invalidate(rect_);
}

CSelf_GraphCore::CSelf_GraphCore() = default;
// The tip's window is destroyed explicitly; the legend and the view hold pointers to data_ and go
// before it.
CSelf_GraphCore::~CSelf_GraphCore() {
    if (tip_) tip_->DestroyTip();
    tip_.reset();
    legend_.reset();
    view_.reset();
    data_.reset();
}

void CSelf_GraphCore::create(plat::Window* host, CGraphBasicData* source, TimeShareSourceHooks minutes) {
    host_ = host;
    data_ = std::make_unique<CSelfGraph_Data>(host, source, std::move(minutes));
    view_ = std::make_unique<CSelfGraph_View<CSelfGraph_Data>>(data_.get());
    scale_ = std::make_unique<stAxisScale>(make_AxisScale(100, L"", true));
    legend_ = std::make_unique<CGraphLegendControl<CLegend_View>>(host, false);
    legend_->set_Data(data_.get());
}

// Like create, but with CKinkoHyo_Data behind the same base type, so the other methods work
// unchanged. kinko_ pins the formula name in set_Formula.
void CSelf_GraphCore::create_KinkoHyo(plat::Window* host, CProSticks_Data* sticks) {
    host_ = host;
    kinko_ = true;
    data_ = std::make_unique<CKinkoHyo_Data>(host, sticks);
    view_ = std::make_unique<CSelfGraph_View<CSelfGraph_Data>>(data_.get());
    scale_ = std::make_unique<stAxisScale>(make_AxisScale(100, L"", true));
    legend_ = std::make_unique<CGraphLegendControl<CLegend_View>>(host, false);
    legend_->set_Data(data_.get());
}

// Switches the pane to another formula. The same name returns at once, even with a different
// group. The bounds end up empty and are filled by the next update_Range, follow_Source or
// get_Range.
void CSelf_GraphCore::set_Formula(const std::wstring& given, const std::wstring& group) {
    const std::wstring name = kinko_ ? std::wstring(kKinkoHyoName) : given;
    if (!data_ || name == data_->get_IndexName()) return;
    data_->change_Formula(name, kinko_ ? std::wstring() : group);
    if (CFormula* formula = find_Formula(name, *data_)) {
        // The user's own parameter values stand in for the formula's.
        if (const float* saved = CFmlParams::instance()->GetParams(formula, 1, -1))
            std::copy(saved, saved + std::min<int>(formula->m_wParamCount, kMaxFormulaParams), formula->m_fParamValue);
        if (formula->is_cloud()) {
            st_formula_info info;
            info.id = static_cast<std::int32_t>(formula->key());
            info.name = plat::text::toGbk(formula->GetName());
            index_statistics::instance().statistics(group.empty() ? em_index_statistics_show : em_index_statistics_group,
                                                    info);
        }
    }
    clear_Bounds(*scale_);
    scale_->name = name;
    legend_->set_Name(name);
}

void CSelf_GraphCore::set_Rect(const plat::Rect& r) {
    rect_ = r;
    if (view_) view_->set_Rect(r.left, r.top, r.right, r.bottom);
    if (legend_) legend_->set_Rect(r);
}

bool CSelf_GraphCore::update_Range() { return take_Range(true); }

// Does as little as the source's state allows: results that are not current are computed again,
// current ones that ran well only have their range taken, and current ones that failed return
// false without another run.
bool CSelf_GraphCore::follow_Source() {
    if (!data_) return false;
    bool ran_well = false;
    if (!data_->is_Current(ran_well)) return take_Range(true);
    return ran_well && take_Range(false);
}

bool CSelf_GraphCore::take_Range(bool compute) {
    if (!data_) return false;
    clear_Bounds(*scale_);
    if (compute && !data_->compute_Data(DATA_LOADED)) return false;
    legend_->update_Legend();
    double high = 0, low = 0;
    data_->get_ValueRange(high, low);
    // A formula without values is still a success: the bounds stay empty and no repaint is asked
    // for.
    if (is_EmptyValue(high) && is_EmptyValue(low)) return true;
    set_AxisScaleRange(*scale_, high, low);
    if (host_ != nullptr) host_->invalidate(rect_);
    return true;
}

void CSelf_GraphCore::get_Range(double& high, double& low) {
    high = low = kEmptyDouble;
    if (!scale_ || !data_) return;
    clear_Bounds(*scale_);
    double h = 0, l = 0;
    data_->get_ValueRange(h, l);
    set_AxisScaleRange(*scale_, h, l);
    high = scale_->tick_high;
    low = scale_->tick_low;
}

void CSelf_GraphCore::draw_Graph(const plat::Rect& update, plat::Canvas& dc) {
    if (!view_ || rect_.intersect(update).isEmpty()) return;
    legend_->update_Legend();
    view_->set_Range(scale_->shown_high, scale_->shown_low);
    view_->draw(dc, update);
}

// Stores the id even before create. Id 0 leaves the legend as it is; any other id also clears the
// legend's cells, so no values of the former goods remain in them.
void CSelf_GraphCore::set_Goods(int id) {
    goods_ = id;
    if (!data_) return;
    data_->set_StockId(static_cast<std::uint32_t>(id), 0);
    if (id != 0 && legend_) {
        legend_->goods_id = id;
        if (legend_->shown_View()) legend_->shown_View()->cells.clear();
    }
    clear_Bounds(*scale_);
    scale_->price_decimals = data_->get_SourceDigits();
}

void CSelf_GraphCore::update_Cursor() {
    if (legend_) legend_->update_Legend();
    if (data_) refresh_Explain(data_->get_CursorPos());
}

// Updates the explanation dialog for a bar counted from the first shown one. It never opens the
// dialog: a hidden dialog or a negative position ends the call.
void CSelf_GraphCore::refresh_Explain(int position) {
    if (!view_ || !data_ || !view_->has_ExplainEntries()) return;
    CExplainDialog& dialog = CExplainDialog::instance();
    if (!dialog.isVisible() || position < 0) return;
    const int a = position + data_->get_FirstIndex();
    std::vector<stExplainItem> entries;
    if (!view_->get_ExplainEntries(a, entries)) return;
    // A bar without a time gives the dialog the date 0.
    const double t = data_->get_Value(-1, a, L"ShiJian");
    dialog.date = is_EmptyValue(t) ? 0 : static_cast<std::int64_t>(t);
    dialog.set_Indicator(entries, data_->get_IndexName());
}

// True when a tip was shown or has just been closed. The dialog is refreshed before the rectangle
// test, so it follows the pointer outside this pane as well.
bool CSelf_GraphCore::on_MouseMove(int x, int y) {
    if (!view_ || !data_) return false;
    int series = 0;
    if (view_->has_ExplainEntries()) refresh_Explain(view_->hit_Series(x, y, series, true));
    if (!rect_.contains({x, y})) return false;
    const int b = view_->hit_Series(x, y, series, false);
    // Off the curves an open tip is closed once; later moves find no tip and return false.
    if (b < 0) {
        if (!tip_ || tip_->window() == nullptr || !tip_->window()->isVisible()) return false;
        tip_->DestroyTip();
        tip_.reset();
        return true;
    }
    if (!tip_) {
        tip_ = std::make_unique<QvWindowTip>();
        tip_->CreateTipWnd(host_, false);
        tip_->SetDelay(3000);
    }
    const double v = data_->get_Value(series, data_->get_FirstIndex() + b, L"data");
    if (is_EmptyValue(v)) return false;
    const std::wstring name = view_->get_SeriesName(series);
    const std::wstring value = format_TipValue(*data_, data_->get_IndexName(), v);
    // One line: the value under the pointer, not a list of the values passed.
    tip_->ClearTip();
    // A series without a name shows its value alone; one named MA5 at 12.34 reads MA5:12.34 with a
    // trailing space.
    tip_->AddTip(name.empty() ? value + L" " : name + L":" + value + L" ", QvWindowTip::e_ICON_NONE);
    const plat::Point at{x + 3, y + 5};
    tip_->ShowTip(host_ != nullptr ? host_->clientToScreen(at) : at);
    return true;
}

void CSelf_GraphCore::hide_Tip() {
    if (!tip_ || tip_->window() == nullptr || !tip_->window()->isVisible()) return;
    tip_->DestroyTip();
    tip_.reset();
}

CProSticks_Graph::CProSticks_Graph() = default;

CProSticks_Graph::~CProSticks_Graph() {
    // The connected lambda captures this, so the link is cut before any member goes.
    data_connection_.disconnect();
    legend_.reset();
    view_.reset();  // the view disconnects from the data before it goes
    data_.reset();
}

void CProSticks_Graph::create(plat::Window* host, CK_Data* source) {
    if (host == nullptr) return;
    host_ = host;
    data_ = std::make_unique<CProSticks_Data>(source);
    view_ = std::make_unique<CProSticks_View<CProSticks_Data>>(data_.get());
    scale_ = std::make_unique<stAxisScale>(make_AxisScale(100, L"", true));
    legend_ = std::make_unique<CGraphLegendControlBase>(host, false);
    legend_->set_ProSticks(data_.get());
    legend_->set_Name(L"乾坤烛");
    // Connected last, so that a signal finds the view, the scale and the legend in place.
    data_connection_ = data_->connect_DataSignal([this](int code) { on_DataChanged(code); });
}

void CProSticks_Graph::set_Rect(const plat::Rect& r) {
    rect_ = r;
    if (view_) view_->set_Rect(r.left, r.top, r.right, r.bottom);
    if (legend_) legend_->set_Rect(r);
}

void CProSticks_Graph::Paint(const plat::Rect& update, plat::Canvas& dc) {
    if (!view_ || rect_.intersect(update).isEmpty()) return;
    legend_->update_Legend();
    // The view is marked dirty only if the bounds differ from those it last received, so a repaint
    // with the same range does not force a rebuild.
    if (view_->high != scale_->shown_high || view_->low != scale_->shown_low) {
        view_->set_Range(scale_->shown_high, scale_->shown_low);
        view_->set_Dirty();
    }
    view_->draw(dc, update);
}

// Empties the bounds and asks for the data; the new range is set in on_DataChanged, not here.
bool CProSticks_Graph::update_Range() {
    if (!data_) return false;
    clear_Bounds(*scale_);
    return data_->fetch_ProSticks();
}

// Runs on each signal of the data, whatever its code. Without any value the bounds stay empty and
// no repaint is asked for.
void CProSticks_Graph::on_DataChanged(int) {
    if (!view_ || !scale_) return;
    view_->set_Dirty();
    clear_Bounds(*scale_);
    double high = kEmptyDouble, low = kEmptyDouble;
    data_->get_ValueRange(high, low);
    if (is_EmptyValue(high) && is_EmptyValue(low)) return;
    set_AxisScaleRange(*scale_, high, low);
    if (host_ != nullptr) host_->invalidate(rect_);
}

// Returns the shown bounds as they stand, without working them out again, so after update_Range
// they are empty until on_DataChanged has set a range.
void CProSticks_Graph::get_Range(double& high, double& low) {
    high = scale_ ? scale_->shown_high : kEmptyDouble;
    low = scale_ ? scale_->shown_low : kEmptyDouble;
}
