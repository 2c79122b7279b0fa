#pragma once
// The time axis of the time-share chart: laid out from the exchange's
// sessions (one day across the strip, several days sharing it) over the
// minute data TData, which answers
//   std::vector<st_OpenInterval> get_OpenIntervals() const;
//   void get_ShowDayRanges(std::vector<st_DayRange>& out) const;  // out unchanged without data
// The cursor time label is off and the grid lines on, as the time-share
// content uses them.
//
// Threads: UI thread only.

#include <cstdint>
#include <vector>

#include "time_axis_labels.h"
#include "x_coordinate.h"

template <class TData>
class CTimeChartXCoordinateMgr : public CX_BasicCoordinate<TData, CTimeChartXCoordinateView> {
public:
    using Base = CX_BasicCoordinate<TData, CTimeChartXCoordinateView>;
    CTimeChartXCoordinateMgr(plat::Window* host, TData* data) : Base(host, data), minute_data_(data) {
        this->label_unit = 6;
        this->cursor_label_on = false;
        this->grid_flags = 1;
    }

    bool calc_Labels() override {
        if (minute_data_ == nullptr) return false;
        std::vector<st_DayRange> days;
        minute_data_->get_ShowDayRanges(days);
        days_shown = static_cast<short>(days.empty() ? 1 : days.size());
        const std::vector<st_OpenInterval> sessions = minute_data_->get_OpenIntervals();
        const stTimeAxisStrip strip{this->axis_rect.left, this->axis_rect.right, this->label_unit};
        if (days_shown == 1)
            build_SingleDayLabels(sessions, strip, this->labels);
        else
            build_MultiDayLabels(sessions, days, strip, this->labels);
        return true;
    }

    std::int64_t get_TimeAt(int x) override {
        if (minute_data_ == nullptr) return INT64_MAX;
        return time_AtColumn(minute_data_->get_OpenIntervals(),
                             {this->axis_rect.left, this->axis_rect.right, this->label_unit}, x);
    }

    short days_shown = 1;

private:
    TData* minute_data_;
};
