/*
 * Fills the data window for the bar under the cursor and draws the cross-hair lines that mark it.
 * A mouse move first lets update_Values refill and show the window, then stores the new point and
 * moves the lines. The lines are XOR strokes, so the last drawn position is shared between Paint,
 * which draws them afresh, and move_CrossHair, which erases them by drawing them again. The
 * floating variant is fed by bar position instead, and needs the goods loaded before its rows are
 * built.
 */
#include "inspect_control.h"

#include <charconv>
#include <cmath>
#include <ctime>

#include "chart_data_api.h"
#include "chart_values.h"
#include "feedgate/api/feedgate_api.h"
#include "k_data.h"
#include "text/number_text.h"
#include "theme.h"
#include "ui/canvas.h"
#include "ui/window.h"

namespace {

constexpr int kMkLButton = 1;
constexpr eTitleID_T kShareCountTitle = static_cast<eTitleID_T>(295);

// Local time; a time that cannot be converted gives an empty text.
std::wstring row_BarTime(std::int64_t t, bool minutes) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    if (localtime_r(&tt, &tm) == nullptr) return {};
    wchar_t buffer[32];
    const std::size_t n = std::wcsftime(buffer, 32, minutes ? L"%H:%M " : L"%Y/%m/%d  ", &tm);
    return std::wstring(buffer, n);
}

// An empty field may hold either sentinel, so both count as no value.
bool missing(std::int64_t v) { return v == kEmptyInt64 || v == kEmptyPrice32; }

}  // namespace

// In "1234.5678万" the point is at index 4, so indexes 6 to 8 are erased and "1234.5万" remains.
// "12.5万" has only two characters after the point and is returned unchanged.
std::wstring cut_UnitDecimals(std::wstring text) {
    const auto point = text.find(L'.');
    if (point == std::wstring::npos || text.size() - point - 1 <= 2) return text;
    // Keep one decimal and the last character (the unit).
    text.erase(point + 2, text.size() - 1 - (point + 2));
    return text;
}

