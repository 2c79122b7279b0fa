/*
 * Paints the badges of the signal strip and the sticks of the pro-sticks view. For the strip,
 * assign_Graphs picks the graphs to follow and paint walks the series their views have already
 * built, without rebuilding them. The graph pointers are borrowed, so forget has to run before a
 * graph is deleted. For the sticks, draw works out the bar width, has prepare_Sticks refresh the
 * cached rows and prices when the view is dirty, and then hands each record to paint_Stick.
 */
#include "signal_area.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "bar_geometry.h"
#include "graphs.h"
#include "pro_sticks_data.h"
#include "quantcore/store/formula.h"
#include "qvutility.h"
#include "self_graph_data.h"
#include "theme.h"

namespace {
constexpr plat::Color kDotColour = 0x00FFFF;  // yellow
}

// The order sell, buy, select is what draw_Marks indexes by. The static is filled on the first
// call, so a changed picture file is not picked up until the process restarts.
const std::array<plat::Image, 3>& CSignal_Area::pictures() {
    static const std::array<plat::Image, 3> images = [] {
        const std::filesystem::path folder = std::filesystem::path(CQvPathMgr::Instance().GetPath(1)) / "pic";
        return std::array<plat::Image, 3>{plat::Image::load(folder / std::filesystem::u8path("卖.png")),
                                          plat::Image::load(folder / std::filesystem::u8path("买.png")),
                                          plat::Image::load(folder / std::filesystem::u8path("选.png"))};
    }();
    return images;
}

// Loading here keeps the file reads out of the first paint.
CSignal_Area::CSignal_Area() { pictures(); }

void CSignal_Area::assign_Graphs(const std::vector<std::unique_ptr<CSelf_GraphCore>>& graphs) {
    // An empty list, like a list without a matching formula, leaves the earlier choice in place;
    // dropping a graph is the job of forget.
    if (graphs.empty()) return;
    for (const auto& g : graphs) {
        const CSelfGraph_Data* data = g->data();
        if (data == nullptr || std::wstring(data->get_IndexName()).empty()) continue;
        const CFormula* formula = find_Formula(data->get_IndexName(), *data);
        if (formula == nullptr) continue;
        // Later graphs overwrite earlier ones, which is how the last match wins.
        if (formula->type() == FORMULA_EXPLORATION) selection_graph = g.get();
        if (formula->type() == FORMULA_TRADE_SYSTEM) trading_graph = g.get();
    }
}

void CSignal_Area::forget(const CSelf_GraphCore* graph) {
    if (selection_graph == graph) selection_graph = nullptr;
    if (trading_graph == graph) trading_graph = nullptr;
}

void CSignal_Area::paint(plat::Canvas& dc) {
    draw_Marks(dc, selection_graph, FORMULA_EXPLORATION);
    draw_Marks(dc, trading_graph, FORMULA_TRADE_SYSTEM);
    dc.save();
    dc.setPen({plat::PenStyle::Solid, 0, IGetColor(L"BianKuangYanSe")});
    dc.polyline({{rect.right, rect.top}, {rect.left, rect.top}, {rect.left, rect.bottom}});
    dc.polyline({{rect.right, rect.top}, {rect.right, rect.bottom}, {rect.left - 1, rect.bottom}});
    dc.restore();
}

