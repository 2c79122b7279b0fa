/*
 * Turns the draw items of a formula into series points and paints them. build_DrawSeries evaluates
 * the item's arrays over the shown bars and stores mainly rows, place_DrawColumns then adds the
 * columns from the bar geometry, and paint_DrawSeries draws the result, so they must run in that
 * order. All three switch on the drawing kind, and the general fields of a point (param, param2,
 * param3, the anchors) mean something different for each kind. A change to one kind therefore has
 * to be made in all the switches that use it. Painters take a negative row as no row.
 */
#include "drawing_series.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>
#include <vector>

#include "candle_painter.h"
#include "quantcore/language/draw_item.h"
#include "quantcore/language/runtime/lunar.h"
#include "series_painter.h"
#include "ui/desktop.h"
#include "ui/region.h"

namespace {

// Reads entry i of the item's array k. A missing array, or an index before m_nBegin or past the
// end, gives the empty marker, so callers need no bounds check for i; k itself is not checked.
double value_At(const CFncDrawItem& r, int k, int i) {
    const CDataArray* a = r.m_pData[k];
    if (a == nullptr || a->m_pData == nullptr || i < 0 || i < a->m_nBegin || i >= a->m_nSize) return kEmptyDouble;
    return static_cast<double>(a->m_pData[i]);
}

// A condition holds when its value truncated to an integer is not 0.
bool holds(double v) { return !is_EmptyValue(v) && std::isfinite(v) && std::trunc(v) != 0; }

int row_Of(const stViewMapping& m, double v) {
    // The no-row marker becomes -1 so that painters need only a sign test. A real row above pixel
    // 0 is negative as well and is treated the same way.
    const int y = view_Row(m, v);
    return y == kNoValueRow ? -1 : y;
}

// P0 as an icon number: a whole number within the 32-bit range, else 0.
int whole_Param(float p) {
    // Widened to double so the upper limit stays exact: as a float INT32_MAX rounds up to
    // 2147483648, which the cast could not hold.
    const double v = p;
    if (!std::isfinite(v) || v != std::trunc(v) || v < INT32_MIN || v > INT32_MAX) return 0;
    return static_cast<int>(v);
}

int area_Width(const stViewMapping& m) { return m.area.right - m.area.left; }
int area_Height(const stViewMapping& m) { return m.area.bottom - m.area.top; }

}  // namespace

std::wstring format_YiText(double code, int type) {
    // The bound of 1e9 keeps the cast to int below in range.
    if (is_EmptyValue(code) || !std::isfinite(code) || std::fabs(code) > 1e9) return {};
    // Adding 0.3 lifts values just under a whole number: 11.8 becomes 12, while 11.5 stays 11.
    const int c = static_cast<int>(std::trunc(code + 0.3));
    std::wstring text;
    if (type != 0) {
        // C++ remainder and quotient keep the dividend's sign, as the rule wants.
        const int g = std::clamp(((c % 10) - 1) % 8 + 8 * (((c / 10) - 1) % 8), 0, 63);
        gGetGuaStr(g, text);
    } else {
        gGetGanZhiStr(c % 60, text);
    }
    return text;
}

std::wstring format_DrawNumber(double number, int precision) {
    char buffer[128];
    // to_chars ignores the locale, so the decimal separator is a point everywhere. Number 3.14159
    // with precision 2 gives 3.14.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer - 1, number, std::chars_format::fixed,
                                 std::clamp(precision, 0, 20));
    // A number too long for the text is cut, never written past its end.
    const std::size_t n = r.ec == std::errc() ? static_cast<std::size_t>(r.ptr - buffer) : 0;
    // When the conversion fails n is 0 and the text is empty, which the text painter skips. The
    // output is plain ASCII, so widening it char by char is enough.
    return std::wstring(buffer, buffer + std::min<std::size_t>(n, 127));
}

