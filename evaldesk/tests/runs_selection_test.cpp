/*
 * Drives SelectionRun through three injected functions, so that its messages and results can be
 * checked without a data service. A run fetches a candidate's bars, judges them, posts progress
 * and ends with a completion message unless interrupted; the test thread polls the recorded
 * messages, calls wait() and then reads the results. Holding the worker inside the judge fixes the
 * moment of a stop or interrupt. The remaining tests check date ranges, progress texts and the
 * market's clock without a run.
 */
#include <atomic>
#include <ctime>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "evaldesk/runs/market_day.h"
#include "evaldesk/runs/run_messages.h"
#include "evaldesk/runs/selection_run.h"
#include "quantcore/data/data_api.h"
#include "testkit/support/wait_for.h"

namespace {

using evaldesk::SelectionRun;

// Records the posted messages and feeds bars and answers without a data
// service: a stock's bars are missing when listed in `noBars`; a stock is
// selected when its id is odd; the judge of `gateId` waits for `open`.
class SelectionRunTest : public ::testing::Test {
protected:
    // A completion carries 0 for a full run and 1 for a stopped one; progress carries 1, or 2 for
    // the stock at which the run was interrupted.
    struct Message {
        uint32_t id;
        uintptr_t wparam;
        bool operator==(const Message&) const = default;
    };

