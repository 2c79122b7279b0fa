/*
 * Holds a run of history bars, the part of it that is shown and the price extremes of that part.
 * Arrivals on the callback thread become posted messages; the loading itself is done by separate
 * calls. load asks the data API and merges the answer, then calc_Range renews the extremes and
 * send_Change reports the change. request_.kind steers how fetch_Data lays out the range: 0 for a
 * fresh load, 1 for more bars on screen, 3 for a scroll to the left. A change of goods or period
 * releases the old attendance before the new one is taken.
 */
#include "k_data.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "chart_data_api.h"
#include "chart_messages.h"
#include "chart_services.h"
#include "chart_values.h"
#include "datahelpers/qvtime.h"
#include "graph_setting.h"
#include "quantcore/language/language_tables.h"
#include "qvutility.h"
#include "text/text.h"
#include "ui/message.h"
#include "ui/window.h"

namespace {

// A bar with all time bits set is filler: bar_Value gives no time for it and calc_Range leaves it
// out of the extremes.
constexpr std::uint64_t kFillerTime = ~std::uint64_t{0};

bool isFiller(const stHistory_T& bar) { return bar.time == kFillerTime; }

void postArrival(plat::Handle host, std::uint32_t wparam, eTimePeriod_T period, const std::vector<std::uint32_t>& ids) {
    if (host == 0 || ids.empty() || !plat::isWindow(host)) return;
    // The period goes into the high word and the low 16 bits of the first id into the low word:
    // period value 8 and id 0x12345 give 0x00082345. The receiver therefore gets neither the full
    // id nor the rest of the list.
    const auto lparam = static_cast<plat::LParam>((static_cast<std::uint32_t>(period) << 16) | (ids.front() & 0xFFFF));
    plat::post(host, UM_KDATACOMING, wparam, lparam);
}

}  // namespace

// With a null host the main constructor returns before it registers anything, so the true has no
// effect here.
CK_Data::CK_Data() : CK_Data(nullptr, true) {}

CK_Data::CK_Data(plat::Window* host) : CK_Data(host, true) {}

CK_Data::CK_Data(plat::Window* host, bool notices) : CGraphBasicData(host) {
    const auto& setting = CGraphSetting::instance();
    history_size_ = setting.auto_share ? 600 : 5000;
    period_ = PERIOD_DAY;
    request_.time = kNewestBarsTime;
    divided_.mode = setting.divided_info;
    if (host == nullptr) return;
    const auto& api = chartDataApi();
    // The slots read only the handle and the period, never the bars.
    if (api.pullRegister)
        pull_connection_ = api.pullRegister(DATATYPE_HISTORY, [this](const std::vector<std::uint32_t>& ids,
                                                                      eDataType_T type, eTimePeriod_T period, int rows,
                                                                      std::uint64_t first, std::uint64_t last,
                                                                      int count, unsigned tag) {
            on_PullData(ids, type, period, rows, first, last, count, tag);
        });
    if (api.pushRegister)
        push_connection_ = api.pushRegister(DATATYPE_HISTORY, [this](const std::vector<std::uint32_t>& ids,
                                                                      eDataType_T type, eTimePeriod_T period, int rows,
                                                                      std::uint64_t first, std::uint64_t last,
                                                                      int count, unsigned tag) {
            on_PushData(ids, type, period, rows, first, last, count, tag);
        });
    if (notices && api.eventNoticeRegister)
        notice_connection_ = api.eventNoticeRegister([this](eEventNoticeType_T type, int value, const wchar_t* text,
                                                            const std::string& data, unsigned id) {
            on_EventNotice(type, value, text, data, id);
        });
}

CK_Data::~CK_Data() {
    {
        // The slots capture this, so they are disconnected before any member goes. The inner scope
        // ends the lock before attendRelease is called.
        ChartSignalLock lock;
        pull_connection_.disconnect();
        push_connection_.disconnect();
        notice_connection_.disconnect();
    }
    if (period_ != PERIOD_NONE && stock_id_ != 0 && chartDataApi().attendRelease)
        chartDataApi().attendRelease(stock_id_, DATATYPE_HISTORY, period_);
}

void CK_Data::set_StockId(std::uint32_t id, int) {
    if (id == stock_id_) return;
    // The order matters: release_Attend must still see the old id, and add_Attend must see the new
    // one. reset_Data in between forgets the old goods' bars and mine request.
    release_Attend();
    reset_Data();
    referenced_goods_ = false;
    CGraphBasicData::set_StockId(id, 0);
    add_Attend();
}

