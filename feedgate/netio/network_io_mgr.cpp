/*
 * Connects the pull channel's login, answer, push and internal-notice signals to handlers and
 * keeps the state those handlers share. Answers and pushes are traced and passed to
 * DispatchResponse, with a flag telling which signal brought them. Internal completions become
 * event notices of the static data manager, while failed requests go through NotifyFetchData,
 * which works out from the request what had been asked for and raises the fetch-data signal. The
 * constructor connects the signals before it gives the download worker its owner; the destructor
 * disconnects them before it stops the workers.
 */
#include "feedgate/netio/network_io_mgr.h"

#include "feedgate/common/critical_section.h"
#include "feedgate/common/service_slot.h"
#include "feedgate/managers/commodity_data_mgr.h"
#include "feedgate/managers/deal_data_mgr.h"
#include "feedgate/managers/history_data_mgr.h"
#include "feedgate/managers/market_monitor_mgr.h"
#include "feedgate/managers/min_data_mgr.h"
#include "feedgate/managers/pricestat_data_mgr.h"
#include "feedgate/managers/quote_data_mgr.h"
#include "feedgate/netio/background_jobs.h"
#include "feedgate/netio/dispatch_util.h"
#include "feedgate/netio/history_download.h"
#include "feedgate/store/static_data_mgr.h"
#include "feedgate/wire/channels/sync_request_io.h"
#include "feedgate/wire/frame_format.h"
#include "qvutility.h"

namespace fw = feedgate::wire;
namespace nd = feedgate::netio;

namespace {

// Seconds before the first cloud refresh falls due after start.
constexpr std::int64_t kCloudStartDelay = 590;

}  // namespace

NetworkIOMgr& NetworkIOMgr::Instance() { return feedgate::ServiceSlot<NetworkIOMgr>::Get(); }

// The channel is declared first in the class, so it is built before the workers and destroyed
// after them. The slots bind a raw this, which is why the destructor has to disconnect them
// itself.
NetworkIOMgr::NetworkIOMgr(feedgate::channels::ChannelServices services)
    : _network_io(std::move(services)),
      _jobs(defaultMarketStatusJobs()),
      _background(std::make_unique<BackgroundJobs>()),
      _history_task(std::make_unique<NetworkIO::CommonRequestTast>()) {
    using namespace std::placeholders;
    _login_connection = _network_io.ConnectLogin(std::bind(&NetworkIOMgr::OnLogin, this, _1, _2, _3, _4, _5, _6, _7));
    _response_connection =
        _network_io.ConnectResponse(std::bind(&NetworkIOMgr::OnPull, this, _1, _2, _3, _4, _5, _6, _7));
    _push_connection = _network_io.ConnectPush(std::bind(&NetworkIOMgr::OnPush, this, _1, _2, _3, _4, _5, _6, _7));
    _notice_connection =
        _network_io.ConnectEventNotice(std::bind(&NetworkIOMgr::OnClientInternalData, this, _1, _2, _3, _4, _5, _6));
    // The throttle clocks start at the present time, so the first purge and the first ranking
    // refresh wait a full interval. The cloud clock is set 590 s back: with its 600 s interval,
    // the first market-status answer more than 10 s after start triggers that refresh.
    const std::int64_t now = Now();
    _last_purge = now;
    _last_ranking = now;
    _last_cloud = now - kCloudStartDelay;
    _history_task->SetOwner(&_network_io);
}

NetworkIOMgr::~NetworkIOMgr() {
    // Disconnecting stops later calls but does not wait for a slot that is already running on a
    // channel thread; the lock taken below does that waiting.
    _login_connection.disconnect();
    _response_connection.disconnect();
    _push_connection.disconnect();
    _notice_connection.disconnect();
    // A dispatch already under way holds g_criticalsection: wait for it.
    { CTheCriticalSection::Owner guard(g_criticalsection); }
    // The download worker stops before the channel whose lists it reads.
    _history_task.reset();
    // Goes after the connections, because MarketStatusSteps posts its jobs to this worker.
    _background.reset();
}

