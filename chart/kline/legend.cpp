/*
 * Turns an indicator's values at the cursor bar into coloured text cells and paints them as the
 * legend lines of a graph. A control starts with one view of its own; update_Legend fills it from
 * the data, while views handed over through add_View replace it and are only laid out and painted
 * here. Views of kind 1 or 2 are laid out by their measured text, so their cells should be filled
 * before set_Rect. A hover over a cloud indicator's item stores an address and a place and starts
 * a timer, and the timer opens the pop-up. The pictures are shared by all controls through one
 * static object.
 */
#include "legend.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "chart_values.h"
#include "feedgate/api/feedgate_api.h"
#include "info_mine.h"
#include "kline_block_hooks.h"
#include "pro_sticks_data.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_tree.h"
#include "qv_timer.h"
#include "qvutility.h"
#include "self_graph_data.h"
#include "text/number_text.h"
#include "text/text.h"
#include "theme.h"
#include "ui/canvas.h"
#include "ui/image.h"
#include "ui/window.h"

namespace {

// Matches whole names, case included. A match selects volume formatting and, in
// format_LegendValue, also puts the indicator's name in place of the line's name when the value is
// missing.
bool is_VolumeLike(const std::wstring& name) {
    for (const wchar_t* n : {L"VOL", L"MAVOL", L"AMOUNT", L"VOL1", L"OI", L"OIc"})
        if (name == n) return true;
    return false;
}

// Uses the process's local time zone. The result is empty when the time cannot be broken down or
// the text does not fit the buffer, since wcsftime then returns 0.
std::wstring bar_Time(std::int64_t t, bool minutes) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    if (localtime_r(&tt, &tm) == nullptr) return {};
    wchar_t buffer[32];
    const std::size_t n = std::wcsftime(buffer, 32, minutes ? L"%H:%M" : L"%Y/%m/%d", &tm);
    return std::wstring(buffer, n);
}

// The icon strip (four icons side by side) and the block legend's icon,
// shared by every legend of the process and read when a view first gets
// a formula kind.
struct LegendPictures {
    plat::Image strip;
    plat::Image block;
    // Set after the first attempt even if a file was not found, so it does not prove that the
    // pictures exist; the image tests beside it do.
    bool loaded = false;
};

LegendPictures& legend_Pictures() {
    static LegendPictures pictures;
    return pictures;
}

void load_LegendPictures() {
    LegendPictures& p = legend_Pictures();
    // Pictures missing at the first try (an installation being repaired)
    // are looked for again.
    if (p.loaded && !p.strip.isNull() && !p.block.isNull()) return;
    // If either picture is missing both are read again, which also replaces the one already held.
    const std::filesystem::path folder = std::filesystem::path(CQvPathMgr::Instance().GetPath(1)) / "pic";
    p.strip = plat::Image::load(folder / "legend_n.png");
    p.block = plat::Image::load(folder / "legend_h.png");
    p.loaded = true;
}

constexpr unsigned kLegendTipDelayMs = 300;
// A view can span nearly the whole graph, so only its first 170 pixels count as the title for the
// pointer.
constexpr int kLegendHitWidth = 170;
// Menu ids are this base plus the item's index; a result below the base gives a negative index and
// closes nothing.
constexpr int kLegendFirstCommand = 100;

// Measures text on a one-pixel canvas: the width a window would give.
int text_Width(const plat::Font& font, const std::wstring& text) {
    // The image is kept between calls because it only carries a canvas for measuring; nothing is
    // drawn on it.
    static plat::Image pixel(1, 1);
    plat::Canvas dc(pixel);
    dc.setFont(font);
    return dc.textExtent(text).cx;
}

}  // namespace

// The trailing blanks separate the title from the value text that set_Cells appends directly.
// Parameters {5, 0.5} of X give "X(5,0.50)  ".
std::wstring make_LegendTitle(const std::wstring& name, const std::vector<float>& params) {
    if (name.empty()) return {};
    if (params.empty()) return name + L" ";
    std::wstring title = name + L"(";
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (i > 0) title += L",";
        const double v = params[i];
        // Decimals are chosen per parameter. A float 0.1 widens to 0.100000001..., and two
        // decimals bring it back to "0.10".
        title += plat::text::fixedDecimals(v, v != std::trunc(v) ? 2 : 0);
    }
    return title + L")  ";
}