// Resolves a name from a formula to an existing regular file below the folder. An empty path
// stands for every refusal as well as for a missing file, so callers test only for that.
std::filesystem::path formula_ResourceFile(const std::filesystem::path& folder, const std::wstring& name,
                                           const wchar_t* extension) {
    if (name.empty() || name.find(L':') != std::wstring::npos) return {};
    std::wstring relative = name;
    // Done before the path is split, so that backslash-separated parts are also seen by the ".."
    // test where the platform does not treat a backslash as a separator.
    std::replace(relative.begin(), relative.end(), L'\\', L'/');
    const std::filesystem::path path(relative);
    // Joining a rooted path with operator/ would discard the folder, so such names are refused
    // beforehand.
    if (path.is_absolute() || path.has_root_name() || path.has_root_directory()) return {};
    for (const auto& part : path)
        if (part == L"..") return {};
    std::filesystem::path file = folder / path;
    // The default extension is added only when the name has none: "logo" becomes "logo.bmp", while
    // "logo.png" stays.
    if (!file.has_extension()) file += extension;
    // With an error code the file test does not throw; a failed query counts as no file.
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec) ? file : std::filesystem::path();
}

// Evaluates one draw item into s, replacing its old points. True means the kind is handled, even
// if no point results; false is returned for an unknown kind, with the points already cleared. For
// kinds built by per_Bar, point k belongs to bar ctx.first + k.
bool build_DrawSeries(const CFncDrawItem& r, const stDrawContext& ctx, stSeriesItem& s) {
    const stViewMapping& m = ctx.mapping;
    const int kind = r.m_nType;
    s.drawing_kind = kind;
    s.points.clear();
    // The point is appended only after fill returns, so inside fill s.points holds just the
    // earlier bars. DRAW_LINE relies on this when it reaches back to a pending start.
    auto per_Bar = [&](auto&& fill) {
        for (int i = ctx.first; i <= ctx.last; ++i) {
            stSeriesPoint p;
            fill(p, i);
            s.points.push_back(p);
        }
    };
    switch (kind) {
    case DRAW_ICON:
        per_Bar([&](stSeriesPoint& p, int i) {
            p.condition = holds(value_At(r, 0, i));
            if (!p.condition) return;
            p.anchor1.y = row_Of(m, value_At(r, 1, i));
            p.param = whole_Param(r.m_fParam1);
        });
        return true;
    case DRAW_LINE: {
        const int expand = static_cast<int>(r.m_fParam1);
        // Index of the start still waiting for its end, or -1. With starts at points 2 and 5 and
        // an end at 8, point 5 blanks the row of point 2 and the line runs from 5 to 8.
        int pending = -1;
        per_Bar([&](stSeriesPoint& p, int i) {
            p.param = expand;
            const int k = i - ctx.first;
            // The start condition is tested first, so a bar that meets both conditions opens a
            // line and does not close one.
            if (holds(value_At(r, 0, i))) {
                if (pending >= 0) s.points[static_cast<std::size_t>(pending)].anchor1.y = -1;
                p.condition = true;
                p.anchor1.y = row_Of(m, value_At(r, 1, i));
                pending = k;
            } else if (pending >= 0 && holds(value_At(r, 2, i))) {
                p.anchor1.y = row_Of(m, value_At(r, 3, i));
                p.param2 = 1;  // an end
                pending = -1;
            }
        });
        // A start without an end draws nothing.
        if (pending >= 0) s.points[static_cast<std::size_t>(pending)].anchor1.y = -1;
        return true;
    }
    case DRAW_POLYLINE:
        per_Bar([&](stSeriesPoint& p, int i) {
            // Only the value is kept here, not a row; place_DrawColumns gives a column only to
            // points whose y is not negative.
            if (holds(value_At(r, 0, i))) p.value = value_At(r, 1, i);
        });
        return true;
    case DRAW_STICKLINE:
    case DRAW_STICKLINEUD:
    case DRAW_STICKLINEEX:
        per_Bar([&](stSeriesPoint& p, int i) {
            p.condition = holds(value_At(r, 0, i));
            const double w = value_At(r, 3, i) / 10;
            // The width comes in tenths of a bar, so 8 gives 0.8, and anything under 1 gives 0,
            // the thin line. The empty test uses the undivided value, since the marker divided by
            // 10 need not be recognised as empty.
            p.factor = is_EmptyValue(value_At(r, 3, i)) || w < 0.1 ? 0 : w;
            const int h = area_Height(m);
            if (kind == DRAW_STICKLINE) {
                p.anchor1.y = row_Of(m, value_At(r, 1, i));
                p.anchor2.y = row_Of(m, value_At(r, 2, i));
                // param set means a hollow stick. Here a parameter of exactly 1 still fills, while
                // for the other two stick kinds 1 is already hollow.
                p.param = r.m_fParam1 > 1.0f;
            } else if (kind == DRAW_STICKLINEUD) {
                p.anchor1.y = row_Of(m, value_At(r, 1, i));
                p.anchor2.y = value_At(r, 2, i) == 0 ? m.area.top : m.area.bottom;
                p.param = r.m_fParam1 > 0.99f;
            } else {
                const double y1 = value_At(r, 1, i), y2 = value_At(r, 2, i);
                // Leaves before the scaling below, so the empty marker is never multiplied and
                // cast to int.
                if (is_EmptyValue(y1) || is_EmptyValue(y2)) return;
                // Positions are thousandths of the area height counted from 0 at the bottom: in
                // 400 rows, 499 lies 500 * 400 / 1000 = 200 rows up and 999 reaches the top.
                p.anchor1.y = m.area.bottom - static_cast<int>(std::trunc((y1 + 1) * h / 1000));
                p.anchor2.y = m.area.bottom - static_cast<int>(std::trunc(h * (y2 + 1) / 1000));
                p.param = r.m_fParam1 > 0.99f;
            }
        });
        return true;
    case DRAW_TEXT:
    case DRAW_NUMBER:
        per_Bar([&](stSeriesPoint& p, int i) {
            p.condition = holds(value_At(r, 0, i));
            if (!p.condition) return;
            p.anchor1.y = row_Of(m, value_At(r, 1, i));
            if (kind == DRAW_TEXT) {
                p.text = r.m_strText;
            } else {
                const double number = value_At(r, 2, i);
                // A missing number leaves the text empty, and the painter then draws nothing for
                // the bar.
                if (!is_EmptyValue(number)) p.text = format_DrawNumber(number, static_cast<int>(r.m_fParam1));
            }
        });
        return true;
    case DRAW_YITEXT:
        per_Bar([&](stSeriesPoint& p, int i) {
            p.condition = holds(value_At(r, 0, i));
            if (!p.condition) return;
            p.anchor1.y = row_Of(m, value_At(r, 1, i));
            p.text = format_YiText(value_At(r, 2, i), static_cast<int>(r.m_fParam1));
        });
        return true;
    case DRAW_SL: {
        const int count = ctx.last - ctx.first + 1;
        per_Bar([&](stSeriesPoint& p, int i) {
            if (!holds(value_At(r, 0, i))) return;
            const double price = value_At(r, 1, i), slope = value_At(r, 2, i), len = value_At(r, 3, i);
            p.anchor1.y = row_Of(m, price);
            if (p.anchor1.y < 0 || is_EmptyValue(slope) || is_EmptyValue(len) || !std::isfinite(len)) {
                p.anchor1.y = -1;
                return;
            }
            p.condition = true;
            const int k = i - ctx.first;
            // The sign of the length is dropped and the size is capped at a million bars, which
            // keeps the cast in range.
            const int n = static_cast<int>(std::min(std::fabs(std::trunc(len)), 1e6));
            // A zero length reaches the list's ends: the bars before for the
            // left part, this one to the last for the right part.
            p.param = n != 0 ? n : count - k;
            p.param2 = n != 0 ? n : k;
            p.param3 = static_cast<int>(r.m_fParam1);
            // The slope is a price change per bar. Price 10, slope 0.5 and length 4 put the right
            // end at 12 and the left end at 8; each is mapped on its own, so one may lack a row
            // while the other has one.
            p.anchor2.y = row_Of(m, price + p.param * slope);
            p.y = row_Of(m, price - p.param2 * slope);
        });
        return true;
    }
    case DRAW_TEXTEX: {
        const CDataArray* cond = r.m_pData[0];
        bool on = false;
        if (cond != nullptr && cond->m_nSize < 2) {
            for (int i = ctx.first; i <= ctx.last && !on; ++i) on = holds(value_At(r, 0, i));
        } else if (cond != nullptr && cond->m_nSize > 0) {
            // An array of two or more entries is decided by its last entry, whether or not that
            // bar is shown.
            on = holds(value_At(r, 0, cond->m_nSize - 1));
        }
        if (!on) return true;
        stSeriesPoint p;
        p.condition = true;
        // Above 0.99 the position is in thousandths of the area: 499 across a width of 800 lies
        // 400 pixels from the left. Otherwise the two parameters are used as pixels directly.
        if (r.m_fParam1 > 0.99f) {
            p.anchor1 = {m.area.left + static_cast<int>(std::trunc(area_Width(m) * (r.m_fParam2 + 1.0) / 1000)),
                         m.area.top + static_cast<int>(std::trunc(area_Height(m) * (r.m_fParam3 + 1.0) / 1000))};
        } else {
            p.anchor1 = {static_cast<int>(r.m_fParam2), static_cast<int>(r.m_fParam3)};
        }
        p.text = r.m_strText;
        s.points.push_back(p);
        return true;
    }
    case DRAW_VERTLINE:
        per_Bar([&](stSeriesPoint& p, int i) {
            p.condition = holds(value_At(r, 0, i));
            if (p.condition) p.anchor1.y = m.area.top;
        });
        return true;
    case DRAW_PARTLINE:
        per_Bar([&](stSeriesPoint& p, int i) {
            p.condition = holds(value_At(r, 0, i));
            // The row is stored even where the condition fails, because the painter starts a run
            // from the row of the bar before it.
            p.anchor1.y = row_Of(m, value_At(r, 1, i));
        });
        return true;
    case DRAW_FILLRGN:
    case DRAW_FILLRGNEX:
        per_Bar([&](stSeriesPoint& p, int i) {
            // The bar before a holding bar counts too, so a region opens one bar early: conditions
            // at bars 5 and 6 fill from 4 to 6. The bound keeps the look-ahead within the shown
            // bars.
            p.condition = holds(value_At(r, 0, i)) || (i < ctx.last && holds(value_At(r, 0, i + 1)));
            p.anchor1.y = row_Of(m, value_At(r, 1, i));
            p.anchor2.y = row_Of(m, value_At(r, 2, i));
        });
        return true;
    case DRAW_KLINE: {
        double previous_close = kEmptyDouble;
        per_Bar([&](stSeriesPoint& p, int i) {
            const double o = value_At(r, 0, i), h = value_At(r, 1, i), l = value_At(r, 2, i), c = value_At(r, 3, i);
            // Packs a bar as anchor1.y open, anchor2.y close, param high and param2 low; the
            // painter unpacks it in the same way. One missing row drops the whole bar.
            p.anchor1.y = row_Of(m, o);
            p.anchor2.y = row_Of(m, c);
            p.param = row_Of(m, h);
            p.param2 = row_Of(m, l);
            p.condition = p.anchor1.y >= 0 && p.anchor2.y >= 0 && p.param >= 0 && p.param2 >= 0;
            if (o < c)
                p.param3 = 1;
            else if (o > c)
                p.param3 = -1;
            else
                p.param3 = !is_EmptyValue(previous_close) && o >= previous_close ? 1 : 0;
            previous_close = c;
        });
        return true;
    }
    case DRAW_GBK:
    case DRAW_BKBMP:
    case DRAW_PLAYSOUND:
    case DRAW_PLANELINEEX: {
        // These kinds make one point for the whole view, decided by the last shown bar, so without
        // bars there is none.
        if (ctx.last < ctx.first) return true;
        stSeriesPoint p;
        p.condition = holds(value_At(r, 0, ctx.last));
        p.text = r.m_strText;
        if (kind == DRAW_GBK) {
            p.param = static_cast<int>(r.m_fParam1);
            p.param2 = static_cast<int>(r.m_fParam2);
            p.param3 = static_cast<int>(r.m_fParam3);
        } else if (kind == DRAW_PLANELINEEX) {
            const double x1 = value_At(r, 1, ctx.last), x2 = value_At(r, 2, ctx.last);
            if (is_EmptyValue(x1) || is_EmptyValue(x2)) p.condition = false;
            const int w = area_Width(m);
            p.anchor1 = {m.area.left + static_cast<int>(std::trunc((x1 + 1) * w / 1000)),
                         m.area.bottom - static_cast<int>(std::trunc((r.m_fParam1 + 1.0) * area_Height(m) / 1000))};
            p.anchor2 = {m.area.left + static_cast<int>(std::trunc((x2 + 1) * w / 1000)), p.anchor1.y};
        }
        s.points.push_back(p);
        return true;
    }
    default:
        return false;
    }
}

