#pragma once
// An overlaid goods on a time-share chart: its own minutes (the
// CTimeChartData it is) and a second series aligned minute for minute to
// the main data's minutes, drawn by the overlay's view. Trading hours, days
// shown and minute positions are the main goods', so both lines share the
// x axis. It realigns on every change of the main data.
//
// Threads: UI thread; the relay slots as in CTimeChartData.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "time_chart_data.h"

class CModalAdd_TimeData : public CTimeChartData {
public:
    CModalAdd_TimeData(plat::Window* host, CTimeChartData* main);
    ~CModalAdd_TimeData() override;

    void clear_Data() override;
    bool fetch_Data(bool request, int mode) override;
    std::shared_ptr<stMinchartFetchData> get_ShowMinData() const override;
    std::int64_t get_ShowDays() const override;
    int get_ElapsedMinutes(std::int64_t hhmm) override;
    std::vector<st_OpenInterval> get_OpenIntervals() const override;
    std::int64_t get_Int64Value(int index, const std::wstring& key) const override;

    void on_MainChanged(int code);
    // Aligns the own minutes to the main's; the number of aligned minutes.
    int align_Minutes();
    std::shared_ptr<stMinchartFetchData> aligned_Data() const { return aligned_; }
    CTimeChartData* main_Data() const { return main_; }

private:
    CTimeChartData* main_;
    std::shared_ptr<stMinchartFetchData> aligned_;
    boost::signals2::connection main_connection_;
};
