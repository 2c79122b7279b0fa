/*
 * Keeps the events on show and refreshes them when the data API reports news. Its callbacks arrive
 * on the API's thread, where they only set atomic flags and post a message to the host window; the
 * message brings the same pull or push call back on the UI thread, which fetches by the current
 * condition. ProcData joins the answer to the events on show and then tells the owner, which reads
 * them through GetRecord.
 */
#include "market_monitor_data.h"

#include <algorithm>
#include <map>

#include "data_api.h"
#include "quotation_ids.h"
#include "ui/application.h"
#include "ui/message.h"

using namespace qvquote;

CMarketMonitorData::CMarketMonitorData(IDataCallback* callback) : m_pCallback(callback) {
    const DataApi& api = dataApi();
    auto slot = [this](bool push) {
        return [this, push](const std::vector<std::uint32_t>& ids, eDataType_T type, eTimePeriod_T period, int rows,
                            std::uint64_t first, std::uint64_t last, int count, unsigned tag) {
            push ? push_Data(ids, type, period, rows, first, last, count, tag)
                 : pull_Data(ids, type, period, rows, first, last, count, tag);
        };
    };
    if (api.attendDataPullRegister) m_pull = api.attendDataPullRegister(DATATYPE_MARKETMONITOR, slot(false));
    if (api.attendDataPushRegister) m_push = api.attendDataPushRegister(DATATYPE_MARKETMONITOR, slot(true));
    if (api.attendDataAddRef) api.attendDataAddRef(1, DATATYPE_MARKETMONITOR, PERIOD_NONE);
    if (api.eventNoticeRegister)
        m_notice = api.eventNoticeRegister([this](eEventNoticeType_T kind, int, const wchar_t*, const std::string&, unsigned) {
            if (kind != NOTICE_MARKET_NEWDAY) return;
            // Raised before posting: if a pull message is already waiting nothing new is posted,
            // and that message finds the flag.
            m_newDay = true;
            postToHost(false, 0);
        });
}

CMarketMonitorData::~CMarketMonitorData() {
    const DataApi& api = dataApi();
    // The slots capture this, so they are cut off under the callback lock before any member is
    // destroyed.
    if (api.enterCallbackLock) api.enterCallbackLock();
    m_pull.disconnect();
    m_push.disconnect();
    m_notice.disconnect();
    if (api.leaveCallbackLock) api.leaveCallbackLock();
    // Released after the lock: the release is a request over the pipe.
    if (api.attendDataRelease) api.attendDataRelease(1, DATATYPE_MARKETMONITOR, PERIOD_NONE);
}

std::shared_ptr<stMarketMonitorFetchData> CMarketMonitorData::fetch(bool localOnly) const {
    const auto& f = dataApi().fetchMarketMonitor;
    if (!f) return nullptr;
    return f(m_condition.kind, m_condition.block, m_condition.filterByType, m_condition.types, m_condition.anchor,
             m_condition.count, localOnly, 0);
}

void CMarketMonitorData::ChangeCondition(const MarketMonitorCondition& condition) {
    m_condition = condition;
    auto answer = fetch(m_condition.localOnly);
    // An empty answer leaves the old events on show, but the new condition stays and the next pull
    // notice fetches by it.
    if (answer && !answer->events.empty()) ProcData(false, answer);
}

void CMarketMonitorData::pull_Data(const std::vector<std::uint32_t>& ids, eDataType_T, eTimePeriod_T, int,
                                   std::uint64_t, std::uint64_t, int, unsigned) {
    if (!plat::Application::isUiThread()) {
        if (!ids.empty()) postToHost(false, ids.front());
        return;
    }
    // Done before the fetch, so that data arriving during it can post a fresh message.
    takePosted(false);
    if (m_newDay.exchange(false)) return NewDay();
    auto answer = fetch(true);
    if (answer && !answer->events.empty()) ProcData(false, answer);
}

