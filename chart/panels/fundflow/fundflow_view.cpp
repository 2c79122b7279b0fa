/*
 * Shows the latest fund-flow record as two bars, a short summary, a pie and lists of shares. The
 * update signal leads to update_Data, which runs build_Rows, build_Slices, build_Percents and
 * build_Bars in that order. They share flow_rows_, whose row order and names later steps depend
 * on, and the percentages also need the finished slices. Paint draws from these results and shows
 * the status text until a first record has been turned into rows.
 */
#include "fundflow_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "breakeven_data.h"
#include "qvutility.h"
#include "text/text.h"
#include "theme.h"
#include "ui/window.h"

namespace {

// A percentage with two decimals; "--" when the ratio has no value (a
// division of 0 by 0 or by 0).
std::wstring flowPercent(double numerator, double denominator) {
    // A share of 1 in 4 gives "25.00%". The finite check also catches operands that are already
    // NaN.
    if (!(denominator != 0) || !std::isfinite(numerator / denominator)) return L"--";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f%%", numerator / denominator * 100);
    return plat::text::fromUtf8(buffer);
}

double flowAmount(const ViewRow& row) { return row.size() > 2 ? static_cast<double>(row[2].value) : 0.0; }
const std::wstring& flowName(const ViewRow& row) {
    // Static, so the reference returned for a short row stays valid after the call.
    static const std::wstring kNone;
    return row.size() > 1 ? row[1].text : kNone;
}

// The amount cell starts with no text and show false. build_Percents fills in the text of the rows
// that are listed, and draw_List does not look at show.
ViewRow flowRow(const std::wstring& swatch, const std::wstring& name, std::int64_t amount) {
    return {stViewCell(L"TuShi", swatch, L"", 0, true), stViewCell(L"MingCheng", name, L"", 0, true),
            stViewCell(L"JinE", amount)};
}

}  // namespace

CFundFlow_View::CFundFlow_View(plat::Window* host, CBreakeven_Data* data) : CFinancial_View(host, data) {
    init_Columns();
}

CFundFlow_View::~CFundFlow_View() = default;

void CFundFlow_View::init_Columns() {
    // The sample "000.00%" sets the width of the figures column, which holds percentages rather
    // than amounts.
    columns_ = {stViewCell(L"TuShi", L"", L"", 15, false), stViewCell(L"MingCheng", L"显示名称", L"显示", 0, false),
                stViewCell(L"JinE", L"数据", L"000.00%", 0, true)};
    // Streams are known by one-character codes, which serve as row names, colour keys and keys to
    // these labels. Codes 1 and 3 are inflows in reds, 2 and 4 outflows in greens.
    stream_names_ = {{L"1", L"散户:"}, {L"2", L"散户:"}, {L"3", L"机构:"}, {L"4", L"机构:"}, {L"5", L"其它"}};
    colours_ = {{L"1", 0x6868FF}, {L"2", 0x5FFF88}, {L"3", 0x0000F0}, {L"4", 0x00EA3D}, {L"5", 0xA9A9A9}};
    const std::string pictures = CQvPathMgr::Instance().GetPath(1) + "/pic/";
    inflow_picture_ = plat::Image::load(pictures + "FundFlow_I.png");
    outflow_picture_ = plat::Image::load(pictures + "FundFlow_O.png");
}

// One third goes to the bars and two to the pie and lists. An area 306 wide gives a view of 300
// and k = 100: the left part is 94 wide, the right part 194, with 12 pixels between them.
void CFundFlow_View::set_Rect(const plat::Rect& area) {
    view_area_ = {area.left + 3, area.top + 10, area.right - 3, area.bottom - 3};
    const int k = view_area_.width() / 3;
    table_area_ = {view_area_.left, view_area_.top, view_area_.right - 2 * k - 6, view_area_.bottom};
    chart_area_ = {view_area_.left + k + 6, view_area_.top, view_area_.right, view_area_.bottom - 3};
    calc_ColumnWidth();
}

void CFundFlow_View::update_Data() {
    // Without a record nothing is rebuilt, so figures from an earlier one stay on screen.
    if (build_Rows()) {
        build_Slices();
        build_Percents();
        build_Bars();
    }
    if (host_) host_->invalidate(view_area_);
}

