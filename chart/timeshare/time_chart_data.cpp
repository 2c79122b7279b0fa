/*
 * Keeps the minute records of one commodity for a time-share chart and derives from them what the
 * graphs draw. Arriving data does not touch the state directly: the callbacks post a message to
 * the host window, and fetch_Data does the merging into answer_. From there the order matters,
 * since day ranges come from the session slots, records take their day from the day ranges, the
 * shown index range needs both, and the value range runs over the shown indexes. records_ runs
 * parallel to answer_->items, so whatever adds to or drops from one must do the same to the other.
 */
#include "time_chart_data.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "chart_data_api.h"
#include "chart_values.h"
#include "datahelpers/qvtime.h"
#include "self_graph_data.h"
#include "small_helpers.h"
#include "timeshare_messages.h"
#include "trade_minutes.h"
#include "ui/message.h"
#include "ui/window.h"

namespace {

// Times are packed decimal digits with the date above nine digits of clock time. For
// 20240105093100000, datePart gives 20240105000000000 and hhmmOf gives 931.
constexpr std::int64_t kDateUnit = 1000000000;
constexpr std::int64_t kHhmmUnit = 100000;

std::int64_t datePart(std::int64_t t) { return t / kDateUnit * kDateUnit; }
std::int64_t hhmmOf(std::int64_t t) { return (t % kDateUnit) / kHhmmUnit; }

// hhmm of a time's minute index against its own day, the index as
// qvtime_to_min_index(t, t) makes it (no days back), read from the packed
// digits without its two calendar conversions: every held minute is read on
// each arrival.
int hhmmOfMinuteIndex(std::uint64_t t) {
    // For 09:31 the index is 571 << 5 = 18272, which reads back as 931. The latest minute, 23:59,
    // gives 46048 and so still fits the 16 bits.
    const auto hour = static_cast<std::uint32_t>((t / 10000000) % 100);
    const auto minute = static_cast<std::uint32_t>((t / 100000) % 100);
    const int index = static_cast<std::uint16_t>((hour * 60 + minute) << 5);
    return index / 32 / 60 * 100 + index / 32 % 60;
}

double scaleOf(int digits) { return std::pow(10.0, digits); }

// A value truncated to 32 bits; outside that range the lowest int.
std::int64_t clamp32(double v) {
    // Written as a negated range test so that NaN, which fails both comparisons, also ends up as
    // INT_MIN instead of reaching the cast.
    if (!(v >= static_cast<double>(INT_MIN) && v <= static_cast<double>(INT_MAX))) return INT_MIN;
    return static_cast<std::int32_t>(v);
}

stTradeHours hoursOf(const st_OpenInterval& interval) { return {interval.start, interval.end}; }

}  // namespace

// Hooks this object into the minute signals of the data service; a register function that is not
// set is skipped. The lambdas hold a bare this, which is why the destructor has to disconnect
// them. Until a close arrives, prev_close_ holds kEmptyInt64, and the range methods test for that.
CTimeChartData::CTimeChartData(plat::Window* host) : CGraphBasicData(host), prev_close_(kEmptyInt64) {
    period_ = PERIOD_TIMESHARE;
    show_count_ = 240;
    const auto& api = chartDataApi();
    if (api.pullRegister)
        pull_connection_ =
            api.pullRegister(DATATYPE_MINUTE, [this](const std::vector<std::uint32_t>& ids, eDataType_T type,
                                                     eTimePeriod_T period, int rows, std::uint64_t first,
                                                     std::uint64_t last, int count, unsigned tag) {
                on_PullData(ids, type, period, rows, first, last, count, tag);
            });
    if (api.pushRegister)
        push_connection_ =
            api.pushRegister(DATATYPE_MINUTE, [this](const std::vector<std::uint32_t>& ids, eDataType_T type,
                                                     eTimePeriod_T period, int rows, std::uint64_t first,
                                                     std::uint64_t last, int count, unsigned tag) {
                on_PushData(ids, type, period, rows, first, last, count, tag);
            });
    if (api.eventNoticeRegister)
        notice_connection_ = api.eventNoticeRegister(
            [this](eEventNoticeType_T type, int value, const wchar_t* text, const std::string& data, unsigned extra) {
                on_EventNotice(type, value, text, data, extra);
            });
}

// Disconnects under the signal lock, because the callbacks point at this object, and then gives
// back the attention to the commodity that change_Stock took.
CTimeChartData::~CTimeChartData() {
    ChartSignalLock lock;
    pull_connection_.disconnect();
    push_connection_.disconnect();
    notice_connection_.disconnect();
    if (chartDataApi().attendRelease) chartDataApi().attendRelease(stock_id_, DATATYPE_MINUTE, PERIOD_TIMESHARE);
}