void CK_Data::set_Period(eTimePeriod_T period) {
    if (period == period_) return;
    // Released under the old period, for the same reason as in set_StockId. No bars are loaded
    // here; add_Attend takes the reference and prepares request_ for the newest bars.
    release_Attend();
    reset_Data();
    period_ = period;
    request_.kind = 0;
    add_Attend();
}

void CK_Data::set_ShowRange(int first, int last) {
    // The indices are stored unclamped. calc_Range skips positions outside the held bars, but the
    // stored range keeps them.
    first_index_ = first;
    last_index_ = last;
    calc_Range(first, last);
    send_Change(DATA_RANGE_CHANGED);
}

void CK_Data::reset_Data() {
    // A new object replaces the list instead of clearing it, so a holder of the pointer from
    // get_FetchData keeps its bars.
    if (bars_) bars_ = std::make_shared<stKchartFetchData>();
    highest_ = lowest_ = kEmptyDouble;
    request_.kind = 0;
    highest_bar_ = lowest_bar_ = -1;
    first_index_ = 0;
    last_index_ = -1;
    std::lock_guard<std::mutex> lock(mine_mutex_);
    mine_text_.clear();
    // With -1 here a late answer for the previous goods is turned away in on_EventNotice.
    mine_request_ = -1;
}

bool CK_Data::is_AtEnd() {
    if (!bars_) return true;
    const bool atEnd = last_index_ == static_cast<int>(bars_->items.size()) - 1;
    // The query also writes: set_ShowBars reads fetch_end together with fetch_begin to decide that
    // no further load is worthwhile.
    if (atEnd) bars_->fetch_end = true;
    return atEnd;
}

// Standing at index 0 is not enough, as older bars may still be loadable until fetch_begin is set.
bool CK_Data::is_AtBegin() const { return !bars_ || (first_index_ == 0 && bars_->fetch_begin); }

int CK_Data::get_Count() const { return bars_ ? static_cast<int>(bars_->items.size()) : 0; }

void CK_Data::get_ValueRange(double& highest, double& lowest) const {
    if (is_EmptyValue(highest_) && !(lowest_ < highest_)) {
        highest = lowest = kEmptyDouble;
        return;
    }
    // The extremes are kept as raw prices and scaled only on the way out: with a scale of 100,
    // 1234 becomes 12.34.
    const double scale = price_ScaleOf(get_PriceDigits());
    highest = highest_ / scale;
    lowest = lowest_ / scale;
}

void CK_Data::get_PercentRange(float& highest, float& lowest) const {
    // The base is the close of the first shown bar, and the results are fractions: close 1000,
    // high 1100 and low 950 give 0.1 and -0.05. Raw prices suffice because the scale cancels out.
    // A zero close counts as empty, since it would be the divisor.
    const std::int64_t close = bar_Value(range_Source(), first_index_, L"ShouPanJia");
    if ((is_EmptyValue(highest_) && !(lowest_ < highest_)) || close == kEmptyInt64 || close == kEmptyPrice32 ||
        close == 0) {
        highest = lowest = kEmptyFloat;
        return;
    }
    const double c = static_cast<double>(close);
    highest = static_cast<float>((highest_ - c) / c);
    lowest = static_cast<float>((lowest_ - c) / c);
}

double CK_Data::get_BasePrice() const {
    const std::int64_t close = bar_Value(range_Source(), first_index_, L"ShouPanJia");
    // Two markers are tested: kEmptyInt64 comes from an index outside the list, kEmptyPrice32 from
    // a bar whose own price is empty.
    if (close == kEmptyInt64 || close == kEmptyPrice32) return kEmptyDouble;
    return static_cast<double>(close) / price_ScaleOf(get_PriceDigits());
}

std::int64_t CK_Data::get_Int64Value(int index, const std::wstring& key) const {
    // Reads the object's own bars, not range_Source, which a derived class may point at another
    // list.
    return bar_Value(bars_.get(), index, key);
}

