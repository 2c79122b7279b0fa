/*
 * Keeps an overlaid goods' bars matched one for one to the bars the main chart shows. A signal
 * from the main data leads to align_Bars, which builds aligned_, then to show_Aligned, which sets
 * the index and price range, and then to a change signal of its own. If the own bars start too
 * late, align_Bars asks fetch_Data for an older page, and fetch_Data aligns again after loading.
 * Values for drawing are read from aligned_, while bars_ holds the goods' own series.
 */
#include "modal_add_data.h"

#include "chart_values.h"
#include "datahelpers/qvtime.h"
#include "overlay_alignment.h"

CModalAdd_Data::CModalAdd_Data(plat::Window* host, CK_Data* main) : CK_Data(host, false), main_(main) {
    no_mine_ = true;
    if (main_ != nullptr) main_connection_ = main_->connect_DataSignal([this](int code) { on_MainChanged(code); });
}

// The slot captures this, so it must be cut off before the object goes away.
CModalAdd_Data::~CModalAdd_Data() { main_connection_.disconnect(); }

void CModalAdd_Data::reset_Data() {
    CK_Data::reset_Data();
    // Forgets the paging mark, or a new series whose oldest bar has the same time would not be
    // paged back.
    last_page_time_ = -1;
    // Puts a new empty series in place instead of clearing the old one, which a caller of
    // get_FetchData may still hold.
    if (aligned_) aligned_ = std::make_shared<stKchartFetchData>();
}

void CModalAdd_Data::change_Stock(std::uint32_t id) {
    if (id == stock_id_) return;
    // Has to come first, while stock_id_ still names the old goods; add_Attend follows once the
    // new id is set.
    release_Attend();
    reset_Data();
    referenced_goods_ = false;
    CGraphBasicData::set_StockId(id, 0);
    add_Attend();
}

int CModalAdd_Data::align_Bars() {
    if (!bars_ || bars_->items.empty() || main_ == nullptr) return 0;
    const auto mainBars = main_->get_FetchData();
    if (!mainBars || mainBars->items.empty()) return 0;
    const int b = main_->get_FirstIndex();
    const int d = main_->get_LastIndex();
    if (b < 0 || d < b) return 0;
    // v is the time of the first shown main bar, u and w the times of the oldest and newest own
    // bars.
    const std::int64_t v = main_->get_Int64Value(b, L"ShiJian");
    const std::int64_t u = time_Of(0);
    const std::int64_t w = time_Of(static_cast<int>(bars_->items.size()) - 1);
    if (w < v) return 0;  // the goods end before the shown range
    // Aligns when the own bars reach back to the shown start, or when fetch_begin is set, in which
    // case fillers cover the bars before the goods' first one.
    if (u <= v || bars_->fetch_begin) {
        auto aligned = std::make_shared<stKchartFetchData>();
        aligned->items = align_Records(mainBars->items, static_cast<std::size_t>(b), static_cast<std::size_t>(d),
                                       bars_->items, false);
        aligned->count = static_cast<std::int32_t>(aligned->items.size());
        aligned_ = aligned;
        return aligned->count;
    }
    // Older history exists: page back until the shown range is reached.
    if (u == last_page_time_) return 0;
    last_page_time_ = u;
    // A kind other than 0 makes a failed fetch_Data keep the range of the existing aligned bars
    // and send no signal.
    request_.kind = 1;
    first_index_ = 0;
    fetch_Data(u, true, 900, false);
    return 0;
}

void CModalAdd_Data::show_Aligned(int n) {
    first_index_ = 0;
    // The range 0 to -1 stands for "nothing shown"; aligned_ itself is left alone.
    if (n < 1 || !aligned_) {
        last_index_ = -1;
        highest_ = lowest_ = kEmptyDouble;
        return;
    }
    last_index_ = static_cast<int>(aligned_->items.size()) - 1;
    calc_Range(first_index_, last_index_);
}