// Moves the subscription to another commodity, one release for one add, so the counts stay
// balanced with the release in the destructor. The previous close and the cached elapsed minutes
// belong to the old commodity and its sessions and are reset. The sessions are loaded after
// set_StockId because they are looked up through commodity_.
void CTimeChartData::change_Stock(std::uint32_t id) {
    if (id == stock_id_) return;
    prev_close_ = kEmptyInt64;
    const auto& api = chartDataApi();
    if (api.attendRelease) api.attendRelease(stock_id_, DATATYPE_MINUTE, PERIOD_TIMESHARE);
    if (api.attendAddRef) api.attendAddRef(id, DATATYPE_MINUTE, PERIOD_TIMESHARE);
    CGraphBasicData::set_StockId(id, 0);
    elapsed_cache_.assign(elapsed_cache_.size(), -1);
    load_OpenIntervals();
}

void CTimeChartData::load_OpenIntervals() {
    intervals_.clear();
    const auto& fetch = chartDataApi().fetchExchangeInfo;
    const auto info = fetch && commodity_ ? fetch(commodity_->exchange) : nullptr;
    if (!info) return;
    const int n = std::min(info->interval_count, stExchangeInfo::kMaxSessions);
    for (int i = 0; i < n; ++i) {
        // The exchange gives session bounds as minutes since midnight; the chart works with hhmm,
        // so 570 becomes 930 and 900 becomes 1500.
        const auto hhmm = [](int minutes) { return static_cast<std::int16_t>(minutes / 60 * 100 + minutes % 60); };
        intervals_.push_back({hhmm(info->open_begin[i]), hhmm(info->open_end[i]), 0});
    }
    build_MinuteSlots();
}

// Lists the trading minutes of one day in session order, which makes the position in slots_ the
// minute's x index within the day. The end minute gets no slot: 930 to 1130 yields 930 up to 1129.
// Once the clock has wrapped past midnight, the flag stays set for the later sessions too, so
// after a night session from 2100 to 230 the slots from 900 on also count as the following date.
void CTimeChartData::build_MinuteSlots() {
    minutes_per_day_ = trade_MinutesOf(intervals_);
    slots_.clear();
    bool after_midnight = false;
    for (const auto& interval : intervals_) {
        int b = interval.start;
        int previous = 0;
        // A malformed interval (an end that is no clock time) must not loop forever.
        for (int guard = 0; guard < 24 * 60 + 1; ++guard) {
            if (b == interval.end) break;
            // Stepping hhmm by one passes through values that are no clock time: 959 goes to 960,
            // which becomes 1000, and 2359 goes to 2360, then 2400, then 0. The end is tested
            // again afterwards, because an end of 1000 is first met here.
            if (b % 100 == 60) b = (b / 100 + 1) * 100;
            if (b / 100 == 24) b = b % 100;
            if (b < previous) after_midnight = true;
            if (b == interval.end) break;
            slots_.push_back({static_cast<std::int16_t>(b), after_midnight, interval.start, interval.end});
            previous = b;
            ++b;
        }
    }
    night_session_ = std::any_of(slots_.begin(), slots_.end(), [](const st_MinuteSlot& m) { return m.after_midnight; });
}

// Drops the held minutes and what was derived from them, but keeps prev_close_, so a price range
// can still be made before new minutes arrive. A last index below the first one means that nothing
// is shown. answer_ is replaced and not emptied, so a reference into the old one must not be kept
// across this call.
void CTimeChartData::clear_Data() {
    highest_ = lowest_ = kEmptyDouble;
    records_.clear();
    first_index_ = 0;
    last_index_ = -1;
    answer_ = std::make_shared<stMinchartFetchData>();
    answer_->time = answer_->begin_time = answer_->end_time = static_cast<std::int64_t>(kQvtimeUnset);
    day_ranges_.clear();
}

// Filters for this commodity and period, then posts to the host window instead of merging here.
// The first parameter tells whether rows came; the second packs the period into the high word and
// the low 16 bits of the commodity id into the low word.
void CTimeChartData::on_PullData(const std::vector<std::uint32_t>& ids, eDataType_T, eTimePeriod_T period, int rows,
                                 std::uint64_t, std::uint64_t, int, unsigned) {
    if (host_handle_ == 0 || period != period_ || ids.empty() || ids.front() != stock_id_) return;
    const auto lparam = static_cast<plat::LParam>(((static_cast<std::uint32_t>(period) & 0xFFFF) << 16) |
                                                  (ids.front() & 0xFFFF));
    plat::post(host_handle_, UM_TIMEDATACOMING, rows > 0 ? 0x10000 : 0, lparam);
}

