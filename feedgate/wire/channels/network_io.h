#pragma once
// NetworkIO: the data service's request/response channel to the market-data
// servers (the pull channel), with the attend list, the request builders,
// the push channel and the synchronous request worker as its parts.
//
// Threads: the worker thread (svc) sends; the transport's receive thread
// runs _signalResponse and raises the response signals; the push channel and
// the request workers run their own threads; builders, the attend
// operations and SetMarketStatus run on the callers' threads.
//
// Lock order, outer first: _attend_mutex; _prepare_req_mutex -> _req_mutex
// -> _req_item_map_mutex; _market_status_mutex -> _push_req_mutex;
// _rp_prepare_req_item_mutex -> _rp_req_item_mutex -> _rp_req_item_map_mutex.
// _serial_no, _send_count and _request_no are innermost. No channel lock is
// held while a response signal or a notice is raised (slots may file
// requests; they must never wait for a worker).

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "datahelpers/qvmutex.h"
#include "feedgate/wire/channels/channel_services.h"
#include "feedgate/wire/channels/ptask.h"
#include "feedgate/wire/channels/req_item.h"
#include "feedgate/wire/channels/wake_event.h"

// Protocol kind of a fetch-data event notice.
enum eComProtoType_T : std::int32_t {
    COM_PROTO_INTERNAL = 0,          // an internal request finished (URL fetch, history download)
    COM_PROTO_FAILURE_NOTICE = 0x0C10,
};

class NetworkIO : public ptask {
public:
    // text, request header, request records, their length, answer header,
    // answer records, their length. Headers may be null (unsolicited frames).
    using ResponseSignal = boost::signals2::signal<void(const std::string&, const stFrameHeader_T*, const std::uint8_t*,
                                                        std::int32_t, const stFrameHeader_T*, const std::uint8_t*,
                                                        std::int32_t)>;
    // text, request header, request records, their length, protocol kind, notice kind.
    using NoticeSignal = boost::signals2::signal<void(const std::string&, const stFrameHeader_T*, const std::uint8_t*,
                                                      std::int32_t, eComProtoType_T, std::int32_t)>;

    class RealPushNetworkIO;
    class SyncRequestIO;
    // The history-download worker; built and owned by the network IO manager.
    class CommonRequestTast;

    NetworkIO();
    explicit NetworkIO(feedgate::channels::ChannelServices services);
    ~NetworkIO() override;

    // Starts the transport and registers the receiver, once.
    void Open();
    // Files a request (0 filed, -1 refused): a subscription whose push flag
    // differs from its attend record's, a full queue, or a record count above
    // the header's 15-bit field.
    int _execute(bool push, std::uint16_t market, std::uint16_t wire_type, const void* records, std::size_t record_size,
                 std::size_t record_count, const std::string& text, bool notify,
                 const std::shared_ptr<_stATTENDDATA>& attend);
    // The receive callback.
    void _signalResponse(const std::uint8_t* frame, std::int32_t length);
    // Whether a frame is the transport's successful login answer.
    static bool IsSignInAnswer(std::uint16_t type, const std::uint8_t* payload, std::size_t size);
    // The transport signed in (again): requests refused before, or sent on
    // a connection now gone, go out at once (sign_in_resume.cpp).
    void ResumeAfterSignIn();

    std::int32_t GetMarketStatus(std::uint16_t market);
    void SetMarketStatus(std::uint16_t market, std::int32_t status);
    // Rewrites a stored request so that its next send continues after the
    // data of the answer. Every read is checked against the lengths given.
    static void UpdateRequestFromResponse(std::vector<std::uint8_t>& request, const stFrameHeader_T& answer,
                                          const std::uint8_t* payload, std::int32_t length);
    void FetchDataEventNotice(std::int32_t kind, eComProtoType_T proto, const _stREQITEM& item);

    // Signals.
    boost::signals2::connection ConnectLogin(const ResponseSignal::slot_type& slot) { return _login_signal.connect(slot); }
    boost::signals2::connection ConnectResponse(const ResponseSignal::slot_type& slot) { return _response_signal.connect(slot); }
    boost::signals2::connection ConnectPush(const ResponseSignal::slot_type& slot) { return _push_signal.connect(slot); }
    boost::signals2::connection ConnectEventNotice(const NoticeSignal::slot_type& slot) {
        return _event_notice_signal.connect(slot);
    }

