#pragma once
// The source of the values one graph draws: the goods and period, the
// shown window of bars, the request that fills it and the notifications to
// graphs and dependent data. Every chart data kind derives from it.
//
// Threads: UI thread, except a subclass's pull and push slots (they only post).

#include <cstdint>
#include <memory>
#include <string>

#include <boost/signals2/signal.hpp>

#include "feedgate/api/feedgate_records.h"
#include "ui/types.h"

namespace plat {
class Window;
}

// What the next history fetch asks for.
struct stFetchRequest {
    std::int64_t time = 32535187200;  // 3001-01-01 00:00 China time: the newest bars
    std::int32_t count = 0;           // negative: bars up to the time; positive: from it
    bool older = false;
    std::int32_t kind = 0;            // 0 first load or refresh, 1 zoom-out page, 3 scroll-left page
};

inline constexpr std::int64_t kNewestBarsTime = 32535187200;

// Change codes of the data signal.
enum eDataChange : int {
    DATA_LOADED = 0,
    DATA_RANGE_CHANGED = 1,
    DATA_VALUES_ONLY = 2,
    DATA_OLDER_ADDED = 3,
    DATA_REFRESHED = 5,
};

class CGraphBasicData {
public:
    explicit CGraphBasicData(plat::Window* host);
    virtual ~CGraphBasicData();
    CGraphBasicData(const CGraphBasicData&) = delete;
    CGraphBasicData& operator=(const CGraphBasicData&) = delete;

    virtual void set_StockId(std::uint32_t id, int arg);
    virtual void set_Period(eTimePeriod_T period);
    virtual int get_CursorPos() const;
    virtual stFetchRequest get_FetchRequest() const { return request_; }
    virtual void set_ShowRange(int first, int last);
    virtual int get_LastIndex() const { return last_index_; }
    virtual int get_FirstIndex() const { return first_index_; }
    virtual void reset_Data() {}
    virtual bool is_AtEnd() { return true; }
    virtual bool is_AtBegin() const { return false; }
    virtual void set_ShowCount(int n);
    virtual int get_Count() const { return last_index_ + 1; }
    virtual stDividedInfo_T get_DividedInfo() const { return divided_; }
    virtual void get_ValueRange(double& highest, double& lowest) const;
    virtual void get_PercentRange(float& highest, float& lowest) const;
    virtual double get_BasePrice() const;
    // A series value of one bar as held (scaled prices, time_t times); the
    // empty 64-bit marker for an index outside the bars or another key.
    virtual std::int64_t get_Int64Value(int index, const std::wstring& key) const;
    virtual bool add_Attend() { return true; }
    virtual bool release_Attend() { return true; }

    std::shared_ptr<stCommodity> get_Commodity() const { return commodity_; }
    std::wstring get_StockCode() const;
    std::wstring get_StockName() const;
    int get_PriceDigits() const;
    int get_VolumeUnit() const;
    static int get_CommodityVolumeUnit(const stCommodity* commodity);

    boost::signals2::connection connect_DataSignal(const std::function<void(int)>& slot);
    boost::signals2::connection connect_TypeSignal(const std::function<void(int)>& slot);

    // How many changes this data has announced: followers tell by it whether
    // they have taken the latest one.
    std::uint64_t change_Count() const { return changes_; }
    std::uint32_t get_StockId() const { return stock_id_; }
    eTimePeriod_T get_Period() const { return period_; }
    int get_ShowCount() const { return show_count_; }
    void set_CursorPos(int position) { cursor_pos_ = position; }
    int cursor_position() const { return cursor_pos_; }
    plat::Window* host() const { return host_; }
    // Set once the goods an indicator formula refers to were requested.
    bool referenced_goods() const { return referenced_goods_; }
    void set_referenced_goods(bool on) { referenced_goods_ = on; }

protected:
    void send_Change(int code) {
        ++changes_;
        data_signal_(code);
    }
    void send_Type(int code) { type_signal_(code); }

    bool referenced_goods_ = false;
    std::uint64_t changes_ = 0;
    eTimePeriod_T period_ = PERIOD_NONE;
    std::uint32_t stock_id_ = 0;
    stDividedInfo_T divided_{static_cast<std::int64_t>(19700101080000000LL), 0};
    int first_index_ = 0;
    int last_index_ = -1;
    int cursor_pos_ = -1;
    int show_count_ = 0;
    stFetchRequest request_;
    double highest_;
    double lowest_;
    boost::signals2::connection pull_connection_;
    boost::signals2::connection push_connection_;
    boost::signals2::signal<void(int)> data_signal_;
    boost::signals2::signal<void(int)> type_signal_;
    std::shared_ptr<stCommodity> commodity_;
    plat::Window* host_ = nullptr;
    plat::Handle host_handle_ = 0;  // read by the pull and push slots on the callback thread
};
