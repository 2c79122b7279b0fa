/*
 * Keeps an overlaid goods' minutes and derives from them a series that follows the main data's
 * minutes. Both a fetch of the own data and a signal from the main data lead to align_Minutes(),
 * which rebuilds the aligned series, the records, the average and the shown range, then announces
 * the change. answer_ keeps the own minutes as the source for the next alignment, while aligned_
 * is what readers are given.
 */
#include "modal_add_time_data.h"

#include <algorithm>

#include "chart_values.h"
#include "datahelpers/qvtime.h"
#include "overlay_alignment.h"

CModalAdd_TimeData::CModalAdd_TimeData(plat::Window* host, CTimeChartData* main)
    : CTimeChartData(host), main_(main), aligned_(std::make_shared<stMinchartFetchData>()) {
    overlay = true;
    if (main_ != nullptr) main_connection_ = main_->connect_DataSignal([this](int code) { on_MainChanged(code); });
}

// The slot captures this, so it must be cut before the object goes; the main data may signal
// later.
CModalAdd_TimeData::~CModalAdd_TimeData() { main_connection_.disconnect(); }

void CModalAdd_TimeData::clear_Data() {
    CTimeChartData::clear_Data();
    // A new object replaces the old one instead of being emptied, so whoever still holds the
    // earlier pointer keeps its minutes.
    if (aligned_) aligned_ = std::make_shared<stMinchartFetchData>();
}

bool CModalAdd_TimeData::fetch_Data(bool request, int mode) {
    if (!CTimeChartData::fetch_Data(request, mode)) return false;
    // Own minutes alone are not enough: without main minutes to align to, the fetch reports false.
    return align_Minutes() > 0;
}

void CModalAdd_TimeData::on_MainChanged(int code) {
    if (code == 5) return;
    align_Minutes();
}

int CModalAdd_TimeData::align_Minutes() {
    const auto main_minutes = main_ != nullptr ? main_->held_Answer() : nullptr;
    int n = 0;
    if (answer_ && !answer_->items.empty() && main_minutes && !main_minutes->items.empty()) {
        const int first = std::clamp(main_->get_FirstIndex(), 0, static_cast<int>(main_minutes->items.size()) - 1);
        const auto v = static_cast<std::uint64_t>(main_minutes->items[first].time);
        // An overlay whose last minute lies before the main's first shown minute has nothing to
        // show.
        if (static_cast<std::uint64_t>(answer_->items.back().time) >= v) {
            auto aligned = std::make_shared<stMinchartFetchData>(*main_minutes);
            // The whole main series is aligned, not just its shown part, so the main's indexes fit
            // the result.
            aligned->items = align_Records(main_minutes->items, 0, main_minutes->items.size() - 1, answer_->items, true);
            aligned->count = static_cast<std::int32_t>(aligned->items.size());
            aligned->last_close = answer_->last_close;
            aligned->high = aligned->low = INT32_MAX;
            aligned_ = aligned;
            n = aligned->count;
        }
    }
    if (n <= 0) {
        // First 0 and last -1 make an empty range.
        first_index_ = 0;
        last_index_ = -1;
        highest_ = lowest_ = kEmptyDouble;
        return 0;
    }
    // The aligned minutes stand on the main's days: one record per main
    // minute, so the main's shown range applies as it is.
    day_ranges_ = main_->day_Ranges();
    records_.clear();
    records_.reserve(aligned_->items.size());
    for (const auto& minute : aligned_->items) append_Record(minute, true);
    if (show_average) {
        // calc_AverageLine() runs while answer_ stands for the aligned series. The own answer must
        // come back afterwards, or the next alignment would start from already aligned minutes.
        const auto own = answer_;
        answer_ = aligned_;
        calc_AverageLine();
        answer_ = own;
    }
    first_index_ = std::clamp(main_->get_FirstIndex(), 0, n - 1);
    // The lower bound keeps last from falling below first. With n at 120, a main range of 100 to
    // 239 would become 100 to 119.
    last_index_ = std::clamp(main_->get_LastIndex(), first_index_, n - 1);
    calc_Range(aligned_);
    send_Change(0);
    return n;
}

std::shared_ptr<stMinchartFetchData> CModalAdd_TimeData::get_ShowMinData() const { return aligned_; }

std::int64_t CModalAdd_TimeData::get_ShowDays() const {
    return main_ != nullptr ? main_->get_ShowDays() : CTimeChartData::get_ShowDays();
}

int CModalAdd_TimeData::get_ElapsedMinutes(std::int64_t hhmm) {
    return main_ != nullptr ? main_->get_ElapsedMinutes(hhmm) : CTimeChartData::get_ElapsedMinutes(hhmm);
}

std::vector<st_OpenInterval> CModalAdd_TimeData::get_OpenIntervals() const {
    return main_ != nullptr ? main_->get_OpenIntervals() : CTimeChartData::get_OpenIntervals();
}

std::int64_t CModalAdd_TimeData::get_Int64Value(int index, const std::wstring& key) const {
    // Without a previous close all keys answer empty, even those that do not use it, such as the
    // time.
    if (!aligned_ || index < 0 || index >= static_cast<int>(aligned_->items.size()) || prev_close_ == kEmptyInt64)
        return kEmptyInt64;
    const auto& m = aligned_->items[index];
    const std::int64_t pc = prev_close_;
    if (key == L"ShiJian") return qvtime_to_time_t(static_cast<qvtime>(m.time));
    if (key == L"ZhangDieFu") return pc == 0 ? kEmptyInt64 : (m.price - pc) / pc;
    if (key == L"ZhangDie") return m.price - pc;
    if (key == L"ZuoShouPanJia") return pc;
    if (key == L"ShouPanJia" || key == L"ZuiXinJia") return m.price;
    if (key == L"ChengJiaoJinE") return m.amount;
    if (key == L"ChengJiaoLiang" || key == L"ChengJiaoZongLiang") return m.volume;
    if (key == L"ChiCangLiang") return m.open_interest;
    if (key == L"DatePos") return main_ != nullptr ? main_->day_Of(m.time) : day_Of(m.time);
    return kEmptyInt64;
}
