/*
 * Builds drawable series from an indicator's results for the shown bars, paints them, and answers
 * pointer hits and explanations from what was built. The build sets values and rows and is skipped
 * while the dirty flag is clear; draw sets that flag when the value range or the area has changed.
 * Columns are set again on each paint, and the formula kind then picks the painter. Hits and names
 * read the series of the last build, and explanations read records collected during it, so these
 * answers are only as fresh as that build.
 */
#include "self_graph_view.h"

#include <cmath>
#include <filesystem>

#include "drawing_series.h"
#include "graph_setting.h"
#include "quantcore/language/data_array.h"
#include "quantcore/language/draw_item.h"
#include "quantcore/language/result_item.h"
#include "quantcore/store/formula.h"
#include "qvutility.h"
#include "self_graph_data.h"
#include "series_painter.h"
#include "theme.h"
#include "trade_marks.h"
#include "ui/canvas.h"

// The base class and sdata_ hold the same data pointer, here with its full type. The colours are
// read from the theme once, at construction.
CSelfGraph_ViewCore::CSelfGraph_ViewCore(CSelfGraph_Data* data) : CBasic_ViewBase(data), sdata_(data) {
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = IGetColor(L"K-ZhiBiao" + std::to_wstring(i + 1) + L"YanSe");
    rise = IGetColor(L"K-ShangZhangYanSe");
    fall = IGetColor(L"K-XiaDieYanSe");
    flat = IGetColor(L"K-PingPanYanSe");
}

void CSelfGraph_ViewCore::calc_Geometry() {
    if (sdata_ != nullptr) calc_BarGeometry(sdata_->is_AtEnd(), sdata_->get_SourceShowCount());
}

bool CSelfGraph_ViewCore::build_Series() {
    if (sdata_ == nullptr) return false;
    const int first = sdata_->get_FirstIndex(), last = sdata_->get_LastIndex();
    if (last - first + 1 <= 0) {
        // With no bars shown the old series are dropped, so hit tests and names find nothing
        // stale.
        series_.clear();
        return false;
    }
    if (!dirty) return true;
    dirty = false;
    const std::vector<CFormulaResultItem*> results = sdata_->lines();
    if (results.empty()) return false;
    const CFormula* formula = find_Formula(sdata_->get_IndexName(), *sdata_);
    if (formula == nullptr) return false;
    const int kind = formula->type();
    series_.clear();
    explain_.clear();
    stDrawContext draw_context;
    draw_context.first = first;
    draw_context.last = last;
    draw_context.mapping = mapping();
    // The direction of each shown bar, read once for all outputs.
    std::vector<int> directions;
    directions.reserve(static_cast<std::size_t>(last - first + 1));
    for (int i = first; i <= last; ++i) directions.push_back(sdata_->get_BarFlags(i));
    for (std::size_t k = 0; k < results.size(); ++k) {
        const CFormulaResultItem* item = results[k];
        if (item == nullptr) return false;
        stSeriesItem s;
        s.name = item->m_strName;
        s.style = item->m_nStyle;
        s.shift = item->m_nShift;
        s.width = series_Width(item->m_nOffset);
        // A negative colour means the formula sets none; the output's index then picks from the
        // palette, and outputs beyond its end share the last entry.
        s.colour = item->m_nColor < 0 ? palette[std::min<std::size_t>(k, palette.size() - 1)]
                                      : static_cast<plat::Color>(item->m_nColor);
        s.formula_kind = kind;
        s.drawing = item->m_bDraw != 0;
        if (s.drawing) {
            const CFncDrawItem* record = item->m_pDrawItem;
            if (record != nullptr) {
                s.drawing_kind = record->m_nType;
                // Explanation records are not built into shapes but kept for get_ExplainEntries.
                // The test relies on these types being numbered without gaps.
                if (s.drawing_kind >= DRAW_EXPLAIN && s.drawing_kind <= DRAW_EXPLAINICON)
                    explain_.push_back(record);
                else
                    build_DrawSeries(*record, draw_context, s);
            }
            series_.push_back(std::move(s));
            continue;
        }
        if (kind == FORMULA_TRADE_SYSTEM || kind == FORMULA_EXPLORATION) {
            // A rejected output is left out of the list, so series numbers count the kept outputs
            // and can differ from the result's index.
            if (!build_Marks(*item, kind, first, last, s)) continue;
        } else if (kind == FORMULA_INDICATOR) {
            const CDataArray* values = item->m_pData;
            if (values == nullptr || s.width < 0 || values->m_nBegin < 0) continue;
            // Bars before the array's first valid one still get a point, with its default value,
            // so point i - first belongs to bar i. With first 100 and begin 103, points 0 to 2
            // carry no value. The list ends early when the array does.
            for (int i = first; i <= last; ++i) {
                if (i >= values->m_nSize) break;
                stSeriesPoint p;
                p.direction = directions[static_cast<std::size_t>(i - first)];
                if (i >= 0 && i >= values->m_nBegin) {
                    if (values->m_nTag != 0 && !s.points.empty())
                        p.value = s.points.back().value;  // a constant-marked array adds no new value
                    else if (values->m_nTag == 0)
                        p.value = static_cast<double>(values->m_pData[i]);
                }
                s.points.push_back(p);
            }
        }
        series_.push_back(std::move(s));
    }
    // Rows are placed once all series are collected, from the current value range.
    place_SeriesRows(series_, mapping(), true);
    // These are the inputs the rows depend on; draw compares them to see whether the rows are out
    // of date.
    placed_high_ = high;
    placed_low_ = low;
    placed_area_ = get_DrawRect();
    return true;
}