void CTimeChartData::on_PushData(const std::vector<std::uint32_t>& ids, eDataType_T type, eTimePeriod_T period,
                                 int rows, std::uint64_t first, std::uint64_t last, int count, unsigned tag) {
    // A historical day on screen does not follow the live minutes.
    if (start_time_ != kLatestDaysTime) return;
    // The qualified name calls this class's own handler even if a derived class overrides it.
    CTimeChartData::on_PullData(ids, type, period, rows, first, last, count, tag);
}

void CTimeChartData::on_EventNotice(eEventNoticeType_T type, int, const wchar_t*, const std::string&, unsigned) {
    if (type == 0 && host_handle_ != 0) plat::post(host_handle_, UM_TIMECLEARCOMING, 1, 0);
}

// Decides from clock times alone, not dates, whether a minute opens a new trading day, so minutes
// must come in time order. In a plain day session a step back does it: 1500 followed by 930. With
// a night session of 2100 to 230 and a day session up to 1500, the steps 2359 to 0 and 230 to 900
// stay in the same day, while 1500 to 2100 starts the next. There a repeated minute also falls
// through to true, so callers must not feed one twice.
bool CTimeChartData::is_NewDay(std::uint64_t previous, std::uint64_t time) const {
    if (slots_.empty()) return false;
    if (previous == 0) return true;
    const int p = hhmmOfMinuteIndex(previous);
    const int c = hhmmOfMinuteIndex(time);
    const int s = slots_.front().start;
    const int t = slots_.back().end;
    if (!night_session_) return p <= t && c >= s && c < p;
    if (s <= p && p <= 2359 && s <= c && c <= 2359 && p < c) return false;
    if (0 <= p && p <= t && 0 <= c && c <= t && p < c) return false;
    if (s <= p && p <= 2359 && 0 <= c && c <= t) return false;
    return true;
}

// Starts a new day range or stretches the last one to this minute. The caller carries previous
// from call to call and starts it at 0, which forces the first range open. Without session slots
// no range is made.
void CTimeChartData::extend_DayRanges(std::uint64_t& previous, std::uint64_t time) {
    const auto t = static_cast<std::int64_t>(time);
    if (is_NewDay(previous, time))
        day_ranges_.push_back({t, t});
    else if (!day_ranges_.empty())
        day_ranges_.back().last = t;
    previous = time;
}

// Gives an empty chart one day to lay its axis on. If the sessions start later on the clock than
// they end, as with 2100 to 1500, the day begins on yesterday's date, hence the 86400 seconds
// taken off.
void CTimeChartData::ensure_TodayRange() {
    if (slots_.empty() || !day_ranges_.empty()) return;
    const std::int64_t now = datahelpers::nowSeconds();
    const std::int64_t s = slots_.front().start;
    const std::int64_t t = slots_.back().end;
    const std::int64_t begin = s > t ? now - 86400 : now;
    const auto first = datePart(static_cast<std::int64_t>(time_t_to_qvtime(begin))) + s * kHhmmUnit;
    const auto last = datePart(static_cast<std::int64_t>(time_t_to_qvtime(now))) + t * kHhmmUnit;
    day_ranges_.push_back({first, last});
}