// Every point with a row gets its dots, and the badge depends on the series: signal 0 is a buy and
// 1 a sell, while another signal of a trading system gets dots only. A picture that failed to load
// also leaves just the dots.
void CSignal_Area::draw_Marks(plat::Canvas& dc, const CSelf_GraphCore* graph, int kind) {
    if (graph == nullptr || graph->view() == nullptr) return;
    const auto& images = pictures();
    for (const auto& series : graph->view()->get_Series()) {
        const plat::Image* picture = nullptr;
        if (kind == FORMULA_EXPLORATION) picture = &images[2];
        if (kind == FORMULA_TRADE_SYSTEM && series.signal == 0) picture = &images[1];
        if (kind == FORMULA_TRADE_SYSTEM && series.signal == 1) picture = &images[0];
        for (const auto& p : series.points) {
            if (p.y < 0) continue;
            std::vector<plat::Point> dots;
            // With the mark at row 90 and the strip's top at 100, the dots fall on rows 92, 95 and
            // 98. A mark closer than that to the strip gets no dots but keeps its badge.
            for (int y = p.y + 2; y < rect.top; y += 3) dots.push_back({p.x, y});
            dc.setPixels(dots, kDotColour);
            if (picture != nullptr && !picture->isNull())
                dc.drawImage(*picture, p.x - picture->width() / 2, rect.top + 2);
        }
    }
}

// Open and close come from the same scaling, so equal source prices compare equal here. Open and
// close of 10 give 0 after a previous close of 10.5, and 1 after 10 or 9.8.
int stick_Direction(const stStickRecord& s) {
    if (s.open > s.close) return -1;
    if (s.open < s.close) return 1;
    return s.open < s.previous_close ? 0 : 1;
}

void paint_Stick(plat::Canvas& dc, const plat::Rect& r, const stStickRecord& s, double x, double half, float width,
                 int direction, const std::array<plat::Color, 3>& colours) {
    const int o = s.points[0].y, h = s.points[1].y, l = s.points[2].y, c = s.points[3].y;
    const int p = s.points[4].y, m = s.points[5].y, q = s.points[6].y;
    // Rows grow downwards: a high below the bottom or a low above the top means the whole stick is
    // out of sight. Leaving before the save keeps save and restore paired.
    if (h > r.bottom || l < r.top) return;
    // For x 103.5, half 3.5 and width 7, left is 100, right 107 and mid 103.
    const int left = static_cast<int>(x - half);
    const int right = static_cast<int>(width + static_cast<float>(left));
    const int mid = (left + right) / 2;
    dc.save();
    if (direction == -1)
        dc.setBrush({plat::BrushStyle::Solid, colours[1]});
    else
        dc.setBrush({plat::BrushStyle::Null, 0});
    // A band less than two rows high is traced as an outline or reduced to a single pixel, instead
    // of being drawn as a rectangle or line.
    const bool tall = std::abs(m - p) >= 2;
    if (right - left > 2 && tall) {
        dc.rectangle(plat::Rect{left, m, right, p}.normalized());
    } else if (right - left > 2) {
        dc.polyline({{left, m}, {right, m}, {right, p}, {left, p}, {left, m}});
    } else if (tall) {
        dc.line(mid, p, mid, m);
    } else {
        dc.setPixel(mid, p, colours[1]);
    }
    if (h != p) dc.line(mid, h, mid, p);
    if (l != m) dc.line(mid, l, mid, m - 1);
    // A tick outside the band runs in to the wick at mid; one inside it only crosses the body's
    // edge. With left 100 and mid 103, the open's tick goes from 100 to 103 or from 98 to 101.
    auto outside = [p, m](int row) { return row < p || row > m; };
    if (direction != 0) {
        if (outside(o))
            dc.line(left, o, mid, o);
        else
            dc.line(left - 2, o, left + 1, o);
        if (outside(c))
            dc.line(right, c, mid, c);
        else
            dc.line(right + 2, c, right - 1, c);
    } else {
        dc.line(left - 2, o, o > m ? mid : left + 1, o);
        dc.line(right + 2, c, c < p ? mid : right - 1, c);
    }
    if (width < 2) {
        dc.setPixel(mid, q, 0);
    } else {
        // The marker's radius grows with the bar: width 7 gives 2, so it is four pixels across.
        // Rising sticks get a yellow marker, the others a black one.
        const int k = width >= 15 ? 4 : width >= 5 ? 2 : 1;
        const plat::Color fill = direction == 1 ? plat::rgb(255, 255, 0) : plat::rgb(0, 0, 0);
        dc.setAntialias(true);
        dc.setPen({plat::PenStyle::Solid, 1, fill});
        dc.setBrush({plat::BrushStyle::Solid, fill});
        dc.ellipse({mid - k, q - k, mid + k, q + k});
    }
    dc.restore();
}

