/*
 * Drives a tree of panes through its panel and checks where cut lines, child rectangles and expand
 * bands end up. A cut turns the active leaf into a parent with one line fewer than it has
 * children, and the old content moves to the first child. Lines are placed from stored ratios,
 * which a resize applies again and a finished drag rewrites. Contents with a fixed height or width
 * take precedence over the ratios, but only certain positions accept them. Unless a test sets
 * another rectangle, the panel measures 800 by 600.
 */
#include <vector>

#include <gtest/gtest.h>

#include "panel_codes.h"
#include "test_page.h"

namespace {

using paneltest::journal;
using paneltest::PageTest;
using paneltest::ProbeContent;

using NodeLayoutTest = PageTest;

// Collects the heights of the cut lines in order. This is useful for horizontal lines only, where
// one Y describes the whole line.
std::vector<int> lineYs(const QvNode* node) {
    std::vector<int> out;
    for (const QvLine& l : node->GetCutLines()) out.push_back(l.GetY());
    return out;
}

TEST_F(NodeLayoutTest, FourRowsCutAtQuarters) {
    panel->SetRect({0, 0, 800, 400});
    panel->CutActiveNode(UM_CUT4ROWS);
    QvNode* root = panel->GetRootNode();
    ASSERT_FALSE(root->IsContent());
    EXPECT_TRUE(root->IsCutLineHorizon());
    EXPECT_EQ(lineYs(root), (std::vector<int>{100, 200, 300}));
    EXPECT_EQ(root->GetRatios(), (std::vector<double>{0.25, 0.5, 0.75}));
    // Lines are inset by 4 pixels at the left and right edges, but the rows use the full height,
    // from 0 to 400.
    EXPECT_EQ(root->GetCutLines()[0].GetStart(), (plat::Point{4, 100}));
    EXPECT_EQ(root->GetCutLines()[0].GetEnd(), (plat::Point{796, 100}));
    EXPECT_EQ(panel->GetLeafNodes().size(), 4u);
    // Children lie between the lines: w = 2 takes one pixel each side.
    EXPECT_EQ(panel->GetNodeByIndex(0)->GetRect(), (plat::Rect{4, 0, 796, 99}));
    EXPECT_EQ(panel->GetNodeByIndex(1)->GetRect(), (plat::Rect{4, 101, 796, 199}));
    EXPECT_EQ(panel->GetNodeByIndex(3)->GetRect(), (plat::Rect{4, 301, 796, 400}));
}

TEST_F(NodeLayoutTest, FiveColumnsMoveTheContentToTheActiveFirstChild) {
    auto* mine = new ProbeContent("mine");
    mine->Create(&host);
    panel->SetContent(mine);
    ProbeContent other("other");
    // Links the active content before the cut, so that the empty link list checked at the end
    // shows that the move does not keep earlier links.
    panel->GetActiveContent()->AddLinkInfo(&other);

    panel->CutActiveNode(UM_CUT5COLS);
    QvNode* root = panel->GetRootNode();
    EXPECT_EQ(root->GetCutLines().size(), 4u);
    EXPECT_TRUE(root->IsCutLineVertical());
    ASSERT_EQ(panel->GetChildNodes(root).size(), 5u);
    // The first child must receive the same object, not a copy, and become the active node, while
    // the parent gives up its content.
    QvNode* first = panel->GetChildNode(root, 0);
    EXPECT_EQ(first->GetContent(), mine);
    EXPECT_EQ(panel->GetActiveNode(), first);
    EXPECT_TRUE(first->IsActive());
    EXPECT_EQ(root->GetContent(), nullptr);
    // It took over the placeholder's (empty) link list.
    EXPECT_TRUE(mine->GetLinkInfo().empty());
}

TEST_F(NodeLayoutTest, RefusedCutsLeaveTheLeafAlone) {
    auto* fixed = new ProbeContent("fixed");
    fixed->fixedHeight = 30;
    panel->SetContent(fixed);
    // Runs through the whole range of cut codes: a leaf whose content has a fixed height refuses
    // rows and columns alike.
    for (int code = UM_CUT2ROWS; code <= UM_CUT5COLS; ++code) {
        panel->CutActiveNode(code);
        EXPECT_TRUE(panel->GetRootNode()->IsContent()) << code;
    }
    panel->clearNode();
    // Two rows need exactly one ratio, so a list of two is refused as a whole instead of being
    // used in part.
    const std::vector<double> wrongLength{0.5, 0.7};
    panel->CutActiveNode(UM_CUT2ROWS, &wrongLength);
    panel->CutActiveNode(45100);
    panel->CutActiveNode(45108);
    EXPECT_TRUE(panel->GetRootNode()->IsContent());
    EXPECT_TRUE(panel->GetRootNode()->IsActive());

    // The mode is static and so not limited to this panel. View mode refuses a cut that would
    // otherwise succeed on this empty leaf.
    QvNodePanel::SetAppMode(APPMODE_VIEW);
    panel->CutActiveNode(UM_CUT2ROWS);
    EXPECT_TRUE(panel->GetRootNode()->IsContent());
}

TEST_F(NodeLayoutTest, GivenRatiosPlaceTheLines) {
    const std::vector<double> ratios{0.2, 0.9};
    panel->CutActiveNode(UM_CUT3COLS, &ratios);
    // inner 4..796: 4 + 792 * 0.2 = 162.4, 4 + 712.8 = 716.8 (truncated)
    const auto& lines = panel->GetRootNode()->GetCutLines();
    EXPECT_EQ(lines[0].GetX(), 162);
    EXPECT_EQ(lines[1].GetX(), 716);
}

TEST_F(NodeLayoutTest, ShowCountsCoverings) {
    // Show(true) adds a covering, which hides the node, and Show(false) removes one. The count
    // runs 2, 1, 0 and then stays at 0, so a surplus Show(false) cannot upset a later covering.
    QvNode node(panel.get());
    node.Show(true);
    node.Show(true);
    node.Show(false);
    EXPECT_FALSE(node.IsShow());
    node.Show(false);
    EXPECT_TRUE(node.IsShow());
    node.Show(false);  // never below zero
    EXPECT_EQ(node.GetCoverCount(), 0u);
}

TEST_F(NodeLayoutTest, ShownColumnsSpanTheirHiddenNeighbours) {
    panel->CutActiveNode(UM_CUT3COLS);
    QvNode* root = panel->GetRootNode();
    QvNode* a = panel->GetChildNode(root, 0);
    QvNode* b = panel->GetChildNode(root, 1);
    QvNode* c = panel->GetChildNode(root, 2);
    // The inner width is 796-4 = 792, so a third is 264, which puts the lines at 4+264 and 4+528.
    const int line0 = root->GetCutLines()[0].GetX();  // 268
    const int line1 = root->GetCutLines()[1].GetX();  // 532

    b->Show(true);
    // Setting the same rectangle again runs the layout with the new coverings.
    root->SetRect(root->GetRect());
    // With the middle column hidden, the last one starts right after the first line and takes over
    // its space.
    EXPECT_EQ(c->GetRect(), (plat::Rect{line0 + 1, 0, 796, 600}));
    EXPECT_EQ(b->GetRect().left, line0 + 1 - 10000);  // laid out of sight

    b->Show(false);
    c->Show(true);
    root->SetRect(root->GetRect());
    // With the last column hidden, the middle one reaches to the inner right edge, and the first
    // keeps its own width.
    EXPECT_EQ(b->GetRect(), (plat::Rect{line0 + 1, 0, 796, 600}));
    EXPECT_EQ(a->GetRect(), (plat::Rect{4, 0, line0 - 1, 600}));
    EXPECT_EQ(c->GetRect().left, line1 + 1 - 10000);
}

TEST_F(NodeLayoutTest, FixedHeightContentOnlyAtTheEdgesOfARowStack) {
    panel->CutActiveNode(UM_CUT3ROWS);
    fillWithProbes();
    QvNode* middle = panel->GetNodeByIndex(1);
    // Remembered to show that a refused SetContent leaves the old content in place. SetContent
    // takes charge of the new object even then, so the caller must not use or delete it
    // afterwards.
    ProbeContent* before = probe(1);
    auto* fixed = new ProbeContent("fixed");
    fixed->fixedHeight = 40;
    middle->SetContent(fixed);  // refused and deleted
    EXPECT_EQ(middle->GetContent(), before);

    auto* top = new ProbeContent("top");
    top->fixedHeight = 40;
    // The first row lies at an edge of the stack, so it accepts the content and shrinks to exactly
    // 40 pixels.
    panel->GetNodeByIndex(0)->SetContent(top);
    EXPECT_EQ(panel->GetNodeByIndex(0)->GetContent(), top);
    EXPECT_EQ(panel->GetNodeByIndex(0)->GetRect().height(), 40);

    // Next to a fixed row the middle row may be fixed too.
    auto* second = new ProbeContent("second");
    second->fixedHeight = 20;
    middle->SetContent(second);
    EXPECT_EQ(middle->GetContent(), second);
    EXPECT_EQ(middle->GetRect().height(), 20);
}

TEST_F(NodeLayoutTest, ResizeKeepsFixedRowsAndPlacesTheRestByRatio) {
    panel->CutActiveNode(UM_CUT3ROWS);
    auto* fixed = new ProbeContent("fixed");
    fixed->fixedHeight = 50;
    panel->GetNodeByIndex(0)->SetContent(fixed);

    panel->SetRect({0, 0, 800, 1000});
    const QvNode* root = panel->GetRootNode();
    EXPECT_EQ(root->GetCutLines()[0].GetY(), 51);          // 0 + 50 + w/2
    EXPECT_EQ(panel->GetNodeByIndex(0)->GetRect().height(), 50);
    // The second line keeps its ratio of the full height although the first one is now fixed:
    // 666.67 becomes 667.
    EXPECT_EQ(root->GetCutLines()[1].GetY(), 667);         // 2/3 of 1000, rounded

    // Columns truncate where rows round: 0.5 of 795 is 397.5.
    panel->clearNode();
    // 803 less the two insets of 4 leaves 795, the same as the height, so half is 397.5 in both
    // directions and the two ways of rounding can be compared.
    panel->SetRect({0, 0, 803, 795});
    panel->CutActiveNode(UM_CUT2COLS);
    // Repeated after the cut so that the line is placed by the resize, not by the cut itself.
    panel->SetRect({0, 0, 803, 795});
    EXPECT_EQ(panel->GetRootNode()->GetCutLines()[0].GetX(), 4 + 397);
    panel->clearNode();
    panel->CutActiveNode(UM_CUT2ROWS);
    panel->SetRect({0, 0, 803, 795});
    EXPECT_EQ(panel->GetRootNode()->GetCutLines()[0].GetY(), 398);
}

TEST_F(NodeLayoutTest, FixedWidthColumnsFollowTheDrawingStyle) {
    panel->CutActiveNode(UM_CUT3COLS);
    fillWithProbes();
    auto* narrow = new ProbeContent("narrow");
    narrow->fixedWidth = 100;
    panel->GetNodeByIndex(1)->SetContent(narrow);  // plain style: middle refused
    EXPECT_EQ(panel->GetContentByIndex(1), probe(1));
    // The name settles that the pane still holds the original probe and not the refused content.
    EXPECT_EQ(probe(1)->Name(), "p1");

    // With this drawing style switched off, a middle column may have a fixed width even between
    // two flexible neighbours.
    panel->SetDrawActive(false);
    auto* accepted = new ProbeContent("accepted");
    accepted->fixedWidth = 100;
    panel->GetNodeByIndex(1)->SetContent(accepted);
    EXPECT_EQ(panel->GetContentByIndex(1), accepted);
}

TEST_F(NodeLayoutTest, DraggingACutLineStopsAtTheMinimumHeight) {
    panel->CutActiveNode(UM_CUT2ROWS);
    QvNode* root = panel->GetRootNode();
    ASSERT_EQ(root->GetCutLines()[0].GetY(), 300);

    // Pressing on a line selects the parent that owns it, not one of the panes beside it, and
    // starts the drag.
    panel->DealStandardMessage(UM_LBUTTONDOWN, at(100, 300));
    EXPECT_EQ(panel->GetSelectNode(), root);
    EXPECT_TRUE(root->IsDragging());
    panel->DealStandardMessage(UM_MOUSEMOVE, at(100, 0));
    panel->DealStandardMessage(UM_LBUTTONUP, at(100, 0));
    EXPECT_FALSE(root->IsDragging());
    // The upper row keeps its minimum height of 10.
    EXPECT_EQ(root->GetCutLines()[0].GetY(), 11);
    // The ratio is taken from the line after it was limited, not from the mouse position, so a
    // later resize repeats what is on the screen.
    EXPECT_DOUBLE_EQ(root->GetRatios()[0], 11.0 / 600.0);
    EXPECT_EQ(panel->GetNodeByIndex(0)->GetRect().height(), 10);

    // A drag within the limits moves the line to the release point.
    panel->DealStandardMessage(UM_LBUTTONDOWN, at(100, 11));
    panel->DealStandardMessage(UM_LBUTTONUP, at(100, 450));
    EXPECT_EQ(root->GetCutLines()[0].GetY(), 450);
    EXPECT_EQ(panel->GetNodeByIndex(1)->GetRect(), (plat::Rect{4, 451, 796, 600}));
}

TEST_F(NodeLayoutTest, CutLinesDoNotDragInViewModeOrNextToFixedPanes) {
    panel->CutActiveNode(UM_CUT2ROWS);
    QvNode* root = panel->GetRootNode();
    QvNodePanel::SetAppMode(APPMODE_VIEW);
    panel->DealStandardMessage(UM_LBUTTONDOWN, at(100, 300));
    // View mode still selects the owner of the line; only the dragging is blocked.
    EXPECT_EQ(panel->GetSelectNode(), root);
    EXPECT_FALSE(root->IsDragging());
    panel->DealStandardMessage(UM_LBUTTONUP, at(100, 100));
    EXPECT_EQ(root->GetCutLines()[0].GetY(), 300);

    QvNodePanel::SetAppMode(APPMODE_OPERATE);
    auto* fixed = new ProbeContent("fixed");
    fixed->fixedHeight = 80;
    panel->GetNodeByIndex(1)->SetContent(fixed);
    // Read back instead of assumed to be 300, because the fixed pane can shift the line, and the
    // press below must hit it exactly.
    const int y = root->GetCutLines()[0].GetY();
    panel->DealStandardMessage(UM_LBUTTONDOWN, at(100, y));
    EXPECT_FALSE(root->IsDragging());
    panel->DealStandardMessage(UM_LBUTTONUP, at(100, 100));
    EXPECT_EQ(root->GetCutLines()[0].GetY(), y);
}

TEST_F(NodeLayoutTest, BandsOnlyWhereTheyHaveNeighbours) {
    panel->CutActiveNode(UM_CUT2ROWS);
    QvNode* first = panel->GetNodeByIndex(0);
    QvNode* second = panel->GetNodeByIndex(1);
    // None of these three sides has a neighbour: above the first row, below the last row, and to
    // the right in a stack of rows. The requests are ignored.
    first->SetTopExpand(true);
    second->SetBottomExpand(true);
    first->SetRightExpand(true);
    EXPECT_FALSE(first->HasTopExpand());
    EXPECT_FALSE(second->HasBottomExpand());
    EXPECT_FALSE(first->HasRightExpand());

    second->SetTopExpand(true);
    first->SetBottomExpand(true);
    EXPECT_TRUE(second->HasTopExpand());
    EXPECT_TRUE(first->HasBottomExpand());
    // The content loses the band's 9 pixels.
    EXPECT_EQ(second->GetContent()->get_Rect().top, second->GetRect().top + 9);
    // The band ends at the exclusive bottom edge: the last pixel row belongs to it, the next one
    // does not.
    EXPECT_EQ(first->IsInExpandRect({10, first->GetRect().bottom - 1}), QvNode::EXPAND_BOTTOM);
    EXPECT_EQ(first->IsInExpandRect({10, first->GetRect().bottom}), QvNode::EXPAND_NONE);
    EXPECT_EQ(second->IsInExpandRect({10, second->GetRect().top}), QvNode::EXPAND_TOP);
    // A pane with a band reports the band as fixed height.
    EXPECT_EQ(second->GetFixedHeight(), 9);
}

TEST_F(NodeLayoutTest, RightReleaseGivesTheContentLeftThenRightRelease) {
    fillWithProbes();
    panel->DealStandardMessage(UM_RBUTTONDOWN, at(50, 50));
    panel->DealStandardMessage(UM_RBUTTONUP, at(50, 50));
    // The press reaches the content as 45004. The single release then arrives as two messages,
    // 45002 before 45005, and the order matters.
    EXPECT_EQ(journal(), (std::vector<std::string>{"p0:45004", "p0:45002", "p0:45005"}));
}

TEST_F(NodeLayoutTest, MinimumSizesAddCutLineWidths) {
    panel->CutActiveNode(UM_CUT3COLS);
    QvNode* root = panel->GetRootNode();
    // Side by side, three minimum widths of 10 and two lines of width 2 add up to 34, while the
    // height is that of a single pane.
    EXPECT_EQ(root->GetMinWidth(), 3 * 10 + 2 * 2);
    EXPECT_EQ(root->GetMinHeight(), 10);
    panel->GetNodeByIndex(0)->SetRightExpand(true);
    // The band needs its 9 pixels on top of the pane's minimum, so the sum grows to 43.
    EXPECT_EQ(root->GetMinWidth(), 3 * 10 + 2 * 2 + 9);
}

}  // namespace
