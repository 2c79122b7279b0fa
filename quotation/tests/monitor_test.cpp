// The market monitor over the recording data API: layouts, following pushed
// events, scrolling the window of events and opening an event's commodity.

#include <thread>

#include "first_rows_paint.h"
#include "list_fixture.h"
#include "market_monitor.h"

namespace {

using namespace qvquote;

// Runs a CMarketMonitor inside a page host against a data API that answers from events_, then
// compares the rows on screen with the asks recorded in api_.monitorAsks. A test grows events_
// with hold, opens the monitor in one layout, and then pushes, presses keys, turns the wheel or
// passes on a message by hand. Since the API reads events_ at the moment of each ask, a new event
// stays unseen until something makes the monitor fetch. openMonitor has to succeed before line,
// push or press, which all dereference monitor_.
class Monitor : public test::ListFixture {
protected:
    // Events at 10:00, 10:01, ... of commodities 2000, 2001, ...
    void hold(int count) {
        // Grows the list to count and keeps what is there, so hold(6) after hold(5) adds number 5
        // alone; a count not above the present size changes nothing.
        for (int i = static_cast<int>(events_.size()); i < count; ++i) {
            stMarketMonitorEvent e;
            // The time is a decimal yyyymmddhhmmssmmm, so hours and minutes are carried
            // separately: event 61 becomes 11:01, where adding 61 minutes directly would give the
            // invalid 10:61. Times rise with the index, which the anchor comparisons below depend
            // on.
            e.time = 20261211100000000ULL + static_cast<std::uint64_t>(i / 60) * 10000000ULL +
                     static_cast<std::uint64_t>(i % 60) * 100000ULL;
            e.cid = 2000u + static_cast<std::uint32_t>(i);
            e.name = L"股票" + std::to_wstring(i);
            e.event_name = i % 2 ? L"快速拉升" : L"快速下跌";
            e.text = std::to_wstring(i) + L".00%";
            e.direction = i % 2 ? 2 : 1;
            events_.push_back(e);
        }
    }
    void SetUp() override {
        ListFixture::SetUp();
        // The sign of count gives the direction: positive takes events from the anchor onwards,
        // negative takes those up to the anchor, nearest first. The anchor itself is included both
        // ways, and a count of zero yields an empty run.
        api_.monitor = [this](std::uint64_t anchor, int count) {
            auto run = std::make_shared<stMarketMonitorFetchData>();
            std::vector<std::size_t> picked;
            if (count > 0) {
                for (std::size_t i = 0; i < events_.size() && static_cast<int>(picked.size()) < count; ++i)
                    if (events_[i].time >= anchor) picked.push_back(i);
            } else {
                // Walks down from the newest; the index is unsigned, so it is tested before it is
                // decremented and stops after 0. Inserting at the front keeps the run oldest
                // first: with 30 events, a late anchor and count -20, it picks 29 down to 10 and
                // returns 10 to 29.
                for (std::size_t i = events_.size(); i-- > 0 && static_cast<int>(picked.size()) < -count;)
                    if (events_[i].time <= anchor) picked.insert(picked.begin(), i);
            }
            for (std::size_t i : picked) run->events.push_back(events_[i]);
            run->count = static_cast<std::int32_t>(run->events.size());
            // Both flags tell whether the run touches an end of the held events; an empty run sets
            // neither.
            run->fetch_begin = !picked.empty() && picked.front() == 0;
            run->fetch_end = !picked.empty() && picked.back() + 1 == events_.size();
            return run;
        };
    }
    void TearDown() override {
        // The monitor was created on a raw pointer to the host, so it goes before the base fixture
        // is torn down.
        monitor_.reset();
        ListFixture::TearDown();
    }
    CMarketMonitor* openMonitor(SIZE_MODEL model, plat::Rect r, int width = 1400, int height = 600) {
        host_ = std::make_unique<test::PageHost>();
        if (!host_->open(width, height)) return nullptr;
        monitor_ = std::make_unique<CMarketMonitor>();
        // The layout is chosen before Create and the rectangle given after it. A null return means
        // the host or the monitor failed to open, which callers check with ASSERT_TRUE.
        monitor_->SetLayoutModel(model);
        if (!monitor_->Create(host_.get())) return nullptr;
        monitor_->SetRect(r);
        return monitor_.get();
    }
    std::wstring line(int list, int row, int col = 1) { return monitor_->GetGridCtrl(list)->GetItemText(row, col); }
    void push() {
        // The inner cast to IDataCallback comes first because a base subobject may lie at another
        // address than the monitor itself. The message is handled within this call, so a test can
        // check the rows straight afterwards.
        monitor_->DealCustomizedMessage(static_cast<int>(UM_MARKETMONITORPUSH),
                                        {reinterpret_cast<plat::WParam>(static_cast<IDataCallback*>(monitor_.get())), 1});
    }
    void press(int list, int vk) {
        CGridCtrlEx* g = monitor_->GetGridCtrl(list);
        g->dispatch(plat::WM_KEYDOWN, static_cast<plat::WParam>(vk), 1);
        g->dispatch(plat::WM_KEYUP, static_cast<plat::WParam>(vk), 1);
    }