CProSticks_ViewCore::CProSticks_ViewCore(CProSticks_Data* data) : CBasic_ViewBase(data), sdata_(data) {
    colours = {IGetColor(L"K-ShangZhangYanSe"), IGetColor(L"K-XiaDieYanSe"), IGetColor(L"K-PingPanYanSe")};
}

bool CProSticks_ViewCore::prepare_Sticks() {
    if (sdata_ == nullptr) return false;
    if (!dirty) return true;
    // The flag is cleared before the build, so a run without records is not repeated; later calls
    // return true over an empty list until the view is marked dirty again.
    dirty = false;
    const auto records = sdata_->records();
    if (!records || records->count < 1) {
        sticks_.clear();
        return false;
    }
    const int digits = sdata_->get_PriceDigits();
    // Two digits give a factor of 0.01, which turns 1234 into 12.34. A negative digit count is
    // treated as two.
    const double scale = 1.0 / std::pow(10.0, digits < 0 ? 2 : digits);
    const int first = sdata_->get_FirstIndex(), last = sdata_->get_LastIndex();
    sticks_.assign(static_cast<std::size_t>(std::max(last - first + 1, 0)), stStickRecord{});
    static const wchar_t* const kKeys[7] = {L"KaiPanJia", L"ZuiGaoJia", L"ZuiDiJia",  L"ShouPanJia",
                                            L"Val_Plus",  L"Val_Minus", L"ModalPoint"};
    for (int i = first; i <= last; ++i) {
        stStickRecord& s = sticks_[static_cast<std::size_t>(i - first)];
        if (i >= records->count) continue;
        // The range may start before the first bar. Such a slot is kept but marked, so that the
        // bars after it stay in their columns.
        if (i < 0) {
            s.skip = true;
            continue;
        }
        // The key order fixes the meaning of points[0] to points[6], which paint_Stick reads by
        // number; change both together.
        stValueItem items[7];
        for (int k = 0; k < 7; ++k) items[k] = {sdata_->get_Value(i, kKeys[k]) * scale, i - first};
        calc_Points(7, items, s.points, kPointRows);
        // The prices are kept beside the rows because stick_Direction compares them, and two
        // different prices can share one row.
        s.open = sdata_->get_Value(i, L"KaiPanJia") * scale;
        s.close = sdata_->get_Value(i, L"ShouPanJia") * scale;
        s.previous_close = sdata_->get_Value(i, L"ZuoShouPanJia") * scale;
    }
    return true;
}

void CProSticks_ViewCore::draw(plat::Canvas& dc, const plat::Rect& update) {
    const plat::Rect r = get_DrawRect();
    if (!visible || r.intersect(update).isEmpty() || sdata_ == nullptr) return;
    const int slots = sdata_->get_ShowCount();
    const bool add_two = sdata_->is_AtEnd();
    if (slots + (add_two ? 2 : 0) <= 0) return;
    calc_BarWidth(add_two, body, gap, r.width(), slots);
    if (!prepare_Sticks()) return;
    dc.save();
    dc.intersectClipRect(r);
    const double half = body * 0.5;
    double x = r.left + half;
    for (const stStickRecord& s : sticks_) {
        if (!s.skip) {
            const int direction = stick_Direction(s);
            const plat::Color pen = direction == -1 ? colours[1] : direction == 1 ? colours[0] : colours[2];
            dc.setPen({plat::PenStyle::Solid, 1, pen});
            paint_Stick(dc, r, s, x, half, body, direction, colours);
        }
        // Skipped slots advance too. With body 7 and gap 2 the columns lie at left + 3.5, + 12.5,
        // + 21.5.
        x += gap + body;
    }
    dc.restore();
}
