// Panels, pictures, texts, progress bars and the window-backed controls.
#include <memory>

#include <gtest/gtest.h>

#include "control_factory.h"
#include "edit.h"
#include "list_box.h"
#include "panel.h"
#include "picture_box.h"
#include "progress_bar.h"
#include "talvor_button.h"
#include "talvor_dialog.h"
#include "test_env.h"
#include "text_label.h"

namespace ui {
namespace {

// Drives the controls through their setters, fields, paint and mouse calls and compares the values
// they leave behind. Progress bars are checked as plain arithmetic on range, step and position;
// pictures, labels and list entries for what they keep, paint and copy. The edit needs a window of
// its own, so its test registers a dialog template, creates the dialog, and follows the edit until
// the dialog is destroyed.
TEST(ProgressBar, StepsStopAtTheMaximumOrLoop) {
    struct Case {
        int loop;
        std::vector<int> positions;
    };
    // With step 3 and maximum 10 the fourth step would give 12 and is cut to 10. Without loop the
    // bar then stays at 10; with loop the next step goes back to 0 and the one after gives 3.
    const Case cases[] = {{0, {3, 6, 9, 10, 10, 10}}, {1, {3, 6, 9, 10, 0, 3}}};
    for (const Case& c : cases) {
        CTalvorProgressBar bar;
        // The maximum goes in before the step, because SetStep trims the step to the current
        // range.
        bar.SetMax(10);
        bar.SetStep(3);
        bar.loop = c.loop;
        std::vector<int> seen;
        for (std::size_t i = 0; i < c.positions.size(); ++i) {
            bar.Step();
            seen.push_back(bar.position);
        }
        EXPECT_EQ(seen, c.positions) << "loop " << c.loop;
    }
}

TEST(ProgressBar, PositionIsClampedAndTheFillCoversTheTrack) {
    CTalvorProgressBar bar;
    bar.SetMin(50);
    bar.SetMax(100);
    const std::pair<int, int> cases[] = {{10, 50}, {50, 50}, {75, 75}, {100, 100}, {500, 100}};
    for (auto [in, out] : cases) {
        bar.SetPos(in);
        EXPECT_EQ(bar.position, out);
    }
    bar.SetPos(50);
    EXPECT_EQ(bar.FillWidth(200), 0);
    bar.SetPos(100);
    EXPECT_EQ(bar.FillWidth(200), 200);
    bar.SetPos(75);
    // 25 of 50 units over 201 pixels is 100.5, rounded down to 100.
    EXPECT_EQ(bar.FillWidth(201), 100);
    CTalvorProgressBar flat;  // maximum equal to minimum: no fill
    EXPECT_EQ(flat.FillWidth(100), 0);
}

TEST(ProgressBar, StepSetterAndCopyTrimTheStepToTheRange) {
    CTalvorProgressBar bar;
    bar.SetMax(10);
    bar.SetStep(0);
    EXPECT_EQ(bar.step, 1);
    bar.SetStep(50);
    EXPECT_EQ(bar.step, 10);
    CTalvorProgressBar source;
    // Written straight to the fields, so no setter trims them: step 9 and position 7 both exceed
    // the maximum of 4 until CopyFrom brings them down to 4 in the copy.
    source.maximum = 4;
    source.step = 9;
    source.position = 7;
    CTalvorProgressBar copy;
    copy.CopyFrom(source);
    EXPECT_EQ(copy.step, 4);
    EXPECT_EQ(copy.position, 4);
}

TEST(PictureBox, CentresAPictureThatFitsAndKeepsAStillAsOneFrame) {
    test::App();
    CTalvorPictureBox box;
    box.rect = plat::Rect::fromSize(10, 10, 40, 30);
    plat::Image pic(10, 10);
    box.SetImage(nullptr);  // nothing happens
    EXPECT_EQ(box.picture, nullptr);
    box.SetImage(&pic);
    ASSERT_EQ(box.frames.size(), 1u);
    EXPECT_EQ(box.frames[0].delayMs, 0);
    plat::Rect r;
    ASSERT_TRUE(box.GetCentredRect(r));
    // 10 + (40 - 10) / 2 = 25 across and 10 + (30 - 10) / 2 = 20 down: the result is in the same
    // coordinates as the box's own rect.
    EXPECT_EQ(r, plat::Rect::fromSize(25, 20, 10, 10));
    box.rect = plat::Rect::fromSize(0, 0, 5, 5);
    EXPECT_FALSE(box.GetCentredRect(r));
    box.SetImage(L"NoSuchSkinId");  // a missing skin picture leaves the old one
    EXPECT_NE(box.picture, nullptr);
}

TEST(PictureBox, PaintsGreyWhenDisabledAndNothingForOtherStyles) {
    test::App();
    plat::Image red(4, 4);
    red.fill(plat::rgb(255, 0, 0));
    CTalvorPanel root;
    root.rect = {0, 0, 10, 10};
    auto* box = new CTalvorPictureBox();
    root.AddControl(box);
    box->rect = {0, 0, 4, 4};
    box->SetImage(&red);
    box->SetEnabled(false);
    plat::Image target(10, 10);
    for (int style : {1, 3}) {
        // Cleared for each style, or the grey left by style 1 would still be there when style 3 is
        // checked for painting nothing.
        target.fill(0);
        box->disabledStyle = style;
        {
            plat::Canvas c(target);
            CTalvorPaintArgs args(&c, nullptr);
            box->Paint(args);
        }
        const int r = static_cast<int>((target.pixel(1, 1) >> 16) & 0xFF);
        // Red counts for 0.299 of the grey value, so 255 becomes about 76.
        if (style == 1)
            EXPECT_NEAR(r, 76, 1);
        else
            EXPECT_EQ(r, 0);
    }
}

TEST(TextLabel, CopiesItsTextAndColoursButNotItsFont) {
    CTalvorText t;
    t.text = L"涨停";
    t.textColor = 0x0000FF;
    t.textAlign = 5;
    t.font = std::make_unique<plat::Font>(plat::Font{L"黑体", 16});
    t.partialLines = 1;
    CTalvorText copy;
    copy.CopyFrom(t);
    EXPECT_EQ(copy.text, L"涨停");
    EXPECT_EQ(copy.textColor, 0x0000FFu);
    EXPECT_EQ(copy.textAlign, 5);
    EXPECT_EQ(copy.font, nullptr);
    EXPECT_EQ(copy.partialLines, 0);
}

TEST(ListBox, KeepsLongTextsWholeAndItemPanelsPerEntry) {
    test::App();
    CTalvorListBox list;
    list.itemTemplate = std::make_unique<CTalvorPanel>();
    auto* label = new CTalvorText();
    label->text = L"模板";
    list.itemTemplate->AddControl(label);
    const std::wstring longText(400, L'行');
    list.AddItem(L"短", 7);
    list.AddItem(longText, 8);
    ASSERT_EQ(list.ItemCount(), 2);
    EXPECT_EQ(list.texts[1].size(), 400u);
    ASSERT_NE(list.GetItem(1), nullptr);
    EXPECT_EQ(list.GetItem(2), nullptr);
    EXPECT_EQ(list.GetItem(-1), nullptr);
    EXPECT_EQ(list.GetItemData(list.GetItem(1)), 8u);
    EXPECT_EQ(list.GetItem(0)->children.children.size(), 1u);
    // The later entry moves down to index 0 with its own data, so an index kept across a deletion
    // no longer names the same entry.
    list.DeleteItem(0);
    EXPECT_EQ(list.GetItemData(list.GetItem(0)), 8u);
}

TEST(WindowControls, CreatedByTheHostPlacedByAnchoringAndCopiedWithoutWindow) {
    test::LoadTestSkin();
    RegisterDialogTemplate(9201, {{200, 100}, L"编辑", 0});
    CTalvorDialog dlg(9201, nullptr);
    auto* edit = new CTalvorEdit();
    edit->SetAnchor(1 | 2, 10, 40, 100, 22);
    // Set while the edit has no window yet. SetText replaces it below, and the clone gets that
    // later text.
    edit->textCache = L"保留";
    dlg.AddControl(edit);
    ASSERT_TRUE(dlg.Create());
    ASSERT_TRUE(edit->exists());
    EXPECT_EQ(edit->geometryInParent(), plat::Rect::fromSize(10, 40, 100, 22));
    edit->SetText(L"600036");
    std::unique_ptr<CTalvorControlBase> copy(CTalvorControlFactory::GetInstance()->Clone(edit));
    auto* e2 = dynamic_cast<CTalvorEdit*>(copy.get());
    ASSERT_NE(e2, nullptr);
    EXPECT_EQ(e2->GetText(), L"600036");
    EXPECT_FALSE(e2->exists());
    edit->SetVisible(false);
    EXPECT_FALSE(edit->isVisible());
    // Ends the edit's window too, but not the edit object, which is still read below.
    dlg.destroy();
    EXPECT_FALSE(edit->exists());
    EXPECT_EQ(edit->window, nullptr);
}

TEST(WindowControls, APushedButtonKeepsItsStateUnderTheMouse) {
    test::App();
    CTalvorPushButton b;
    // A button in state 3 with pushed set keeps that state through a move and a leave; once pushed
    // is 0, the same move gives the hover state 2.
    b.pushed = 1;
    b.state = 3;
    CTalvorMouseArgs a(0, 1, 5, 5);
    b.OnMouseMove(a);
    b.OnMouseLeave(a);
    EXPECT_EQ(b.state, 3);
    b.pushed = 0;
    b.OnMouseMove(a);
    EXPECT_EQ(b.state, 2);
}

}  // namespace
}  // namespace ui