// Scaled values go to 亿 from 100000000 upwards and to 万 below: 250000000 becomes "2.5亿" and
// 1234567 becomes "123.5万". The limit is tested on the absolute value, so large outflows get the
// same unit.
std::wstring CFundFlow_View::format_Amount(bool scaled, double x) {
    char buffer[1024];
    if (!scaled) {
        std::snprintf(buffer, sizeof buffer, "%.2f", x);
        return plat::text::fromUtf8(buffer);
    }
    if (std::fabs(x) >= 100000000) {
        std::snprintf(buffer, sizeof buffer, "%.1f", x / 100000000);
        return plat::text::fromUtf8(buffer) + L"亿";
    }
    std::snprintf(buffer, sizeof buffer, "%.1f", x / 10000);
    return plat::text::fromUtf8(buffer) + L"万";
}

bool CFundFlow_View::build_Rows() {
    if (data_ == nullptr) return false;
    const auto last = data_->get_LastData();
    if (!last) return false;
    const stFundFlowItem& r = *last;
    // The order matters. The first two rows are the headline shares, read by index in
    // build_Percents and Paint. The rows from "1" to the end are the pie's streams, so a row added
    // after them would become a slice.
    flow_rows_ = {flowRow(L"合计", L"机构:", r.main_in + r.main_out),
                  flowRow(L"合计", L"散户:", r.retail_in + r.retail_out),
                  flowRow(L"", L"其它", 0),
                  flowRow(L"", L"流入", r.total_in),
                  flowRow(L"", L"流出", r.total_out),
                  flowRow(L"", L"净流入", r.net_inflow),
                  flowRow(L"", L"占成交比", 0),
                  flowRow(L"1", L"1", r.retail_in),
                  flowRow(L"3", L"3", r.main_in),
                  flowRow(L"2", L"2", r.retail_out),
                  flowRow(L"4", L"4", r.main_out),
                  flowRow(L"", L"5", r.other)};
    return true;
}

// Takes the rows from "1" to the end, giving slices in the order 1, 3, 2, 4, 5. Amounts of 30, 20,
// 25, 15 and 10 sum to 100 and sweep 108, 72, 90, 54 and 36 degrees.
void CFundFlow_View::build_Slices() {
    slices_.clear();
    double sum = 0;
    const auto first =
        std::find_if(flow_rows_.begin(), flow_rows_.end(), [](const ViewRow& row) { return flowName(row) == L"1"; });
    for (auto it = first; it != flow_rows_.end(); ++it) {
        stPieSlice slice;
        slice.amount = flowAmount(*it);
        slice.colour = colour_Of(flowName(*it));
        sum += slice.amount;
        slices_.push_back(slice);
    }
    if (sum > 0)
        for (auto& slice : slices_) {
            slice.sweep = slice.amount / sum * 360;
            slice.percent = slice.amount / sum * 100;
        }
}

// Two different bases are used. The headline rows are shares of main plus retail money, while the
// stream rows are shares of the whole pie, including "5". With streams of 30, 20, 25, 15 and 10,
// main is 35 of 90, or 38.89%, but stream 3 is 20 of 100, or 20.00%.
void CFundFlow_View::build_Percents() {
    inflow_rows_.clear();
    outflow_rows_.clear();
    if (flow_rows_.size() < 2) return;
    const double a = flowAmount(flow_rows_[0]);
    const double b = flowAmount(flow_rows_[1]);
    flow_rows_[0][2].text = flowPercent(a, a + b);
    flow_rows_[1][2].text = flowPercent(b, a + b);
    double sum = 0;
    for (const auto& slice : slices_) sum += slice.amount;
    std::size_t j = 0;
    for (auto& row : flow_rows_) {
        const std::wstring& name = flowName(row);
        const bool in = name == L"1" || name == L"3";
        const bool out = name == L"2" || name == L"4";
        if (!in && !out) continue;
        // j keeps step with the slices because both follow the row order and start at "1"; "5"
        // comes last and is not needed here.
        const double amount = j < slices_.size() ? slices_[j].amount : 0.0;
        row[2].text = flowPercent(amount, sum > 0 ? sum : 0.0);
        // The text has to be set by now, as the lists receive copies of the row.
        ++j;
        (in ? inflow_rows_ : outflow_rows_).push_back(row);
    }
}

