#include "graphs.h"

#include <cmath>
#include <cstdlib>

#include "k_data.h"
#include "k_export.h"
#include "modal_add_data.h"
#include "self_graph_data.h"
#include "ui/window.h"

namespace {

void clear_Bounds(stAxisScale& scale) {
    scale.last_high = scale.last_low = kEmptyDouble;
    scale.tick_high = scale.tick_low = kEmptyDouble;
    scale.shown_high = scale.shown_low = kEmptyDouble;
}

}  // namespace

CK_GraphCore::CK_GraphCore() = default;
CK_GraphCore::~CK_GraphCore() {
    close_view_.reset();
    view_.reset();  // the view disconnects from the data before it goes
    data_.reset();
}

void CK_GraphCore::create(plat::Window* host) {
    if (host == nullptr) return;
    adopt(host, std::make_unique<CK_Data>(host), kGraphCandles);
}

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

void CK_GraphCore::create_Overlay(plat::Window* host, int kind, CK_Data* source) {
    if (host == nullptr) return;
    adopt(host, std::make_unique<CModalAdd_Data>(host, source), kind);
}

void CK_GraphCore::set_Rect(const plat::Rect& r) {
    rect_ = r;
    if (view_) view_->set_Rect(r.left, r.top, r.right, r.bottom);
    if (close_view_) close_view_->set_Rect(r.left, r.top, r.right, r.bottom);
}

void CK_GraphCore::set_Goods(std::uint32_t id) {
    if (!data_) return;
    goods_ = id;
    if (auto* overlay = dynamic_cast<CModalAdd_Data*>(data_.get()))
        overlay->change_Stock(id);
    else
        data_->set_StockId(id, 0);
    const int digits = data_->get_PriceDigits();
    if (digits != -1 && scale_) scale_->price_decimals = digits;
}

void CK_GraphCore::set_Period(eTimePeriod_T period) {
    if (!data_) return;
    period_ = period;
    data_->set_Period(period);
}

int CK_GraphCore::take_Data(int arrival) {
    if (arrival == kArrivalPulled) {
        refresh(true);
    } else if (arrival == kArrivalReload) {
        refresh(false);
    } else if (arrival == kArrivalPushed && data_ && data_->is_AtEnd()) {
        const bool moved = dynamic_cast<CModalAdd_Data*>(data_.get())
                               ? static_cast<CModalAdd_Data*>(data_.get())->refresh_Overlay()
                               : data_->refresh_Data();
        if (moved && scale_) {
            clear_Bounds(*scale_);
            double high = 0, low = 0;
            data_->get_ValueRange(high, low);
            set_AxisScaleRange(*scale_, high, low);
        }
    }
    return -1;
}

void CK_GraphCore::refresh(bool push) {
    if (!data_ || !view_ || goods_ == 0 || data_->get_Period() == 0) return;
    clear_Bounds(*scale_);
    const stFetchRequest request = data_->get_FetchRequest();
    if (!data_->fetch_Data(request.time, fetch_flag_, std::abs(request.count), push)) return;
    double high = 0, low = 0;
    data_->get_ValueRange(high, low);
    set_AxisScaleRange(*scale_, high, low);
    view_->set_Range(scale_->shown_high, scale_->shown_low);
}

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

bool CK_GraphCore::get_BarPoint(int bar, plat::Point& out) {
    if (!view_ || !data_) return false;
    const int index = data_->get_FirstIndex() + bar;
    const std::int64_t close = data_->get_Int64Value(index, L"ShouPanJia");
    const std::int64_t time = data_->get_Int64Value(index, L"ShiJian");
    if (close == kEmptyInt64 || time == kEmptyInt64) return false;
    out = view_->get_Point(time, static_cast<double>(close) / std::pow(10.0, data_->get_PriceDigits()));
    return true;
}

bool CK_GraphCore::hit_Bar(int& out, int x, int y) {
    if (!view_ || (x == -1 && y == -1)) return false;
    out = view_->hit_Bar(x, y, true);
    return out >= 0;
}

void CK_GraphCore::Paint(const plat::Rect& update, plat::Canvas& dc) {
    if (close_view_ && !rect_.intersect(update).isEmpty()) {
        close_view_->set_Range(scale_->shown_high, scale_->shown_low);
        close_view_->draw(dc, update);
    }
    if (!view_ || rect_.intersect(update).isEmpty()) return;
    view_->set_Range(scale_->shown_high, scale_->shown_low);
    view_->draw(dc, update);
}

bool CK_GraphCore::export_Data() { return data_ && export_KData(*data_); }

CSelf_GraphCore::CSelf_GraphCore() = default;
CSelf_GraphCore::~CSelf_GraphCore() {
    legend_.reset();
    view_.reset();
    data_.reset();
}

void CSelf_GraphCore::create(plat::Window* host, CK_Data* source) {
    host_ = host;
    data_ = std::make_unique<CSelfGraph_Data>(host, source);
    view_ = std::make_unique<CSelfGraph_View<CSelfGraph_Data>>(data_.get());
    scale_ = std::make_unique<stAxisScale>(make_AxisScale(100, L"", true));
    legend_ = std::make_unique<CGraphLegendControl<CLegend_View>>(host, false);
    legend_->set_Data(data_.get());
}

void CSelf_GraphCore::set_Formula(const std::wstring& name, const std::wstring& group) {
    if (!data_ || name == data_->get_IndexName()) return;
    data_->change_Formula(name, group);
    clear_Bounds(*scale_);
    scale_->name = name;
    legend_->set_Name(name);
}

void CSelf_GraphCore::set_Rect(const plat::Rect& r) {
    rect_ = r;
    if (view_) view_->set_Rect(r.left, r.top, r.right, r.bottom);
    if (legend_) legend_->set_Rect(r);
}

bool CSelf_GraphCore::update_Range() {
    if (!data_) return false;
    clear_Bounds(*scale_);
    if (!data_->compute_Data(DATA_LOADED)) return false;
    legend_->update_Legend();
    double high = 0, low = 0;
    data_->get_ValueRange(high, low);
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
}