void CMarketMonitorData::push_Data(const std::vector<std::uint32_t>& ids, eDataType_T, eTimePeriod_T, int,
                                   std::uint64_t, std::uint64_t, int, unsigned) {
    if (!plat::Application::isUiThread()) {
        if (!ids.empty()) postToHost(true, ids.front());
        return;
    }
    takePosted(true);
    // A view scrolled back stays still.
    if (m_shown && !m_shown->fetch_end) return;
    auto answer = fetch(true);
    if (answer && !answer->events.empty()) ProcData(true, answer);
}

void CMarketMonitorData::postToHost(bool push, std::uint32_t id) {
    if (m_hHost == 0) return;
    std::atomic<bool>& waiting = m_posted[push ? 1 : 0];
    // One message per kind waits at a time, however many callbacks come in; a failed post lowers
    // the flag again, or later ones would be held back for good.
    if (waiting.exchange(true)) return;
    if (!plat::post(m_hHost, push ? UM_MARKETMONITORPUSH : UM_MARKETMONITORPULL,
                    reinterpret_cast<plat::WParam>(m_pCallback), static_cast<plat::LParam>(id)))
        waiting.store(false);
}

void CMarketMonitorData::ProcData(bool push, std::shared_ptr<stMarketMonitorFetchData> answer) {
    if (!answer) return;
    const std::size_t wanted = static_cast<std::size_t>(m_condition.count < 0 ? -static_cast<std::int64_t>(m_condition.count)
                                                                              : m_condition.count);
    if (!m_shown || answer->events.size() == wanted) {
        m_shown = answer;
    } else {
        // Merged by time; an event already shown is kept.
        std::map<std::uint64_t, stMarketMonitorEvent> byTime;
        for (const auto& e : m_shown->events) byTime.emplace(e.time, e);
        for (const auto& e : answer->events) byTime.emplace(e.time, e);
        // A new object, because a caller may still be using the answer it got from Shown.
        auto merged = std::make_shared<stMarketMonitorFetchData>();
        for (auto& [time, e] : byTime) merged->events.push_back(e);
        // A short answer is filled up with events already shown. Paging forward with 20 wanted, an
        // answer of 8 whose first is already on show makes 27, and 7 leave from the front; going
        // back, the surplus leaves from the newest end.
        while (wanted > 0 && merged->events.size() > wanted) {
            if (m_condition.count > 0) merged->events.pop_front();
            else merged->events.pop_back();
        }
        merged->count = static_cast<std::int32_t>(merged->events.size());
        if (!merged->events.empty()) {
            merged->begin_time = merged->events.front().time;
            merged->end_time = merged->events.back().time;
        }
        merged->fetch_begin = answer->fetch_begin;
        merged->fetch_end = answer->fetch_end;
        merged->total_count = answer->total_count;
        m_shown = merged;
    }
    if (m_pCallback) push ? m_pCallback->OnPushData() : m_pCallback->OnPullData();
}

void CMarketMonitorData::NewDay() {
    m_newDay = false;
    // Dropped first, so that ProcData takes the answer whole instead of merging it with the
    // previous day's events.
    m_shown.reset();
    // Back to the newest events, which the data service asks the server for.
    m_condition.anchor = MarketMonitorCondition{}.anchor;
    if (m_condition.count > 0) m_condition.count = -m_condition.count;
    auto answer = fetch(false);
    if (answer && !answer->events.empty()) return ProcData(false, answer);
    // Told even without events, so that the old rows disappear from the lists.
    if (m_pCallback) m_pCallback->OnPullData();
}

const stMarketMonitorEvent* CMarketMonitorData::GetRecord(int index) const {
    if (!m_shown || index < 0 || static_cast<std::size_t>(index) >= m_shown->events.size()) return nullptr;
    // The pointer lasts only as long as this answer is held; the next ProcData or NewDay may
    // replace it.
    return &m_shown->events[static_cast<std::size_t>(index)];
}
