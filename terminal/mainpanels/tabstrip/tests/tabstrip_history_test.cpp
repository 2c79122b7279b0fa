// The strip's navigation history: newest first, at most ten entries, back,
// forward and the history menu replaying the handler's records without
// recording anything new.
#include "tabstrip/tests/tabstrip_fixture.h"

namespace tabstrip_test {
namespace {

// One category with twelve items, two more than the history holds, so that tests can push entries
// out. Only item 11 has a sub-item.
class TabstripHistory : public TabstripFixture {
protected:
    void SetUp() override {
        TabstripFixture::SetUp();
        ASSERT_TRUE(strip.AddCategory(1, L"沪深", 0));
        for (int i = 0; i < 12; ++i) strip.AddItem(i, 1, L"页" + std::to_wstring(i));
        strip.AddSubItem(1, 11, 3, L"子页");
        // Replays select the tab again without a history entry, as the
        // controller does.
        handler.onReplay = [this](int c, int i, int s) { strip.SetCurrent(c, i, s, 0); };
    }
    // Opens tab items through clicks: each accepted selection is recorded.
    void Open(std::initializer_list<int> items) {
        // The last argument 1 asks for a history entry, where the replay slot in SetUp passes 0;
        // -1 names no sub-item.
        for (int i : items) strip.SetCurrent(1, i, -1, 1);
    }
    std::vector<std::wstring> Labels() const {
        std::vector<std::wstring> out;
        for (const auto& e : strip.History()) out.push_back(e.text);
        return out;
    }
    // The flags stand in the order back, forward, history.
    std::vector<bool> Buttons() const {
        return {strip.backButton->IsEnabled() != 0, strip.forwardButton->IsEnabled() != 0,
                strip.historyButton->IsEnabled() != 0};
    }
};

TEST_F(TabstripHistory, EmptyHistoryDisablesTheButtonsAndNavigatesNowhere) {
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, false}));
    strip.GoBack();
    strip.GoForward();
    // The point overload sends the mouse messages without the visibility check of the control
    // overload.
    Click(strip.backButton->rect.center());
    EXPECT_TRUE(handler.Take().empty());
    // -1 is the position of an empty history; 0 is the newest entry.
    EXPECT_EQ(strip.HistoryPosition(), -1);
}

TEST_F(TabstripHistory, BackAndForwardReplayWithoutRecording) {
    Open({0, 1, 2});
    EXPECT_EQ(Labels(), (std::vector<std::wstring>{L"沪深-页2", L"沪深-页1", L"沪深-页0"}));
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, false, true}));
    // Drops the events of opening the pages, so that the next Take holds only what the click
    // causes.
    handler.Take();

    Click(strip.backButton);  // through the platform's mouse messages
    // Records are numbered in opening order, so page 1 carries #2. The select line comes from the
    // SetCurrent call in the replay slot.
    EXPECT_EQ(handler.Take(), (Lines{"replay 1 1 -1 0 #2", "select 1 1 -1"}));
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, true}));
    strip.GoBack();
    EXPECT_EQ(handler.Take(), (Lines{"replay 1 0 -1 0 #1", "select 1 0 -1"}));
    // Position 2 is the oldest of three entries, so only forward and the menu are left.
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, true, true}));
    strip.GoBack();  // at the oldest entry
    EXPECT_TRUE(handler.Take().empty());
    Click(strip.forwardButton);
    EXPECT_EQ(handler.Take(), (Lines{"replay 1 1 -1 0 #2", "select 1 1 -1"}));
    EXPECT_EQ(strip.History().size(), 3u);
    EXPECT_EQ(strip.HistoryPosition(), 1);

    // A handler that records while replaying is ignored too: the entry
    // stepped back to stays where it is.
    handler.onReplay = [this](int c, int i, int s) { strip.SetCurrent(c, i, s, 1); };
    // From position 1 this goes to 0 and back to 1; a recorded replay would have moved its entry
    // to the front.
    strip.GoForward();
    strip.GoBack();
    EXPECT_EQ(Labels(), (std::vector<std::wstring>{L"沪深-页2", L"沪深-页1", L"沪深-页0"}));
    EXPECT_EQ(strip.HistoryPosition(), 1);
}

TEST_F(TabstripHistory, ReselectingATabMovesItsEntryFirstWithItsRecord) {
    Open({0, 1, 2});
    strip.GoBack();
    strip.GoBack();
    // The position is at page 0 when page 1 is opened. The newer page 2 is not cut off: page 1
    // moves to the front and the others keep their order.
    Open({1});
    EXPECT_EQ(Labels(), (std::vector<std::wstring>{L"沪深-页1", L"沪深-页2", L"沪深-页0"}));
    EXPECT_EQ(TabstripRecorder::SerialOf(strip.History().front().request), 2);
    EXPECT_EQ(handler.lastSerial, 3) << "no new record is taken";
    EXPECT_EQ(strip.HistoryPosition(), 0);
    EXPECT_TRUE(handler.freed.empty());
}

