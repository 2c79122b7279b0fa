/*
 * Shows the values of one minute in a floating window, either as the data window that follows the
 * cursor or as the hover tip. Both classes own a window, load its rows by goods type and fill them
 * through the same function, so their texts and colours agree. Callers pass minutes relative to
 * the first shown one, and these are turned into absolute ones before the data is read. The
 * cross-hair is separate: it depends only on the stored point and area.
 */
#include "time_share_inspect.h"

#include <charconv>
#include <cmath>
#include <ctime>

#include "chart_values.h"
#include "text/number_text.h"
#include "theme.h"
#include "time_chart_data.h"

namespace {

void fillTimeShareRows(CInspectWndDraw& window, CTimeChartData& data, int bar);

// The value and the base must be in the same unit; equal values take the neutral colour.
plat::Color directionColour(double value, double base) {
    if (value > base) return IGetColor(L"ShangZhangYanSe");
    if (value < base) return IGetColor(L"XiaDieYanSe");
    return IGetColor(L"PingPanYanSe");
}

}  // namespace

std::wstring format_Quantity(double value) {
    // The magnitude picks the unit while the sign stays in the text: -25000 becomes -2.50万, and
    // 9999 stays whole.
    const double a = std::fabs(value);
    if (a >= 1e8) return plat::text::fixedDecimals(value / 1e8, 2) + L"亿";
    if (a >= 1e4) return plat::text::fixedDecimals(value / 1e4, 2) + L"万";
    return plat::text::fixedDecimals(value, 0);
}

// The pen holds background XOR line colour, so drawing it in XOR mode over plain background gives
// exactly the line colour, and drawing again gives the background back.
CTimeShareInspect::CTimeShareInspect(plat::Window* host, CTimeChartData* data, const InspectConfig& config)
    : data_(data),
      window_(std::make_unique<CInspectWndDraw>(config)),
      xor_pen_{plat::PenStyle::Solid, 0, IGetColor(L"BeiJingYanSe") ^ IGetColor(L"K-ChaJiaXianYanSe")} {
    window_->kind = 8;
    window_->layout = CInspectWndDraw::Floating;
    window_->Create(host);
}

CTimeShareInspect::~CTimeShareInspect() {
    // A zero handle means there is no window left to destroy.
    if (window_->handle() != 0) window_->destroy();
}

bool CTimeShareInspect::is_Shown() const { return !window_->get_ShownRect().isEmpty(); }

bool CTimeShareInspect::show_Window(int x, int y) {
    // A last index below the first means that no minute is shown.
    if (data_ == nullptr || data_->get_LastIndex() < data_->get_FirstIndex()) return false;
    const auto goods = data_->get_Commodity();
    // The rows are chosen by goods type, with type 0 standing in when there is no commodity.
    window_->load_Rows(std::to_wstring(goods ? goods->type : 0));
    if (window_->rows().empty()) return false;
    // Filled before the window appears, so it does not open with blank rows.
    update_Values();
    window_->show_At(x, y);
    return true;
}

void CTimeShareInspect::update_Values() {
    if (data_ == nullptr) return;
    // Both ends count: a first index of 100 and a last of 219 make 120 shown minutes, and cursor 5
    // is absolute minute 105.
    const int shown = data_->get_LastIndex() - data_->get_FirstIndex() + 1;
    const int cursor = data_->cursor_position();
    // A cursor off the shown minutes leaves the earlier values standing.
    if (cursor < 0 || cursor >= shown) return;
    fillTimeShareRows(*window_, *data_, data_->get_FirstIndex() + cursor);
}

