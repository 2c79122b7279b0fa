/*
 * Downloads price data for the stocks of the chosen blocks, one after another, on a worker thread.
 * start ends an earlier worker and hands the request to work, which collects the stocks, asks for
 * each one's data and polls until it is ready. Progress goes out through m_notify, with position
 * and percentage packed by progressParam and turned into text by progressText. The stock list is
 * shared with stockAt, and its atomic count tells how much may be read.
 */
#include "evaldesk/runs/history_download.h"

#include <chrono>
#include <ctime>
#include <cwchar>
#include <list>

#include "evaldesk/runs/run_messages.h"
#include "quantcore/data/kdata_mgr.h"
#include "quantcore/data/stock_block_mgr.h"

namespace evaldesk {
namespace {

constexpr auto kReadyStep = std::chrono::milliseconds(5);

// Sleeps one step; false when the worker was asked to end meanwhile.
bool pauseStep(const std::stop_token& token, std::chrono::milliseconds step) {
    std::this_thread::sleep_for(step);
    return !token.stop_requested();
}

}  // namespace

HistoryDownload::HistoryDownload(Notify notify, Members members, Port port)
    : m_notify(std::move(notify)), m_members(std::move(members)), m_port(std::move(port)) {
    // Each callable left empty gets a default that uses the block or data manager, so a caller can
    // replace just one of them.
    if (!m_members)
        m_members = [](uint32_t block) {
            std::list<unsigned> ids;
            stock_block_mgr::instance().get_block_commodity(block, ids);
            return std::vector<uint32_t>(ids.begin(), ids.end());
        };
    if (!m_port.request)
        m_port.request = [](unsigned id, eTimePeriod_T period, eDividedInfo_T mode, int64_t end, int count) {
            CKDataMgr::instance().update_data(id, period, mode, end, count);
        };
    if (!m_port.ready)
        m_port.ready = [](unsigned id, eTimePeriod_T period, eDividedInfo_T mode) {
            return CKDataMgr::instance().is_data_ready(id, period, mode);
        };
}

HistoryDownload::~HistoryDownload() { stop(); }

void HistoryDownload::stop() {
    m_worker.stopAndJoin();
    // Reset after the worker has ended, so that the next run does not begin paused. A paused
    // worker still sees the stop, because its wait checks the token.
    m_paused = false;
}

void HistoryDownload::start(DownloadRequest request) {
    stop();
    // The count goes to zero before the list is cleared, so stockAt does not index into an emptied
    // list.
    m_stockCount.store(0, std::memory_order_release);
    m_stocks.clear();
    m_worker.start([this, request = std::move(request)](std::stop_token token) { work(token, request); });
}

uint32_t HistoryDownload::stockAt(int position) const {
    // Pairs with the release store in work: whoever sees the new count also sees the finished
    // list. Positions outside it give 0.
    const int count = m_stockCount.load(std::memory_order_acquire);
    return position >= 0 && position < count ? m_stocks[static_cast<size_t>(position)] : 0;
}

// Gives the number of whole periods since begin, in calendar time: 30 days make 30 for period 1, 4
// for period 2 and 1 for period 3. Periods 5 to 10 use fixed counts. A begin in the future gives a
// span of 0, and a count of 0 makes work skip the request.
int HistoryDownload::fetchCount(eTimePeriod_T period, int64_t begin, int64_t now) {
    const int64_t span = std::max<int64_t>(now - begin, 0);
    switch (static_cast<int>(period)) {
    case 1: return static_cast<int>(span / 86400);
    case 2: return static_cast<int>(span / 604800);
    case 3: return static_cast<int>(span / 2592000);
    case 4: return static_cast<int>(span / (91 * 86400));
    case 5: return 50;
    default: return period > 5 && period <= 10 ? 1500 : 0;
    }
}

// One second past midnight on 1 January 1996, local time; the -1 leaves daylight saving to mktime.
int64_t HistoryDownload::defaultBegin() {
    std::tm tm{};
    tm.tm_year = 96;
    tm.tm_mday = 1;
    tm.tm_sec = 1;
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}

intptr_t HistoryDownload::progressParam(int position, int done, int total) {
    // Hundredths of a percent, at most 10000, fit the low 16 bits. Position 2 with 3 of 4 done
    // gives 7500 and packs to 2 * 65536 + 7500 = 138572.
    const int permyriad = total > 0 ? static_cast<int>(static_cast<double>(done) * 10000.0 / total) : 0;
    return (static_cast<intptr_t>(position) << 16) | (permyriad & 0xFFFF);
}

std::wstring HistoryDownload::progressText(uintptr_t wparam, intptr_t lparam, uint32_t id,
                                          const std::wstring& name) {
    wchar_t buffer[256];
    const double done = static_cast<double>(lparam & 0xFFFF) / 100.0;
    // Stays negative for an unknown code, and swprintf returns a negative value when the text does
    // not fit the buffer; both give an empty string.
    int n = -1;
    switch (wparam) {
    case 0: n = std::swprintf(buffer, std::size(buffer), L"开始下载数据！股票总数:%d", static_cast<int>(lparam)); break;
    case 1: {
        const std::wstring shown = name.empty() ? std::to_wstring(id) : name;
        n = std::swprintf(buffer, std::size(buffer), L"<%ls>的数据已下载，完成%.2f%%", shown.c_str(), done);
        break;
    }
    case 2: n = std::swprintf(buffer, std::size(buffer), L"暂停数据下载，完成%.2f%%", done); break;
    case 3: n = std::swprintf(buffer, std::size(buffer), L"中止了数据下载，完成%.2f%%", done); break;
    default: break;
    }
    return n < 0 ? std::wstring() : std::wstring(buffer, static_cast<size_t>(n));
}

void HistoryDownload::work(std::stop_token token, const DownloadRequest& request) {
    const int64_t begin = request.dateRange ? request.begin : defaultBegin();
    const int count = fetchCount(request.period, begin, std::time(nullptr));
    int k = 0;
    int n = 0;
    // Captures by reference, so it reports the values at the time of the stop. Before the list is
    // built the total is 0 and the percentage is 0.
    const auto interrupted = [&] {
        m_notify(UM_WORKER_PROGRESS, 3, progressParam(0, k, n));
    };
    std::vector<uint32_t> stocks;
    for (uint32_t block : request.blocks) {
        if (token.stop_requested()) return interrupted();
        for (uint32_t id : m_members(block)) stocks.push_back(id);
    }
    if (token.stop_requested()) return interrupted();
    m_stocks = std::move(stocks);
    n = static_cast<int>(m_stocks.size());
    // Published only after the list is in place; from here on the worker no longer changes it.
    m_stockCount.store(n, std::memory_order_release);
    m_notify(UM_WORKER_PROGRESS, 0, n);

    for (int i = 0; i < n; ++i) {
        k = i + 1;
        if (token.stop_requested()) return interrupted();
        const uint32_t id = m_stocks[static_cast<size_t>(i)];
        // A period with nothing to ask has nothing to wait for.
        if (count > 0) {
            m_port.request(id, request.period, request.mode, kOpenEnd, -count);
            while (!m_port.ready(id, request.period, request.mode))
                if (!pauseStep(token, kReadyStep)) return interrupted();
        }
        // A pause takes effect once the current stock's data is ready. It is reported once, and
        // the stock's own progress follows after resuming.
        if (m_paused) {
            m_notify(UM_WORKER_PROGRESS, 2, progressParam(0, k, n));
            while (m_paused)
                if (!pauseStep(token, kReadyStep)) return interrupted();
        }
        m_notify(UM_WORKER_PROGRESS, 1, progressParam(i, k, n));
    }
    // Reached only by a run that was not interrupted, including one without stocks; a stopped run
    // ends with code 3 instead.
    m_notify(UM_DOWNLOAD_FINISHED, 0, 0);
}

}  // namespace evaldesk