TEST_F(TabstripHistory, TheEleventhEntryPushesOutTheOldestAndFreesItsRecord) {
    Open({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_EQ(strip.History().size(), 10u);
    EXPECT_TRUE(handler.freed.empty());
    Open({10});
    EXPECT_EQ(strip.History().size(), 10u);
    // Page 0 was opened first and holds record #1, so it is the one given back.
    EXPECT_EQ(handler.freed, (std::vector<int>{1}));
    EXPECT_EQ(strip.History().back().text, L"沪深-页1");
    // A sub-item's text makes the label.
    Open({11});
    EXPECT_EQ(strip.History().front().text, L"沪深-子页");
    // Open passed -1 as the sub-item, yet the entry holds 3: the strip has settled on the item's
    // sub-item by itself.
    EXPECT_EQ(strip.History().front().subItem, 3);
    EXPECT_EQ(handler.freed, (std::vector<int>{1, 2}));
}

TEST_F(TabstripHistory, UncategorisedPagesAreAlwaysNewEntries) {
    strip.ShowUncategorcialItem(9, 1, L"我的应用中心→行情", L"");
    strip.ShowUncategorcialItem(9, 1, L"我的应用中心→行情", L"");
    ASSERT_EQ(strip.History().size(), 2u);
    EXPECT_EQ(strip.History()[0].uncategorised, 1);
    // Each call took a record of its own, unlike a reselected tab, which keeps its first one.
    EXPECT_NE(strip.History()[0].request, strip.History()[1].request);
    // An empty label records nothing.
    strip.ShowUncategorcialItem(9, 2, L"", L"");
    EXPECT_EQ(strip.History().size(), 2u);
    // Replaying hands the flag back.
    handler.onReplay = nullptr;
    handler.Take();
    strip.GoBack();
    // The fourth number is the uncategorised flag, 0 for tab pages. With no replay slot set, no
    // select line follows.
    EXPECT_EQ(handler.Take(), (Lines{"replay 9 1 -1 1 #1"}));
}

TEST_F(TabstripHistory, NothingIsRecordedWithoutALabelOrARecord) {
    strip.AddHistory(1, -1, 77);  // no such item
    strip.AddHistory(5, -1, 0);   // no such category
    strip.PushHistory(1, 0, -1, L"", 0);
    EXPECT_TRUE(strip.History().empty());
    // The handler now answers null when asked for a record, so the selection in Open leaves no
    // entry.
    handler.giveRequests = false;
    Open({0});
    EXPECT_TRUE(strip.History().empty());
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, false}));
    // Without a handler nothing is recorded either.
    handler.giveRequests = true;
    strip.SetEventHandler(nullptr);
    // The label is valid this time, which leaves the missing handler as the only reason for
    // recording nothing.
    strip.PushHistory(1, 0, -1, L"沪深-页0", 0);
    EXPECT_TRUE(strip.History().empty());
    strip.SetEventHandler(&handler);
}

TEST_F(TabstripHistory, HistoryMenuListsNewestFirstAndReplaysWithoutMoving) {
    Open({3, 4, 5});
    handler.Take();
    // Picks the last menu entry. Commands count from 1, so the third and oldest entry returns 3
    // and replays page 3 with record #1.
    strip.menuAnswer = [](menu::CTalvorMenu& m) { return m.RootPanel()->items.back()->command; };
    Click(strip.historyButton);
    ASSERT_EQ(strip.shownMenus.size(), 1u);
    EXPECT_EQ(strip.shownMenus[0], (Lines{"沪深-页5=1", "沪深-页4=2", "沪深-页3=3"}));
    EXPECT_EQ(handler.Take(), (Lines{"replay 1 3 -1 0 #1", "select 1 3 -1"}));
    // Back and forward move the position, but a choice from the menu leaves it at the newest
    // entry.
    EXPECT_EQ(strip.HistoryPosition(), 0);
    EXPECT_EQ(strip.History().size(), 3u);
}

TEST_F(TabstripHistory, RemovingEverythingGivesEveryRecordBack) {
    Open({0, 1, 2});
    strip.RemoveAll();
    EXPECT_TRUE(strip.History().empty());
    // Records are given back in list order, newest first.
    EXPECT_EQ(handler.freed, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(strip.Categories().empty());
    EXPECT_EQ(strip.GetCurrentCategory(), nullptr);
    EXPECT_TRUE(strip.categoryRow->children.children.empty());
    EXPECT_EQ(strip.subBar->children.children.size(), 1u) << "only the sub bar's picture stays";
}

}  // namespace
}  // namespace tabstrip_test