// Brings the held minutes up to date, derives everything again and reports the change. Mode 1 asks
// for what follows the last held minute and appends it; other modes load the requested days.
// Returns false if there is no answer object or the service gives nothing, and true for an answer
// without minutes.
bool CTimeChartData::fetch_Data(bool request, int mode) {
    if (!answer_) return false;
    const int d = requested_days_;
    std::int64_t fetch_time = start_time_;
    int days = -d;
    if (mode != 1) {
        // Enough days are already held, so switching to fewer days just recomputes the shown part
        // without a fetch. With too few, the held minutes are dropped and the whole span is
        // fetched anew.
        if (!day_ranges_.empty() && !answer_->items.empty()) {
            if (static_cast<int>(day_ranges_.size()) < d) {
                clear_Data();
            } else {
                if (answer_->last_close > 0) prev_close_ = answer_->last_close;
                update_ShowRange();
                calc_Range(answer_);
                send_Change(TIMEDATA_UNCHANGED);
                return true;
            }
        }
    } else {
        days = 1;
        // Starts at the last held minute, not after it, so that minute comes again with its newer
        // values and is replaced in the merge below.
        if (!answer_->items.empty()) fetch_time = qvtime_to_time_t(static_cast<qvtime>(answer_->items.back().time));
    }

    const auto& fetch = chartDataApi().fetchMinchart2;
    const auto owner = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(this));
    const bool single_day = start_time_ != kLatestDaysTime && d == 1;
    const auto got = fetch ? fetch(stock_id_, fetch_time, days, request, owner, single_day) : nullptr;
    if (!got) {
        ensure_TodayRange();
        send_Change(TIMEDATA_UNCHANGED);
        return false;
    }

    if (got->last_close > 0) {
        // A close that comes without minutes, or with minutes that do not end today, is taken just
        // when no usable close is held yet. Otherwise an older answer could overwrite the current
        // one.
        bool take = true;
        if (got->items.empty() ||
            datePart(got->items.back().time) !=
                datePart(static_cast<std::int64_t>(time_t_to_qvtime(datahelpers::nowSeconds()))))
            take = !(prev_close_ > 0 && prev_close_ != kEmptyInt64);
        if (take) {
            prev_close_ = got->last_close;
            answer_->last_close = got->last_close;
        }
    }

    if (got->items.empty()) {
        if (prev_close_ > 0 && prev_close_ != kEmptyInt64) calc_Range(answer_);
        ensure_TodayRange();
        send_Change(TIMEDATA_NO_RECORDS);
        return true;
    }

    // INT_MAX marks a missing high or low, and a low of 0 counts as not set. Without these tests a
    // missing value would become the extreme of the day.
    if (got->high != INT_MAX && (answer_->high == INT_MAX || got->high > answer_->high)) answer_->high = got->high;
    if (got->low != INT_MAX && got->low > 0 && (answer_->low == 0 || answer_->low >= got->low))
        answer_->low = got->low;

    auto& held = answer_->items;
    std::uint64_t previous = 0;
    if (mode == 1) {
        // The overlapping minute is removed from both lists, which keeps them parallel and stops
        // it from being counted twice.
        if (!held.empty() && held.back().time == got->items.front().time) {
            held.pop_back();
            if (!records_.empty()) records_.pop_back();
        }
        // The ranges are rebuilt from the first held minute, and previous then carries on into the
        // new minutes, so the day test at the seam sees the true predecessor.
        day_ranges_.clear();
        for (const auto& record : held) extend_DayRanges(previous, static_cast<std::uint64_t>(record.time));
    } else {
        if (!held.empty() && held.front().time == got->items.front().time) {
            held.pop_front();
            if (!records_.empty()) records_.erase(records_.begin());
        }
        day_ranges_.clear();
    }
    for (const auto& record : got->items) {
        held.push_back(record);
        // The range has to cover this minute before append_Record runs, because that asks day_Of
        // for the day number.
        extend_DayRanges(previous, static_cast<std::uint64_t>(record.time));
        append_Record(record, true);
    }
    answer_->count = static_cast<std::int32_t>(held.size());
    if (mode != 1) ensure_TodayRange();

    if (static_cast<std::uint64_t>(got->end_time) > static_cast<std::uint64_t>(answer_->end_time))
        answer_->end_time = got->end_time;

    // The order is fixed: the average uses the records' days, calc_Range runs over the indexes set
    // by update_ShowRange, and the listeners are told last, when all of it agrees.
    if (show_average) calc_AverageLine();
    update_ShowRange();
    calc_Range(answer_);
    send_Change(TIMEDATA_MERGED);
    return true;
}

// Position of the held day that contains the time, counted from the oldest as 0. A time in none of
// them gives the number of ranges, one past the last day.
std::int64_t CTimeChartData::day_Of(std::int64_t t) const {
    std::int64_t n = 0;
    for (const auto& range : day_ranges_) {
        if (range.first <= t && t <= range.last) return n;
        ++n;
    }
    return n;
}

// Turns the integer values into real ones by the price digits: with 2 digits a price of 12345
// becomes 123.45. The day number is fixed here from the ranges as they stand now.
void CTimeChartData::append_Record(const stMinute_T& record, bool at_back) {
    const double scale = scaleOf(get_PriceDigits());
    st_TimeRecord r;
    r.date = datePart(record.time);
    r.hhmm = hhmmOf(record.time);
    r.price = record.price / scale;
    r.average = record.average / scale;
    r.lead_value = record.index_lead / scale;
    r.lead_byte = record.red_green;
    r.day = day_Of(record.time);
    if (at_back)
        records_.push_back(r);
    else
        records_.insert(records_.begin(), r);
}

// Makes the records again from the held minutes and the present day ranges. The averages are then
// the delivered ones until calc_AverageLine runs again.
void CTimeChartData::rebuild_Records() {
    records_.clear();
    if (!answer_) return;
    records_.reserve(answer_->items.size());
    for (const auto& record : answer_->items) append_Record(record, true);
}

// Sets which records are shown, namely those of the latest requested days. With 3 days held and 1
// requested, from_day is 2 and the first record of day 2 starts the range. If no held record is
// that recent, the first index goes past the last one, which the readers take as empty.
void CTimeChartData::update_ShowRange() {
    const int n = static_cast<int>(records_.size());
    if (!answer_ || answer_->count == 0) {
        first_index_ = 0;
        last_index_ = -1;
        return;
    }
    last_index_ = n > 0 ? n - 1 : 0;
    first_index_ = 0;
    if (requested_days_ >= static_cast<int>(day_ranges_.size())) return;
    const auto from_day = static_cast<std::int64_t>(day_ranges_.size()) - requested_days_;
    for (int i = 0; i < n; ++i)
        if (records_[i].day >= from_day) {
            first_index_ = i;
            return;
        }
    first_index_ = n;
}

