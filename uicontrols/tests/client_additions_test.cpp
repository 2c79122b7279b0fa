// What the IM client's windows add to the library: default button
// pictures by constructor, tool-tip texts changed while shown, children by
// index, list item panels made from the template and deleted.
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "button_ex.h"
#include "dialog_template.h"
#include "list_box.h"
#include "panel.h"
#include "skin_images.h"
#include "talvor_dialog.h"
#include "test_env.h"
#include "text_label.h"

namespace ui {
namespace {

TEST(ClientButtons, DefaultImagesFlagTakesTheSkinsFourButtonPictures) {
    // The skin has to be loaded first, because the button looks its pictures up while it is being
    // constructed.
    test::LoadTestSkin();
    CTalvorButtonEx plain, skinned(1);
    EXPECT_FALSE(plain.imageNormal) << "0 keeps the button without pictures";
    const wchar_t* names[] = {L"ButtonNormal", L"ButtonHover", L"ButtonDown", L"ButtonDisable"};
    const Picture* slots[] = {&skinned.imageNormal, &skinned.imageHover, &skinned.imageDown, &skinned.imageDisabled};
    for (int i = 0; i < 4; ++i) {
        const plat::Image* skin = FindSkinImage(names[i]);
        ASSERT_NE(skin, nullptr) << i;
        ASSERT_TRUE(*slots[i]) << i;
        // Each button holds pictures of its own, so it does not depend on the table's entry
        // staying in place.
        EXPECT_NE(slots[i]->get(), skin) << "a clone, not the table's picture";
        EXPECT_EQ((*slots[i])->width(), skin->width()) << i;
    }
}

TEST(ClientToolTips, NewTextReachesTheShownToolAndTheNextRegistration) {
    test::LoadTestSkin();
    // Registered before the dialog is constructed, since the constructor looks the template up.
    // Style 0 leaves out the minimise and maximise buttons.
    RegisterDialogTemplate(9301, {{200, 100}, L"提示", 0});
    CTalvorDialog dlg(9301, nullptr);
    auto* shown = new CTalvorButtonEx(1);
    // Top 40 lies below the 30-pixel caption band, clear of the caption buttons.
    shown->SetAnchor(1 | 2, 10, 40, 60, 24);
    shown->GetStyle()->tooltip = L"发送";
    auto* later = new CTalvorButtonEx(1);
    later->SetAnchor(1 | 2, 100, 40, 60, 24);
    dlg.AddControl(shown);
    dlg.AddControl(later);
    later->SetToolTipText(L"没有窗口时只记下");
    EXPECT_EQ(later->GetStyle()->tooltip, L"没有窗口时只记下");
    ASSERT_TRUE(dlg.Create());
    // Tools are registered as controls are shown.
    shown->SetVisible(true);
    later->SetVisible(true);
    CToolTipCtrl* tip = dlg.GetToolTipCtrl();
    // Valid only after Create has laid the controls out. The first button covers x 10 to 70 and y
    // 40 to 64, so its centre is (40, 52); the second one's is (130, 52).
    auto centre = [](const CTalvorControlBase* c) {
        return plat::Point{(c->rect.left + c->rect.right) / 2, (c->rect.top + c->rect.bottom) / 2};
    };
    EXPECT_EQ(tip->TextAt(centre(shown)), L"发送");
    EXPECT_EQ(tip->TextAt(centre(later)), L"没有窗口时只记下");
    // The tool is registered by now, so the new text has to reach both the tooltip control and the
    // stored style.
    shown->SetToolTipText(L"发送消息(Ctrl+Enter)");
    EXPECT_EQ(tip->TextAt(centre(shown)), L"发送消息(Ctrl+Enter)");
    EXPECT_EQ(shown->GetStyle()->tooltip, L"发送消息(Ctrl+Enter)");
    dlg.destroy();
}

TEST(ClientChildren, GetAtGivesTheChildOrRaisesOutOfIndex) {
    test::App();
    CTalvorPanel panel;
    // Wants the exact exception type and text. The failure line is reached only when GetAt returns
    // normally.
    auto expectOutOfIndex = [&](std::size_t i) {
        try {
            panel.children.GetAt(i);
            ADD_FAILURE() << "no exception at " << i;
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "out of index");
        }
    };
    expectOutOfIndex(0);
    auto* a = new CTalvorText();
    auto* b = new CTalvorText();
    panel.AddControl(a);
    panel.AddControl(b);
    EXPECT_EQ(panel.children.GetAt(0), a);
    EXPECT_EQ(panel.children.GetAt(1), b);
    // With two children the valid indexes are 0 and 1, so 2 is the first one past the end.
    expectOutOfIndex(2);
}

TEST(ClientListBox, ItemPanelsCopyTheTemplateAndDeletesIgnoreBadIndexes) {
    test::App();
    CTalvorListBox list;
    EXPECT_EQ(list.CreateItemPanel(), nullptr) << "no template";
    list.itemTemplate = std::make_unique<CTalvorPanel>();
    auto* label = new CTalvorText();
    label->text = L"好友";
    list.itemTemplate->AddControl(label);
    // The caller owns the panel it gets, hence the unique_ptr.
    std::unique_ptr<CTalvorPanel> made(list.CreateItemPanel());
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->children.children.size(), 1u);
    // The cast checks that the copy kept the label's type, and the comparison that its text came
    // along.
    EXPECT_EQ(dynamic_cast<CTalvorText*>(made->children.GetAt(0))->text, L"好友");

    for (const wchar_t* t : {L"甲", L"乙", L"丙"}) list.AddItem(t);
    // Three items make 0 to 2 valid; the values tried lie just below, just above and far above
    // that range.
    for (int bad : {-1, 3, 100}) {
        list.DeleteItem(bad);
        EXPECT_EQ(list.ItemCount(), 3) << bad;
    }
    list.DeleteItem(1);
    ASSERT_EQ(list.ItemCount(), 2);
    EXPECT_EQ(list.texts[1], L"丙");
    // Texts, panels and indexes run in parallel, so a deletion has to shorten all three alike.
    EXPECT_EQ(list.itemPanels.size(), 2u);
    EXPECT_EQ(list.itemIndex.size(), 2u);
    EXPECT_EQ(list.DeleteAllItems(), 0);
    EXPECT_EQ(list.ItemCount(), 0);
    EXPECT_TRUE(list.itemPanels.empty());
    EXPECT_TRUE(list.itemIndex.empty());
}

}  // namespace
}  // namespace ui
