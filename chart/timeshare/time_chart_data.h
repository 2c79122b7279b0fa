#pragma once
// The minute data of one time-share graph: the minute records of one goods
// over one to ten trading days, the exchange's open intervals and the
// trading minutes of a day derived from them, the days held, one chart
// record per minute in display units, the previous close and the value
// range (symmetric around the previous close), and a K-line form of the
// minutes for indicator formulas.
//
// Threads: the data API's pull, push and event slots run on its callback
// thread and only post UM_TIMEDATACOMING / UM_TIMECLEARCOMING to the host;
// everything else runs on the UI thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graph_basic_data.h"
#include "time_axis_labels.h"

// One chart minute in display units.
struct st_TimeRecord {
    std::int64_t date = 0;  // date part of the packed time (YYYYMMDD000000000)
    std::int64_t hhmm = 0;  // hour * 100 + minute; each part -1 when unconvertible
    double price = 0;
    double average = 0;
    double lead_value = 0;
    double lead_byte = 0;
    std::int64_t day = 0;  // index of the day range holding the minute
    friend bool operator==(const st_TimeRecord&, const st_TimeRecord&) = default;
};

// One trading minute of a day, in trading order.
struct st_MinuteSlot {
    std::int16_t hhmm = 0;
    bool after_midnight = false;
    std::int16_t start = 0;  // the open interval the slot belongs to
    std::int16_t end = 0;
};

struct TimeShareSourceHooks;

// Start time meaning "the most recent trading days" (3001-01-01 00:00 UTC+8).
inline constexpr std::int64_t kLatestDaysTime = 32535187200;
// get_TimeOfIndex's answer for a position outside the days held.
inline constexpr std::int64_t kInvalidMinuteTime = 30010101000000000;

// Notification codes of fetch_Data.
enum eTimeDataChange : int {
    TIMEDATA_MERGED = 0,
    TIMEDATA_NO_RECORDS = 1,
    TIMEDATA_UNCHANGED = 3,
};

class CTimeChartData : public CGraphBasicData {
public:
    explicit CTimeChartData(plat::Window* host);
    ~CTimeChartData() override;

    void get_PercentRange(float& high, float& low) const override;
    std::int64_t get_Int64Value(int index, const std::wstring& key) const override;

    virtual void change_Stock(std::uint32_t id);
    virtual void clear_Data();
    virtual void on_PullData(const std::vector<std::uint32_t>& ids, eDataType_T type, eTimePeriod_T period, int rows,
                             std::uint64_t first, std::uint64_t last, int count, unsigned tag);
    virtual void on_PushData(const std::vector<std::uint32_t>& ids, eDataType_T type, eTimePeriod_T period, int rows,
                             std::uint64_t first, std::uint64_t last, int count, unsigned tag);
    virtual void on_EventNotice(eEventNoticeType_T type, int value, const wchar_t* text, const std::string& data,
                                unsigned extra);
    // Mode 0 loads whole days, mode 1 appends what came after the last held
    // minute. `request` answers a data announcement (45423).
    virtual bool fetch_Data(bool request, int mode);
    virtual std::int64_t get_ShowDays() const;
    virtual std::shared_ptr<stMinchartFetchData> get_ShowMinData() const;
    virtual int get_ElapsedMinutes(std::int64_t hhmm);
    virtual std::vector<st_OpenInterval> get_OpenIntervals() const { return intervals_; }

    // The value range in display units, made symmetric around the previous close.
    void get_PriceRange(double& high, double& low);
    bool calc_Range(const std::shared_ptr<stMinchartFetchData>& answer);
    void append_Record(const stMinute_T& record, bool at_back);
    std::int64_t get_TimeOfIndex(int x) const;
    int get_IndexOfTime(std::int64_t t) const;
    void get_ShowDayRanges(std::vector<st_DayRange>& out) const;
    int get_ShowRecords(std::vector<st_TimeRecord>& out) const;
    std::uint16_t get_DayOfShownIndex(int shown) const;
    bool is_LeadLineShown() const;
    std::shared_ptr<stKchartFetchData> get_KData();

    // Settings of the owner.
    void set_RequestedDays(int days) { requested_days_ = days < 1 ? 1 : (days > 10 ? 10 : days); }
    int get_RequestedDays() const { return requested_days_; }
    void set_StartTime(std::int64_t t) { start_time_ = t; }
    std::int64_t get_StartTime() const { return start_time_; }
    std::int64_t get_PrevClose() const { return prev_close_; }
    void set_PrevClose(std::int64_t pc) { prev_close_ = pc; }
    std::size_t day_RangeCount() const { return day_ranges_.size(); }
    const std::vector<st_MinuteSlot>& minute_Slots() const { return slots_; }
    int minutes_PerDay() const { return minutes_per_day_; }
    std::shared_ptr<stMinchartFetchData> held_Answer() const { return answer_; }
    const std::vector<st_TimeRecord>& chart_Records() const { return records_; }
    // Index of the day range holding t; the range count when none does.
    std::int64_t day_Of(std::int64_t t) const;
    const std::vector<st_DayRange>& day_Ranges() const { return day_ranges_; }
    double range_High() const { return highest_; }
    double range_Low() const { return lowest_; }

    bool show_average = true;
    bool show_sticks = false;
    bool overlay = false;

protected:
    void load_OpenIntervals();
    void build_MinuteSlots();
    bool is_NewDay(std::uint64_t previous, std::uint64_t time) const;
    void extend_DayRanges(std::uint64_t& previous, std::uint64_t time);
    void ensure_TodayRange();
    void update_ShowRange();
    void calc_AverageLine();
    // Rebuilds the chart records from all held minute records.
    void rebuild_Records();

    std::vector<st_TimeRecord> records_;
    std::int64_t prev_close_;
    std::shared_ptr<stMinchartFetchData> answer_;
    std::shared_ptr<stKchartFetchData> kdata_;
    boost::signals2::connection notice_connection_;
    int requested_days_ = 1;
    std::atomic<std::int64_t> start_time_{kLatestDaysTime};  // read by the push slot
    // Asked for every shown minute of every line at each paint: one entry
    // an hhmm, -1 until worked out.
    std::vector<int> elapsed_cache_ = std::vector<int>(2400, -1);
    std::vector<st_MinuteSlot> slots_;
    bool night_session_ = false;  // a slot lies after midnight (read for every held minute on each arrival)
    std::vector<st_OpenInterval> intervals_;
    int minutes_per_day_ = 0;
    std::vector<st_DayRange> day_ranges_;
};

// Receivers of UM_TIMEDATACOMING compare goods ids on their low 16 bits:
// the message carries only those.
inline bool is_MinuteMessageFor(std::intptr_t lparam, std::uint32_t id) {
    return (static_cast<std::uint32_t>(lparam) & 0xFFFF) == (id & 0xFFFF);
}

// What minute data answers an indicator run over it (its minutes as bars,
// the minute of a time, the minute slots held), for indicator data built
// over a CTimeChartData; a source of another class answers nothing.
TimeShareSourceHooks minute_SourceHooks();