// Replaces the delivered averages with running ones, the traded value divided by the volume since
// the start of the day. Kind 22 keeps what was delivered. Kind 14 weights the price by volume
// instead of using the amount: prices 1000 and 1010 with volumes 10 and 30 at 2 digits give 40300
// / 40 / 100 = 10.075. Kind 10 also divides by the volume unit.
void CTimeChartData::calc_AverageLine() {
    if (!show_average || !answer_ || !commodity_) return;
    const int kind = commodity_->type;
    if (kind == 22) return;
    const double scale = scaleOf(get_PriceDigits());
    const double unit = get_VolumeUnit();
    const std::size_t n = std::min(records_.size(), answer_->items.size());
    double sum_value = 0;
    double sum_volume = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& minute = answer_->items[i];
        sum_volume += static_cast<double>(minute.volume);
        if (kind == 14)
            sum_value += static_cast<double>(minute.price) * static_cast<double>(minute.volume);
        else
            sum_value += static_cast<double>(minute.amount);
        // No volume yet: the average is the price itself.
        if (sum_volume <= 0)
            records_[i].average = records_[i].price;
        else if (kind == 14)
            records_[i].average = sum_value / sum_volume / scale;
        else if (kind == 10)
            records_[i].average = sum_value / (unit * sum_volume);
        else
            records_[i].average = sum_value / sum_volume;
        // The sums start over after the last minute of a day, so that a day's average does not
        // carry the trades of the day before.
        if (i + 1 < n && records_[i].day != records_[i + 1].day) sum_value = sum_volume = 0;
    }
}

// Finds the highest and lowest value of the shown minutes, in integer price units and not in real
// prices, and then refills the bars of get_KData from all held minutes. Returns false without an
// answer or when no shown value fits 32 bits.
bool CTimeChartData::calc_Range(const std::shared_ptr<stMinchartFetchData>& answer) {
    highest_ = lowest_ = kEmptyDouble;
    if (!answer) return false;
    bool result = true;
    bool empty = false;
    if (last_index_ < first_index_) {
        // Zero for both is the sign for "no minutes shown"; get_PriceRange answers it with a band
        // around the previous close.
        highest_ = lowest_ = 0;
    } else {
        const int kind = commodity_ ? commodity_->type : 0;
        const double scale = scaleOf(get_PriceDigits());
        const double unit = get_VolumeUnit();
        const bool lead = is_LeadLineShown();
        std::int64_t max = 0, min = 0;
        double sum_value = 0, sum_volume = 0;
        const auto widen = [&](double v) {
            const auto x = clamp32(v);
            max = std::max(max, x);
            min = std::min(min, x);
        };
        const int last = std::min(last_index_, static_cast<int>(answer->items.size()) - 1);
        for (int i = first_index_; i <= last; ++i) {
            const auto& m = answer->items[i];
            if (show_average) {
                sum_volume += static_cast<double>(m.volume);
                sum_value +=
                    kind == 14 ? static_cast<double>(m.price) * static_cast<double>(m.volume) : static_cast<double>(m.amount);
                double average;
                if (kind == 22)
                    average = m.average;
                else if (sum_volume <= 0)
                    average = m.price;
                else if (kind == 14)
                    average = sum_value / sum_volume;
                else if (kind == 10)
                    average = sum_value / (unit * sum_volume) * scale;
                else
                    average = sum_value / sum_volume * scale;
                widen(average);
            }
            const double lead_value = static_cast<double>(m.index_lead);
            if (lead) widen(lead_value);
            if (i == first_index_) {
                // The first price replaces the starting zeros, which would otherwise hold the
                // minimum at 0. It also replaces what widen did in this pass, so the lead value is
                // put in again.
                max = min = clamp32(m.price);
                if (lead) {
                    min = std::min(min, clamp32(lead_value));
                    max = std::max(max, clamp32(lead_value));
                }
            } else {
                widen(m.price);
            }
        }
        if (max == INT_MIN && min == INT_MIN) {
            result = false;
            empty = true;
        } else {
            highest_ = static_cast<double>(max);
            lowest_ = static_cast<double>(min);
        }
    }
    if (!empty) {
        if (highest_ == kEmptyDouble && lowest_ == kEmptyDouble && prev_close_ != kEmptyInt64)
            highest_ = lowest_ = static_cast<double>(prev_close_);
        // The high and low delivered with the data can lie outside the minute prices, so they
        // widen the range. Their missing marks are left out.
        if (answer->high != INT_MAX && highest_ != kEmptyDouble) highest_ = std::max(highest_, double(answer->high));
        if (answer->low != INT_MAX && answer->low > 0) lowest_ = std::min(lowest_, double(answer->low));
    }
    // The minutes are also kept as bars whose four prices are all the minute's price. The object
    // is refilled in place, so holders of the pointer see the new bars, and a bar has the same
    // index as its minute in answer_->items.
    if (!kdata_) kdata_ = std::make_shared<stKchartFetchData>();
    kdata_->items.clear();
    kdata_->count = 0;
    for (const auto& m : answer->items) {
        stHistory_T bar;
        bar.time = static_cast<std::uint64_t>(m.time);
        bar.open = bar.high = bar.low = bar.close = m.price;
        bar.amount = m.amount;
        bar.volume = m.volume;
        bar.open_interest = m.open_interest;
        bar.last_close = INT_MAX;
        kdata_->items.push_back(bar);
    }
    kdata_->count = static_cast<std::int32_t>(kdata_->items.size());
    return result;
}