std::int64_t CK_Data::bar_Value(const stKchartFetchData* bars, int index, const std::wstring& key) {
    // The bounds check here lets callers pass any index, and an unknown key gets the same empty
    // value. Prices come back raw, without the scale applied.
    if (bars == nullptr || index < 0 || index >= static_cast<int>(bars->items.size())) return kEmptyInt64;
    const stHistory_T& bar = bars->items[static_cast<std::size_t>(index)];
    if (key == L"ShiJian") return isFiller(bar) ? kEmptyInt64 : qvtime_to_time_t(bar.time);
    if (key == L"KaiPanJia") return bar.open;
    if (key == L"ZuiGaoJia") return bar.high;
    if (key == L"ZuiDiJia") return bar.low;
    if (key == L"ShouPanJia") return bar.close;
    if (key == L"ZuoShouPanJia") return bar.last_close;
    if (key == L"ChengJiaoJinE") return bar.amount;
    if (key == L"ChengJiaoLiang") return bar.volume;
    if (key == L"ChiCangLiang") return std::max<std::int64_t>(bar.open_interest, 0);
    return kEmptyInt64;
}

bool CK_Data::add_Attend() {
    // release_Attend tests the same condition, which keeps the references taken and given back in
    // pairs.
    if (period_ == PERIOD_NONE || stock_id_ == 0) return false;
    request_.time = kNewestBarsTime;
    // Asks for a screenful on top of the history depth: 5000 and 120 shown bars make 5120.
    request_.count = history_size_ + show_count_;
    request_.kind = 0;
    if (chartDataApi().attendAddRef) chartDataApi().attendAddRef(stock_id_, DATATYPE_HISTORY, period_);
    return true;
}

bool CK_Data::release_Attend() {
    if (period_ == PERIOD_NONE || stock_id_ == 0) return false;
    if (chartDataApi().attendRelease) chartDataApi().attendRelease(stock_id_, DATATYPE_HISTORY, period_);
    return true;
}

void CK_Data::on_PullData(const std::vector<std::uint32_t>& ids, eDataType_T, eTimePeriod_T period, int,
                          std::uint64_t, std::uint64_t, int, unsigned) {
    // Only the period is compared, so arrivals for other goods are posted too. The 0 marks a pull;
    // on_PushData sends 1.
    if (period == period_) postArrival(host_handle_, 0, period, ids);
}

void CK_Data::on_PushData(const std::vector<std::uint32_t>& ids, eDataType_T, eTimePeriod_T period, int,
                          std::uint64_t, std::uint64_t, int, unsigned) {
    if (period == period_) postArrival(host_handle_, 1, period, ids);
}

int CK_Data::load(std::int64_t time, int count, bool push, Merge style) {
    if (time < 0) return 0;
    stDividedInfo_T divided = divided_;
    // Only commodity types 1 and 2 are fetched with the chosen mode. The change is made on a copy,
    // so divided_ keeps the choice for the next goods.
    if (!commodity_ || (commodity_->type != 1 && commodity_->type != 2)) divided.mode = 0;
    const auto& fetch = chartDataApi().fetchKchart;
    const auto answer = fetch ? fetch(stock_id_, period_, divided, time, count, push) : nullptr;
    // On any failure bars_ stays untouched and the answer is 0, which callers test as less than 1.
    if (!answer || answer->count == 0 || answer->items.empty()) return 0;
    if (style == Merge::Append) {
        if (!bars_ || bars_->items.empty()) {
            // The answer object is shared, not copied, so later merges edit that same object.
            bars_ = answer;
        } else {
            // The answer must start at this bar, whose newer state then replaces it: held 1, 2, 3
            // and answer 3, 4 give 1, 2, 3, 4.
            bars_->items.pop_back();  // the bar that may still have been forming
            bars_->items.insert(bars_->items.end(), answer->items.begin(), answer->items.end());
            bars_->fetch_begin = answer->fetch_begin;
        }
    } else {
        merge_Bars(answer);
    }
    bars_->count = static_cast<std::int32_t>(bars_->items.size());
    return answer->count;
}