// With 2 digits, 3.14159 gives "3.14" and 3.0 gives "3"; -0.001 first rounds to "-0.00" and then
// loses its sign.
std::wstring format_LegendNumber(double value, int digits) {
    return without_NegativeZero(plat::text::fixedDecimals(value, value != std::trunc(value) ? digits : 0));
}

std::wstring without_NegativeZero(std::wstring text) {
    // A value that rounds to zero has no direction: "-0.00" reads as a fall.
    if (!text.empty() && text.front() == L'-' && text.find_first_not_of(L"0.", 1) == std::wstring::npos)
        text.erase(0, 1);
    return text;
}

std::wstring escape_Ampersand(std::wstring text) {
    const auto at = text.find(L'&');
    if (at != std::wstring::npos) text.insert(at, L"&");
    return text;
}

// The position counts from the first shown bar and is turned into an absolute bar. With bars 100
// to 149 shown, position 49 reads bar 149 and position 50 gives an empty text.
std::wstring format_LegendValue(const CSelfGraph_Data& data, const std::wstring& indicator, int position, int line) {
    const int shown = data.get_LastIndex() - data.get_FirstIndex() + 1;
    if (position < 0 || position >= shown) return {};
    const int d = data.get_SourceDigits();
    const int bar = data.get_FirstIndex() + position;
    std::wstring text;
    // Only the first line carries the time, so an indicator with several lines shows it once.
    if (line == 0) {
        const double t = data.get_Value(0, bar, L"ShiJian");
        // Periods above 5 show hour and minute, others the date; without a source the date is
        // used. The bound of 9.2e18 keeps the cast inside the 64-bit range, beyond which
        // converting a double is undefined.
        const bool minutes = data.source() != nullptr && data.source()->get_Period() > 5;
        if (!is_EmptyValue(t) && t < 9.2e18) text += bar_Time(static_cast<std::int64_t>(t), minutes) + L" ";
    }
    const double v = data.get_Value(line, bar, L"data");
    const std::vector<std::wstring> names = data.get_LineNames();
    const std::wstring n = line < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(line)] : L"";
    // The missing marker can have the double or the float form, so both are tested before the
    // number is formatted.
    if (!is_EmptyValue(v) && !is_EmptyFloat(static_cast<float>(v))) {
        std::wstring value;
        const unsigned scale = static_cast<unsigned>(std::pow(10.0, d));
        if (is_VolumeLike(indicator))
            value = FormatString(v, static_cast<eCommodityType_T>(data.get_SourceType()), FORMAT_VOLUME, scale,
                                 static_cast<eTitleID_T>(0));
        else if (indicator == L"机构筹码")
            value = FormatString(v, static_cast<eCommodityType_T>(data.get_SourceType()), FORMAT_AMOUNT, scale,
                                 static_cast<eTitleID_T>(0));
        else
            value = format_LegendNumber(v, d);
        // A line without a name shows the bare value, with no colon before it.
        text += n.empty() ? value + L" " : n + L":" + value + L" ";
    } else if (!n.empty()) {
        // A missing value keeps its label so that the reader still sees which line it belongs to;
        // a line with neither value nor name adds nothing.
        text += (is_VolumeLike(indicator) ? indicator : n) + L": --";
    }
    return text;
}

// Unlike the legend's text, whole numbers keep their decimals here: 12 with 2 source digits reads
// "12.00".
std::wstring format_TipValue(const CSelfGraph_Data& data, const std::wstring& indicator, double v) {
    if (is_VolumeLike(indicator))
        return FormatString(v, static_cast<eCommodityType_T>(data.get_SourceType()), FORMAT_VOLUME, 100,
                            static_cast<eTitleID_T>(0));
    wchar_t text[64];
    // A negative precision would count as omitted and print six decimals, so it is raised to 0.
    std::swprintf(text, 64, L"%.*f", std::max(data.get_SourceDigits(), 0), v);
    return without_NegativeZero(text);
}