// Adds columns to the points built before, one pitch per point. Kinds that carry their own
// position, or need none, fall through to the default.
void place_DrawColumns(stSeriesItem& s, const stViewMapping& m) {
    const float x0 = static_cast<float>(m.area.left) + m.body * 0.5f;
    const float pitch = static_cast<float>(m.gap) + m.body;
    // The shift moves the whole series by whole bars. With left 10, body 7 and gap 2 the columns
    // are 13, 22, 31; a shift of 2 starts at 31.
    float xf = x0 + pitch * static_cast<float>(s.shift);
    for (auto& p : s.points) {
        const int x = static_cast<int>(xf);
        // The position is summed as a float and cut per point, so fractions of the pitch are not
        // lost: ten steps of 8.5 move 85 pixels, not 80.
        xf += pitch;
        switch (s.drawing_kind) {
        case DRAW_ICON:
        case DRAW_LINE:
        case DRAW_TEXT:
        case DRAW_NUMBER:
        case DRAW_YITEXT:
            if (p.anchor1.y >= 0) p.anchor1.x = x;
            break;
        case DRAW_POLYLINE:
            if (p.y >= 0) p.x = x;
            break;
        case DRAW_STICKLINE:
        case DRAW_STICKLINEUD:
        case DRAW_STICKLINEEX:
            if (p.condition) {
                // Half the stick's width, at nine tenths of the pitch for factor 1. Pitch 10 gives
                // 4.5, cut to 4, so the stick covers x - 4 to x + 5 with the right edge exclusive.
                // Factor 0 leaves one column.
                const int h = static_cast<int>(p.factor * pitch * 0.9 * 0.5 + (p.factor >= 9.9 ? 0.5 : 0.0));
                p.anchor1.x = static_cast<int>(std::trunc(x - h));
                p.anchor2.x = static_cast<int>(std::trunc(x + h + 1));
            }
            break;
        case DRAW_VERTLINE:
        case DRAW_PARTLINE:
            p.anchor1.x = x;
            break;
        case DRAW_SL:
            if (p.anchor1.y >= 0) {
                p.anchor1.x = x;
                // param counts bars to the right and param2 bars to the left, as set by
                // build_DrawSeries; 4 bars at pitch 9 are 36 pixels.
                p.anchor2.x = x + static_cast<int>(std::trunc(pitch * static_cast<float>(p.param)));
                p.x = x - static_cast<int>(std::trunc(pitch * static_cast<float>(p.param2)));
            }
            break;
        case DRAW_FILLRGN:
        case DRAW_FILLRGNEX:
            if (p.condition) p.anchor1.x = p.anchor2.x = x;
            break;
        case DRAW_KLINE:
            p.anchor1.x = static_cast<int>(x - m.body / 2);
            // Derived from the cut left edge so that the painter can recover the body width as the
            // difference of the two anchors.
            p.anchor2.x = static_cast<int>(p.anchor1.x + m.body);
            break;
        default:
            break;
        }
    }
}