// Gives the axis range in real prices, symmetric about the previous close, and stores the widened
// range in the object. A second call changes nothing more. Without a usable close, high and low
// may be left untouched, so the caller should preset them.
void CTimeChartData::get_PriceRange(double& high, double& low) {
    if (highest_ == kEmptyDouble || lowest_ == kEmptyDouble) {
        high = low = kEmptyDouble;
    }
    const std::int64_t pc = prev_close_;
    if (pc <= 0 || pc == kEmptyInt64) return;
    const double scale = scaleOf(get_PriceDigits());
    if (highest_ == 0 && lowest_ == 0) {
        // With no minutes to go by, the band is 10 percent each way, or 5 percent for limit kind
        // 2: a close of 1000 at 2 digits gives 11.00 and 9.00, or 10.50 and 9.50.
        const float p = commodity_ && get_PriceLimitKind(*commodity_) == 2 ? 0.05f : 0.10f;
        high = static_cast<float>(static_cast<float>(pc) * (1 + p) / static_cast<float>(scale));
        low = static_cast<float>(static_cast<float>(pc) * (1 - p) / static_cast<float>(scale));
        return;
    }
    if (highest_ == kEmptyDouble || lowest_ == kEmptyDouble) return;
    const double p = static_cast<double>(pc);
    // The side nearer to the close is moved out to match the other. With close 1000, high 1030 and
    // low 990, the low becomes 2 * 1000 - 1030 = 970.
    if (p > highest_ || p - lowest_ > highest_ - p)
        highest_ = static_cast<double>(static_cast<std::int64_t>(2 * p - lowest_));
    else if (p < lowest_ || highest_ - p > p - lowest_)
        lowest_ = static_cast<double>(static_cast<std::int64_t>(2 * p - highest_));
    // A nearly flat day gets at least 6 units each way, so the axis does not collapse: 1002 and
    // 998 around 1000 become 1006 and 994.
    if (highest_ - lowest_ < 6) {
        highest_ = p + 6;
        lowest_ = p - 6;
    }
    high = highest_ / scale;
    low = lowest_ / scale;
}

// The price range as a fraction of the previous close, not multiplied by 100: 10.30 over a close
// of 10.00 gives 0.03.
void CTimeChartData::get_PercentRange(float& high, float& low) const {
    double h = kEmptyDouble, l = kEmptyDouble;
    // The symmetric range is the object's own state: the graphs ask for it
    // before every paint anyway.
    const_cast<CTimeChartData*>(this)->get_PriceRange(h, l);
    const std::int64_t pc = prev_close_;
    if (h == kEmptyDouble || l == kEmptyDouble || pc <= 0 || pc == kEmptyInt64) {
        high = low = kEmptyFloat;
        return;
    }
    const double c = static_cast<double>(pc) / scaleOf(get_PriceDigits());
    high = static_cast<float>((h - c) / c);
    low = static_cast<float>((l - c) / c);
}