CLegend_View::CLegend_View(plat::Window* owner_window) : owner(owner_window), font(qvtheme::font(L"TuLiQuZiTi")) {}

// Adds 2 pixels per cell and a quarter of the icon strip. Cells of 40 and 60 pixels with a 64
// pixel strip give 42 + 62 + 16 = 120. Without cells the name alone is measured.
int CLegend_View::get_Width() const {
    int width = 0;
    if (cells.empty()) return text_Width(font, name) + 2;
    for (const auto& cell : cells) width += text_Width(font, cell.text) + 2;
    const plat::Image& strip = legend_Pictures().strip;
    if (!strip.isNull()) width += strip.width() / 4;
    return width;
}

int CLegend_View::draw_Icon(plat::Canvas& dc) const {
    const plat::Image& strip = legend_Pictures().strip;
    if (strip.isNull() || kind == -1) return 0;
    const int q = strip.width() / 4;
    // Kind 0 takes the third icon, kind 2 the first and other known kinds the second. In a 64
    // pixel strip kind 0 copies columns 32 to 48.
    const int from = kind == 0 ? 2 * q : kind == 2 ? 0 : q;
    const int h = strip.height();
    // The icon keeps its own height and stands on the bottom edge of the view.
    dc.drawImage(strip, plat::Rect{rect.left, rect.bottom - h, rect.left + q, rect.bottom}, plat::Rect{from, 0, from + q, h});
    return q + 3;
}

void CLegend_View::Paint(plat::Canvas& dc) {
    if (rect.isEmpty()) return;
    const plat::Color back = IGetColor(L"BeiJingYanSe");
    if (cells.empty()) {
        // The fill starts one pixel down, so the view's top row is left untouched.
        dc.fillRect({rect.left, rect.top + 1, rect.right, rect.bottom}, back);
        return;
    }
    dc.save();
    dc.setFont(font);
    dc.setBkMode(plat::BkMode::Transparent);
    // This is the area of the previous paint, so a longer old text is wiped before a shorter one
    // is drawn. On the first paint it is still empty and nothing is filled.
    if (!text_area.isEmpty()) dc.fillRect(text_area, back);
    int x = rect.left + draw_Icon(dc);
    for (const auto& cell : cells) {
        dc.setTextColor(cell.colour);
        const int width = dc.textExtent(cell.text).cx;
        // The rectangle is one pixel wider than the measured text, but the next cell starts right
        // at the measured width.
        dc.drawText(cell.text, plat::Rect{x, rect.top, x + width + 1, rect.bottom},
                    plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE | plat::DT_NOPREFIX);
        x += width;
    }
    // Remembered for the next paint to clear, with 20 pixels to spare after the last cell.
    text_area = {rect.left, rect.top + 1, x + 20, rect.bottom};
    dc.restore();
}

// Members are initialised in the order of their declaration, so the own view exists when the shown
// pointer is taken from it. That pointer does not own the view and is kept when release_View hands
// the view to another control.
CGraphLegendControlBase::CGraphLegendControlBase(plat::Window* owner, bool icon)
    : own_view_(std::make_unique<CLegend_View>(owner)),
      shown_view_(own_view_.get()),
      owner_(owner),
      icon_(icon),
      tip_timer_(std::make_unique<QvTimer>(kLegendTipDelayMs)) {
    // The theme numbers these colours from 1, so index 0 reads colour 1 and index 9 colour 10.
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = IGetColor(L"K-ZhiBiao" + std::to_wstring(i + 1) + L"YanSe");
    // The callback holds this pointer, so the control must stay at its address; it cannot be
    // copied, and the destructor stops the timer.
    tip_timer_->connect([this] { on_Timer(); });
}

CGraphLegendControlBase::~CGraphLegendControlBase() {
    tip_timer_->Stop();
    stop_Tip();
    // The list holds raw pointers that this control owns; the own view is freed by its unique_ptr.
    for (auto& item : items_) delete item.second;
}