// Each row starts as "--" in the text colour, and a branch that lacks its data leaves by continue,
// so the dashes stay. Prices are integers scaled by p; with 2 digits, 1050 means 10.50.
void build_InspectRows(std::vector<stInspectRow>& rows, const CK_Data& data, int a, double share_count,
                       const stCommodity* goods) {
    const int d = data.get_PriceDigits();
    const double p = std::pow(10.0, d);
    const plat::Color text_colour = IGetColor(L"K-ChaJiaKuangWenBenSe");
    const plat::Color rise = IGetColor(L"ShangZhangYanSe");
    const plat::Color fall = IGetColor(L"XiaDieYanSe");
    const std::int64_t close = data.get_Int64Value(a, L"ShouPanJia");
    const std::int64_t previous = data.get_Int64Value(a, L"ZuoShouPanJia");
    // Guards the divisions by the previous close below, and the colouring of price rows.
    const bool has_previous = !missing(previous) && previous > 0;
    for (auto& row : rows) {
        row.colour = text_colour;
        row.text = L"--";
        if (row.id == L"ShiJian") {
            const std::int64_t t = data.get_Int64Value(a, L"ShiJian");
            if (!missing(t)) row.text = row_BarTime(t, data.get_Period() > 5);
            row.colour = IGetColor(L"K-ChaJiaKuangBiaoTiWenBenSe");
        } else if (row.id == L"ZhangDie" || row.id == L"ZhangFu" || row.id == L"ZhangDieFu") {
            // The installed Inspect.xml names the change percentage "ZhangDieFu".
            if (!has_previous || missing(close)) continue;
            // With 2 digits, close 1050 and previous 1000, the difference 50 prints as 0.50. As a
            // percentage it becomes 50 / 1000 * 100 * 100 = 500, which prints as 5.00%. The value
            // kept in the row still carries the factor p.
            double v = static_cast<double>(close - previous);
            if (row.id != L"ZhangDie") v = v / static_cast<double>(previous) * p * 100;
            row.value = v;
            row.text = plat::text::fixedDecimals(v / p, d);
            if (row.id != L"ZhangDie") row.text += L"%";
            if (v < 0) row.colour = fall;
            if (v > 0) row.colour = rise;
        } else if (row.id == L"ZhenFu") {
            const std::int64_t high = data.get_Int64Value(a, L"ZuiGaoJia");
            const std::int64_t low = data.get_Int64Value(a, L"ZuiDiJia");
            if (!has_previous || missing(high) || missing(low)) continue;
            // High 1060, low 990 and previous 1000 give 700, printed as 7.00%.
            const double v = static_cast<double>(high - low) / static_cast<double>(previous) * p * 100;
            row.value = v;
            row.text = plat::text::fixedDecimals(v / p, d) + L"%";
        } else if (row.id == L"HuanShouLv") {
            const std::int64_t volume = data.get_Int64Value(a, L"ChengJiaoLiang");
            // The share count stays empty until show_Data has fetched one, and a zero would divide
            // by zero.
            if (missing(volume) || is_EmptyValue(share_count) || share_count <= 0) continue;
            const double v = static_cast<double>(volume) / share_count * 100;
            row.value = v;
            row.text = plat::text::fixedDecimals(v, d) + L"%";
        } else if (row.id == L"ChengJiaoLiang" || row.id == L"ChengJiaoJinE" || row.id == L"ChiCangLiang") {
            const bool amount = row.id == L"ChengJiaoJinE";
            if (row.id == L"ChengJiaoLiang") row.colour = IGetColor(L"Q-ColorID4");
            const std::int64_t v = data.get_Int64Value(a, row.id);
            // Without the goods there is neither a type nor a scale to format with. Goods of type
            // 14 show no amount.
            if (goods == nullptr || missing(v) || (amount && goods->type == 14)) continue;
            row.value = static_cast<double>(v);
            row.text = cut_UnitDecimals(FormatString(static_cast<double>(v), static_cast<eCommodityType_T>(goods->type),
                                                     amount ? FORMAT_AMOUNT : FORMAT_VOLUME, goods->scale,
                                                     static_cast<eTitleID_T>(0)));
        } else {
            // Any other id is read as a scaled price field of that name and coloured against the
            // previous close.
            const std::int64_t v = data.get_Int64Value(a, row.id);
            if (missing(v)) continue;
            row.value = static_cast<double>(v);
            row.text = plat::text::fixedDecimals(static_cast<double>(v) / p, d);
            if (has_previous && v > previous) row.colour = rise;
            if (has_previous && v < previous) row.colour = fall;
        }
    }
}

// XORing the background with this colour yields the line colour: bg ^ (bg ^ line) = line. Without
// a host the data window object exists but is not created on screen.
CInspectControlCore::CInspectControlCore(plat::Window* host, CK_Data* data, const InspectConfig& rows)
    : share_count(kEmptyDouble),
      xor_colour_(IGetColor(L"BeiJingYanSe") ^ IGetColor(L"K-ChaJiaXianYanSe")),
      window_(std::make_unique<CInspectWndDraw>(rows)),
      data_(data),
      host_(host) {
    if (host != nullptr) window_->Create(host);
}

CInspectControlCore::~CInspectControlCore() { window_.reset(); }

// Must run before build_Rows for new goods, because the row set is loaded by commodity type ("0"
// when the goods are unknown) and the volume texts need the goods.
void CInspectControlCore::show_Data(std::uint32_t goods_id) {
    goods_id_ = goods_id;
    const auto& api = chartDataApi();
    goods_ = api.fetchCommodity ? api.fetchCommodity(goods_id) : nullptr;
    if (api.fetchFinancial) {
        const auto values = api.fetchFinancial({kShareCountTitle}, goods_id);
        if (values && !values->empty()) share_count = values->front();
    }
    window_->kind = kind;
    window_->reset_Values();
    window_->load_Rows(std::to_wstring(goods_ ? goods_->type : 0));
}