// Makes one point per shown bar that the array covers. A trade system marks bars whose value is
// exactly 1, an exploration any value other than 0. False tells build_Series to leave the output
// out.
bool CSelfGraph_ViewCore::build_Marks(const CFormulaResultItem& item, int kind, int first, int last,
                                      stSeriesItem& s) const {
    const CDataArray* values = item.m_pData;
    if (values == nullptr || s.width < 0 || values->m_nBegin < 0) return false;
    const CGraphBasicData* source = sdata_->source();
    if (source == nullptr) return false;
    // Prices are held as integers: 1234 with 2 digits becomes 12.34.
    const double scale = std::pow(10.0, source->get_PriceDigits());
    auto price = [source, scale](int bar, const wchar_t* key) {
        const std::int64_t v = source->get_Int64Value(bar, key);
        // Both missing markers are caught before the division, which would otherwise turn them
        // into ordinary-looking prices.
        return v == kEmptyInt64 || v == kEmptyPrice32 ? kEmptyDouble : static_cast<double>(v) / scale;
    };
    if (kind == FORMULA_TRADE_SYSTEM) {
        // The output's name decides which signal it is, and the number indexes the system's
        // colours and price rules; an unknown name is dropped.
        s.signal = trade_Signal(item.m_strName);
        if (s.signal < 0) return false;
        const auto* system = dynamic_cast<const CTradeSystem*>(find_Formula(sdata_->get_IndexName(), *sdata_));
        // If the formula is not a trade system object, the colour comes from a default-built one
        // and the price rule is 5.
        s.colour = system ? system->m_crSignal[s.signal] : CTradeSystem().m_crSignal[s.signal];
        s.trade_price_rule = system ? system->m_nTradePrice[s.signal] : 5;
    }
    for (int i = first; i <= last && i < values->m_nSize; ++i) {
        stSeriesPoint p;
        if (i >= values->m_nBegin && i >= 0) {
            const float v = values->m_pData[i];
            if (kind == FORMULA_TRADE_SYSTEM && v == 1.0f) {
                // Signals 0 and 3 are anchored at the bar's low, the others at its high.
                const bool below = s.signal == 0 || s.signal == 3;
                p.value = price(i, below ? L"ZuiDiJia" : L"ZuiGaoJia");
                // Some rules deal on the following bar. If bar 149 is the last one shown, a signal
                // there has no next bar to read, so its trade price stays unset while the mark is
                // still placed.
                const int bar = trades_NextBar(s.trade_price_rule) ? i + 1 : i;
                if (bar <= last) {
                    const double o = price(bar, L"KaiPanJia"), h = price(bar, L"ZuiGaoJia"),
                                 l = price(bar, L"ZuiDiJia"), c = price(bar, L"ShouPanJia");
                    // One missing price of the four is enough to leave the trade price unset.
                    if (!is_EmptyValue(o) && !is_EmptyValue(h) && !is_EmptyValue(l) && !is_EmptyValue(c))
                        p.trade_price = trade_RulePrice(s.trade_price_rule, o, h, l, c);
                }
            } else if (kind == FORMULA_EXPLORATION && v != 0.0f) {
                p.value = price(i, L"ZuiDiJia");
                p.mark = 1;
            }
        }
        // Added with or without a signal, to keep points and bars in step.
        s.points.push_back(p);
    }
    return true;
}

