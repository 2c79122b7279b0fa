// The control factory: every registered type name makes its own class,
// names are exact, and a copied panel brings copies of its children.
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "button_ex.h"
#include "combo_box.h"
#include "control_factory.h"
#include "edit.h"
#include "list_box.h"
#include "panel.h"
#include "picture_box.h"
#include "progress_bar.h"
#include "push_buttons.h"
#include "talvor_button.h"
#include "test_env.h"
#include "text_label.h"

namespace ui {
namespace {

struct TypeCase {
    const wchar_t* name;
    std::function<CTalvorControlBase*()> make;
    std::function<bool(CTalvorControlBase*)> isRightClass;
};

template <class T>
TypeCase Case(const wchar_t* name) {
    return {name, [] { return new T(); }, [](CTalvorControlBase* c) { return typeid(*c) == typeid(T); }};
}

TEST(Factory, EachTypeNameClonesToItsOwnClass) {
    test::App();
    const TypeCase cases[] = {
        Case<CTalvorButton>(L"BUTTON"),           Case<CTalvorButtonEx>(L"BUTTON_WNDLESS"),
        Case<CTalvorCheckBox>(L"CHECKBOX"),       Case<CTalvorComboBox>(L"COMBOBOX"),
        Case<CTalvorEdit>(L"EDIT"),               Case<CTalvorLinkButton>(L"LINKBUTTON"),
        Case<CTalvorListBox>(L"LISTBOX"),         Case<CTalvorPanel>(L"PANEL"),
        Case<CTalvorPictureBox>(L"PICTUREBOX"),   Case<CTalvorProgressBar>(L"PORGRESSBAR"),
        Case<CTalvorPushButton>(L"PUSHBUTTON"),   Case<CTalvorRadioBox>(L"RADIOBOX"),
        Case<CTalvorSwitchButton>(L"SWICHBUTTON"), Case<CTalvorText>(L"TEXT"),
    };
    CTalvorControlFactory* factory = CTalvorControlFactory::GetInstance();
    EXPECT_EQ(factory->CreatorCount(), std::size(cases));
    for (const TypeCase& c : cases) {
        std::unique_ptr<CTalvorControlBase> original(c.make());
        EXPECT_EQ(original->typeName, c.name);
        std::unique_ptr<CTalvorControlBase> clone(factory->Clone(original.get()));
        ASSERT_NE(clone, nullptr) << std::wstring(c.name).size();
        EXPECT_TRUE(c.isRightClass(clone.get()));
        EXPECT_EQ(clone->typeName, c.name);
    }
}

TEST(Factory, NamesWithoutCreatorGiveNull) {
    CTalvorControlFactory* factory = CTalvorControlFactory::GetInstance();
    EXPECT_EQ(factory->Clone(nullptr), nullptr);
    CTalvorPushButtonEx pushEx;  // "PUSHBUTTON_WNDLESS" has no entry
    EXPECT_EQ(factory->Clone(&pushEx), nullptr);
    for (const wchar_t* name : {L"button", L"PROGRESSBAR", L"SWITCHBUTTON", L"DIALOG", L"TALVOR_CONTROL_HOST", L""}) {
        CTalvorText t;
        t.typeName = name;
        EXPECT_EQ(factory->Clone(&t), nullptr);
        EXPECT_FALSE(factory->HasCreator(name));
    }
}

// What a fresh process does when its first use of the registry is a copy:
// 0 when the copy's child came out a copy of the right class and the
// registry handed out afterwards is that one, complete; else the step that
// failed.
int firstUseIsACopy() {
    CTalvorPanel panel;
    auto* text = new CTalvorText();
    text->text = L"浦发银行";
    panel.AddControl(text);
    CTalvorPanel copy;
    copy.CopyFrom(panel);  // the child list reaches the registry first
    if (copy.children.children.size() != 1) return 1;
    const auto* copied = dynamic_cast<const CTalvorText*>(copy.children.children[0]);
    if (copied == nullptr || copied == text || copied->text != L"浦发银行") return 2;
    CTalvorControlFactory* factory = CTalvorControlFactory::GetInstance();
    if (factory->CreatorCount() != 14) return 3;
    // The registry handed out afterwards knows the child's class and makes
    // what the copy made.
    std::unique_ptr<CTalvorControlBase> again(factory->Clone(text));
    if (!factory->HasCreator(text->typeName) || again == nullptr) return 4;
    const CTalvorControlBase& made = *again;
    if (typeid(made) != typeid(*copied)) return 4;
    return 0;
}

// The registry is made by whichever caller comes first, filled once and kept.
TEST(Factory, TheFirstCopyInAProcessMakesTheOneCompleteRegistry) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(firstUseIsACopy()), ::testing::ExitedWithCode(0), "");
}

TEST(Factory, ACopiedPanelBringsCopiesOfItsChildrenInOrder) {
    CTalvorPanel panel;
    panel.fill = 1;
    panel.fillColor = 0x123456;
    panel.GetStyle()->name = L"row";
    panel.SetAnchor(15, 1, 2, 3, 4);
    auto* text = new CTalvorText();
    text->text = L"浦发银行";
    text->textColor = 0x00FF00;
    auto* picture = new CTalvorPictureBox();
    picture->stretch = 1;
    auto* sw = new CTalvorSwitchButton();
    sw->caption = L"不复制";
    sw->textColorHover = 0x0000FF;
    panel.AddControl(text);
    panel.AddControl(picture);
    panel.AddControl(sw);

    std::unique_ptr<CTalvorControlBase> copy(CTalvorControlFactory::GetInstance()->Clone(&panel));
    auto* p = dynamic_cast<CTalvorPanel*>(copy.get());
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->children.children.size(), 3u);
    auto* t2 = dynamic_cast<CTalvorText*>(p->children.children[0]);
    auto* pic2 = dynamic_cast<CTalvorPictureBox*>(p->children.children[1]);
    auto* sw2 = dynamic_cast<CTalvorSwitchButton*>(p->children.children[2]);
    ASSERT_TRUE(t2 && pic2 && sw2);
    EXPECT_NE(t2, text);
    EXPECT_EQ(t2->text, L"浦发银行");
    EXPECT_EQ(t2->textColor, 0x00FF00u);
    EXPECT_EQ(pic2->stretch, 1);
    EXPECT_EQ(sw2->textColorHover, 0x0000FFu);
    EXPECT_TRUE(sw2->caption.empty());  // captions are not copied
    for (CTalvorControlBase* c : p->children.children) EXPECT_EQ(c->parent, p);
    // Anchoring and name come along; colours, flags and pictures do not.
    EXPECT_EQ(p->GetStyle()->name, L"row");
    EXPECT_EQ(p->GetStyle()->m3, 4);
    EXPECT_EQ(p->fill, 0);
    EXPECT_EQ(p->fillColor, 0xFFFFFFu);
}

}  // namespace
}  // namespace ui
