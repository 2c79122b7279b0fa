/*
 * Drives a HistoryDownload against a fake data port and checks what it requests and which messages
 * it posts, then checks its bar counts and progress texts without starting a download. The
 * fixture's callbacks append to shared vectors under one mutex. Two atomics let a test hold the
 * download at a chosen stock: `waiting` tells that the stock has been reached and `ready` lets it
 * go. The tests therefore go step by step, waiting for a flag or a message before the next call,
 * and read the recorded requests only after stop().
 */
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "evaldesk/runs/history_download.h"
#include "evaldesk/runs/run_messages.h"
#include "testkit/support/wait_for.h"

namespace {

using evaldesk::HistoryDownload;

struct Posted {
    uint32_t id;
    uintptr_t wparam;
    intptr_t lparam;
    bool operator==(const Posted&) const = default;
};

// Blocks 1 and 2 share stock 20; stock `slowId` becomes ready only when
// `ready` is set; every request is recorded.
class HistoryDownloadTest : public ::testing::Test {
protected:
    // The callbacks capture `this`, so the fixture must outlive the download; each test keeps its
    // download as a local of the test body for that reason.
    HistoryDownload make() {
        HistoryDownload::Port port;
        port.request = [this](unsigned id, eTimePeriod_T, eDividedInfo_T, int64_t end, int count) {
            std::lock_guard lock(m_mutex);
            m_requests.emplace_back(id, count);
            m_end = end;
        };
        port.ready = [this](unsigned id, eTimePeriod_T, eDividedInfo_T) {
            if (id != slowId) return true;
            waiting = true;
            return ready.load();
        };
        return HistoryDownload(
            [this](uint32_t id, uintptr_t w, intptr_t l) {
                std::lock_guard lock(m_mutex);
                m_posted.push_back({id, w, l});
            },
            [](uint32_t block) {
                return block == 1 ? std::vector<uint32_t>{10, 20} : std::vector<uint32_t>{20, 70000};
            },
            port);
    }
    std::vector<Posted> posted() {
        // Returns a copy, so a caller can loop over it while further messages arrive.
        std::lock_guard lock(m_mutex);
        return m_posted;
    }
    bool saw(uint32_t id, uintptr_t wparam) {
        for (const Posted& p : posted())
            if (p.id == id && p.wparam == wparam) return true;
        return false;
    }
    static evaldesk::DownloadRequest request(eTimePeriod_T period) {
        evaldesk::DownloadRequest r;
        r.blocks = {1, 2};
        r.period = period;
        return r;
    }