// Bars are scaled to the higher of the two: an inflow of 400 and an outflow of 200 give ratios of
// 1 and 0.5.
void CFundFlow_View::build_Bars() {
    bars_.clear();
    summary_.clear();
    if (data_ == nullptr) return;
    const auto last = data_->get_LastData();
    if (!last) return;
    double max = 0;
    for (const auto& row : flow_rows_) {
        const std::wstring& name = flowName(row);
        const double amount = flowAmount(row);
        if (name == L"流入" || name == L"流出") {
            bars_.push_back({amount, 0, name});
            max = std::max(max, amount);
        } else if (name == L"净流入") {
            // Green for a net outflow, red otherwise. The label changes with the sign too, but the
            // amount keeps its minus.
            total_colour_ = amount < 0 ? 0x00FF00 : 0x0000FF;
            summary_.push_back({amount, 0, amount < 0 ? L"净流出:" : L"净流入:"});
        } else if (name == L"占成交比") {
            // With 400 in, 200 out and a net of 200, the share is 200 / 600, or 33.33%. Without
            // turnover it is NaN, which summary_Text shows as "--".
            const double turnover = static_cast<double>(last->total_in) + static_cast<double>(last->total_out);
            const double net = std::fabs(static_cast<double>(last->net_inflow));
            summary_.push_back({turnover != 0 ? net / turnover * 100 : std::nan(""), 0, L"占成交比:"});
        }
    }
    // A highest bar of 0 leaves every ratio at 0: no bar is drawn.
    for (auto& bar : bars_) bar.ratio = max > 0 ? static_cast<float>(bar.amount / max) : 0.0f;
}

void CFundFlow_View::show_Failure(bool transfer_failed) {
    // Once figures have been shown, a failed refresh leaves them alone; the message is for a view
    // that is still empty.
    if (!flow_rows_.empty()) return;
    status_ = transfer_failed ? L"网络异常！" : L"数据获取异常！";
    if (host_) host_->invalidate(view_area_);
}

std::wstring CFundFlow_View::summary_Text(const stFlowItem& item) const {
    // The label decides the format, so it must stay identical to the one build_Bars stores, colon
    // included.
    if (item.label == L"占成交比:") {
        if (!std::isfinite(item.amount)) return L"--";
        return format_Amount(false, item.amount) + L"%";
    }
    return format_Amount(true, item.amount);
}

// Returns the baseline, which Paint uses as the lower edge of the pie and the top of the lists.
// With a height of 200 and text 14 high, the band runs from 20 to 180, so a ratio of 0.5 draws a
// bar 80 high. The strips above and below the band leave room for the amount and the label.
int CFundFlow_View::draw_Bars(plat::Canvas& dc, const plat::Rect& rect) {
    if (bars_.empty()) return rect.bottom;
    dc.save();
    dc.setFont(font_);
    const int band_top = rect.top + text_height_ + 6;
    const int baseline = rect.bottom - text_height_ - 6;
    const int slot_width = rect.width() / static_cast<int>(bars_.size());
    int x = rect.left;
    for (const auto& bar : bars_) {
        // A skipped bar does not advance x, so the next one takes its slot.
        if (!(bar.ratio > 0)) continue;
        const plat::Rect slot{x, band_top, x + slot_width, baseline};
        x += slot_width;
        const int height = static_cast<int>((baseline - band_top) * bar.ratio);
        const bool in = bar.label == L"流入";
        const plat::Image& picture = in ? inflow_picture_ : outflow_picture_;
        const int left = slot.left + (slot_width - 25) / 2;
        // The picture is stretched to the bar's height; if it failed to load, the amount and label
        // are still drawn.
        if (!picture.isNull()) dc.drawImage(picture, {left, baseline - height, left + 25, baseline});
        dc.setTextColor(in ? 0x0000FF : 0x00FF00);
        dc.drawText(format_Amount(true, bar.amount), plat::Rect{slot.left, rect.top, slot.right, baseline - height},
                    kViewCentred);
        dc.drawText(bar.label, plat::Rect{slot.left, baseline, slot.right, rect.bottom}, kViewCentred);
    }
    dc.restore();
    return baseline;
}