namespace {

// The data window's rows for absolute minute `bar`.
void fillTimeShareRows(CInspectWndDraw& window, CTimeChartData& data, int bar) {
    CTimeChartData* data_ = &data;
    CInspectWndDraw* window_ = &window;
    const int digits = data_->get_PriceDigits();
    const double scale = std::pow(10.0, digits);
    const auto pc = data_->get_Int64Value(bar, L"ZuoShouPanJia");
    // Kept as the unscaled integer, because it is compared with and divided into other unscaled
    // values. A missing close becomes 0, which turns off the percentage below.
    const double base = pc == kEmptyInt64 ? 0 : static_cast<double>(pc);
    window_->reset_Values();
    for (auto& row : window_->rows()) {
        row.text.clear();
        // The percentage has no value of its own in the lookup: it is worked out from the absolute
        // change.
        const auto key = row.id == L"ZhangDieFu" ? std::wstring(L"ZhangDie") : row.id;
        const auto v = data_->get_Int64Value(bar, key);
        // Tested before any arithmetic, so the empty marker is never formatted as a number.
        if (v == kEmptyInt64) {
            row.text = L"--";
            row.colour = IGetColor(L"PingPanYanSe");
            continue;
        }
        row.value = static_cast<double>(v);
        if (row.id == L"ShiJian") {
            // This row's value is used as seconds since the epoch and shown in local time.
            const std::time_t t = static_cast<std::time_t>(v);
            std::tm local{};
            localtime_r(&t, &local);
            wchar_t text[32];
            std::swprintf(text, 32, L"%02d-%02d %02d:%02d", local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min);
            row.text = text;
            row.colour = IGetColor(L"K-ChaJiaKuangBiaoTiWenBenSe");
        } else if (row.id == L"ZuiXinJia" || row.id == L"JunJia") {
            // Prices are scaled to their decimals for the text, but coloured by comparing the raw
            // value with the raw base.
            row.text = plat::text::fixedDecimals(v / scale, digits);
            row.colour = directionColour(static_cast<double>(v), base);
        } else if (row.id == L"ZhangDie") {
            row.text = (v > 0 ? L"+" : L"") + plat::text::fixedDecimals(v / scale, digits);
            // A change is already relative to the close, so its colour compares with 0.
            row.colour = directionColour(static_cast<double>(v), 0);
        } else if (row.id == L"ZhangDieFu") {
            // Both numbers are unscaled, so the scale cancels out: a change of 25 on a base of
            // 1000 gives +2.50%. Without a base the row shows dashes instead of dividing by zero.
            row.text = base > 0 ? (v > 0 ? L"+" : L"") + plat::text::fixedDecimals(v / base * 100, 2) + L"%" : L"--";
            row.colour = directionColour(static_cast<double>(v), 0);
        } else {
            row.text = format_Quantity(static_cast<double>(v));
            row.colour = IGetColor(L"Q-ColorID4");
        }
    }
    if (window_->handle() != 0) window_->invalidate(false);
}

}  // namespace

bool CTimeShareInspect::set_Point(const plat::Point& p) {
    // Only stores the point. A cross-hair still on the canvas must be painted once more at the old
    // point before this call, or it can no longer be erased.
    point_ = p;
    return true;
}

void CTimeShareInspect::paint_CrossHair(plat::Canvas& dc) const {
    // A point outside the area, such as the initial (-1, -1) for an area starting at 0, draws
    // nothing.
    if (!area_.contains(point_)) return;
    dc.save();
    dc.setRop2(plat::Rop2::XorPen);
    dc.setPen(xor_pen_);
    dc.line(area_.left, point_.y, area_.right, point_.y);
    dc.line(point_.x, area_.top, point_.x, area_.bottom);
    dc.restore();
}

CTimeShareBuoy::CTimeShareBuoy(plat::Window* host, CTimeChartData* data, const InspectConfig& config)
    : data_(data), window_(std::make_unique<CInspectWndDraw>(config)) {
    window_->kind = 8;
    window_->layout = CInspectWndDraw::Floating;
    window_->Create(host);
}

CTimeShareBuoy::~CTimeShareBuoy() {
    if (window_->handle() != 0) window_->destroy();
}

bool CTimeShareBuoy::show_Data(std::uint32_t id, int index) {
    // The id is only tested for 0; the values come from whatever goods the data holds.
    if (id == 0 || data_ == nullptr) return false;
    const int shown = data_->get_LastIndex() - data_->get_FirstIndex() + 1;
    if (index < 0 || index >= shown) return false;
    const auto goods = data_->get_Commodity();
    window_->load_Rows(std::to_wstring(goods ? goods->type : 0));
    if (window_->rows().empty()) return false;
    fillTimeShareRows(*window_, *data_, data_->get_FirstIndex() + index);
    index_ = index;
    // Marks the tip as shown although the window is placed by move_Window, which does nothing
    // until this is set.
    shown_ = true;
    return true;
}

void CTimeShareBuoy::move_Window(int x, int y) {
    if (!shown_ || window_->handle() == 0) return;
    // Beside the pointer, so the tip never hides the minute it describes.
    window_->show_At(x + 12, y + 12);
    // Keeps the pointer's position, not the offset corner of the window.
    point_ = {x, y};
}

bool CTimeShareBuoy::hide_Window() {
    if (!shown_) return false;
    // Point and index go back to their starting values, so no old minute is reported for a hidden
    // tip.
    point_ = {-1, -1};
    index_ = -1;
    shown_ = false;
    window_->hide();
    return true;
}