// The block rectangle stored here bounds the cross-hair and decides whether a point counts as
// inside; the two coordinates are not used.
void CInspectControlCore::show_At(const plat::Rect& block, int, int) {
    window_->place_Docked(block);
    block_rect_ = block;
}

plat::Point CInspectControlCore::get_WindowPos() const {
    if (!window_) return {0, 0};
    const plat::Rect r = window_->get_ShownRect();
    return {r.left, r.top};
}

bool CInspectControlCore::shows_Bars() const {
    return data_ != nullptr && data_->get_LastIndex() - data_->get_FirstIndex() + 1 > 0;
}

void CInspectControlCore::build_Rows(int a) {
    build_InspectRows(window_->rows(), *data_, a, share_count, goods_.get());
}

// The cursor position counts from the first shown bar: first 100 and cursor 7 read bar 107.
// Nothing changes when the position is outside the shown bars or the stored point is outside the
// block.
void CInspectControlCore::update_Values() {
    if (data_ == nullptr) return;
    const int b = data_->get_CursorPos();
    const int shown = data_->get_LastIndex() - data_->get_FirstIndex() + 1;
    if (b < 0 || b >= shown) return;
    const int a = data_->get_FirstIndex() + b;
    const std::int64_t t = data_->get_Int64Value(a, L"ShiJian");
    if (!block_rect_.contains(cursor_point_)) return;
    // The same bar needs no refill, only a hidden window is shown again. The last shown bar is
    // refilled even so, since its values can change while its time stays the same.
    if (t == last_time_ && b != shown - 1) {
        if (!window_->isVisible()) window_->show_Docked();
        return;
    }
    window_->reset_Values();
    build_Rows(a);
    // Must be read before show_Docked makes the window visible; on_MouseMove consumes the flag.
    if (!window_->isVisible()) just_shown_ = true;
    window_->show_Docked();
    last_time_ = t;
}

// After the window has appeared, the first move that falls on it is swallowed once. The window
// rectangle is in screen coordinates, so the client point is converted before the comparison.
bool CInspectControlCore::on_MouseMove(int key_flags, int x, int y) {
    const plat::Rect shown = window_->get_ShownRect();
    const plat::Point screen = host_ ? host_->clientToScreen(plat::Point{x, y}) : plat::Point{x, y};
    if (just_shown_ && shown.contains(screen)) {
        just_shown_ = false;
        return false;
    }
    if (!shows_Bars()) return false;
    // With only the left button held over the window, the move is not treated as cross-hair
    // movement.
    if (shown.contains(screen) && key_flags == kMkLButton) return false;
    update_Values();
    cursor_point_ = {x, y};
    if (block_rect_.contains(cursor_point_)) draw_CrossHair(mode);
    return true;
}

// Draws both lines whatever `mode` says, and leaves the data window alone.
bool CInspectControlCore::set_Point(int x, int y) {
    cursor_point_ = {x, y};
    if (block_rect_.contains(cursor_point_)) draw_CrossHair(2);
    return true;
}

// Two negative coordinates ask for the real pointer position. The point is only stored, nothing is
// drawn.
bool CInspectControlCore::store_Point(int x, int y) {
    if (data_ == nullptr) return false;
    if (x < 0 && y < 0 && host_ != nullptr)
        cursor_point_ = host_->screenToClient(plat::Window::cursorPos());
    else
        cursor_point_ = {x, y};
    return true;
}

// Repainting the block removes the old lines and lets Paint draw them at the new point.
void CInspectControlCore::track_Cursor() {
    if (host_ != nullptr) cursor_point_ = host_->screenToClient(plat::Window::cursorPos());
    hide_Window();
    drawn_x_ = drawn_y_ = 0;
    if (host_ != nullptr) host_->invalidate(block_rect_);
}

// Clearing `shown` makes move_Window do nothing until the window is wanted again. A window that is
// already hidden keeps its state.
bool CInspectControlCore::hide_Window() {
    if (!window_ || !window_->isVisible()) return false;
    window_point_ = {0, 0};
    shown = false;
    window_->hide();
    return true;
}

