/*
 * Feeds a page numeric input codes and checks which panes react, by comparing the lines its
 * contents write to the shared journal. The fixture cuts the page into columns and puts a probe in
 * each, which leaves the journal empty for the test body. Tests then change the page step by step
 * with presses, mode switches, hiding and cutting, so the order of statements within a test
 * matters. The mode belongs to the QvNodePanel class, not to one page, and the base fixture resets
 * it around a test.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "panel_codes.h"
#include "test_page.h"

namespace {

using paneltest::journal;
using paneltest::PageTest;
using paneltest::ProbeContent;
using Lines = std::vector<std::string>;

// Three columns p0 | p1 | p2 on an 800 x 600 page, p0 active.
class DispatchTest : public PageTest {
protected:
    DispatchTest() {
        panel->CutActiveNode(UM_CUT3COLS);
        fillWithProbes();
    }
    // A point inside each column.
    WINDOWS_MSG in(int column) const { return at(100 + 260 * column, 300); }
};

// The rows run in sequence on one page, so a row can depend on the presses before it. The first
// row presses p1, so the release over column 2 still goes to p1. The later right double-click in
// column 1 makes p1 active again, so the wheel over column 2 lands in p1.
TEST_F(DispatchTest, InputCodesReachTheRightContentInOrder) {
    struct Row {
        int code;
        int column;
        Lines expected;
    };
    // The active pane is the first; presses make the pressed pane active.
    const Row rows[] = {
        {UM_LBUTTONDOWN, 1, {"p1:45001"}},
        {UM_LBUTTONUP, 2, {"p1:45002"}},  // to the pressed pane, wherever released
        {UM_LBUTTONDBLCLK, 2, {"p2:45003"}},
        {UM_LBUTTONUP, 2, {"p2:45002"}},
        {UM_RBUTTONDOWN, 0, {"p0:45004"}},
        {UM_RBUTTONUP, 0, {"p0:45002", "p0:45005"}},
        {UM_RBUTTONDBLCLK, 1, {"p1:45006"}},
        {UM_RBUTTONUP, 1, {"p1:45002", "p1:45005"}},
        {UM_MOUSEWHEEL, 2, {"p1:45008"}},  // key and wheel codes: the active pane
        {UM_KEYDOWN, 0, {"p1:45009"}},
        {UM_KEYUP, 0, {"p1:45010"}},
        {UM_MOVE, 0, {"p1:45014"}},
        {45011, 0, {"p1:45011"}},
        {UM_LBUTTONUP, 0, {}},  // nothing pressed
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        journal().clear();
        panel->DealStandardMessage(row.code, in(row.column));
        EXPECT_EQ(journal(), row.expected);
    }
    EXPECT_EQ(panel->GetActiveContent(), probe(1));
}

TEST_F(DispatchTest, HoverMovesAndLeaveNotices) {
    panel->DealStandardMessage(UM_MOUSEMOVE, in(0));
    panel->DealStandardMessage(UM_MOUSEMOVE, in(0));
    panel->DealStandardMessage(UM_MOUSEMOVE, in(1));
    panel->DealStandardMessage(UM_MOUSELEAVE, {});
    panel->DealStandardMessage(UM_MOUSELEAVE, {});
    EXPECT_EQ(journal(), (Lines{"p0:45007", "p0:45007", "p1:45007", "p0:45013", "p1:45013"}));

    // With a button held, moves go only to the pressed pane.
    journal().clear();
    panel->DealStandardMessage(UM_LBUTTONDOWN, in(2));
    panel->DealStandardMessage(UM_MOUSEMOVE, in(0));
    panel->DealStandardMessage(UM_LBUTTONUP, in(0));
    EXPECT_EQ(journal(), (Lines{"p2:45001", "p2:45007", "p2:45002"}));
}

TEST_F(DispatchTest, ViewModeActivatesOnlyWillingPanesElseTheFallback) {
    QvNodePanel::SetAppMode(APPMODE_VIEW);
    probe(1)->canActive = false;
    click(360, 300);
    EXPECT_EQ(panel->GetActiveContent(), probe(0));  // no fallback: unchanged

    click(620, 300);  // willing
    EXPECT_EQ(panel->GetActiveContent(), probe(2));

    QvNodePanel::SetAppMode(APPMODE_OPERATE);
    // canActive of p1 is still false here, but in operate mode that does not stop the activation.
    click(360, 300);
    EXPECT_EQ(panel->GetActiveContent(), probe(1));
    EXPECT_TRUE(panel->GetNodeByIndex(1)->IsActive());
    EXPECT_FALSE(panel->GetNodeByIndex(2)->IsActive());
}

TEST_F(DispatchTest, PrivateMessagesGoToTheActiveOrToEveryContent) {
    // Show(true) hides the leaf: p2 gets no fetch further down, yet while hidden it still receives
    // the message meant for all contents.
    panel->GetNodeByIndex(2)->Show(true);
    // The last argument picks the route: 45300 reaches only the active p0, 45422 all three probes.
    // The result is 1 although the probes return -1, so it is not a content's own value.
    EXPECT_EQ(panel->DealCustomizedMessage(45300, {5, 0}, IsSingleContentMessage(45300)), 1);
    EXPECT_EQ(panel->DealCustomizedMessage(45422, {6, 0}, IsSingleContentMessage(45422)), 1);
    EXPECT_EQ(journal(), (Lines{"p0:msg45300/5", "p0:msg45422/6", "p1:msg45422/6", "p2:msg45422/6"}));
    EXPECT_TRUE(IsSingleContentMessage(45420));
    EXPECT_TRUE(IsAllContentMessage(45421));
    EXPECT_TRUE(IsAllContentMessage(45441));
    EXPECT_FALSE(IsAllContentMessage(45442));

    journal().clear();
    panel->QvShareChanged();  // hidden panes do not fetch
    EXPECT_EQ(journal(), (Lines{"p0:fetch", "p1:fetch"}));
    // 7 is the probe's own return value, passed back by the page.
    EXPECT_EQ(panel->DealCommandMessage(33), 7);
}

TEST_F(DispatchTest, LookupsByIndexTypeAndCommandBar) {
    EXPECT_EQ(panel->GetNodeByIndex(3), nullptr);
    EXPECT_EQ(panel->GetNodeByIndex(-1), nullptr);
    EXPECT_EQ(panel->GetContentByIndex(2), probe(2));

    auto* bar = new ProbeContent("bar", CONTENT_TYPE_COMMAND_BAR);
    // The page owns bar once it sits in a leaf, so the test does not delete it; unused below is
    // never taken in and has to be deleted here.
    panel->ReplaceContent(probe(2), bar);
    EXPECT_EQ(panel->GetContentByIndex(2), bar);
    EXPECT_EQ(panel->GetCommandPreContent(), probe(1));
    EXPECT_EQ(panel->GetContentByType(CONTENT_TYPE_COMMAND_BAR), std::vector<QvContent*>{bar});
    EXPECT_EQ(panel->GetContentByType(0).size(), 2u);
    EXPECT_EQ(bar->Fetches(), 1);

    ProbeContent stray("stray");
    auto* unused = new ProbeContent("unused");
    panel->ReplaceContent(&stray, unused);  // no leaf holds it: nothing changes
    EXPECT_EQ(panel->GetContentByIndex(2), bar);
    delete unused;

    auto* first = new ProbeContent("first", CONTENT_TYPE_COMMAND_BAR);
    // Command bars now sit in leaves 0 and 2. The null result shows that the lookup settles on the
    // first one, since bar in leaf 2 would have given p1.
    panel->ReplaceContent(probe(0), first);
    EXPECT_EQ(panel->GetCommandPreContent(), nullptr);  // first of its siblings
}

TEST_F(DispatchTest, BandsHideAndShowTheFollowingPanesInViewMode) {
    panel->SetRightExpand(true);  // on the active first column
    QvNode* first = panel->GetNodeByIndex(0);
    ASSERT_TRUE(first->HasRightExpand());
    const QvNode* root = panel->GetRootNode();
    const int bandX = first->GetRect().right - 3;

    QvNodePanel::SetAppMode(APPMODE_VIEW);
    click(bandX, 300);
    EXPECT_FALSE(panel->GetNodeByIndex(1)->IsShow());
    EXPECT_FALSE(panel->GetNodeByIndex(2)->IsShow());
    EXPECT_EQ(probe(1)->Enabled(), 0);
    EXPECT_EQ(first->GetRect(), root->GetInerRect(root->GetRect()));
    // Presses on the band do not reach the content.
    EXPECT_EQ(journal(), Lines{});

    // The column is wider now and its band has moved with the right edge, so x is read again
    // instead of reusing bandX.
    click(first->GetRect().right - 3, 300);
    EXPECT_TRUE(panel->GetNodeByIndex(1)->IsShow());
    EXPECT_EQ(probe(1)->Enabled(), 1);
    EXPECT_EQ(journal(), (Lines{"p1:fetch", "p2:fetch"}));
    EXPECT_EQ(first->GetRect().right, root->GetCutLines()[0].GetX() - 1);

    // In operate mode the band does not react.
    QvNodePanel::SetAppMode(APPMODE_OPERATE);
    click(first->GetRect().right - 3, 300);
    EXPECT_TRUE(panel->GetNodeByIndex(1)->IsShow());
}

TEST_F(DispatchTest, ExpandOperationsOfThePage) {
    QvNode* middle = panel->GetNodeByIndex(1);
    panel->ExpandToRight(middle, true);
    EXPECT_FALSE(panel->GetNodeByIndex(2)->IsShow());
    EXPECT_TRUE(panel->GetNodeByIndex(0)->IsShow());
    // ExpandToTop hides the sibling before the node; among columns that is the one on the left,
    // p0.
    panel->ExpandToTop(middle, true);
    EXPECT_FALSE(panel->GetNodeByIndex(0)->IsShow());
    // With both neighbours hidden, the middle pane spans the 800 wide page less 4 at either side:
    // 4 to 796.
    EXPECT_EQ(middle->GetRect().left, 4);
    EXPECT_EQ(middle->GetRect().right, 796);
    panel->ExpandToRight(middle, false);
    panel->ExpandToTop(middle, false);
    EXPECT_TRUE(panel->GetNodeByIndex(0)->IsShow());
    EXPECT_TRUE(panel->GetNodeByIndex(2)->IsShow());

    panel->ExpandToParent(probe(1), 1, true);  // operate mode: nothing
    EXPECT_TRUE(panel->GetNodeByIndex(0)->IsShow());
    QvNodePanel::SetAppMode(APPMODE_VIEW);
    panel->ExpandToParent(probe(1), 5, true);
    EXPECT_FALSE(panel->GetNodeByIndex(0)->IsShow());
    EXPECT_FALSE(panel->GetNodeByIndex(2)->IsShow());
    EXPECT_EQ(probe(2)->Enabled(), 0);
}

TEST_F(DispatchTest, TradePanelMessageShowsTheHiddenPaneBelow) {
    panel->clearNode();
    panel->CutActiveNode(UM_CUT2ROWS);
    fillWithProbes();
    QvNode* upper = panel->GetNodeByIndex(0);
    upper->SetBottomExpand(true);
    // Among rows the following sibling is the one below, so ExpandToRight hides the lower pane.
    panel->ExpandToRight(upper, true);
    ASSERT_FALSE(panel->GetNodeByIndex(1)->IsShow());
    journal().clear();
    panel->DealCustomizedMessage(UM_SHOWTRADEPANEL, {}, false);
    EXPECT_TRUE(panel->GetNodeByIndex(1)->IsShow());
    // The pane is shown and fetches first, then the message goes to both contents, so p1 has
    // already fetched when it arrives.
    EXPECT_EQ(journal(), (Lines{"p1:fetch", "p0:msg45437/0", "p1:msg45437/0"}));
}

TEST_F(DispatchTest, ClearNodeLeavesOneActivePlaceholderLeaf) {
    // Hovering p0 gives the page a remembered pane, which clearNode has to forget before the leave
    // code at the end.
    panel->DealStandardMessage(UM_MOUSEMOVE, in(0));
    panel->clearNode();
    journal().clear();
    ASSERT_EQ(panel->GetLeafNodes().size(), 1u);
    QvNode* root = panel->GetRootNode();
    EXPECT_TRUE(root->IsContent());
    EXPECT_TRUE(root->IsActive());
    EXPECT_EQ(panel->GetActiveNode(), root);
    EXPECT_STREQ(root->GetContent()->GetRuntimeClassName(), "QvContent");
    EXPECT_EQ(root->GetRect(), (plat::Rect{4, 0, 796, 600}));
    panel->DealStandardMessage(UM_MOUSELEAVE, {});  // the old hovered pane is gone
    EXPECT_EQ(journal(), Lines{});
}

TEST_F(DispatchTest, CutNodeCutsAChildOfTheRoot) {
    // Column p1 becomes two leaves: 3 - 1 + 2 = 4. The active pane stays p0, and exactly one leaf
    // may carry the active flag.
    panel->CutNode(1, UM_CUT2ROWS);
    EXPECT_EQ(panel->GetLeafNodes().size(), 4u);
    EXPECT_EQ(panel->GetActiveContent(), probe(0));
    int flagged = 0;
    for (QvNode* leaf : panel->GetLeafNodes()) flagged += leaf->IsActive();
    EXPECT_EQ(flagged, 1);

    click(100, 300);
    // Cutting the active pane itself leaves the first leaf active, still holding a probe and not a
    // plain placeholder. The std::string below makes the check compare text, not pointers.
    panel->CutNode(0, UM_CUT2ROWS);
    EXPECT_EQ(panel->GetActiveNode(), panel->GetNodeByIndex(0));
    EXPECT_EQ(panel->GetActiveContent()->GetRuntimeClassName(), std::string("ProbeContent"));
}

TEST_F(DispatchTest, CurrentPageIsClearedWithIt) {
    {
        // The second argument makes this page the current one. The fixture passes false for its
        // own page, so nothing is current once this block ends.
        QvNodePanel current(&host, true);
        EXPECT_EQ(QvNodePanel::GetCurrentPanel(), &current);
    }
    EXPECT_EQ(QvNodePanel::GetCurrentPanel(), nullptr);
}

}  // namespace
