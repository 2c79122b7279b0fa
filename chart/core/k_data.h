#pragma once
// The K-line bars of one goods and period for a K-line block: subscribes to
// the history data, relays arrivals to the host window (UM_KDATACOMING),
// loads the newest bars, pages older ones on scroll and zoom, refreshes on
// a push, and keeps the shown range and its price range.
//
// Threads: UI thread; the pull and push slots run on the data API's
// callback thread and only post to the host window.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "graph_basic_data.h"

class CK_Data : public CGraphBasicData {
public:
    // Without host window and subscriptions (overlay data registers its own).
    CK_Data();
    explicit CK_Data(plat::Window* host);
    ~CK_Data() override;

    void set_StockId(std::uint32_t id, int arg) override;
    void set_Period(eTimePeriod_T period) override;
    void set_ShowRange(int first, int last) override;
    void reset_Data() override;
    bool is_AtEnd() override;
    bool is_AtBegin() const override;
    int get_Count() const override;
    void get_ValueRange(double& highest, double& lowest) const override;
    void get_PercentRange(float& highest, float& lowest) const override;
    double get_BasePrice() const override;
    std::int64_t get_Int64Value(int index, const std::wstring& key) const override;
    bool add_Attend() override;
    bool release_Attend() override;

    virtual std::shared_ptr<stKchartFetchData> get_FetchData() const { return bars_; }
    // Loads bars; see k_data.cpp. False when nothing came.
    virtual bool fetch_Data(std::int64_t time, bool older, int count, bool push);
    virtual void on_PullData(const std::vector<std::uint32_t>& ids, eDataType_T type, eTimePeriod_T period, int rows,
                             std::uint64_t first, std::uint64_t last, int count, unsigned tag);
    virtual void on_PushData(const std::vector<std::uint32_t>& ids, eDataType_T type, eTimePeriod_T period, int rows,
                             std::uint64_t first, std::uint64_t last, int count, unsigned tag);

    bool set_ShowBars(int n);
    bool scroll_Bars(int n, bool left);
    bool zoom_Cursor(int old_count, int new_count);
    // Loads the bars after the last shown one; true when the price extremes moved.
    bool refresh_Data();
    void set_DividedInfo(const stDividedInfo_T& info);
    void calc_Range(int first, int last);
    // The data API's event notice (callback thread): takes the answer of the
    // mine request this object made for its current goods (by the request
    // number the transfer was given), nothing else, and posts
    // kMineTextArrived so the host repaints.
    void on_EventNotice(eEventNoticeType_T type, int value, const wchar_t* text, const std::string& data,
                        unsigned id);
    // Index of the bar at calendar time t (binary search), -1 when none.
    static int find_TimeIndex(const std::shared_ptr<stKchartFetchData>& bars, std::int64_t t);

    // The information-mine text of the goods (raw answer of the service).
    std::string get_InfoText() const;
    int history_size() const { return history_size_; }
    void set_NoMine(bool on) { no_mine_ = on; }
    int highest_bar() const { return highest_bar_; }
    int lowest_bar() const { return lowest_bar_; }

protected:
    // With the pull and push relays; the event notice only with `notices`.
    CK_Data(plat::Window* host, bool notices);

    enum class Merge { Append, ByTime };
    // Fetches (time, count) and merges the answer; the number of bars that came.
    int load(std::int64_t time, int count, bool push, Merge style);
    void merge_Bars(const std::shared_ptr<stKchartFetchData>& answer);
    // Time of one of the goods' own bars.
    std::int64_t time_Of(int index) const { return bar_Value(bars_.get(), index, L"ShiJian"); }
    // A series value of a bar list (the keys of get_Int64Value).
    static std::int64_t bar_Value(const stKchartFetchData* bars, int index, const std::wstring& key);
    // The bars the shown range and the price range refer to.
    virtual const stKchartFetchData* range_Source() const { return bars_.get(); }
    void request_Mine();

    int history_size_ = 5000;
    bool no_mine_ = false;
    int highest_bar_ = -1;
    int lowest_bar_ = -1;
    std::int64_t cursor_time_ = 0;
    // The mine text and the request it answers are shared with the notice
    // slot on the callback thread.
    mutable std::mutex mine_mutex_;
    std::string mine_text_;
    int mine_request_ = -1;       // request number of the mine transfer in flight
    std::uint32_t mine_goods_ = 0;  // goods that request was made for
    boost::signals2::connection notice_connection_;
    std::shared_ptr<stKchartFetchData> bars_;
};

// The goods's financial value of a title × 100; 0 without an answer.
double get_FinancialValue(const CGraphBasicData& data, eTitleID_T title);

// The address of the information mine for a goods: "<base>/servlet/mine?t=<type>&c=<code>";
// empty without goods record or base.
std::string mine_Url(const std::string& base, const stCommodity* commodity);