// A null view changes nothing. Otherwise the own view is destroyed and the shown pointer cleared,
// after which update_Legend does nothing on this control; the cells of added views must be filled
// by whoever still points to them.
void CGraphLegendControlBase::add_View(bool closable, std::unique_ptr<CLegend_View> view) {
    if (!view) return;
    own_view_.reset();
    shown_view_ = nullptr;
    CLegend_View* raw = view.release();
    // Kinds 1 and 2 go to the front because set_Rect places them side by side before the first
    // full-width view. Adding A and then B of these kinds gives the order B, A.
    if (raw->kind == 1 || raw->kind == 2)
        items_.insert(items_.begin(), {closable, raw});
    else
        items_.emplace_back(closable, raw);
}

// Removes the first closable view of that name and frees it; a view added as not closable is
// passed over.
void CGraphLegendControlBase::remove_View(const std::wstring& name) {
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (it->first && it->second->name == name) {
            delete it->second;
            items_.erase(it);
            return;
        }
    }
}

void CGraphLegendControlBase::set_Name(const std::wstring& name) {
    if (name.empty()) return;
    if (shown_view_ != nullptr) {
        shown_view_->name = name;
        // The formula is looked up through the data, so set_Data has to come first for the kind,
        // the pictures and the title to be set here. The name is stored either way.
        const CFormula* formula = data_ ? find_Formula(name, *data_) : nullptr;
        if (formula != nullptr) {
            shown_view_->kind = formula->type();
            load_LegendPictures();
            const std::wstring title =
                name == L"乾坤烛" ? L"乾坤烛" : make_LegendTitle(name, data_ ? data_->get_Params() : std::vector<float>{});
            shown_view_->cells.push_back({title, colours[0]});
        }
    }
    name_ = name;
}

void CGraphLegendControlBase::update_Legend() {
    if (shown_view_ == nullptr) return;
    // Cleared before the range checks, so an empty range leaves no old values behind and Paint
    // only fills the background.
    shown_view_->cells.clear();
    if (name_ == L"乾坤烛") {
        if (sticks_ == nullptr || sticks_->get_FirstIndex() > sticks_->get_LastIndex()) return;
        shown_view_->cells.push_back({L"乾坤烛 ", colours[0]});
        const auto records = sticks_->records();
        const int c = sticks_->get_CursorPos();
        // The cursor is relative to the first shown record: first 100 with cursor 5 reads record
        // 105.
        const int l = sticks_->get_FirstIndex() + c;
        if (records && c < records->count && l >= 0 && c >= 0)
            shown_view_->cells.push_back({format_StickLegend(*sticks_, l), colours[1]});
        return;
    }
    if (data_ == nullptr || data_->get_FirstIndex() > data_->get_LastIndex()) return;
    set_Cells();
}

std::wstring format_StickLegend(const CProSticks_Data& data, int l) {
    const double t = data.get_Value(l, L"ShiJian");
    const std::wstring day = is_EmptyValue(t) ? L"" : bar_Time(static_cast<std::int64_t>(t), false);
    wchar_t text[256];
    // The standard needs %ls for a wide string argument; %s would read it as narrow characters. A
    // record without a time leaves the date blank.
    std::swprintf(text, 256, L" %ls 开:%.2f 高:%.2f 低:%.2f 收:%.2f 聚焦点(量):%.2f(%d) 活跃区:%.2f - %.2f", day.c_str(),
                  data.get_Value(l, L"KaiPanJia") / 100, data.get_Value(l, L"ZuiGaoJia") / 100,
                  data.get_Value(l, L"ZuiDiJia") / 100, data.get_Value(l, L"ShouPanJia") / 100,
                  data.get_Value(l, L"ModalPoint") / 100, static_cast<int>(data.get_Value(l, L"Modal_Count")),
                  data.get_Value(l, L"Val_Minus") / 100, data.get_Value(l, L"Val_Plus") / 100);
    return text;
}