    // ---- Attend list ------------------------------------------------------------
    void AddAttendData(std::uint32_t id, std::uint32_t data_type, std::uint32_t period);
    bool CheckAttendData(std::uint32_t id, std::uint32_t data_type, std::uint32_t period);
    std::shared_ptr<_stATTENDDATA> FindAttendData(std::uint16_t market, std::uint32_t id, std::uint32_t data_type);
    void AttendDataRelease(std::uint32_t id, std::uint32_t data_type, std::uint32_t period);

    // ---- Request builders (0 filed, -1 refused, unless said otherwise) ------
    int RequestMarketStatusData(std::uint16_t market, const std::string& text, bool push);
    int RequestQuoteData(int count, const std::uint32_t* ids, const std::int64_t* times, const std::string& text,
                         const std::string& key_text, bool push);
    int RequestQuotePushData(int count, const std::uint32_t* ids, const std::int64_t* times, const std::string& text,
                             const std::string& key_text);
    int RequestQuoteSortData(std::uint16_t market, std::uint32_t block_id, std::int32_t title_id, std::uint32_t direction,
                             std::uint32_t start_pos, std::int32_t rows, std::int32_t cid, std::int64_t time,
                             const std::string& text, bool push);
    int RequestQuoteSortExData(std::uint16_t market, std::uint32_t block_id, std::int32_t title_id,
                               std::uint32_t direction, std::uint32_t start_pos, std::int32_t rows, std::int32_t cid,
                               std::int64_t time, const std::string& text, bool push);
    // rows: six values, one per ranking of the full sort.
    int RequestFullSortData(std::uint16_t market, std::uint32_t block_id, const std::int32_t* rows, std::int64_t time,
                            const std::string& text, bool push);
    int RequestMinData(std::uint16_t market, std::uint32_t id, std::uint16_t min_index, std::uint16_t day_offset,
                       std::int32_t rows, const std::string& text, bool push);
    int RequestMinPushData(std::uint16_t market, std::uint32_t id, std::uint16_t min_index, std::uint16_t day_offset,
                           std::int32_t rows, const std::string& text);
    int RequestDealData(std::uint16_t market, std::uint32_t id, std::int64_t start_time, std::int32_t rows,
                        const std::string& text, bool push);
    int RequestDealPushData(std::uint16_t market, std::uint32_t id, std::int64_t start_time, std::int32_t rows,
                            const std::string& text);
    int RequestPriceStatData(std::uint16_t market, std::uint32_t id, std::int64_t time, const std::string& text,
                             bool push);
    int RequestHistoryData(std::uint16_t market, std::uint32_t id, std::int8_t period, std::int64_t time,
                           std::int32_t rows, const std::string& text, bool notify, bool push);
    int RequestHistoryPushData(std::uint16_t market, std::uint32_t id, std::int8_t period, std::int64_t time,
                               std::int32_t rows, const std::string& text, bool notify);
    int RequestMarketMonitorData(std::uint16_t market, std::int64_t start_time, std::int32_t rows,
                                 const std::string& text, bool push);
    int RequestHisMinData(std::uint16_t market, std::int32_t cid, std::uint32_t start_date, bool match_start_date,
                          std::int32_t days, const std::string& text, bool push);
    // Returns the request number, or -1.
    int RequestFetchURLData(const std::string& url, std::int32_t timeout_ms, std::uint32_t caller_value);
    int RequestDownloadHisData(std::uint16_t market, const std::vector<std::uint32_t>& ids, std::int32_t first,
                               std::int32_t second, std::uint32_t third);
    int RequestCancelPushData(std::uint16_t market, std::uint32_t id, std::uint32_t period, std::uint32_t data_type);

    // Background requests.
    void CancelBackgroundTask(std::int32_t request_no);
    bool IsTaskCancelled(std::uint32_t request_no);

    // For tests and the manager: the sizes of the queues.
    struct QueueSizes {
        std::size_t prepare, send, push, wait, rp_prepare, rp_send, sync, task;
    };
    QueueSizes Sizes();
    std::int32_t SendCount() { return _send_count.Get(); }
    // Rounds of the pull channel's and the push channel's send loops so far:
    // a test waits for rounds to pass instead of for time.
    std::uint64_t SendPasses() const { return _send_passes.load(); }
    std::uint64_t RealPushPasses() const;
    const feedgate::channels::ChannelServices& Services() const { return _services; }

protected:
    int svc() override;

private:
    friend class RealPushNetworkIO;
    friend class SyncRequestIO;
    friend class CommonRequestTast;