namespace {

// Places a box of (w, h) by the series' ALIGN style around (x, r).
plat::Point align_Box(int style, int x, int r, int w, int h, const plat::Rect& area, bool icon) {
    // Styles 0 and -1 move an icon vertically but a text horizontally. An icon 16 high at row 100
    // gets top 92 or 84; a text 30 wide at column 50 starts at 35 or 20. Styles -3 to -5 ignore
    // the row and use the area's middle, top or bottom.
    switch (style) {
    case 0:
        return icon ? plat::Point{x, r - h / 2} : plat::Point{x - w / 2, r};
    case -1:
        return icon ? plat::Point{x, r - h} : plat::Point{x - w, r};
    case -2:
        return {x, r};
    case -3:
        return {x, icon ? area.top + (area.bottom - h - area.top) / 2 : (area.top + area.bottom) / 2};
    case -4:
        return {x, area.top};
    case -5:
        return {x, area.bottom - h};
    default:
        return icon ? plat::Point{x - w / 2, r} : plat::Point{x, r};
    }
}

void paint_Sticks(plat::Canvas& dc, const stSeriesItem& s) {
    for (const auto& p : s.points) {
        if (!p.condition || p.anchor1.y < 0 || p.anchor2.y < 0) continue;
        // Either price may be the higher one, so the corners are put in order before the size is
        // taken.
        const plat::Rect r = plat::Rect{p.anchor1.x, p.anchor1.y, p.anchor2.x, p.anchor2.y}.normalized();
        const int w = r.right - r.left, h = r.bottom - r.top;
        if (w > 1 && h > 1) {
            if (p.param)
                dc.frameRect(r, s.colour);
            else
                dc.fillRect(r, s.colour);
        } else if (w > 1) {
            // Sticks without height or width would be empty rectangles, so they are drawn as one
            // row, one column or a single pixel.
            dc.fillRect({r.left, p.anchor1.y, r.right, p.anchor1.y + 1}, s.colour);
        } else if (h > 1) {
            dc.fillRect({r.left, r.top, r.left + 1, r.bottom}, s.colour);
        } else {
            dc.setPixel(r.left, p.anchor1.y, s.colour);
        }
    }
}

void paint_FillRegion(plat::Canvas& dc, const stSeriesItem& s, const stDrawPaint& ctx) {
    std::size_t i = 0;
    while (i < s.points.size()) {
        if (!s.points[i].condition) {
            ++i;
            continue;
        }
        // Each unbroken run of holding bars, i up to but not including j, becomes its own polygon.
        std::size_t j = i;
        while (j < s.points.size() && s.points[j].condition) ++j;
        std::vector<plat::Point> polygon;
        for (std::size_t k = i; k < j; ++k)
            if (s.points[k].anchor1.y >= 0) polygon.push_back(s.points[k].anchor1);
        // Goes back along the second edge so the outline closes without crossing from end to end.
        // Testing k before the decrement lets the unsigned index stop at i, even when i is 0.
        for (std::size_t k = j; k-- > i;)
            if (s.points[k].anchor2.y >= 0) polygon.push_back(s.points[k].anchor2);
        // A run of a single bar yields at most two points and encloses nothing.
        if (polygon.size() >= 3) {
            dc.save();
            if (s.drawing_kind == DRAW_FILLRGN) {
                dc.setPen({plat::PenStyle::Null, 0, s.colour});
                dc.setBrush({plat::BrushStyle::Solid, s.colour});
                dc.polygon(polygon);
            } else {
                plat::Region region = plat::Region::polygon(polygon);
                dc.setClipRegion(region);
                // The dots sit on a grid of 4 pixels fixed to the area rather than the polygon, so
                // neighbouring regions line up.
                for (int x = ctx.area.left; x < ctx.area.right; x += 4)
                    for (int y = ctx.area.top + 1; y < ctx.area.bottom; y += 4)
                        if (region.contains({x, y})) dc.setPixel(x, y, s.colour);
                dc.clearClip();
            }
            dc.restore();
        }
        // j is past i here, so the loop always advances.
        i = j;
    }
}

}  // namespace