void CK_Data::merge_Bars(const std::shared_ptr<stKchartFetchData>& answer) {
    if (!bars_ || bars_->items.empty()) {
        bars_ = answer;
        return;
    }
    const std::int64_t t0 = qvtime_to_time_t(answer->items.front().time);
    const std::int64_t tN = qvtime_to_time_t(answer->items.back().time);
    // Both searches need the held bars in ascending time. First case, the answer starts inside the
    // held run: held 1 2 3 4 and answer 3 4 5 give d = 2 and k = 2, so 3 and 4 are replaced and 5
    // is added.
    const int d = find_TimeIndex(bars_, t0);
    if (d >= 0) {
        auto& held = bars_->items;
        // Counts bars rather than comparing times, so the overlapping stretch must hold the same
        // bars on both sides.
        const std::size_t k = std::min(held.size() - static_cast<std::size_t>(d), answer->items.size());
        held.erase(held.begin() + d, held.begin() + d + static_cast<std::ptrdiff_t>(k));
        held.insert(held.begin() + d, answer->items.begin(), answer->items.end());
        bars_->fetch_begin = answer->fetch_begin;
        return;
    }
    // Second case, the answer ends inside the held run, as when older bars are loaded: answer 1 2
    // 3 and held 3 4 5 give e = 0, and 4 and 5 are appended. The shared bar is taken from the
    // answer.
    const int e = find_TimeIndex(bars_, tN);
    if (e >= 0) {
        answer->items.insert(answer->items.end(), bars_->items.begin() + e + 1, bars_->items.end());
        bars_ = answer;
        return;
    }
    // Without a common bar the two runs could leave a gap between them, so the answer alone is
    // kept.
    bars_ = answer;
}

bool CK_Data::fetch_Data(std::int64_t time, bool older, int count, bool push) {
    request_.time = time;
    // The sign carries the direction: 200 older bars are asked for as -200, whatever sign the
    // caller passed.
    request_.count = std::abs(count) * (older ? -1 : 1);
    request_.older = older;
    if (load(request_.time, request_.count, push, Merge::ByTime) < 1) {
        // When a fresh load brings nothing, the extremes are emptied and DATA_LOADED is still
        // sent. Any other kind fails silently, and its caller sees only the false.
        if (request_.kind != 0) return false;
        highest_ = lowest_ = kEmptyDouble;
        send_Change(DATA_LOADED);
        return false;
    }
    // The decision is taken under the lock but acted on after it, because request_Mine locks the
    // same non-recursive mutex and would deadlock inside the block.
    bool mineWanted = false;
    {
        std::lock_guard<std::mutex> lock(mine_mutex_);
        mineWanted = !no_mine_ && period_ == PERIOD_DAY && mine_text_.empty();
    }
    if (mineWanted) request_Mine();
    const int n = static_cast<int>(bars_->items.size());
    if (request_.kind == 0) {
        // A fresh load shows the newest bars: 5000 held and 120 shown give 4880 to 4999. Other
        // kinds keep the first_index_ their caller set.
        last_index_ = n - 1;
        first_index_ = std::max(n - show_count_, 0);
    } else {
        last_index_ = std::min(first_index_ + show_count_ - 1, n - 1);
        // Bars merged in front shift every index, so the cursor is found again by the time noted
        // in set_ShowBars.
        if (request_.kind == 1 && cursor_pos_ != -1 && cursor_time_ > 0)
            cursor_pos_ = find_TimeIndex(bars_, cursor_time_) - first_index_;
    }
    calc_Range(first_index_, last_index_);
    send_Change(request_.kind);
    return true;
}

void CK_Data::request_Mine() {
    const std::string url = mine_Url(chartServices().info_mine_url, commodity_.get());
    const auto& fetch = chartDataApi().fetchUrl;
    if (url.empty() || !fetch) return;
    // Noted before the transfer is filed, as its notice may come at once.
    std::lock_guard<std::mutex> lock(mine_mutex_);
    mine_goods_ = stock_id_;
    // The lock is held across the call, so a notice on the callback thread waits until the number
    // is stored. fetch must not deliver that notice on this thread.
    mine_request_ = fetch(stock_id_, url, 1000);
}

std::string mine_Url(const std::string& base, const stCommodity* commodity) {
    if (commodity == nullptr || base.empty()) return {};
    const std::string code = wstring2string(plat::text::readField(commodity->code));
    std::string escaped;
    static const char* const kHex = "0123456789ABCDEF";
    // Bytes outside the plain set become a percent sign and two hex digits: 0xE4 gives %E4. The
    // unsigned type keeps such bytes from turning negative, which neither isalnum nor the table
    // index allows.
    for (unsigned char c : code) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            escaped.push_back(static_cast<char>(c));
        } else {
            escaped.push_back('%');
            escaped.push_back(kHex[c >> 4]);
            escaped.push_back(kHex[c & 15]);
        }
    }
    return base + "/servlet/mine?t=" + std::to_string(commodity->type) + "&c=" + escaped;
}