// The point is remembered so that CBuoy_InspectCore::show can use it.
void CInspectControlCore::move_Window(int x, int y) {
    if (!window_ || !shown) return;
    window_->show_At(x, y);
    window_point_ = {x, y};
}

CBuoy_InspectCore::CBuoy_InspectCore(plat::Window* host, CK_Data* data, const InspectConfig& rows)
    : CInspectControlCore(host, data, rows) {
    if (window_) window_->layout = CInspectWndDraw::Floating;
}

void CBuoy_InspectCore::show() {
    if (!window_ || window_->isVisible()) return;
    window_->show_At(window_point_.x, window_point_.y);
    shown = true;
}

// Valid positions run from 0 to last - first, so bars 100 to 149 accept 0 to 49. The rows are
// filled and `shown` is set, but the window reaches the screen only through a later move_Window.
void CBuoy_InspectCore::show_Bar(std::uint32_t goods_id, int position) {
    if (data_ == nullptr || position < 0 || position > data_->get_LastIndex() - data_->get_FirstIndex()) return;
    show_Data(goods_id);
    build_Rows(data_->get_FirstIndex() + position);
    shown = true;
}

// Keeps the goods and the loaded row set, so it is meant for the goods last given to show_Bar.
void CBuoy_InspectCore::update_Bar(int position) {
    if (data_ == nullptr || position < 0 || position > data_->get_LastIndex() - data_->get_FirstIndex()) return;
    window_->reset_Values();
    build_Rows(data_->get_FirstIndex() + position);
    if (window_->handle() != 0) window_->invalidate(false);
}

// Records the drawn position, which move_CrossHair needs to erase these lines later.
void CInspectControlCore::Paint(plat::Canvas& dc) {
    if (!shows_Bars() || !block_rect_.contains(cursor_point_)) return;
    dc.save();
    dc.setRop2(plat::Rop2::XorPen);
    dc.setPen({plat::PenStyle::Solid, 0, xor_colour_});
    dc.intersectClipRect(block_rect_);
    const int x = cursor_point_.x, y = cursor_point_.y;
    if (mode == 2) {
        // The end points must equal those in move_CrossHair, otherwise the second XOR stroke would
        // leave pixels behind.
        dc.line(block_rect_.left, y, block_rect_.right - 2, y);
        drawn_y_ = y;
    }
    dc.line(x, block_rect_.top, x, block_rect_.bottom);
    drawn_x_ = x;
    dc.restore();
    drawn_ = true;
}

// Draws straight on the host outside a paint cycle, with the same pen, raster mode and clip as
// Paint, so strokes from either can cancel the other's.
void CInspectControlCore::draw_CrossHair(int mode_value) {
    if (host_ == nullptr) return;
    plat::Canvas dc = host_->canvas();
    if (!dc.isValid()) return;
    dc.save();
    dc.setRop2(plat::Rop2::XorPen);
    dc.setPen({plat::PenStyle::Solid, 0, xor_colour_});
    dc.intersectClipRect(block_rect_);
    move_CrossHair(dc, mode_value, cursor_point_.x, cursor_point_.y);
    dc.restore();
}

// Going from x 100 to 120, the line at 100 is drawn a second time and vanishes, then the one at
// 120 appears. The erase relies on the old lines having been drawn with the same mode_value.
void CInspectControlCore::move_CrossHair(plat::Canvas& dc, int mode_value, int x, int y) {
    if (drawn_) {
        dc.line(drawn_x_, block_rect_.top, drawn_x_, block_rect_.bottom);
        if (mode_value == 2) dc.line(block_rect_.left, drawn_y_, block_rect_.right - 2, drawn_y_);
        drawn_ = false;
        drawn_x_ = drawn_y_ = 0;
    }
    dc.line(x, block_rect_.top, x, block_rect_.bottom);
    if (mode_value == 2) dc.line(block_rect_.left, y, block_rect_.right - 2, y);
    drawn_ = true;
    drawn_x_ = x;
    drawn_y_ = y;
}
