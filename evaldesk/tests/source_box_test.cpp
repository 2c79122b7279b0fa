/*
 * Tests the colouring of formula source at two levels: the scanner that cuts text into classed
 * tokens, and the edit box that shows their colours. The scanner test needs no window. The box
 * tests create a host window and an edit, attach the box to the edit, run its Setup and only then
 * set text; the host passes the edit's notifications on to the box.
 */
#include "evaldesk/source_box.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "evaldesk/source_colouring.h"
#include "test_app.h"
#include "ui/controls/rich_edit.h"

namespace {

using evaldesk::SourceClass;

struct Expect {
    std::wstring text;
    SourceClass cls;
};

// Turns start and length back into the piece of text, so the expected lists can be read. Text the
// scanner gives no class, such as commas or unknown names, doesn't appear in the result.
std::vector<Expect> tokensOf(const std::wstring& text) {
    std::vector<Expect> out;
    for (const auto& t : evaldesk::scanSource(text, evaldesk::SourceVocabulary::language()))
        out.push_back({text.substr(t.start, t.length), t.cls});
    return out;
}

// EXPECT_EQ on two vectors of Expect compares them element by element through this operator.
bool operator==(const Expect& a, const Expect& b) { return a.text == b.text && a.cls == b.cls; }

// The rows fix where an unfinished piece ends: an open brace comment runs to the end of the text,
// while an open string stops at the line break. Function names match in lower case too, and a
// digit inside a name, as in NOTAWORD1, is not a number.
TEST(SourceColouring, TokenClasses) {
    struct Case {
        std::wstring text;
        std::vector<Expect> tokens;
    } cases[] = {
        {L"MA(XYZ,5)", {{L"MA", SourceClass::Function}, {L"5", SourceClass::Number}}},
        {L"ma(x,1.5e3)+2", {{L"ma", SourceClass::Function}, {L"1.5e3", SourceClass::Number}, {L"2", SourceClass::Number}}},
        {L"A:=1;{说明 MA}B", {{L"1", SourceClass::Number}, {L"{说明 MA}", SourceClass::Comment}}},
        {L"{never closed MA(1)", {{L"{never closed MA(1)", SourceClass::Comment}}},
        {L"X//MA(1)\nMA", {{L"//MA(1)", SourceClass::Comment}, {L"MA", SourceClass::Function}}},
        {L"DRAWTEXT(1,2,\"文字\")",
         {{L"DRAWTEXT", SourceClass::Function}, {L"1", SourceClass::Number}, {L"2", SourceClass::Number},
          {L"\"文字\"", SourceClass::String}}},
        {L"\"open\nMA", {{L"\"open", SourceClass::String}, {L"MA", SourceClass::Function}}},
        {L"'600036'", {{L"'600036'", SourceClass::Number}}},
        {L"<% lua %>MA", {{L"<% lua %>", SourceClass::Block}, {L"MA", SourceClass::Function}}},
        {L"简单移动平均(C,5)",
         {{L"简单移动平均", SourceClass::Function}, {L"C", SourceClass::Function}, {L"5", SourceClass::Number}}},
        {L"NOTAWORD1 _X", {}},
    };
    // The narrowed copy only serves the failure message and garbles Chinese text; the comparison
    // itself uses the wide strings.
    for (const Case& c : cases) EXPECT_EQ(tokensOf(c.text), c.tokens) << std::string(c.text.begin(), c.text.end());
    // Reserved words are coloured as such.
    const auto& reserved = evaldesk::SourceVocabulary::language().reserved;
    ASSERT_FALSE(reserved.empty());
    const std::wstring word = *reserved.begin();
    // A word that is in both lists is left out, since this test doesn't settle which class wins.
    if (!evaldesk::SourceVocabulary::language().functions.count(word)) {
        EXPECT_EQ(tokensOf(word), (std::vector<Expect>{{word, SourceClass::Reserved}}));
    }
}

// A host window that hands the edit's notifications to the box.
class SourceBoxHost : public plat::Window {
public:
    CFncScriptEdit* box = nullptr;
    plat::LResult handleMessage(plat::Message& m) override {
        // While box is null, as it is during creation, messages take the ordinary path; so do
        // commands the box doesn't accept.
        if (m.id == plat::WM_COMMAND && box && box->OnCommand(m.wparam, m.lparam)) return 0;
        return plat::Window::handleMessage(m);
    }
    // Destroying the window here, and not in a base destructor, keeps this class's handleMessage
    // in force for messages that arrive during it.
    ~SourceBoxHost() override { destroy(); }
};

plat::Color colorAt(plat::RichEdit& edit, int position) { return edit.displayColorAt(position); }

TEST(SourceBox, ColoursWhatIsSetAndTyped) {
    evaldesk::test::app();
    SourceBoxHost host;
    ASSERT_TRUE(host.create(nullptr, plat::Rect::fromSize(0, 0, 400, 300), plat::ws::Frameless | plat::ws::Visible));
    plat::RichEdit edit;
    ASSERT_TRUE(edit.create(host, 434, plat::Rect::fromSize(0, 0, 400, 300)));
    CFncScriptEdit box;
    box.Attach(&edit);
    box.Setup();
    host.box = &box;

    // Positions count from 0: "MA5:" fills 0 to 3, so the function MA starts at 4, the number 5 is
    // at 13, the brace at 16 and 均 at 17.
    box.SetText(L"MA5:MA(CLOSE,5);{均线}\nXX:=1;");
    EXPECT_EQ(box.m_bModified, 1);
    EXPECT_EQ(colorAt(edit, 4), CFncScriptEdit::ClassColor(SourceClass::Function));  // MA
    EXPECT_EQ(colorAt(edit, 13), CFncScriptEdit::ClassColor(SourceClass::Number));   // 5
    EXPECT_EQ(colorAt(edit, 17), CFncScriptEdit::ClassColor(SourceClass::Comment));  // 均
    EXPECT_EQ(colorAt(edit, 0), CFncScriptEdit::kPlainText);                          // MA5 is a name of ours

    // Typing a function at the end colours its line.
    box.m_bModified = 0;
    // An empty selection at the end, so the typed text is appended and replaces nothing.
    edit.setSel(edit.length(), edit.length());
    edit.typeText(L"\nEMA(C,3)");
    EXPECT_EQ(box.m_bModified, 1);
    const int ema = static_cast<int>(edit.text().rfind(L"EMA"));
    EXPECT_EQ(colorAt(edit, ema), CFncScriptEdit::ClassColor(SourceClass::Function));

    // A text longer than one pass handles stays plain.
    std::wstring longText;
    while (longText.size() <= CFncScriptEdit::kMaxColouredRange) longText += L"MA(C,5);\n";
    // The loop stops at the first length above the limit. Position 0 holds a function name that
    // would be coloured in a shorter text.
    box.SetText(longText);
    EXPECT_NE(colorAt(edit, 0), CFncScriptEdit::ClassColor(SourceClass::Function));
}

TEST(SourceBox, DeleteKeysRemoveTheSelectionWithThePointerOutside) {
    evaldesk::test::app();
    // The pointer is never moved; each row places its window relative to where the pointer happens
    // to be.
    const plat::Point pointer = plat::Window::cursorPos();
    struct Case {
        int key;
        bool outside;
        bool handled;
    } cases[] = {{plat::VK_DELETE, true, true}, {plat::VK_BACK, true, true}, {plat::VK_DELETE, false, false},
                 {plat::VK_LEFT, true, false}};
    for (const Case& c : cases) {
        // The box placed away from the pointer, or under it.
        const plat::Point at = c.outside ? plat::Point{pointer.x + 200, pointer.y + 200}
                                         : plat::Point{pointer.x - 100, pointer.y - 100};
        SourceBoxHost host;
        ASSERT_TRUE(host.create(nullptr, plat::Rect::fromSize(at.x, at.y, 400, 300),
                                plat::ws::Frameless | plat::ws::Visible));
        CFncScriptEdit box;
        // Declared after the box it refers to, so it is destroyed before it.
        evaldesk::ScriptRichEdit edit(box);
        ASSERT_TRUE(edit.create(host, 434, plat::Rect::fromSize(0, 0, 400, 300)));
        box.Attach(&edit);
        box.Setup();
        host.box = &box;
        box.SetText(L"MA5:MA(CLOSE,5);");
        // Confirms the premise of the row, in case the window did not end up where it was asked to
        // be.
        ASSERT_EQ(edit.windowRect().contains(pointer), !c.outside);
        box.m_bModified = 0;
        // The text has 16 characters, so this selects all but "MA5:", and after the deletion the
        // caret is left at 4.
        edit.setSel(4, 16);
        plat::Message key{plat::WM_KEYDOWN, static_cast<plat::WParam>(c.key), 0};
        // False means the box leaves the key to the edit: the pointer is over the edit, or the key
        // is not a deleting one.
        EXPECT_EQ(box.OnEditMessage(key), c.handled) << c.key << c.outside;
        if (!c.handled) continue;
        EXPECT_EQ(edit.text(), L"MA5:");
        EXPECT_EQ(edit.getSel(), (std::pair<int, int>{4, 4}));
        EXPECT_EQ(box.m_bModified, 1);
        edit.setSel(2, 2);  // nothing selected: the key's own work
        EXPECT_FALSE(box.OnEditMessage(key));
    }
}

}  // namespace