boost::signals2::connection NetworkIOMgr::FetchDataEventNoticeRegister(const FetchDataNoticeSlot& slot) {
    return _fetch_data_notice.connect(slot);
}

// Takes the lock the dispatch runs under, so the set of jobs cannot change in the middle of a
// market-status answer.
void NetworkIOMgr::SetMarketStatusJobs(MarketStatusJobs jobs) {
    CTheCriticalSection::Owner guard(g_criticalsection);
    _jobs = std::move(jobs);
}

MarketStatusJobs NetworkIOMgr::StatusJobs() {
    CTheCriticalSection::Owner guard(g_criticalsection);
    return _jobs;
}

void NetworkIOMgr::WaitForBackgroundJobs() { _background->WaitIdle(); }

std::uint64_t NetworkIOMgr::BackgroundPasses() { return _background->Passes(); }

std::uint64_t NetworkIOMgr::DownloadPasses() { return _history_task->Passes(); }

void NetworkIOMgr::SetHistoryDownloadServices(HisDownloadServices services) {
    _history_task->SetServices(std::move(services));
}

HisDownloadServices NetworkIOMgr::HistoryDownloadServices() { return _history_task->Services(); }

// A login answer is only traced; no data manager is updated and no notice is raised here.
void NetworkIOMgr::OnLogin(const std::string&, const stFrameHeader_T*, const std::uint8_t*, std::int32_t,
                           const stFrameHeader_T*, const std::uint8_t*, std::int32_t) {
    nd::Trace(_network_io, "signal Login!!\n");
}

// The final false matters for real-push frames only. For ordinary answers DispatchResponse decides
// between pull and push from the flags in the frame type.
void NetworkIOMgr::OnPull(const std::string& text, const stFrameHeader_T* req_header, const std::uint8_t* req_body,
                          std::int32_t req_length, const stFrameHeader_T* header, const std::uint8_t* body,
                          std::int32_t length) {
    nd::Trace(_network_io, "signal Pull!!\n");
    DispatchResponse(req_header, req_body, req_length, text, header, body, length, false);
}

// Passes true, so a real-push frame arriving here is announced on the push signals.
void NetworkIOMgr::OnPush(const std::string& text, const stFrameHeader_T* req_header, const std::uint8_t* req_body,
                          std::int32_t req_length, const stFrameHeader_T* header, const std::uint8_t* body,
                          std::int32_t length) {
    nd::Trace(_network_io, "signal Push!!\n");
    DispatchResponse(req_header, req_body, req_length, text, header, body, length, true);
}

void NetworkIOMgr::OnClientInternalData(const std::string& text, const stFrameHeader_T* header,
                                        const std::uint8_t* body, std::int32_t length, eComProtoType_T proto,
                                        std::int32_t kind) {
    nd::Trace(_network_io, "signal client internal data!!\n");
    CTheCriticalSection::Owner guard(g_criticalsection);
    if (!header) return;
    // A missing body or a negative length counts as size 0, so the length checks below need no
    // case of their own for it.
    const std::size_t size = body && length > 0 ? static_cast<std::size_t>(length) : 0;
    if (proto == COM_PROTO_INTERNAL) {
        // Both internal records carry a request number and a one-byte flag, but at different
        // offsets; choosing the offsets here lets one piece of code read either record.
        std::size_t number_at = 0, flag_at = 0;
        if (header->type == fw::kTypeInternalUrlFetch) {
            number_at = feedgate::channels::url_fetch::kRequestNumber;
            flag_at = feedgate::channels::url_fetch::kSuccess;
        } else if (header->type == fw::kTypeInternalHistoryDownload) {
            number_at = nd::his_download::kRequestNumber;
            flag_at = nd::his_download::kContinue;
        } else {
            return;
        }
        // Both fields must lie inside the body. A history-download record has its number at bytes
        // 2 to 5 and its flag at byte 18, so it needs at least 19 bytes; a shorter one raises no
        // notice.
        if (size <= flag_at || size < number_at + 4) return;
        const auto number = static_cast<int>(nd::ReadU32(body + number_at));
        const wchar_t* success = body[flag_at] ? L"true" : L"false";
        CStaticDataMgr::Instance().FireEventNotice(static_cast<eEventNoticeType_T>(kind), number, success, text, 0);
    } else if (proto == COM_PROTO_FAILURE_NOTICE) {
        NotifyFetchData(text, *header, body, length, kind);
    }
}