void paint_DrawSeries(plat::Canvas& dc, const stSeriesItem& s, const stDrawPaint& ctx) {
    switch (s.drawing_kind) {
    case DRAW_ICON: {
        if (ctx.icons == nullptr || ctx.icons->isNull()) return;
        // The icons lie side by side in one strip of square cells, so the height is also the cell
        // width. A 64 by 16 strip holds 4 icons, and number 3 is cut from columns 32 to 48.
        const int b = ctx.icons->height();
        if (b <= 0) return;
        const int count = ctx.icons->width() / b;
        for (const auto& p : s.points) {
            if (!p.condition || p.anchor1.y < 0 || p.param < 1 || p.param > count) continue;
            plat::Point at = align_Box(s.style, p.anchor1.x, p.anchor1.y, b, b, ctx.area, true);
            // For icons and texts the series width is no pen width but a number of pixels to raise
            // the item.
            at.y -= s.width;
            dc.drawImage(*ctx.icons, {at.x, at.y, at.x + b, at.y + b}, {b * (p.param - 1), 0, b * p.param, b});
        }
        return;
    }
    case DRAW_LINE: {
        dc.save();
        dc.setPen({plat::PenStyle::Solid, static_cast<float>(std::max(s.width, 0)), s.colour});
        // Points with a row are taken in turn as start and end. This pairing depends on
        // build_DrawSeries having blanked the starts that were replaced or never closed.
        const stSeriesPoint* start = nullptr;
        for (const auto& p : s.points) {
            if (p.anchor1.y < 0) continue;
            if (start == nullptr) {
                start = &p;
                continue;
            }
            plat::Point a = start->anchor1, b = p.anchor1;
            // Extends the line past its end to the area's edge. From (10, 50) to (20, 60) with the
            // bottom at 100, t is 5 and the line ends at (60, 100). A horizontal line never meets
            // that edge and would divide by 0, so it stays as it is.
            if (p.param != 0 && a.y != b.y) {
                const int edge = a.y < b.y ? ctx.area.bottom : ctx.area.top;
                const double t = static_cast<double>(edge - a.y) / (b.y - a.y);
                b = {static_cast<int>(a.x + (b.x - a.x) * t), edge};
            }
            dc.line(a.x, a.y, b.x, b.y);
            start = nullptr;
        }
        dc.restore();
        return;
    }
    case DRAW_POLYLINE: {
        // Works on a copy because the style has to be set to a plain line for the shared series
        // painter.
        stSeriesItem line = s;
        line.style = SERIES_LINE;
        stSeriesPaint plain;
        plain.area = ctx.area;
        paint_SeriesStyle(dc, line, plain);
        return;
    }
    case DRAW_STICKLINE:
    case DRAW_STICKLINEUD:
    case DRAW_STICKLINEEX:
        paint_Sticks(dc, s);
        return;
    case DRAW_TEXT:
    case DRAW_TEXTEX:
    case DRAW_NUMBER:
    case DRAW_YITEXT: {
        dc.save();
        // The font must be set before textExtent, since the alignment uses the measured size.
        dc.setFont(ctx.font);
        dc.setTextColor(s.colour);
        dc.setBkMode(plat::BkMode::Transparent);
        for (const auto& p : s.points) {
            // DRAW_TEXTEX is exempt from the row test: its anchor is a chosen position, not a
            // mapped value.
            if (!p.condition || p.text.empty() || (s.drawing_kind != DRAW_TEXTEX && p.anchor1.y < 0)) continue;
            const plat::Size extent = dc.textExtent(p.text);
            const plat::Point at = s.drawing_kind == DRAW_TEXTEX
                                       ? p.anchor1
                                       : align_Box(s.style, p.anchor1.x, p.anchor1.y, extent.cx, extent.cy, ctx.area, false);
            dc.textOut(at.x, at.y - s.width, p.text);
        }
        dc.restore();
        return;
    }
    case DRAW_VERTLINE:
        for (const auto& p : s.points)
            if (p.condition) dc.fillRect({p.anchor1.x, ctx.area.top, p.anchor1.x + 1, ctx.area.bottom}, ctx.rise);
        return;
    case DRAW_PARTLINE: {
        dc.save();
        dc.setPen({plat::PenStyle::Solid, static_cast<float>(std::max(s.width, 0)), s.colour});
        std::vector<plat::Point> run;
        for (std::size_t i = 0; i + 1 < s.points.size(); ++i) {
            const auto& p = s.points[i];
            if (!p.condition || p.anchor1.y < 0) {
                run.clear();
                continue;
            }
            if (s.style == SERIES_CIRCLEDOT) {
                // An empty brush leaves just the outline of the circle, 3 pixels to each side of
                // the point.
                dc.setBrush({plat::BrushStyle::Null, 0});
                dc.ellipse({p.anchor1.x - 3, p.anchor1.y - 3, p.anchor1.x + 4, p.anchor1.y + 4});
                continue;
            }
            if (s.style == SERIES_CROSSDOT) {
                dc.line(p.anchor1.x, p.anchor1.y - 3, p.anchor1.x, p.anchor1.y + 4);
                dc.line(p.anchor1.x - 3, p.anchor1.y, p.anchor1.x + 4, p.anchor1.y);
                continue;
            }
            // A run starts from the bar before it when that bar has a row, so a single holding bar
            // still gives a segment.
            if (run.empty() && i > 0 && s.points[i - 1].anchor1.y >= 0) run.push_back(s.points[i - 1].anchor1);
            run.push_back(p.anchor1);
            // Draws just the newest segment, so earlier ones are not painted again as the run
            // grows.
            if (run.size() >= 2) dc.polyline({run[run.size() - 2], run.back()});
        }
        dc.restore();
        return;
    }
    case DRAW_FILLRGN:
    case DRAW_FILLRGNEX:
        paint_FillRegion(dc, s, ctx);
        return;
    case DRAW_KLINE:
        for (const auto& p : s.points) {
            if (!p.condition) continue;
            const stBarRows rows{p.anchor1.y, p.param, p.param2, p.anchor2.y};
            const int direction = p.param3 < 0 ? kBarFalling : p.param3 > 0 ? kBarRising : kBarFlat;
            const plat::Color pen = direction == kBarFalling ? ctx.fall : direction == kBarRising ? ctx.rise : ctx.flat;
            // A flat bar is never filled; a null fill makes the body hollow.
            const bool solid = direction == kBarFalling ? ctx.solid_fall : direction == kBarRising && ctx.solid_rise;
            const float body = static_cast<float>(p.anchor2.x - p.anchor1.x);
            // Centre and half width are rebuilt from the two anchors, so paint_Candle arrives at
            // the same left and right columns that place_DrawColumns chose.
            paint_Candle(dc, ctx.area, rows, p.anchor1.x + body / 2.0, body / 2.0, body, direction, pen,
                         solid ? &pen : nullptr, {ctx.rise, ctx.fall});
        }
        return;
    case DRAW_GBK:
        for (const auto& p : s.points)
            if (p.condition)
                dc.gradientFill(ctx.area.normalized(),
                                plat::argb(255, p.param & 0xFF, (p.param >> 8) & 0xFF, (p.param >> 16) & 0xFF),
                                plat::argb(255, p.param2 & 0xFF, (p.param2 >> 8) & 0xFF, (p.param2 >> 16) & 0xFF),
                                p.param3 != 0);
        return;
    case DRAW_BKBMP:
        for (const auto& p : s.points) {
            if (!p.condition) continue;
            const auto file = formula_ResourceFile(ctx.resource_folder, p.text, L".bmp");
            if (file.empty()) continue;
            // The picture is read from disk at each paint while the condition holds; one that
            // cannot be loaded is left out.
            const plat::Image picture = plat::Image::load(file);
            if (!picture.isNull()) dc.drawImage(picture, ctx.area.left, ctx.area.top);
        }
        return;
    case DRAW_PLAYSOUND:
        for (const auto& p : s.points) {
            if (!p.condition) continue;
            const auto file = formula_ResourceFile(ctx.resource_folder, p.text, L".wav");
            // Playback is requested from the paint call itself and nothing here remembers it, so
            // each repaint with the condition set requests it again.
            if (!file.empty()) plat::sound::playFile(file);
        }
        return;
    case DRAW_SL:
        dc.save();
        dc.setPen({plat::PenStyle::Solid, static_cast<float>(std::max(s.width, 0)), s.colour});
        for (const auto& p : s.points) {
            if (!p.condition || p.anchor1.y < 0) continue;
            // D 1: the left part only, 2: both parts, else the right part only.
            if ((p.param3 == 1 || p.param3 == 2) && p.y >= 0) dc.line(p.anchor1.x, p.anchor1.y, p.x, p.y);
            // Each part needs a row at its own far end, so one part is still drawn when the other
            // runs out of the mapping.
            if (p.param3 != 1 && p.anchor2.y >= 0) dc.line(p.anchor1.x, p.anchor1.y, p.anchor2.x, p.anchor2.y);
        }
        dc.restore();
        return;
    case DRAW_PLANELINEEX:
        for (const auto& p : s.points) {
            if (!p.condition) continue;
            dc.save();
            dc.setPen({plat::PenStyle::Solid, static_cast<float>(std::max(s.width, 0)), s.colour});
            dc.line(p.anchor1.x, p.anchor1.y, p.anchor2.x, p.anchor2.y);
            dc.restore();
        }
        return;
    default:
        return;
    }
}