std::wstring CSelfGraph_ViewCore::make_StatusText(int code) const {
    if (sdata_ == nullptr) return {};
    // The leading :: is needed, since the member of the same name would otherwise hide the free
    // function.
    return ::make_StatusText(sdata_->get_IndexName(), code, sdata_->get_ErrorText(code));
}

void CSelfGraph_ViewCore::draw(plat::Canvas& dc, const plat::Rect& update) {
    const plat::Rect r = get_DrawRect();
    if (r.intersect(update).isEmpty() || sdata_ == nullptr) return;
    // A negative error code is treated as 0 before the text is looked up.
    const std::wstring text = make_StatusText(sdata_->last_error() < 0 ? 0 : sdata_->last_error());
    // Drawing anchors take their rows while building: a new range or area
    // builds again.
    if (placed_high_ != high || placed_low_ != low || placed_area_ != r) dirty = true;
    const bool ok = build_Series();
    // The status text does not end the painting; the series held at this point are still drawn
    // after it.
    if (!ok || !text.empty()) {
        dc.save();
        dc.setFont(qvtheme::font(L"FINA-WenBenZiTi"));
        dc.setBkMode(plat::BkMode::Transparent);
        dc.setTextColor(IGetColor(L"ZuoBiaoYanSe"));
        dc.drawText(text, r, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
        dc.restore();
    }
    dc.save();
    // One pixel is added at the right and bottom, so points on the area's last column and row are
    // not cut off.
    dc.intersectClipRect({r.left, r.top, r.right + 1, r.bottom + 1});
    // Done before the mapping and the bar sizes are read below, so this paint uses the current
    // geometry.
    calc_Geometry();
    const stViewMapping m = mapping();
    const CGraphSetting& settings = CGraphSetting::instance();
    stSeriesPaint ctx;
    ctx.area = r;
    ctx.view_bottom = rect.bottom;
    ctx.body = body;
    ctx.zero_row = view_Row(m, 0.0);
    ctx.rise = rise;
    ctx.fall = fall;
    ctx.flat = flat;
    ctx.solid_rise = settings.is_SolidBody(L"up");
    ctx.solid_fall = settings.is_SolidBody(L"down");
    stDrawPaint draw;
    draw.area = r;
    draw.body = body;
    draw.gap = gap;
    draw.rise = rise;
    draw.fall = fall;
    draw.flat = flat;
    draw.solid_rise = ctx.solid_rise;
    draw.solid_fall = ctx.solid_fall;
    draw.font = qvtheme::font(L"ZuoBiaoKeDuoZiTi");
    draw.resource_folder = std::filesystem::path(CQvPathMgr::Instance().GetPath(1)) / "formula_Icon";
    // Tried once per view; a missing file is not looked for again.
    if (!icons_loaded_) {
        icon_strip_ = plat::Image::load(draw.resource_folder / "fncicon.png");
        icons_loaded_ = true;
    }
    draw.icons = &icon_strip_;
    for (auto& s : series_) {
        place_SeriesColumns(s, m);
        // Drawing outputs of other formula kinds need a second column step for their own shapes,
        // after the common one.
        if (s.drawing && s.formula_kind != FORMULA_TRADE_SYSTEM && s.formula_kind != FORMULA_EXPLORATION) {
            place_DrawColumns(s, m);
            paint_DrawSeries(dc, s, draw);
        } else if (s.formula_kind == FORMULA_TRADE_SYSTEM)
            paint_TradeMarks(dc, s);
        else if (s.formula_kind == FORMULA_EXPLORATION)
            paint_ConditionMarks(dc, s, condition_pictures());
        else if (!s.drawing)
            paint_SeriesStyle(dc, s, ctx);
    }
    // Selection marks come after all series, so that no line covers them. Drawing outputs get
    // none.
    if (selected) {
        dc.save();
        dc.intersectClipRect(rect);
        for (const auto& s : series_)
            if (!s.drawing && has_SelectionMarks(s.style)) paint_SelectionMarks(dc, s);
        dc.restore();
    }
    dc.restore();
}

// Gives -1 without data and then leaves the series number as the caller set it.
int CSelfGraph_ViewCore::hit_Series(int x, int y, int& series_number, bool bar_only) {
    if (sdata_ == nullptr) return -1;
    const int shown = sdata_->get_LastIndex() - sdata_->get_FirstIndex() + 1;
    return hit_SeriesAt(series_, mapping(), shown, x, y, bar_only, series_number);
}

// A click away from all series clears an earlier selection.
bool CSelfGraph_ViewCore::select_At(const plat::Point& p) {
    int n = -1;
    selected = hit_Series(p.x, p.y, n, false) >= 0;
    return selected;
}

// Loaded on the first exploration painted and tried only once, even if a file is missing. Index 0
// is the red picture, index 1 the green one.
const std::array<plat::Image, 2>& CSelfGraph_ViewCore::condition_pictures() {
    if (!pictures_loaded_) {
        const std::filesystem::path folder = std::filesystem::path(CQvPathMgr::Instance().GetPath(0)) / "pixmaps";
        condition_pictures_[0] = plat::Image::load(folder / "xuangu_red.png");
        condition_pictures_[1] = plat::Image::load(folder / "xuangu_green.png");
        pictures_loaded_ = true;
    }
    return condition_pictures_;
}

// The bar is an absolute index into the arrays. False means a negative bar; a bar without
// explanations gives true and an empty list.
bool CSelfGraph_ViewCore::get_ExplainEntries(int bar, std::vector<stExplainItem>& out) const {
    out.clear();
    if (bar < 0) return false;
    // An array with begin 5 and size 100 answers for bars 5 to 99. Each array is checked before it
    // is read, as the condition and the number can cover different bars.
    auto valid = [bar](const CDataArray* a) {
        return a != nullptr && a->m_pData != nullptr && a->m_nBegin >= 0 && a->m_nBegin <= bar && bar < a->m_nSize;
    };
    for (const CFncDrawItem* record : explain_) {
        const CDataArray* condition = record->m_pData[0];
        if (!valid(condition) || condition->m_pData[bar] == 0.0f) continue;
        // Offset 0 is plain text, 1 is text with a number, and the rest give a level taken from
        // the first parameter.
        const int kind = record->m_nType - DRAW_EXPLAIN;
        if (kind == 0) {
            std::wstring text;
            for (wchar_t c : record->m_strText) {
                // A line feed becomes a carriage return and line feed pair.
                if (c == L'\n') text += L'\r';
                text += c;
            }
            out.push_back(stExplainItem::makeText(text, stExplainItem::Text));
        } else if (kind == 1) {
            const CDataArray* number = record->m_pData[1];
            if (!valid(number)) continue;
            const std::wstring value = format_DrawNumber(number->m_pData[bar], static_cast<int>(record->m_fParam1));
            std::wstring text = record->m_strText;
            // The first "%f" is replaced by the number; a text without one gets the number at its
            // end. "A%fB" with 3 at no decimals reads "A3B".
            const auto at = text.find(L"%f");
            if (at != std::wstring::npos)
                text.replace(at, 2, value);
            else
                text += value;
            out.push_back(stExplainItem::makeText(text, stExplainItem::TextWithNumber));
        } else {
            out.push_back(stExplainItem::makeLevel(static_cast<int>(record->m_fParam1)));
        }
    }
    return true;
}

// Takes the series number hit_Series reports; a number outside the list, such as -1, gives an
// empty name.
std::wstring CSelfGraph_ViewCore::get_SeriesName(int n) const {
    if (n < 0 || n >= static_cast<int>(series_.size())) return {};
    return series_[static_cast<std::size_t>(n)].name;
}