    // No listed stock has id 0, so by default nothing is held back. The field is a plain unsigned,
    // which is why tests change it only while no download is running.
    unsigned slowId = 0;
    std::atomic<bool> waiting{false}, ready{false};
    std::mutex m_mutex;
    std::vector<Posted> m_posted;
    std::vector<std::pair<unsigned, int>> m_requests;
    int64_t m_end = 0;
};

TEST_F(HistoryDownloadTest, DownloadsEveryListedStockInOrder) {
    HistoryDownload download = make();
    download.start(request(PERIOD_WEEK));
    ASSERT_TRUE(testkit::waitFor([&] { return saw(evaldesk::UM_DOWNLOAD_FINISHED, 0); }));
    download.stop();
    const int weeks = HistoryDownload::fetchCount(PERIOD_WEEK, HistoryDownload::defaultBegin(), std::time(nullptr));
    ASSERT_EQ(m_requests.size(), 4u);
    // The port receives the bar count negated. Index 1 is stock 20 from block 1, index 2 the same
    // stock from block 2.
    EXPECT_EQ(m_requests[1], std::make_pair(20u, -weeks));
    EXPECT_EQ(m_requests[2].first, 20u);  // shared stocks come twice
    EXPECT_EQ(m_end, HistoryDownload::kOpenEnd);
    const std::vector<Posted> expected = {
        {evaldesk::UM_WORKER_PROGRESS, 0, 4},
        {evaldesk::UM_WORKER_PROGRESS, 1, HistoryDownload::progressParam(0, 1, 4)},
        {evaldesk::UM_WORKER_PROGRESS, 1, HistoryDownload::progressParam(1, 2, 4)},
        {evaldesk::UM_WORKER_PROGRESS, 1, HistoryDownload::progressParam(2, 3, 4)},
        {evaldesk::UM_WORKER_PROGRESS, 1, HistoryDownload::progressParam(3, 4, 4)},
        {evaldesk::UM_DOWNLOAD_FINISHED, 0, 0},
    };
    EXPECT_EQ(posted(), expected);
    // The fourth stock's id is above 16 bits: its position still names it.
    const intptr_t last = expected[4].lparam;
    // The parameter holds the zero-based list position from bit 16 up and hundredths of a percent
    // below it: position 3 with 4 of 4 done is 3 << 16 plus 10000. Position 4 is past the end and
    // gives 0.
    EXPECT_EQ(download.stockAt(static_cast<int>(last >> 16)), 70000u);
    EXPECT_EQ(last & 0xFFFF, 10000);
    EXPECT_EQ(download.stockAt(4), 0u);
}

TEST_F(HistoryDownloadTest, PauseContinueAndStopWhilePaused) {
    slowId = 20;
    HistoryDownload download = make();
    download.start(request(PERIOD_DAY));
    ASSERT_TRUE(testkit::waitFor([&] { return waiting.load(); }));
    // Pause first, release second: the other way round the download could run to its end before it
    // sees the pause.
    download.setPaused(true);
    ready = true;
    ASSERT_TRUE(testkit::waitFor([&] { return saw(evaldesk::UM_WORKER_PROGRESS, 2); }));
    download.setPaused(false);
    ASSERT_TRUE(testkit::waitFor([&] { return saw(evaldesk::UM_DOWNLOAD_FINISHED, 0); }));
    download.stop();
    int pauses = 0;
    for (const Posted& p : posted()) pauses += p.wparam == 2 && p.id == evaldesk::UM_WORKER_PROGRESS;
    EXPECT_EQ(pauses, 1);  // once per pause, however long it lasts
    // Messages 0 and 1 are the total and stock 10. The pause figure already counts stock 20, 2 of
    // 4 or 5000, although that stock's own message has not been posted yet.
    EXPECT_EQ(posted()[2], (Posted{evaldesk::UM_WORKER_PROGRESS, 2, HistoryDownload::progressParam(0, 2, 4)}));

    // Stopping while paused ends with the stop text's figure and no finish.
    m_posted.clear();
    // Messages and flags of the first run must be gone before the second start: an old pause
    // message or `waiting` would satisfy the waits at once, and the old finish would fail the last
    // check.
    slowId = 10;
    waiting = false;
    ready = false;
    download.start(request(PERIOD_DAY));
    ASSERT_TRUE(testkit::waitFor([&] { return waiting.load(); }));
    download.setPaused(true);
    ready = true;
    ASSERT_TRUE(testkit::waitFor([&] { return saw(evaldesk::UM_WORKER_PROGRESS, 2); }));
    download.stop();
    EXPECT_FALSE(download.paused());
    EXPECT_EQ(posted().back(), (Posted{evaldesk::UM_WORKER_PROGRESS, 3, HistoryDownload::progressParam(0, 1, 4)}));
    EXPECT_FALSE(saw(evaldesk::UM_DOWNLOAD_FINISHED, 0));
}

TEST_F(HistoryDownloadTest, StopInterruptsAWaitForData) {
    slowId = 10;
    HistoryDownload download = make();
    download.start(request(PERIOD_DAY));
    ASSERT_TRUE(testkit::waitFor([&] { return waiting.load(); }));
    download.stop();
    // The stock being waited for counts in the figure: stock 10 is the first of 4, so the message
    // carries 2500 although its data never came.
    EXPECT_EQ(posted().back(), (Posted{evaldesk::UM_WORKER_PROGRESS, 3, HistoryDownload::progressParam(0, 1, 4)}));
}

TEST_F(HistoryDownloadTest, PeriodWithNothingToAskIsNotWaitedFor) {
    slowId = 10;  // never ready
    HistoryDownload download = make();
    // Period 11 has a bar count of 0. Polling stock 10 would hold the download for good, so
    // reaching the finish shows that it was not polled.
    download.start(request(static_cast<eTimePeriod_T>(11)));
    ASSERT_TRUE(testkit::waitFor([&] { return saw(evaldesk::UM_DOWNLOAD_FINISHED, 0); }));
    download.stop();
    EXPECT_TRUE(m_requests.empty());
}

TEST(HistoryDownloadCounts, BarsAskedPerPeriod) {
    const int64_t now = 1'700'000'000;
    const int64_t yearBack = now - 365 * 86400;
    struct Case {
        int period;
        int64_t begin;
        int count;
    } cases[] = {
        {1, yearBack, 365}, {2, yearBack, 52}, {3, yearBack, 12}, {4, yearBack, 4}, {5, yearBack, 50},
        {6, yearBack, 1500}, {10, now, 1500}, {1, now + 100, 0}, {0, yearBack, 0}, {11, yearBack, 0},
    };
    // From 365 days back, days give 365 and weeks 52, the fraction of 365 / 7 = 52.14 being
    // dropped. Period 10 gives 1500 even when begin equals `now`, while a begin after `now` gives
    // 0.
    for (const Case& c : cases)
        EXPECT_EQ(HistoryDownload::fetchCount(static_cast<eTimePeriod_T>(c.period), c.begin, now), c.count) << c.period;
    std::tm tm{};
    const std::time_t begin = static_cast<std::time_t>(HistoryDownload::defaultBegin());
    localtime_r(&begin, &tm);
    // tm_year counts from 1900, so the default begin falls on 1 January 1996 in local time.
    EXPECT_EQ(tm.tm_year, 96);
    EXPECT_EQ(tm.tm_yday, 0);
    EXPECT_EQ(tm.tm_sec, 1);
}

TEST(HistoryDownloadCounts, ProgressTexts) {
    // With wparam 0 the lparam is the plain total; with 1 to 3 it is a packed figure, so 1 of 8
    // reads 12.50%. An empty name falls back to the id, a total of 0 reads 0.00%, and an unknown
    // wparam gives an empty text.
    struct Case {
        uintptr_t wparam;
        intptr_t lparam;
        const wchar_t* name;
        const wchar_t* text;
    } cases[] = {
        {0, 4000, L"", L"开始下载数据！股票总数:4000"},
        {1, HistoryDownload::progressParam(3, 1, 3), L"浦发银行", L"<浦发银行>的数据已下载，完成33.33%"},
        {1, HistoryDownload::progressParam(0, 1, 1), L"", L"<70000>的数据已下载，完成100.00%"},
        {2, HistoryDownload::progressParam(0, 1, 8), L"", L"暂停数据下载，完成12.50%"},
        {3, HistoryDownload::progressParam(0, 0, 0), L"", L"中止了数据下载，完成0.00%"},
        {9, 0, L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(HistoryDownload::progressText(c.wparam, c.lparam, 70000, c.name), c.text);
}

}  // namespace