// Looks up one value of a held minute by its key. The index counts all held minutes, not the shown
// ones, and prices stay in integer units. A bad index, an unknown key or an unknown previous close
// gives kEmptyInt64.
std::int64_t CTimeChartData::get_Int64Value(int index, const std::wstring& key) const {
    if (!answer_ || index < 0 || index >= static_cast<int>(answer_->items.size()) || prev_close_ == kEmptyInt64)
        return kEmptyInt64;
    const auto& m = answer_->items[index];
    const std::int64_t pc = answer_->last_close;
    // The price first: every minute's stick and direction asks for it at each paint.
    if (key == L"ShouPanJia") return m.price;
    if (key == L"ShiJian") return qvtime_to_time_t(static_cast<qvtime>(m.time));
    if (key == L"ZhangDieFu") {
        // Without a previous close there is no change ratio.
        if (pc == 0) return kEmptyInt64;
        return static_cast<std::int32_t>((m.price - pc) / pc);
    }
    if (key == L"ZhangDie") return m.price - pc;
    if (key == L"ZuoShouPanJia") return prev_close_;
    if (key == L"JunJia") {
        if (!show_average) return kEmptyInt64;
        if (index < static_cast<int>(records_.size()))
            return roudned_off(scaleOf(get_PriceDigits()) * records_[index].average, 1);
        return kEmptyInt64;
    }
    // A minute carries a single price, so these keys share it.
    if (key == L"ZuiXinJia" || key == L"KaiPanJia" || key == L"ZuiGaoJia" || key == L"ZuiDiJia")
        return m.price;
    if (key == L"ChengJiaoJinE") return m.amount;
    if (key == L"ChengJiaoLiang" || key == L"ChengJiaoZongLiang") return m.volume;
    if (key == L"ChiCangLiang") return static_cast<std::uint32_t>(m.open_interest);
    if (key == L"DatePos") return day_Of(m.time);
    return kEmptyInt64;
}

// The requested days, or fewer if fewer are held. With no day range but a known close it is 1, as
// the chart then still shows an empty day.
std::int64_t CTimeChartData::get_ShowDays() const {
    if (!answer_) return 0;
    const auto held = static_cast<std::int64_t>(day_ranges_.size());
    if (held >= requested_days_) return requested_days_;
    if (held == 0 && answer_->last_close > 0) return 1;
    return held;
}

// A separate copy of the shown minutes, which the caller may keep or change. High, low and the
// times are those of the whole held answer, not of the cut-out part.
std::shared_ptr<stMinchartFetchData> CTimeChartData::get_ShowMinData() const {
    if (!answer_) return nullptr;
    auto out = std::make_shared<stMinchartFetchData>();
    out->begin_time = answer_->begin_time;
    out->end_time = answer_->end_time;
    out->fetch_begin = answer_->fetch_begin;
    out->fetch_end = answer_->fetch_end;
    out->high = answer_->high;
    out->low = answer_->low;
    out->last_close = answer_->last_close;
    out->total_count = answer_->total_count;
    out->count = last_index_ - first_index_ + 1;
    const int n = static_cast<int>(answer_->items.size());
    if (n > 0 && last_index_ >= first_index_ && first_index_ >= 0)
        out->items.assign(answer_->items.begin() + std::min(first_index_, n),
                          answer_->items.begin() + std::min(last_index_ + 1, n));
    return out;
}

// Trading minutes from the day's open up to a clock time: sessions before it are taken whole, the
// one containing it up to that time. For 1330 in 930 to 1130 and 1300 to 1500 that is the whole
// first session plus 1300 to 1330. Results are cached by hhmm with -1 for unknown, so the cache
// must be reset when the sessions change.
int CTimeChartData::get_ElapsedMinutes(std::int64_t hhmm) {
    const bool kept = hhmm >= 0 && hhmm < static_cast<std::int64_t>(elapsed_cache_.size());
    if (kept && elapsed_cache_[static_cast<std::size_t>(hhmm)] >= 0) return elapsed_cache_[static_cast<std::size_t>(hhmm)];
    if (intervals_.empty()) return 0;
    std::int64_t key = hhmm;
    std::vector<stTradeHours> walked;
    for (const auto& interval : intervals_) {
        const bool crossing = interval.end < interval.start;
        // In a session past midnight the early hours are lifted by 2400 to compare in order. With
        // 2100 to 230, the time 130 becomes 2530, lies between 2100 and 2630, and is put back to
        // 130.
        if (crossing && key <= interval.end) key += 2400;
        const std::int64_t h = interval.end + (crossing ? 2400 : 0);
        if (interval.start <= key && key <= h) {
            if (crossing && key >= 2500) key -= 2400;
            walked.push_back({interval.start, static_cast<std::int16_t>(key)});
            break;
        }
        walked.push_back(hoursOf(interval));
    }
    int sum = 0;
    for (const auto& stretch : walked)
        if (stretch.open != stretch.close) sum += get_SessionMinutes(stretch);
    if (kept) elapsed_cache_[static_cast<std::size_t>(hhmm)] = sum;
    return sum;
}

// Time of an x position, where x runs through the slots of the held days one after the other: with
// 240 minutes a day, 241 is the second slot of the second day. Positions outside the held days
// give kInvalidMinuteTime.
std::int64_t CTimeChartData::get_TimeOfIndex(int x) const {
    if (x < 0 || minutes_per_day_ <= 0 || x / minutes_per_day_ >= static_cast<int>(day_ranges_.size()))
        return kInvalidMinuteTime;
    const int day = x / minutes_per_day_;
    const auto slot_index = static_cast<std::size_t>(x % minutes_per_day_);
    if (slot_index >= slots_.size()) return kInvalidMinuteTime;
    const auto& slot = slots_[slot_index];
    // Same minute index as above, 60 * 32 = 1920 per hour: 931 gives 9 * 1920 + 31 * 32 = 18272.
    // Slots after midnight take the date on which the day ends, the others the date on which it
    // starts.
    const auto index = static_cast<std::uint16_t>(slot.hhmm / 100 * 1920 + slot.hhmm % 100 * 32);
    const auto& range = day_ranges_[day];
    const std::int64_t date = datePart(slot.after_midnight ? range.last : range.first);
    return static_cast<std::int64_t>(minindex_to_qvtime(index, static_cast<qvtime>(date)));
}