    std::uint16_t NextSerial();
    std::int64_t Now() const { return _services.now(); }
    int LogLevel() const { return _services.writeLogLevel(); }
    // Sends one item of the pull channel; true when the transport took it.
    bool SendItem(_stREQITEM& item);
    void TraceFrame(const std::uint8_t* frame, std::size_t length);
    void AttendMarketStatusIfUnknown(std::uint16_t market);
    // The status change of SetMarketStatus, under _market_status_mutex; the
    // subscriptions a close parked, for their last turn.
    std::vector<ReqItemPtr> ChangeMarketStatus(std::uint16_t market, std::int32_t status);
    void FileLastTurns(const std::vector<ReqItemPtr>& subscriptions);
    int FileQuoteRecords(std::uint16_t wire_type, bool push, std::uint16_t market, const std::vector<feedgate::wire::QlReq>& records,
                         const std::string& text, const std::shared_ptr<_stATTENDDATA>& attend, bool fresh_attend_per_request,
                         std::uint32_t attend_id);

    feedgate::channels::ChannelServices _services;
    wirelink::Connection _connection;
    ResponseSignal _login_signal;
    ResponseSignal _push_signal;
    ResponseSignal _response_signal;
    NoticeSignal _event_notice_signal;

    std::map<std::uint16_t, std::map<std::uint32_t, std::uint32_t>> _quote_attend_counts;
    // The attended items in the order they were first attended, and each
    // item's place in that list by its key: a subscription costs the same
    // however many items there are.
    struct AttendKeyHash {
        std::size_t operator()(const _stREQKEY& k) const noexcept {
            return std::hash<std::uint64_t>{}((std::uint64_t{k.market_id} << 48) ^ (std::uint64_t{k.data_type} << 40) ^
                                              (std::uint64_t{k.period} << 32) ^ k.id);
        }
    };
    using AttendList = std::list<std::shared_ptr<_stATTENDDATA>>;
    AttendList _attend_datas;
    std::unordered_map<_stREQKEY, AttendList::iterator, AttendKeyHash> _attend_index;
    qvmutex _attend_mutex;

    qvmutex _serial_no;

    std::list<ReqItemPtr> _push_req_items;
    std::list<ReqItemPtr> _wait_req_items;
    std::map<_stREQKEY, ReqItemPtr> _push_req_item_map;
    qvmutex _push_req_mutex;

    std::list<ReqItemPtr> _prepare_req_items;
    qvmutex _prepare_req_mutex;

    std::list<ReqItemPtr> _req_items;
    std::map<_stREQKEY, ReqItemPtr> _req_item_map;
    qvmutex _send_count;
    qvmutex _req_mutex;
    qvmutex _req_item_map_mutex;

    std::list<ReqItemPtr> _sync_req_items;
    qvmutex _sync_req_mutex;
    std::atomic<std::uint32_t> _request_no{0};
    std::list<ReqItemPtr> _task_req_items;
    qvmutex _task_req_mutex;
    std::set<std::uint32_t> _cancelled_tasks;
    qvmutex _cancelled_tasks_mutex;

    std::vector<std::int32_t> _market_status;
    qvmutex _market_status_mutex;

    bool _opened = false;
    qvmutex _open_mutex;

    std::list<ReqItemPtr> _rp_prepare_req_items;
    qvmutex _rp_prepare_req_item_mutex;
    std::list<ReqItemPtr> _rp_req_items;
    qvmutex _rp_req_item_mutex;
    std::map<_stREQKEY, ReqItemPtr> _rp_req_item_map;
    qvmutex _rp_req_item_map_mutex;

    WakeEvent _wake;     // the pull worker's pause
    WakeEvent _rp_wake;  // the push worker's pause

    // Built last, after every container and lock they point into.
    std::unique_ptr<SyncRequestIO> _sync_request_io;
    std::unique_ptr<RealPushNetworkIO> _real_push_io;
    std::atomic<std::uint64_t> _send_passes{0};
    // Whether the last push send failed: the sending thread's own, so an
    // outage is logged once at its start and once at its end.
    bool _push_send_failing = false;
};

// Queues hold at most this many requests; a new request beyond it is refused.
inline constexpr std::size_t kMaxQueuedRequests = 3000;
// A request unanswered this long is resent, and given up after kMaxTries sends.
inline constexpr std::int64_t kResendSeconds = 20;
inline constexpr std::int32_t kMaxTries = 2;
// A lane with a request in flight and no send for this long is freed.
inline constexpr std::int64_t kStallSeconds = 60;