void CK_Data::on_EventNotice(eEventNoticeType_T type, int value, const wchar_t* text, const std::string& data,
                             unsigned id) {
    if (type != NOTICE_URL_FETCHED || host_handle_ == 0) return;
    {
        std::lock_guard<std::mutex> lock(mine_mutex_);
        // Only the answer of our own mine request: other transfers (fund
        // flows, pages) answer through the same notice. The request was made
        // for the goods held then; a change of goods forgets it (reset_Data).
        // A notice that names a goods must name that one.
        if (mine_request_ < 0 || value != mine_request_ || (id != 0 && id != mine_goods_)) return;
        // Clearing the number makes a repeated notice drop out. An unsuccessful transfer stores an
        // empty text, which fetch_Data takes as still wanted and asks for again on its next load
        // of day bars.
        mine_request_ = -1;
        mine_text_ = text != nullptr && std::wstring(text) == L"true" ? data : std::string();
    }
    if (plat::isWindow(host_handle_))
        plat::post(host_handle_, UM_KDATACOMING, kMineTextArrived,
                   static_cast<plat::LParam>((static_cast<std::uint32_t>(period_) << 16) | (stock_id_ & 0xFFFF)));
}

std::string CK_Data::get_InfoText() const {
    // The copy is made under the lock, since the callback thread may replace the text meanwhile.
    std::lock_guard<std::mutex> lock(mine_mutex_);
    return mine_text_;
}

bool CK_Data::refresh_Data() {
    if (!bars_) return true;
    // The last shown bar must also be the last held one, because Append replaces the end of the
    // list with an answer starting at this time.
    const std::int64_t t = time_Of(last_index_);
    if (t < 0 || t == kEmptyInt64) return false;
    const int came = load(t, 1000, true, Merge::Append);
    if (came < 1) return false;
    const double oldHigh = highest_, oldLow = lowest_;
    // A single bar is only a new state of the last one, so the range stays. More bars move it to
    // the end: 500 held and 3 come make 502, and with 100 shown the range is 402 to 501.
    if (came != 1) {
        const int n = static_cast<int>(bars_->items.size());
        last_index_ = n - 1;
        first_index_ = std::max(n - show_count_, 0);
    }
    calc_Range(first_index_, last_index_);
    send_Change(DATA_REFRESHED);
    return oldHigh != highest_ || oldLow != lowest_;
}

bool CK_Data::set_ShowBars(int n) {
    if (!bars_) return false;
    // Noted before the indices change, as cursor_pos_ counts from first_index_ and would point at
    // another bar afterwards.
    if (cursor_pos_ != -1) cursor_time_ = time_Of(first_index_ + cursor_pos_);
    const int held = static_cast<int>(bars_->items.size());
    if (held >= n) {
        // The right end stays and the range grows to the left. If that runs out, the next line
        // extends it to the right: last 49 and n 100 with 500 held give 0 to 99.
        first_index_ = std::max(last_index_ - (n - 1), 0);
        last_index_ = std::min(first_index_ + n - 1, held - 1);
        calc_Range(first_index_, last_index_);
        if (cursor_pos_ != -1 && cursor_time_ > 0) cursor_pos_ = find_TimeIndex(bars_, cursor_time_) - first_index_;
        send_Change(DATA_RANGE_CHANGED);
        return true;
    }
    // Nothing is left to load at either end, so fewer than n bars are shown.
    if (bars_->fetch_begin && bars_->fetch_end) {
        first_index_ = 0;
        last_index_ = held - 1;
        calc_Range(first_index_, last_index_);
        send_Change(DATA_RANGE_CHANGED);
        return true;
    }
    request_.kind = 1;
    first_index_ = 0;
    calc_Range(0, last_index_);
    // With 50 bars held up to index 49 and n 100 it asks for 51: the 50 missing ones and the
    // oldest held bar, at which merge_Bars joins the runs. fetch_Data lays out the result by
    // show_count_, not by n.
    fetch_Data(time_Of(0), true, n - last_index_, false);
    return false;
}