// Relies on update_Legend having checked the data and the shown view. Kinds 1 and 2, and
// indicators without output lines, get the title alone; others get one cell per line, with the
// title joined to the first.
void CGraphLegendControlBase::set_Cells() {
    const int n = static_cast<int>(data_->get_LineNames().size());
    const int c = data_->get_CursorPos();
    const std::wstring title = make_LegendTitle(name_, data_->get_Params());
    if (n >= 1 && shown_view_->kind != 1 && shown_view_->kind != 2) {
        for (int i = 0; i < n; ++i) {
            if (i == 0) {
                shown_view_->cells.push_back({escape_Ampersand(title) + format_LegendValue(*data_, name_, c, 0), colours[0]});
                continue;
            }
            const int own = data_->get_LineColor(i);
            // A negative line colour means none is set, so the palette decides, and lines past the
            // tenth share its last colour.
            shown_view_->cells.push_back({format_LegendValue(*data_, name_, c, i),
                                          own >= 0 ? static_cast<plat::Color>(own) : colours[static_cast<std::size_t>(std::min(i, 9))]});
        }
    } else {
        shown_view_->cells.push_back({title, colours[0]});
    }
}

// Views of kind 1 or 2 run side by side in the first row, the others take a row each. From x = 5,
// widths 60 and 80 end at 145; the first other view starts there in the same row, and the next
// starts at the left margin one line height lower.
void CGraphLegendControlBase::set_Rect(const plat::Rect& r) {
    rect_ = r;
    std::vector<CLegend_View*> views;
    if (own_view_) views.push_back(own_view_.get());
    for (auto& item : items_) views.push_back(item.second);
    if (views.empty()) return;
    int x = r.left + 5;
    const plat::Image& block = legend_Pictures().block;
    if (icon_ && !block.isNull()) {
        // The icon's bottom is fixed 17 pixels below the top, whatever its height.
        icon_rect_ = {r.left + 5, r.top + 17 - block.height(), r.left + 5 + block.width(), r.top + 17};
        x = icon_rect_.right + 5;
    }
    int k = 1;
    for (CLegend_View* view : views) {
        if (view->kind == 1 || view->kind == 2) {
            const int w = view->get_Width();
            view->rect = {x, r.top, x + w, r.top + line_height};
            x += w;
        } else {
            const int left = k == 1 ? x : r.left + 5;
            view->rect = {left, r.top + line_height * (k - 1), r.right - 13, r.top + line_height * k};
            ++k;
        }
    }
}

plat::Rect CGraphLegendControlBase::get_Rect() const {
    plat::Rect all;
    auto add = [&all](const CLegend_View* view) { all = all.unite(normalize_Rect(view->rect)); };
    if (own_view_) add(own_view_.get());
    for (const auto& item : items_) add(item.second);
    // Widened to the right margin used in set_Rect, since views of kind 1 or 2 are only as wide as
    // their text.
    if (!all.isEmpty()) all.right = rect_.right - 13;
    return all;
}

void CGraphLegendControlBase::Paint(plat::Canvas& dc, const plat::Rect& update) {
    const plat::Rect area = get_Rect();
    if (area.intersect(update).isEmpty()) return;
    const plat::Image& block = legend_Pictures().block;
    // Drawn before the clip is set, because the icon lies left of the first view and would fall
    // outside the views' area.
    if (icon_ && !block.isNull() && !icon_rect_.isEmpty()) dc.drawImage(block, icon_rect_.left, icon_rect_.top);
    dc.save();
    dc.intersectClipRect(area);
    if (own_view_) own_view_->Paint(dc);
    for (auto& item : items_) item.second->Paint(dc);
    dc.restore();
}

void CGraphLegendControlBase::refresh() {
    std::vector<CLegend_View*> views;
    if (own_view_) views.push_back(own_view_.get());
    for (auto& item : items_) views.push_back(item.second);
    // Only the first view is asked whether it has texts; the others are painted along with it.
    if (views.empty() || views.front()->cells.empty() || owner_ == nullptr) return;
    plat::Canvas dc = owner_->canvas();
    if (!dc.isValid()) return;
    dc.save();
    dc.intersectClipRect(get_Rect());
    for (CLegend_View* view : views) view->Paint(dc);
    dc.restore();
}

