// The emotion picker's grid: pages of 12 x 6, the preview on the side away
// from the mouse, and a choice only when press and release meet on a cell.
#include "ui/emotion_picker.h"

#include <gtest/gtest.h>

#include "ui_app.h"

namespace imtest {
namespace {

// Patterns count from 1, so with 72 cells to a page, page p starts at "/f" followed by 72 * p + 1.
std::vector<std::shared_ptr<ui::CEmotion>> faces(int n) {
    std::vector<std::shared_ptr<ui::CEmotion>> out;
    for (int i = 1; i <= n; ++i)
        out.push_back(std::make_shared<ui::CSystemEmotion>(L"/f" + std::to_wstring(i), L"f" + std::to_wstring(i), L""));
    return out;
}

// Derives from CEventObject to be connected to the grid's signal, and records the pattern of each
// emotion chosen.
struct Chooser : ui::CEventObject {
    std::vector<std::wstring> chosen;
    void OnChosen(ui::CEventObject*, std::shared_ptr<ui::CEmotion>& e) { chosen.push_back(e->GetPattern()); }
};

TEST(EmotionGrid, PagesOfSeventyTwoAndPageNumbersWrap) {
    uiApp();
    ui::CTalvorEmotion grid(nullptr);
    grid.rect = plat::Rect::fromSize(2, 29, 361, 181);
    // 150 faces fill two pages of 72 and leave 6 for a third.
    grid.SetEmotions(faces(150));
    EXPECT_EQ(grid.columns, 12);
    EXPECT_EQ(grid.rows, 6);
    EXPECT_EQ(grid.pageCount, 3);
    struct Row {
        int asked, shown;
        std::wstring first;
        int visibleCells;
    };
    // Pages count from 0. Asking for -1 wraps to the last page, 2, which starts at face 2 * 72 + 1
    // = 145 and shows 6 cells; asking for 3 wraps to page 0.
    const Row rows[] = {{2, 2, L"/f145", 6}, {-1, 2, L"/f145", 6}, {3, 0, L"/f1", 72}, {1, 1, L"/f73", 72}};
    for (const Row& r : rows) {
        grid.ShowPage(r.asked);
        EXPECT_EQ(grid.page, r.shown) << r.asked;
        int visible = 0;
        // Adds 1 for a visible cell; those past the last face are hidden.
        for (auto* c : grid.cells) visible += c->GetVisible();
        EXPECT_EQ(visible, r.visibleCells) << r.asked;
        EXPECT_EQ(grid.EmotionOf(grid.cells[0])->GetPattern(), r.first) << r.asked;
    }
    ui::CTalvorEmotion empty(nullptr);
    empty.rect = grid.rect;
    empty.SetEmotions({});
    EXPECT_EQ(empty.pageCount, 0);
    // The cells exist even without emotions, so a cell with nothing to show gives null.
    EXPECT_EQ(empty.EmotionOf(empty.cells[0]), nullptr);
}

TEST(EmotionGrid, PreviewAvoidsTheMouseAndOnlyAWholeClickChooses) {
    uiApp();
    ui::CTalvorEmotion grid(nullptr);
    grid.rect = plat::Rect::fromSize(0, 0, 360, 180);
    grid.SetEmotions(faces(20));
    Chooser chooser;
    grid.emotionChosenSignal.connect(&chooser, &Chooser::OnChosen);
    // One point serves the enter and leave calls below, as the preview's side depends on the cell
    // entered and not on the point.
    ui::CTalvorMouseArgs at(0, 1, 0, 0);
    auto centre = [](ui::CTalvorControlBase* c) {
        return ui::CTalvorMouseArgs(0, 1, (c->rect.left + c->rect.right) / 2, (c->rect.top + c->rect.bottom) / 2);
    };
    ui::CTalvorEmotionPictureBox* left = grid.cells[0];
    ui::CTalvorEmotionPictureBox* right = grid.cells[11];
    left->OnMouseEnter(at);
    EXPECT_EQ(grid.hotCell, left);
    EXPECT_TRUE(grid.preview->GetVisible());
    // 360 pixels of cells less 90 for the preview put its left edge at 270.
    EXPECT_EQ(grid.preview->GetStyle()->m0, 12 * 30 - 90) << "over the right end";
    left->OnMouseLeave(at);
    EXPECT_FALSE(grid.preview->GetVisible());
    right->OnMouseEnter(at);
    EXPECT_EQ(grid.preview->GetStyle()->m0, 0) << "at the left edge";
    right->OnMouseLeave(at);

    // Press on one cell, release on another: nothing.
    auto a = centre(left);
    left->OnLButtonDown(a);
    left->OnMouseLeave(a);
    auto b = centre(right);
    // The release goes to the cell that was pressed, but with a point inside the other one, and
    // that point is what rules the choice out.
    left->OnLButtonUp(b);
    EXPECT_TRUE(chooser.chosen.empty());
    // Press, leave, come back, release: chosen.
    left->OnLButtonDown(a);
    // Leaving hides the preview but does not cancel the press, so coming back and releasing still
    // completes the click.
    left->OnMouseLeave(a);
    left->OnMouseEnter(a);
    left->OnLButtonUp(a);
    // Exactly one choice, so the failed click before left nothing behind.
    ASSERT_EQ(chooser.chosen.size(), 1u);
    EXPECT_EQ(chooser.chosen[0], L"/f1");
    EXPECT_FALSE(grid.preview->GetVisible());
}

}  // namespace
}  // namespace imtest
