#pragma once
// The pro-sticks series of the day K-line chart: a daily mid price, upper
// and lower values, a modal point and count from a web service, signed
// with an MD5 digest; each day gets the prices of the main K-line bar of
// that day, and the main chart's shown range is mapped onto the series.
//
// The transfer runs on a worker thread: fetch_ProSticks starts it, the
// worker posts UM_KDATACOMING (kProSticksArrived) to the main data's host
// window when it is done, and the owner then calls apply_Answer on the UI
// thread. A change of goods clears the series and drops an answer still
// under way, so another goods' series is never shown.
//
// Threads: UI thread, except the worker, which touches only the pending answer.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "graph_basic_data.h"

class CK_Data;

// One day of the series (120 bytes, as the service's records).
struct _st_prosticks_record {
    std::uint64_t date = 0;  // packed YYYYMMDDhhmmssmmm
    double mid_price = 0;
    double value_plus = 0;
    double value_minus = 0;
    double modal_point = 0;
    std::int32_t modal_count = 0;
    std::int32_t padding = 0;
    double value_plus_volume = 0;
    double value_minus_volume = 0;
    double modal_point_volume = 0;
    double modal_count_volume = 0;
    double open = 0;  // the main bar's scaled prices, 0 until copied
    double high = 0;
    double low = 0;
    double close = 0;
    double last_close = 0;
};
static_assert(sizeof(_st_prosticks_record) == 120);

struct _st_prosticks_data {
    std::int32_t count = 0;
    std::deque<_st_prosticks_record> records;
};

class CProSticks_Data : public CGraphBasicData {
public:
    explicit CProSticks_Data(CGraphBasicData* main);
    ~CProSticks_Data() override;

    void set_StockId(std::uint32_t id, int arg) override;
    int get_CursorPos() const override;
    bool is_AtEnd() override;
    void get_ValueRange(double& highest, double& lowest) const override;

    // Starts loading the series for a day chart; false when nothing was started.
    bool fetch_ProSticks();
    // Takes the finished transfer (UI thread): parses it, copies the day
    // prices and maps the range. False when nothing is shown.
    bool apply_Answer();
    // Whether a transfer has finished and waits for apply_Answer.
    bool answer_Ready() const;
    int get_MainShownBars() const;
    void on_MainChanged(int code);

    double get_Value(int index, const std::wstring& key) const;
    void map_Range();
    // Replaces the records by the JSON answer (kept when it does not parse).
    void parse_Answer(const std::string& text);
    std::shared_ptr<_st_prosticks_data> records() const { return records_; }

    // The request address for the goods and the main's oldest bar; empty
    // without them.
    std::string request_Url() const;

private:
    struct Pending {
        std::mutex mutex;
        bool done = false;
        bool ok = false;
        std::string body;
        std::uint64_t generation = 0;
    };
    void join_Worker();

    CGraphBasicData* main_;
    std::shared_ptr<_st_prosticks_data> records_;
    boost::signals2::connection main_connection_;
    std::shared_ptr<Pending> pending_;
    std::uint64_t generation_ = 0;
    std::thread worker_;
};

// The request signature: lower-case hex MD5 of the GBK text of id, bDate,
// eDate and the signing word.
std::string pro_SticksSignature(std::uint32_t id, std::uint64_t begin, const std::string& end,
                                const std::string& key);