bool CModalAdd_Data::fetch_Data(std::int64_t time, bool older, int count, bool push) {
    request_.time = time;
    // The sign carries the direction: 900 with older set becomes -900.
    request_.count = std::abs(count) * (older ? -1 : 1);
    request_.older = older;
    if (load(request_.time, request_.count, push, Merge::ByTime) < 1) {
        first_index_ = 0;
        // An empty first load is still announced with DATA_LOADED, a failed older page is not.
        if (request_.kind != 0) {
            last_index_ = aligned_ ? static_cast<int>(aligned_->items.size()) - 1 : -1;
            calc_Range(first_index_, last_index_);
            return false;
        }
        highest_ = lowest_ = kEmptyDouble;
        last_index_ = -1;
        send_Change(DATA_LOADED);
        return false;
    }
    // Copied first because align_Bars may set request_.kind to 1 while it pages back.
    const int kind = request_.kind;
    show_Aligned(align_Bars());
    send_Change(kind);
    return true;
}

void CModalAdd_Data::on_MainChanged(int code) {
    if (code == DATA_REFRESHED) return;  // the overlay's own push message refreshes it
    // The bar count is taken over before aligning, so the signal below finds both up to date.
    if (code == DATA_RANGE_CHANGED || code == DATA_VALUES_ONLY) set_ShowCount(main_->get_ShowCount());
    show_Aligned(align_Bars());
    send_Change(code);
}

bool CModalAdd_Data::refresh_Overlay() {
    // Without own bars there is nothing to refresh, which counts as success.
    if (!bars_) return true;
    const std::int64_t t = time_Of(static_cast<int>(bars_->items.size()) - 1);
    if (t < 0 || t == kEmptyInt64) return false;
    if (load(t, 1000, true, Merge::ByTime) < 1) return false;
    // The old alignment is dropped before the main data is checked, so a false return below leaves
    // an empty series.
    aligned_ = std::make_shared<stKchartFetchData>();
    const auto mainBars = main_ ? main_->get_FetchData() : nullptr;
    if (!mainBars || mainBars->items.empty()) return false;
    const int b = main_->get_FirstIndex();
    const int d = main_->get_LastIndex();
    if (b >= 0 && d >= b)
        aligned_->items = align_Records(mainBars->items, static_cast<std::size_t>(b), static_cast<std::size_t>(d),
                                        bars_->items, false);
    aligned_->count = static_cast<std::int32_t>(aligned_->items.size());
    show_Aligned(aligned_->count);
    send_Change(DATA_REFRESHED);
    return true;
}

// Skips fillers because they carry the values of a different bar.
int CModalAdd_Data::first_RealRecord() const {
    if (!aligned_) return -1;
    for (int i = first_index_; i <= last_index_ && i < static_cast<int>(aligned_->items.size()); ++i)
        if (i >= 0 && aligned_->items[static_cast<std::size_t>(i)].time != kFillerBarTime) return i;
    return -1;
}

// Gives the range relative to the first real bar's close: close 1000, highest 1100 and lowest 950
// give 0.1 and -0.05. Both results stay empty when there is no usable close; a zero close would
// divide by zero.
void CModalAdd_Data::get_PercentRange(float& highest, float& lowest) const {
    highest = lowest = kEmptyFloat;
    const int i = first_RealRecord();
    if (i < 0 || is_EmptyValue(highest_)) return;
    const std::int64_t close = bar_Value(aligned_.get(), i, L"ShouPanJia");
    if (close == kEmptyPrice32 || close == 0) return;
    const double c = static_cast<double>(close);
    highest = static_cast<float>((highest_ - c) / c);
    lowest = static_cast<float>((lowest_ - c) / c);
}

double CModalAdd_Data::get_BasePrice() const {
    const int i = first_RealRecord();
    if (i < 0) return kEmptyDouble;
    const std::int64_t close = bar_Value(aligned_.get(), i, L"ShouPanJia");
    if (close == kEmptyInt64 || close == kEmptyPrice32) return kEmptyDouble;
    // Stored closes are scaled whole numbers: 1234 with a scale of 100 is 12.34.
    return static_cast<double>(close) / price_ScaleOf(get_PriceDigits());
}

// The index counts aligned records, so it does not fit the goods' own bars.
std::int64_t CModalAdd_Data::get_Int64Value(int index, const std::wstring& key) const {
    return bar_Value(aligned_.get(), index, key);
}