// The reverse of get_TimeOfIndex. A day is matched by its full session hours and not by the
// minutes received so far, so a later minute of the running day also gets its place. Clock times
// without a slot, such as those in a break, give -1; with no day held the result is 0.
int CTimeChartData::get_IndexOfTime(std::int64_t t) const {
    if (day_ranges_.empty()) return 0;
    if (intervals_.empty()) return -1;
    const std::int64_t s = intervals_.front().start;
    const std::int64_t e = intervals_.back().end;
    for (std::size_t i = 0; i < day_ranges_.size(); ++i) {
        const auto& range = day_ranges_[i];
        if (datePart(range.first) + s * kHhmmUnit <= t && t <= datePart(range.last) + e * kHhmmUnit) {
            const auto hhmm = hhmmOf(t);
            for (std::size_t k = 0; k < slots_.size(); ++k)
                if (slots_[k].hhmm == hhmm) return static_cast<int>(k + i * minutes_per_day_);
            return -1;
        }
    }
    return -1;
}

// The ranges of the latest requested days, oldest first. Without an answer object the output is
// left as it was.
void CTimeChartData::get_ShowDayRanges(std::vector<st_DayRange>& out) const {
    if (!answer_) return;
    const auto n = static_cast<std::size_t>(requested_days_);
    if (day_ranges_.size() <= n)
        out = day_ranges_;
    else
        out.assign(day_ranges_.end() - static_cast<std::ptrdiff_t>(n), day_ranges_.end());
}

int CTimeChartData::get_ShowRecords(std::vector<st_TimeRecord>& out) const {
    out.clear();
    const int n = static_cast<int>(records_.size());
    if (first_index_ < 0 || last_index_ < first_index_ || first_index_ >= n) return 0;
    out.assign(records_.begin() + first_index_, records_.begin() + std::min(last_index_ + 1, n));
    return static_cast<int>(out.size());
}

// The argument counts from the first shown minute, while the day returned counts all held days. If
// the first shown index is 480, position 5 reads minute 485. An index out of range gives 0, the
// same as the oldest day.
std::uint16_t CTimeChartData::get_DayOfShownIndex(int shown) const {
    if (!answer_) return 0;
    const int n = static_cast<int>(answer_->items.size());
    if (shown < 0 || shown >= n || shown + first_index_ >= n) return 0;
    return static_cast<std::uint16_t>(day_Of(answer_->items[shown + first_index_].time));
}

// Restricts the lead line to two commodity ids, drawn as the main graph over the latest single
// day. calc_Range asks here too, so the axis makes room for the line just when it is shown.
bool CTimeChartData::is_LeadLineShown() const {
    return !overlay && (stock_id_ == 2318 || stock_id_ == 2185) && start_time_ == kLatestDaysTime &&
           get_ShowDays() == 1;
}

// The bars last filled by calc_Range, empty before its first run. Callers share the object and see
// later refills.
std::shared_ptr<stKchartFetchData> CTimeChartData::get_KData() {
    if (!kdata_) kdata_ = std::make_shared<stKchartFetchData>();
    return kdata_;
}

// Lets code that knows just the base class reach the minute data. A source of another type gives a
// null pointer, -1 or 0 instead of failing. slot_count covers the held days in full, the same
// numbering that minute_index uses.
TimeShareSourceHooks minute_SourceHooks() {
    TimeShareSourceHooks hooks;
    hooks.bars = [](CGraphBasicData& source) -> std::shared_ptr<stKchartFetchData> {
        auto* minutes = dynamic_cast<CTimeChartData*>(&source);
        return minutes ? minutes->get_KData() : nullptr;
    };
    hooks.minute_index = [](CGraphBasicData& source, std::int64_t t) {
        auto* minutes = dynamic_cast<CTimeChartData*>(&source);
        return minutes ? minutes->get_IndexOfTime(t) : -1;
    };
    hooks.slot_count = [](CGraphBasicData& source) -> std::int64_t {
        auto* minutes = dynamic_cast<CTimeChartData*>(&source);
        return minutes ? static_cast<std::int64_t>(minutes->day_RangeCount()) * minutes->minutes_PerDay() : 0;
    };
    return hooks;
}