bool CK_Data::scroll_Bars(int n, bool left) {
    if (!bars_) return true;
    const int held = static_cast<int>(bars_->items.size());
    if (left) {
        if (first_index_ - n < 0) {
            // Too few bars are held on the left, so older ones are loaded and fetch_Data starts
            // the range at the front of the merged list. The false tells the caller that this path
            // was taken.
            request_.kind = 3;
            first_index_ = 0;
            last_index_ = show_count_ - 1;
            fetch_Data(time_Of(0), true, n + 1, false);
            return false;
        }
        first_index_ -= n;
        last_index_ = std::max(last_index_ - n, 0);
    } else {
        // The right end stops at the newest held bar and the left end follows to keep the width:
        // 396 to 495 moved by 10 with 500 held becomes 400 to 499. The max keeps the left end from
        // moving back when fewer bars than show_count_ are shown.
        last_index_ = std::min(last_index_ + n, held - 1);
        first_index_ = std::max(last_index_ - show_count_ + 1, first_index_);
    }
    calc_Range(first_index_, last_index_);
    send_Change(DATA_RANGE_CHANGED);
    return true;
}

bool CK_Data::zoom_Cursor(int old_count, int new_count) {
    if (!bars_) return false;
    const int held = static_cast<int>(bars_->items.size());
    old_count = std::min(old_count, held);
    if (cursor_pos_ == -1) {
        // Without a cursor the last shown bar is the fixed point of the zoom.
        first_index_ = std::max(last_index_ - (new_count - 1), 0);
    } else if (new_count - 1 >= held) {
        first_index_ = 0;
        last_index_ = std::min(new_count - 1, held - 1);
    } else {
        // Keeps the cursor's bar at the same relative place: position 60 of 120 becomes 20 of 40
        // and first_index_ moves up by 40, so both name the same bar.
        const int p = old_count > 0 ? cursor_pos_ * new_count / old_count : 0;
        first_index_ = first_index_ + cursor_pos_ - p;
        last_index_ = std::min(first_index_ + new_count - 1, held - 1);
        cursor_pos_ = p;
    }
    calc_Range(first_index_, last_index_);
    send_Change(DATA_RANGE_CHANGED);
    return true;
}

void CK_Data::set_DividedInfo(const stDividedInfo_T& info) {
    divided_ = info;
    // Also stored in the shared settings, from which objects constructed later take their mode.
    // Nothing is fetched here; request_ is only left ready for the newest bars.
    CGraphSetting::instance().divided_info = info.mode;
    reset_Data();
    request_.time = kNewestBarsTime;
    request_.count = history_size_ + show_count_;
}

void CK_Data::calc_Range(int first, int last) {
    highest_ = lowest_ = kEmptyDouble;
    highest_bar_ = lowest_bar_ = first;
    if (first > last) return;
    bool any = false;
    if (const stKchartFetchData* bars = range_Source()) {
        const int n = static_cast<int>(bars->items.size());
        for (int i = std::max(first, 0); i <= last && i < n; ++i) {
            const stHistory_T& bar = bars->items[static_cast<std::size_t>(i)];
            // A bar lacking either price is skipped whole, so an empty marker cannot become an
            // extreme. The first usable bar seeds both extremes, and the strict comparisons keep
            // the earliest of equal ones.
            if (isFiller(bar) || bar.high == kEmptyPrice32 || bar.low == kEmptyPrice32) continue;
            if (!any) {
                highest_ = bar.high;
                lowest_ = bar.low;
                highest_bar_ = lowest_bar_ = i;
                any = true;
                continue;
            }
            if (bar.high > highest_) highest_ = bar.high, highest_bar_ = i;
            if (bar.low < lowest_) lowest_ = bar.low, lowest_bar_ = i;
        }
    }
    // Published even when no bar was usable; the early return for first > last leaves the former
    // parameters standing.
    gSetSysParamValue(1, static_cast<float>(first));
    gSetSysParamValue(2, static_cast<float>(last));
}

int CK_Data::find_TimeIndex(const std::shared_ptr<stKchartFetchData>& bars, std::int64_t t) {
    if (!bars || bars->items.empty()) return -1;
    int low = 0, high = static_cast<int>(bars->items.size()) - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const std::int64_t m = qvtime_to_time_t(bars->items[static_cast<std::size_t>(middle)].time);
        // Only an exact match counts; a time between two bars gives -1. The bars must ascend by
        // time for the halving to work.
        if (m == t) return middle;
        if (m < t)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

double get_FinancialValue(const CGraphBasicData& data, eTitleID_T title) {
    const auto& fetch = chartDataApi().fetchFinancial;
    const auto answer = fetch ? fetch({title}, data.get_StockId()) : nullptr;
    // A missing answer and a true zero look the same to the caller. Otherwise the first value is
    // scaled, 0.125 to 12.5.
    if (!answer || answer->empty()) return 0;
    return answer->front() * 100;
}