    std::vector<stMarketMonitorEvent> events_;
    std::unique_ptr<CMarketMonitor> monitor_;
};

TEST_F(Monitor, OneLineShowsTheNewestEvent) {
    hold(5);
    ASSERT_TRUE(openMonitor(SIZE_MODEL_LINE, {0, 0, 600, 30}));
    // A count of -1 asks for one event counted back from the anchor, which is the newest.
    EXPECT_EQ(api_.monitorAsks.back().count, -1);
    EXPECT_EQ(api_.monitorAsks.back().block, kMonitorDefaultBlock);
    EXPECT_FALSE(api_.monitorAsks.back().local);
    EXPECT_EQ(line(0, 0), L"股票4");
    EXPECT_EQ(line(0, 0, 0), L"10:04");
    hold(6);
    push();
    EXPECT_EQ(line(0, 0), L"股票5") << "a pushed event replaces it";
    EXPECT_TRUE(api_.monitorAsks.back().local);
    const std::size_t asked = api_.monitorAsks.size();
    monitor_->SetRect({0, 0, 800, 30});
    EXPECT_EQ(api_.monitorAsks.size(), asked) << "a new width asks nothing again";
    EXPECT_EQ(monitor_->GetGridCtrl(0)->geometryInParent().width(), 800);
    EXPECT_EQ(line(0, 0), L"股票5");
}

// While the program's first board is awaited the line does not hold the
// start up with a round trip to the data service: it asks once that board is
// painted.
TEST_F(Monitor, OneLineAsksAfterTheFirstBoardWhileOneIsAwaited) {
    hold(5);
    // Even an empty handler makes the first board count as awaited, so it has to be set before the
    // monitor opens.
    qvquote::SetFirstRowsPaintedHandler([] {});
    const std::size_t before = api_.monitorAsks.size();
    ASSERT_TRUE(openMonitor(SIZE_MODEL_LINE, {0, 0, 600, 30}));
    EXPECT_EQ(api_.monitorAsks.size(), before) << "asked before the first board";
    qvquote::NoteRowsPainted();
    // The message loop has to be pumped here before the ask is expected to show up.
    ASSERT_TRUE(testkit::pumpUntil([&] { return api_.monitorAsks.size() > before; }));
    EXPECT_EQ(api_.monitorAsks.back().count, -1);
    EXPECT_EQ(line(0, 0), L"股票4");
    qvquote::SetFirstRowsPaintedHandler(nullptr);
}

// A market's new trading day: the data service dropped the old day's events
// and the line shows none of them, then the new day's first as it comes.
TEST_F(Monitor, ANewTradingDayTakesTheOldDaysEventsAway) {
    hold(5);
    ASSERT_TRUE(openMonitor(SIZE_MODEL_LINE, {0, 0, 600, 30}));
    ASSERT_EQ(line(0, 0), L"股票4");
    events_.clear();
    api_.notices(static_cast<eEventNoticeType_T>(200), 1, nullptr, std::string(), 0);  // not a new day
    api_.notices(NOTICE_MARKET_NEWDAY, 1, nullptr, std::string(), 0);
    // The host only records the pull; the test hands it to the monitor itself below. Exactly one
    // is expected, which also shows that the unrelated notice before it posted none.
    ASSERT_TRUE(testkit::pumpUntil([&] { return !host_->received(UM_MARKETMONITORPULL).empty(); }));
    ASSERT_EQ(host_->received(UM_MARKETMONITORPULL).size(), 1u);
    const plat::Message m = host_->received(UM_MARKETMONITORPULL).back();
    monitor_->DealCustomizedMessage(static_cast<int>(m.id), {m.wparam, m.lparam});
    EXPECT_EQ(line(0, 0), L"") << "the old day's event is still shown";
    // The anchor is the start of the year 3001, later than any held event, so counting one back
    // from it finds the newest.
    EXPECT_EQ(api_.monitorAsks.back().anchor, 30010101000000000ULL);
    EXPECT_EQ(api_.monitorAsks.back().count, -1);
    EXPECT_FALSE(api_.monitorAsks.back().local);
    // events_ was cleared, so numbering starts again at 0.
    hold(1);
    push();
    EXPECT_EQ(line(0, 0), L"股票0");
}

// Announcements come far faster than a busy UI thread (a start) takes them:
// one waiting message stands for all of them and costs one fetch, which
// reads everything the data service holds by then; once taken, the next
// announcement posts again.
TEST_F(Monitor, AnnouncementsWaitingForTheUiThreadAreOneFetch) {
    hold(5);
    ASSERT_TRUE(openMonitor(SIZE_MODEL_LINE, {0, 0, 600, 30}));
    const auto callback = reinterpret_cast<plat::WParam>(static_cast<IDataCallback*>(monitor_.get()));
    for (const bool push : {false, true}) {
        SCOPED_TRACE(push ? "push" : "pull");
        const std::uint32_t message = push ? UM_MARKETMONITORPUSH : UM_MARKETMONITORPULL;
        auto& signal = push ? api_.push[DATATYPE_MARKETMONITOR] : api_.pull[DATATYPE_MARKETMONITOR];
        auto announce = [&](int times) {
            // The signals come from another thread, as in the data service, and the join makes
            // sure all of them have been given before the messages are counted.
            std::thread service([&] {
                for (int i = 0; i < times; ++i) signal({1}, DATATYPE_MARKETMONITOR, PERIOD_NONE, 0, 0, 0, 0, 0);
            });
            service.join();
        };
        // posted also takes the messages out, so this call empties the queue and the count below
        // covers only the new announcements.
        posted(message);
        hold(static_cast<int>(events_.size()) + 1);
        announce(50);
        const auto waiting = posted(message);
        ASSERT_EQ(waiting.size(), 1u);
        EXPECT_EQ(waiting[0].wparam, callback);
        const std::size_t asked = api_.monitorAsks.size();
        monitor_->DealCustomizedMessage(static_cast<int>(message), {waiting[0].wparam, waiting[0].lparam});
        EXPECT_EQ(api_.monitorAsks.size(), asked + 1);
        EXPECT_EQ(line(0, 0), L"股票" + std::to_wstring(events_.size() - 1)) << "the one fetch shows the newest";
        announce(1);
        EXPECT_EQ(posted(message).size(), 1u) << "an announcement after the fetch is not lost";
        // Handling this last message leaves none waiting; otherwise the pull announced after the
        // loop would ride on it and post nothing.
        monitor_->DealCustomizedMessage(static_cast<int>(message), {callback, 1});
    }
    // A new day's notice while a pull waits rides on that pull.
    posted(UM_MARKETMONITORPULL);
    std::thread service([&] { api_.pull[DATATYPE_MARKETMONITOR]({1}, DATATYPE_MARKETMONITOR, PERIOD_NONE, 0, 0, 0, 0, 0); });
    service.join();
    api_.notices(NOTICE_MARKET_NEWDAY, 1, nullptr, std::string(), 0);
    const auto waiting = posted(UM_MARKETMONITORPULL);
    ASSERT_EQ(waiting.size(), 1u);
    monitor_->DealCustomizedMessage(static_cast<int>(waiting[0].id), {waiting[0].wparam, waiting[0].lparam});
    // The waiting message came from a plain pull, so an ask to the server with the far anchor
    // shows that the notice was not lost when the two were merged.
    EXPECT_FALSE(api_.monitorAsks.back().local) << "the new day asks the server for its newest events";
    EXPECT_EQ(api_.monitorAsks.back().anchor, 30010101000000000ULL);
}

TEST_F(Monitor, OneListFollowsAndScrollsBack) {
    hold(5);
    ASSERT_TRUE(openMonitor(SIZE_MODEL_LIST, {0, 0, 600, 0}));
    const int rowHeight = monitor_->GetRowHeigh();
    // The height is set from the monitor's own row height, so exactly 20 rows fit whatever the
    // font gives.
    monitor_->SetRect({0, 0, 600, 20 * rowHeight});
    ASSERT_EQ(monitor_->RowsPerList(), 20);
    hold(6);
    push();
    EXPECT_EQ(line(0, 5), L"股票5") << "a pushed sixth event shows as the sixth line";

    // Thirty events, twenty shown, the newest at the bottom.
    hold(30);
    push();
    // With 30 events and 20 rows, the first line is 30 - 20 = 10.
    EXPECT_EQ(line(0, 19), L"股票29");
    EXPECT_EQ(line(0, 0), L"股票10");
    CGridCtrlEx* list = monitor_->GetGridCtrl(0);
    // The arrow keys scroll only from an edge row, so each press is preceded by selecting that
    // row. Up turns 10..29 into 9..28, and Down turns it back.
    list->SelectRowAt(0, 0);
    press(0, plat::VK_UP);
    EXPECT_EQ(line(0, 0), L"股票9") << "Up on the first line moves back one event";
    list->SelectRowAt(19, 0);
    press(0, plat::VK_DOWN);
    EXPECT_EQ(line(0, 0), L"股票10") << "Down on the last line moves on one event";
    const std::size_t asked = api_.monitorAsks.size();
    list->SelectRowAt(19, 0);
    press(0, plat::VK_DOWN);
    EXPECT_EQ(api_.monitorAsks.size(), asked) << "at the newest event nothing moves";
}

TEST_F(Monitor, PageUpGoesBackToTheFirstEvent) {
    hold(60);
    ASSERT_TRUE(openMonitor(SIZE_MODEL_LIST, {0, 0, 600, 0}));
    monitor_->SetRect({0, 0, 600, 20 * monitor_->GetRowHeigh()});
    EXPECT_EQ(line(0, 19), L"股票59");
    // A page moves 19 lines, so one line stays in view: 40..59 becomes 21..40, then 2..21. The
    // next step would start at -17 and stops at 0, still filling all 20 rows.
    struct Step {
        const wchar_t* first;
        const wchar_t* last;
    } steps[] = {{L"股票21", L"股票40"}, {L"股票2", L"股票21"}, {L"股票0", L"股票19"}};
    for (const Step& s : steps) {
        press(0, plat::VK_PRIOR);
        EXPECT_EQ(line(0, 0), s.first);
        EXPECT_EQ(line(0, 19), s.last);
    }
    const std::size_t atFirst = api_.monitorAsks.size();
    press(0, plat::VK_PRIOR);
    EXPECT_EQ(api_.monitorAsks.size(), atFirst) << "Page Up at the first event does nothing";
    hold(61);
    push();
    EXPECT_EQ(line(0, 0), L"股票0") << "a view scrolled back stays still";
}

TEST_F(Monitor, SideBySideListsFollowTheWidth) {
    // Enough events to fill three lists, even after scrolling back three, as long as a list has at
    // most 65 rows.
    hold(200);
    ASSERT_TRUE(openMonitor(SIZE_MODEL_COLUMNS, {0, 0, 10, 300}));
    ASSERT_EQ(monitor_->GetGridCount(), 1);
    const int listWidth = monitor_->GetVirtualSize().cx;
    const int rows = monitor_->RowsPerList();
    // The width for n lists is 3 pixels of margin on each side, n list widths and one pixel
    // between neighbours. For a list width of 200, three lists need 608 and the third starts at
    // 405.
    monitor_->SetRect({0, 0, 6 + 2 * listWidth + 1, 300});
    ASSERT_EQ(monitor_->GetGridCount(), 2);
    monitor_->SetRect({0, 0, 6 + 3 * listWidth + 2, 300});
    ASSERT_EQ(monitor_->GetGridCount(), 3);
    // One ask covers all the lists together, and the run is then dealt out from left to right.
    EXPECT_EQ(api_.monitorAsks.back().count, -3 * rows);
    EXPECT_EQ(api_.monitorAsks.back().anchor, kOpenTime);
    EXPECT_EQ(monitor_->GetGridCtrl(2)->geometryInParent().left, 3 + 2 * (listWidth + 1));
    const std::size_t asked = api_.monitorAsks.size();
    monitor_->SetRect({0, 0, 6 + 3 * listWidth + 2, 300});
    EXPECT_EQ(api_.monitorAsks.size(), asked) << "the same rectangle asks nothing";
    EXPECT_EQ(line(2, rows - 1), L"股票199");
    // The three lists start at event 200 - 3 * rows, and the second begins one list later.
    EXPECT_EQ(line(1, 0), L"股票" + std::to_wstring(200 - 2 * rows));

    // A wheel turn back moves the window; one that moves on does nothing at the newest.
    const std::size_t before = api_.monitorAsks.size();
    // A negative delta moves towards newer events, and the newest is already shown.
    monitor_->GetGridCtrl(0)->dispatch(plat::WM_MOUSEWHEEL, plat::makeWheelWParam(0, -120), 0);
    EXPECT_EQ(api_.monitorAsks.size(), before);
    // One notch back moves three events, from 199 to 196 on the last line, with a single ask.
    monitor_->GetGridCtrl(0)->dispatch(plat::WM_MOUSEWHEEL, plat::makeWheelWParam(0, 120), 0);
    ASSERT_EQ(api_.monitorAsks.size(), before + 1);
    EXPECT_EQ(line(2, rows - 1), L"股票196");

    // A double click on a line of the second list opens its commodity.
    plat::Rect cell;
    monitor_->GetGridCtrl(1)->GetCellRect(3, 1, cell);
    // The click lands two pixels inside the cell, clear of its border.
    monitor_->GetGridCtrl(1)->dispatch(plat::WM_LBUTTONDBLCLK, 0, plat::pointToLParam({cell.left + 2, cell.top + 2}));
    const auto opened = posted(UM_OPENSTOCK);
    ASSERT_EQ(opened.size(), 1u);
    // After the wheel turn the window starts at 197 - 3 * rows; the second list adds rows and the
    // clicked line adds 3. With 14 rows that is event 172, commodity 2172.
    EXPECT_EQ(opened[0].wparam, 2000u + static_cast<unsigned>(197 - 3 * rows + rows + 3));
    EXPECT_FALSE(monitor_->GetBitmap().isNull());
}

}  // namespace
