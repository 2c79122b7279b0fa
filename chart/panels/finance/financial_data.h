#pragma once
// The data object behind the fundamentals overlays of a K-line chart (the
// shareholder and financial analysis panes and the institutional rating
// marks): downloads one XML document for the K-line's goods through the
// data API's URL fetch, keeps its text, announces its arrival (load true)
// and every change of the K-line's bars (load false), and answers the
// views' questions about the shown bars from the K-line data it rides on.
//
// Threads: UI thread, except the notice slot, which runs on the data API's
// callback thread and only stores the answer and posts
// UM_BREAKEVENDATACOMING (45432) with the request id to the host window.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "chart_messages.h"
#include "self_graph_data.h"

struct stFinanceServices;

// Document kinds of a fetch.
enum eFinanceDocument : int {
    kFinanceHolders = 0,  // "/client/stockhoder/<code>.xml" on the fundamentals server
    kFinanceReports = 1,  // "/client/finance/<code>.xml" on the fundamentals server
    kFinanceRatings = 2,  // "/data/<code>.xml" on the report server
};

// The last bar before the first bar of a calendar quarter.
struct stQuarterMark {
    int index = -1;
    std::int64_t time = 0;
};

// The quarter marks over the shown bars [first, last]; every call starts
// afresh, so the same bars always give the same marks.
std::vector<stQuarterMark> quarter_Marks(const stKchartFetchData& bars, int first, int last);

// The address of a document; empty when the code is not one plain name
// (a separator, "." or ".." would point the request elsewhere) or the
// server is not set.
std::string financial_Url(int kind, const std::string& code, const stFinanceServices& services);

class CFinancial_Data : public CSelfGraph_Data {
public:
    CFinancial_Data(plat::Window* host, CGraphBasicData* source);
    ~CFinancial_Data() override;

    int get_LastIndex() const override;
    int get_FirstIndex() const override;
    bool is_AtEnd() override;
    void on_SourceChanged(int code) override;
    // The number of bar places the host chart divides its width into.
    int get_ShowCapacity() const;

    // Starts a download of a document kind for the source's goods; false when
    // nothing was started.
    bool fetch_Data(int kind);
    std::string get_XmlText() const;
    boost::signals2::connection connect_LoadSignal(const std::function<void(bool)>& slot);
    // Fires the load signal with true when `request` is this object's
    // request; answers whether it was.
    bool take_Arrival(std::intptr_t request);
    void fire_Load(bool reload) { load_signal_(reload); }
    std::vector<stQuarterMark> get_QuarterMarks() const;
    // The K-line bars of the source; null without a K-line source.
    std::shared_ptr<stKchartFetchData> get_Bars() const;
    int request_id() const { return request_id_.load(); }
    // The goods of the source when the last fetch was made (0 before).
    std::uint32_t fetched_goods() const { return fetched_goods_; }

    // The data API's notice (callback thread).
    void on_EventNotice(eEventNoticeType_T type, int value, const wchar_t* status, const std::string& content);

private:
    struct stEarlyAnswer {
        int request = -1;
        std::string text;
    };
    // Stores an answer and tells the host; outside the lock.
    void post_Arrival(int request);

    // The text, the request id and the answers that came while a request was
    // being filed, as the notice slot sees them. Never held across a call
    // into the data API: its callback thread holds the API's lock while it
    // calls the notice slot, and a call may wait for that thread.
    mutable std::mutex text_mutex_;
    std::string text_;
    bool filing_ = false;
    std::vector<stEarlyAnswer> early_;
    std::atomic<int> request_id_{-1};
    std::uint32_t fetched_goods_ = 0;
    boost::signals2::signal<void(bool)> load_signal_;
    boost::signals2::connection notice_connection_;
};