void CFundFlow_View::draw_Summary(plat::Canvas& dc, const plat::Rect& rect) {
    if (summary_.empty()) return;
    dc.save();
    dc.setFont(font_);
    const int h = rect.height() / static_cast<int>(summary_.size());
    int y = rect.top;
    for (const auto& item : summary_) {
        dc.setTextColor(0xFFE1CC);
        plat::Rect measure{rect.left, rect.top, rect.right, rect.top + rect.height() / 2};
        // This call only measures: it shrinks the rectangle to the label, so the value can start 3
        // pixels after it.
        dc.drawText(item.label, measure, plat::DT_CALCRECT);
        const int w = measure.width();
        dc.drawText(item.label, plat::Rect{rect.left, y, rect.left + w, y + h}, kViewLeftMiddle);
        dc.setTextColor(total_colour_);
        dc.drawText(summary_Text(item), plat::Rect{rect.left + w + 3, y, rect.right, y + h}, kViewLeftMiddle);
        y += h;
    }
    dc.restore();
}

// Differs from draw_Rows in taking one colour for the whole list, translating stream codes and
// restoring the canvas state itself. It returns the y below the last row, or the rectangle's
// bottom when there are no rows.
int CFundFlow_View::draw_List(plat::Canvas& dc, const plat::Rect& rect, plat::Color colour,
                              std::vector<ViewRow> rows) {
    if (rows.empty()) return rect.bottom;
    dc.save();
    dc.setFont(font_);
    const int row_height = std::max(text_height_, rect.height() / static_cast<int>(rows.size()));
    int y = rect.top;
    int bottom = rect.top;
    for (const auto& row : rows) {
        int x = rect.left;
        for (std::size_t n = 0; n < row.size() && n < columns_.size(); ++n) {
            const stViewCell& cell = row[n];
            const plat::Rect box{x, y, x + columns_[n].width, y + row_height};
            x += columns_[n].width;
            if (cell.key == L"TuShi") {
                if (cell.text != L"合计") draw_Swatch(dc, box, colour_Of(cell.text));
                continue;
            }
            std::wstring text = cell.text;
            // Only names shorter than two characters are codes; the headline names are longer and
            // are drawn as they stand. A code without a label ends up empty and is skipped.
            if (cell.key == L"MingCheng" && text.size() < 2) {
                const auto it = stream_names_.find(text);
                text = it == stream_names_.end() ? std::wstring() : it->second;
            }
            if (text.empty()) continue;
            dc.setTextColor(colour);
            dc.drawText(text, box, kViewCentredNoClip);
        }
        bottom = y + row_height;
        y = bottom + 2;
    }
    dc.restore();
    return bottom + 2;
}

void CFundFlow_View::Paint(plat::Canvas& dc) {
    if (flow_rows_.empty()) {
        draw_Status(dc, view_area_);
        return;
    }
    dc.save();
    dc.intersectClipRect(view_area_);
    dc.setBkMode(plat::BkMode::Transparent);
    const plat::Rect& t = table_area_;
    const plat::Rect& p = chart_area_;
    // The lowest quarter of the left part is kept for the summary.
    const plat::Rect bars_rect{t.left, t.top, t.right, t.bottom - t.height() / 4};
    const int y1 = draw_Bars(dc, bars_rect);
    draw_Summary(dc, {t.left + 8, bars_rect.bottom, t.right, t.bottom});
    const int side = std::min(p.width(), y1 - p.top) - 1;
    const int left = p.left + (p.width() - side) / 2;
    const int top = p.top + (y1 - p.top - side) / 2;
    // The pie is inset by 3 pixels on each side, so a side of 6 or less would leave nothing to
    // draw.
    if (side > 6) draw_Pie(dc, {left + 3, top + 3, left + side - 3, top + side - 3}, slices_);
    const int h = p.bottom - y1;
    const int half = p.width() / 2;
    draw_List(dc, {p.left, y1, p.left + half, y1 + 2 * h / 3}, 0xFFE1CC, inflow_rows_);
    // The right list's end places the separator for both, which works because each list has two
    // rows and the same height. With h = 90 the lists get 60: rows of 30 with a gap of 2 end at
    // 62, m is 64 below y1, and the headline rows start at 67.
    const int m = draw_List(dc, {p.left + half, y1, p.right, y1 + 2 * h / 3}, 0xFFE1CC, outflow_rows_);
    const int y2 = draw_Separator(dc, {p.left, m}, {p.right, m});
    // Indexing is valid here because build_Rows fills the whole set at once and an empty one has
    // already returned.
    draw_List(dc, {p.left, y2, p.left + half, p.bottom}, 0x55E1F8, {flow_rows_[0]});
    draw_List(dc, {p.left + half, y2, p.right, p.bottom}, 0x55E1F8, {flow_rows_[1]});
    dc.restore();
}