    // Runs on worker threads while the test thread reads the list, hence the lock.
    SelectionRun::Notify notify() {
        return [this](uint32_t id, uintptr_t wparam) {
            std::lock_guard lock(m_mutex);
            m_messages.push_back({id, wparam});
        };
    }
    SelectionRun::Bars bars() {
        return [this](unsigned id, eTimePeriod_T, eDividedInfo_T, int64_t from, int64_t to) {
            m_from = from;
            m_to = to;
            std::shared_ptr<stKchartFetchData> data = std::make_shared<stKchartFetchData>();
            // Missing bars are an empty list in a valid object, not a null pointer.
            if (!noBars.count(id)) data->items.resize(3);
            return data;
        };
    }
    SelectionRun::JudgeMaker judge() {
        return [this](const evaldesk::SelectionRequest&, int64_t, int64_t) {
            return [this](unsigned id, std::shared_ptr<const stKchartFetchData>) {
                // The default gateId 0 matches no candidate used here. reached is set before the
                // loop, so a test that sees it knows the worker is held inside the judge until
                // open is set.
                if (id == gateId) {
                    reached = true;
                    while (!open) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                return id % 2 == 1;
            };
        };
    }
    std::vector<Message> messages() {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }
    bool has(Message m) {
        const auto all = messages();
        return std::find(all.begin(), all.end(), m) != all.end();
    }
    static evaldesk::SelectionRequest request(std::vector<uint32_t> ids) {
        evaldesk::SelectionRequest r;
        r.candidates = std::move(ids);
        return r;
    }

    // noBars and gateId are plain fields that the workers read, so set them before start().
    std::set<unsigned> noBars;
    unsigned gateId = 0;
    std::atomic<bool> reached{false};
    std::atomic<bool> open{false};
    std::atomic<int64_t> m_from{0}, m_to{0};
    std::mutex m_mutex;
    std::vector<Message> m_messages;
};

constexpr uint32_t kProgress = evaldesk::UM_WORKER_PROGRESS;
constexpr uint32_t kDone = evaldesk::UM_EXPLORATION_DONE;

TEST_F(SelectionRunTest, FinishedRunCountsEveryCandidate) {
    noBars = {5};
    SelectionRun run(notify(), bars(), judge());
    // Stock 3 lies in two blocks of the range: it is judged and selected twice.
    run.start(request({1, 2, 3, 3, 5, 6}));
    ASSERT_TRUE(testkit::waitFor([&] { return has({kDone, 0}); }));
    run.wait();
    // Stocks 2 and 6 are rejected and 5 has no bars, yet they post progress like the others.
    const std::vector<Message> expected = {{kProgress, 1}, {kProgress, 1}, {kProgress, 1}, {kProgress, 1},
                                           {kProgress, 1}, {kProgress, 1}, {kDone, 0}};
    EXPECT_EQ(messages(), expected);
    EXPECT_EQ(run.selected(), (std::vector<uint32_t>{1, 3, 3}));
    EXPECT_EQ(run.selectedCount(), 3);
    EXPECT_EQ(run.candidateCount(), 6);
}

TEST_F(SelectionRunTest, StopDeliversThePartialResult) {
    gateId = 3;
    SelectionRun run(notify(), bars(), judge());
    run.start(request({1, 3, 5, 7}));
    ASSERT_TRUE(testkit::waitFor([&] { return reached.load(); }));
    // The stop must come before the gate opens, or the worker could go on to stock 5. Stock 3,
    // already in the judge, is still finished and counted.
    run.requestStop();
    open = true;
    ASSERT_TRUE(testkit::waitFor([&] { return has({kDone, 1}); }));
    run.wait();
    EXPECT_EQ(run.selected(), (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(messages().size(), 3u);
}

TEST_F(SelectionRunTest, InterruptEndsWithoutCompletion) {
    gateId = 3;
    SelectionRun run(notify(), bars(), judge());
    run.start(request({1, 3, 5, 7}));
    ASSERT_TRUE(testkit::waitFor([&] { return reached.load(); }));
    run.interrupt();
    open = true;
    run.wait();
    const auto all = messages();
    ASSERT_FALSE(all.empty());
    // The held stock still reports, with 2 in place of 1, and nothing follows it.
    EXPECT_EQ(all.back(), (Message{kProgress, 2}));
    EXPECT_FALSE(has({kDone, 0}));
    EXPECT_FALSE(has({kDone, 1}));
}

TEST_F(SelectionRunTest, NewRunWaitsForThePreviousWorker) {
    gateId = 3;
    SelectionRun run(notify(), bars(), judge());
    run.start(request({1, 3, 5}));
    ASSERT_TRUE(testkit::waitFor([&] { return reached.load(); }));
    // The second start() blocks this thread until the first worker ends, so another thread has to
    // open the gate.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        open = true;
    });
    run.start(request({7, 8}));  // returns once the first worker has ended
    opener.join();
    ASSERT_TRUE(testkit::waitFor([&] { return has({kDone, 0}); }));
    run.wait();
    const auto all = messages();
    const auto interrupted = std::find(all.begin(), all.end(), Message{kProgress, 2});
    ASSERT_NE(interrupted, all.end());
    // The distance counts the found message too: 1 + 2 + 1 = 4.
    EXPECT_EQ(all.end() - interrupted, 4);  // then two stocks and the completion of the new run
    EXPECT_EQ(run.selected(), (std::vector<uint32_t>{7}));
}

TEST_F(SelectionRunTest, DeliveryKeepsTheFirstThousand) {
    std::vector<uint32_t> ids;
    // All 1500 ids are odd and thus selected. Delivery is cut after the 1000th, whose id is 2 *
    // 999 + 1 = 1999.
    for (uint32_t i = 0; i < 1500; ++i) ids.push_back(2 * i + 1);
    SelectionRun run(notify(), bars(), judge());
    run.start(request(ids));
    ASSERT_TRUE(testkit::waitFor([&] { return has({kDone, 0}); }, std::chrono::seconds(30)));
    run.wait();
    EXPECT_EQ(run.selectedCount(), 1500);
    const auto delivered = run.delivery();
    ASSERT_EQ(delivered.size(), 1000u);
    EXPECT_EQ(delivered.front(), 1u);
    EXPECT_EQ(delivered.back(), 1999u);
    EXPECT_EQ(SelectionRun::progressText(3, run.selectedCount(), run.candidateCount()),
              L"选股完成，选中:1500支 比例:100.00%");
}

TEST_F(SelectionRunTest, SeveralWorkersKeepTheCandidatesOrder) {
    std::vector<uint32_t> ids;
    // Descending ids tell candidate order apart from numeric order. Of the 100 odd ids, 3 and 51
    // have no bars, which leaves 98 selected.
    for (uint32_t i = 200; i > 0; --i) ids.push_back(i);
    noBars = {3, 51};
    SelectionRun run(notify(), bars(), judge());
    run.setWorkers(3);
    run.start(request(ids));
    ASSERT_TRUE(testkit::waitFor([&] { return has({kDone, 0}); }, std::chrono::seconds(30)));
    run.wait();
    std::vector<uint32_t> expected;
    for (uint32_t id : ids)
        if (id % 2 == 1 && !noBars.count(id)) expected.push_back(id);
    EXPECT_EQ(run.selected(), expected);
    EXPECT_EQ(run.selectedCount(), static_cast<int>(expected.size()));
    const auto all = messages();
    EXPECT_EQ(std::count(all.begin(), all.end(), Message{kProgress, 1}), 200);
    EXPECT_EQ(all.back(), (Message{kDone, 0}));
}

TEST(SelectionRange, HistoryDaysStartAtChinaMidnight) {
    // 2024-03-05 00:00 at UTC+8.
    const int64_t midnight = 1709568000;
    // Midnight at UTC+8 is 16:00 UTC of the day before. 07:00 local on 5 March is still 4 March in
    // UTC, so cutting at UTC days would give the wrong start.
    struct Case {
        int64_t picked;
        int64_t start;
    } cases[] = {
        {midnight, midnight},
        {midnight + 7 * 3600, midnight},  // before 08:00 local: still the same day
        {midnight + 10 * 3600, midnight},
        {midnight + 86399, midnight},
        {midnight + 86400, midnight + 86400},
    };
    for (const Case& c : cases) {
        const auto range = SelectionRun::runRange(true, c.picked, c.picked, 0);
        EXPECT_EQ(range.first, c.start) << c.picked;
        EXPECT_EQ(range.second, c.start) << c.picked;
    }
    // With false the picked days are ignored: the range runs from the start of 1996 (tm_year
    // counts from 1900), in the process's own time zone, to the fourth argument.
    const auto whole = SelectionRun::runRange(false, midnight, midnight, 1800000000);
    std::tm tm{};
    const std::time_t first = static_cast<std::time_t>(whole.first);
    localtime_r(&first, &tm);
    EXPECT_EQ(tm.tm_year, 96);
    EXPECT_EQ(tm.tm_yday, 0);
    EXPECT_EQ(tm.tm_hour, 0);
    EXPECT_EQ(whole.second, 1800000000);
}

TEST(SelectionRange, ProgressTexts) {
    // The share is selected / candidates in percent with two decimals, so 1 of 3 gives 33.33. No
    // candidates give 0.00 instead of a division by zero.
    struct Case {
        int kind, selected, candidates;
        const wchar_t* text;
    } cases[] = {
        {0, 0, 4000, L"开始选股！候选总数:4000"},
        {1, 1, 3, L"正在选股，选中:1支 比例:33.33%"},
        {2, 2, 8, L"上次选股结果，选中:2支 比例:25.00%"},
        {4, 0, 0, L"选股中止，选中:0支 比例:0.00%"},
    };
    for (const Case& c : cases) EXPECT_EQ(SelectionRun::progressText(c.kind, c.selected, c.candidates), c.text);
}

}  // namespace

namespace {

// The dialogs' "today" is the market's day as the data service heard it; the
// wall clock only while no status was heard.
TEST(MarketDay, TheMarketsClockOrElseTheWallClock) {
    // Puts the offline service back however the test ends, since the installed function refers to
    // the local variable heard and must not outlive it in use.
    struct Restore {
        ~Restore() { quantcore::data::setDataApi(quantcore::data::offlineDataApi()); }
    } restore;
    quantcore::data::DataApi api = quantcore::data::offlineDataApi();
    // The digits are read as 2026-12-11 10:00. The function below looks at this variable at call
    // time, so setting it to 0 later switches to the no-status case without installing again.
    std::int64_t heard = 20261211100000000LL;
    api.fetchMarketStatus = [&heard](std::uint16_t market) {
        auto status = std::make_shared<stMarketStatus_T>();
        status->market_id = market;
        status->time = heard;
        status->market_status = heard ? 2 : 255;
        return status;
    };
    quantcore::data::setDataApi(api);
    const std::time_t market = static_cast<std::time_t>(evaldesk::marketNow());
    std::tm local{};
    localtime_r(&market, &local);
    EXPECT_EQ((local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday, 20261211);
    EXPECT_EQ(local.tm_hour * 100 + local.tm_min, 1000);

    heard = 0;
    const std::int64_t before = std::time(nullptr);
    const std::int64_t now = evaldesk::marketNow();
    EXPECT_GE(now, before);
    EXPECT_LE(now, static_cast<std::int64_t>(std::time(nullptr)));
}

}  // namespace