void NetworkIOMgr::NotifyFetchData(const std::string& text, const stFrameHeader_T& header, const std::uint8_t* body,
                                   std::int32_t length, std::int32_t kind) {
    const std::size_t size = body && length > 0 ? static_cast<std::size_t>(length) : 0;
    // The text is read as the request number here; the group case below reads it as an id instead
    // and sets the number back to 0.
    unsigned int number = nd::TextNumber(text);
    // Taking the subscription flag off lets a subscribed request share the case of the plain one.
    // A type with the real-push bit is kept whole.
    const std::uint16_t type = (header.type & fw::kFlagSubscription) && !(header.type & fw::kFlagRealPush)
                                   ? static_cast<std::uint16_t>(header.type - fw::kFlagSubscription)
                                   : header.type;
    std::vector<std::uint32_t> ids;
    std::int32_t data_type = 0, period = 0;
    // Adds the first four bytes, less the given shift, as the only id. It returns false on a
    // shorter body, and then no notice is raised.
    auto first32 = [&](std::uint32_t minus) {
        if (size < 4) return false;
        ids.push_back(nd::ReadU32(body) - minus);
        return true;
    };
    bool raise = false;
    switch (type) {
        case fw::kTypeQuoteList:
            if (text.empty()) {
                // The count is capped by the bytes present: a header announcing 5 records over a
                // body that holds 3 gives 3 ids.
                const std::size_t count = std::min<std::size_t>(header.record_number, size / fw::kQlReqSize);
                for (std::size_t i = 0; i < count; ++i) ids.push_back(nd::ReadU32(body + i * fw::kQlReqSize));
                data_type = DATATYPE_QUOTE;
            } else {
                ids.push_back(nd::TextId(text));
                data_type = DATATYPE_SORT;
                number = 0;
            }
            raise = true;
            break;
        case fw::kTypeQuoteSort:
        case fw::kTypeShortQuoteSort:
            // Block ids travel with a shift added; it is taken off so that listeners get the id
            // they know.
            raise = first32(fw::kWireBlockShift);
            data_type = DATATYPE_SORT;
            break;
        case fw::kTypeMinute:
            raise = first32(0);
            data_type = DATATYPE_MINUTE;
            period = PERIOD_TIMESHARE;
            break;
        case fw::kTypeDeal:
        case fw::kTypePriceStat:
            raise = first32(0);
            data_type = type == fw::kTypeDeal ? DATATYPE_DEAL : DATATYPE_PRICESTAT;
            break;
        case fw::kTypeHistory:
            // The period code is the byte after the four-byte id, hence the fifth byte; it is read
            // as signed before PlainPeriod converts it.
            raise = first32(0) && size >= 5;
            data_type = DATATYPE_HISTORY;
            if (raise) period = nd::PlainPeriod(static_cast<std::int8_t>(body[4]));
            break;
        case fw::kTypeFullSort:
            raise = first32(fw::kWireBlockShift);
            data_type = DATATYPE_FULLSORT;
            break;
        case fw::kTypeMarketMonitor:
            if (size >= 2) {
                // The market id is two bytes, low byte first: 0x01 0x02 gives 0x0201, which is
                // 513.
                ids.push_back(static_cast<std::uint32_t>(body[0] | body[1] << 8));
                raise = true;
            }
            data_type = DATATYPE_MARKETMONITOR;
            break;
        case fw::kTypeHistoryMinute:
            raise = first32(0);
            data_type = DATATYPE_HISTORYMINUTE;
            period = PERIOD_TIMESHARE;
            break;
        default:
            break;
    }
    if (!raise) return;
    _fetch_data_notice(ids, static_cast<eDataType_T>(data_type), static_cast<eTimePeriod_T>(period), number,
                       static_cast<eEventNoticeType_T>(kind));
}
