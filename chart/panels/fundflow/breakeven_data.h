#pragma once
// The fund-flow figures of one goods: money flowing in and out split by
// order size (super, big, small, tiny), per trading day or per minute of
// today, and for the breakeven graph the raw answer of the order service.
// The figures come through the data service's URL requests; the day
// history also from a file per goods downloaded at most once a day into the
// cache folder ("fundflow_temp/<code>.bin", 1208-byte day records).
//
// The object belongs to a host window: an answer to its latest request is
// announced by posting 45432 (wParam the request number) to that window;
// the owner then calls accept_Answer on the UI thread, which parses (data
// type 12) and emits the update signal.
//
// Threads: the event notice runs on the data service's callback thread
// under g_criticalsection and only stores the body and posts; everything
// else is the UI thread's.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include "chart_messages.h"
#include "feedgate/api/enums.h"
#include "ui/types.h"

namespace plat {
class Window;
}
struct stCommodity;

// One day (key yyyymmdd) or one minute (key hhmm, 930 .. 1459).
struct stFundFlowItem {
    std::int64_t key = 0;
    std::int64_t total_in = 0;
    std::int64_t total_out = 0;
    std::int64_t net_inflow = 0;
    std::int64_t main_in = 0;
    std::int64_t retail_in = 0;
    std::int64_t main_out = 0;
    std::int64_t retail_out = 0;
    std::int64_t other = 0;
    friend bool operator==(const stFundFlowItem&, const stFundFlowItem&) = default;
};

// Size of one day record of the cache file.
inline constexpr std::size_t kFundFlowDayRecordSize = 1208;

class CBreakeven_Data {
public:
    explicit CBreakeven_Data(plat::Window* host);
    virtual ~CBreakeven_Data();
    CBreakeven_Data(const CBreakeven_Data&) = delete;
    CBreakeven_Data& operator=(const CBreakeven_Data&) = delete;

    // Another goods empties the records; the goods record is fetched anew.
    void set_StockId(std::uint32_t id);
    // Kind 1 day history, 2 today's minutes, 3 today's summary; data type
    // 11 breakeven orders, 12 fund flow. False when the day history cannot
    // be had (no goods record, a code unfit for a file name, a failed download).
    bool fetch_Data(int kind, int data_type);
    std::string make_URL(int data_type, int kind) const;
    // Reads the held answer into records; false on an empty or unreadable answer.
    bool parse_FundFlow();
    // Appends the day records of a cache file; true also when it is missing.
    bool load_BinFile(const std::string& file);
    std::optional<stFundFlowItem> get_LastData() const;
    // A copy of the held answer text.
    std::string get_Text() const;
    // The owner's handling of 45432: for the latest request, parses (data
    // type 12) and emits the update signal. True when the signal was emitted.
    bool accept_Answer(std::intptr_t wparam);

    boost::signals2::connection connect_Update(const std::function<void()>& slot);
    void on_EventNotice(eEventNoticeType_T type, int number, const wchar_t* status, const std::string& body);

    // The cache file of the goods; empty without a goods record or when its
    // code is not a plain file name.
    std::string cache_File() const;
    // The code text of the goods; empty without a goods record.
    std::string code_Text() const;
    static std::int64_t get_FileTime(const std::string& file);

    std::uint32_t goods_Id() const { return goods_id_; }
    int get_Kind() const { return kind_; }
    int get_DataType() const { return data_type_; }
    int get_RequestNumber() const;
    const std::vector<stFundFlowItem>& records() const { return records_; }

    // The current time in seconds since 1970; tests may set another clock.
    std::function<std::int64_t()> now;

private:
    // Filed under the mutex, so an answer that comes at once finds its number.
    mutable std::mutex request_mutex_;
    int request_number_ = -1;
    std::uint32_t goods_id_ = 0;
    int kind_ = 1;
    int data_type_ = 12;
    std::string text_;  // guarded by g_criticalsection
    std::vector<stFundFlowItem> records_;
    plat::Handle host_ = 0;
    boost::signals2::signal<void()> update_;
    boost::signals2::connection notice_;
    std::shared_ptr<stCommodity> commodity_;
};

// The answer text with a JSONP wrapper "name(...)" or "name(...);" removed;
// other texts as they are.
std::string strip_Jsonp(const std::string& text);
// Reads a fund-flow answer (JSON, a JSONP wrapper removed) of a kind into
// records: minute keys 930 .. 1459 for kind 2, dates otherwise; kind 1
// replaces a last record of the same date. False on an empty or unreadable
// answer or a record missing a figure or with one beyond what a day can
// trade (records taken so far stay).
bool parse_FundFlowText(const std::string& text, int kind, std::vector<stFundFlowItem>& records);
// One 1208-byte record of a cache file read into a day record; none when a
// figure is beyond what a day can trade (a damaged or hostile file).
std::optional<stFundFlowItem> read_FundFlowDayRecord(const unsigned char* record);