std::string legend_TipUrl(const std::string& base, const std::wstring& name, int goods_id) {
    const std::wstring plain = name.substr(0, name.find(L'('));
    // The name is cut at the first "(" and converted to GBK before escaping, so the escapes stand
    // for GBK bytes. "MACD(12,26,9)" with goods 7 ends in "name=MACD&si=7".
    return base + "/kmrinner/right/Alert3?name=" + percent_Escape(plat::text::toGbk(plain), "-_.!~*'()") +
           "&si=" + std::to_string(goods_id);
}

void CGraphLegendControlBase::stop_Tip() {
    tip_timer_->Stop();
    close_NoticePopup();
}

bool CGraphLegendControlBase::tip_pending() const { return tip_timer_->IsRunning(); }

// The own view is tested first, then the items in list order, and the first hit wins. A view
// without cells has no title to hit.
std::wstring CGraphLegendControlBase::name_At(plat::Point client) const {
    auto on_title = [&client](const CLegend_View& view) {
        plat::Rect hit = normalize_Rect(view.rect);
        hit.right = std::min(hit.right, hit.left + kLegendHitWidth);
        return hit.contains(client) && !view.cells.empty();
    };
    if (own_view_ && on_title(*own_view_)) return own_view_->name;
    for (const auto& item : items_)
        if (on_title(*item.second)) return item.second->name;
    return {};
}

// Only added items react, not the own view. An item under the pointer that is not a cloud formula
// is passed over, and when no item qualifies the pending or shown pop-up is dropped.
bool CGraphLegendControlBase::on_MouseMove(int x, int y) {
    if (items_.empty()) return false;
    for (const auto& item : items_) {
        plat::Rect hit = normalize_Rect(item.second->rect);
        hit.right = std::min(hit.right, hit.left + kLegendHitWidth);
        if (!hit.contains({x, y})) continue;
        const CFormula* formula = CFormulaTree::instance()->GetFoumulaByName(item.second->name);
        if (formula == nullptr || !formula->is_cloud()) continue;
        const plat::Rect at{x, y, x + 350, y + 235};
        // Converted to screen coordinates now, because the pop-up opens later from the timer with
        // this stored rectangle.
        tip_rect_ = owner_ != nullptr ? owner_->clientToScreen(at) : at;
        tip_url_ = plat::text::fromUtf8(
            legend_TipUrl(kline_ServiceUrl(L"indicator_page_url", L"http://cloud.talvor.cn"), item.second->name, goods_id));
        tip_timer_->Start(owner_);
        return true;
    }
    stop_Tip();
    return false;
}

void CGraphLegendControlBase::on_MouseLeave() { stop_Tip(); }

void CGraphLegendControlBase::on_Timer() {
    // Stopped first so that one start leads to one pop-up.
    tip_timer_->Stop();
    if (!tip_url_.empty()) show_NoticePopup(plat::text::toUtf8(tip_url_), tip_rect_);
}

// A click on the icon counts as handled even if nothing is chosen. Choosing id 102 means item 2;
// the control only signals the name, and the removal is left to the slot.
bool CGraphLegendControlBase::on_RButtonDown(plat::Point client) {
    if (icon_rect_.isEmpty() || !icon_rect_.contains(client)) return false;
    std::vector<std::pair<int, std::wstring>> entries;
    for (std::size_t i = 0; i < items_.size(); ++i)
        entries.emplace_back(kLegendFirstCommand + static_cast<int>(i), L"关闭" + items_[i].second->name);
    const plat::Point screen = owner_ != nullptr ? owner_->clientToScreen(client) : client;
    const int chosen = track_KlinePopupMenu(entries, screen, owner_ != nullptr ? owner_->handle() : 0);
    const int index = chosen - kLegendFirstCommand;
    if (index >= 0 && index < static_cast<int>(items_.size())) {
        // The slot may remove the item; the name is copied first.
        const std::wstring name = items_[static_cast<std::size_t>(index)].second->name;
        command_signal(name);
    }
    return true;
}
