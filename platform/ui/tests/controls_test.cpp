/*
 * Runs the UI controls on a real parent window and checks what they report, what they draw and
 * what state they keep. The fixture gives each test a fresh Host; controls are created on it with
 * an id, and their notifications and owner-draw requests arrive in Host::handleMessage, which logs
 * them to be read back by id. Several tests first change a control from the program and expect
 * silence, then play a user's action, directly or as a Qt event sent to the native widget, and
 * expect a report. Drawing is checked by grabbing a window into an image and reading single
 * pixels.
 */
#include <filesystem>
#include <fstream>

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolTip>
#include <QWidget>
#include <gtest/gtest.h>

#include "gif_maker.h"
#include "test_app.h"
#include "ui/canvas.h"
#include "ui/controls/button.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/date_picker.h"
#include "ui/controls/edit.h"
#include "ui/controls/list_box.h"
#include "ui/controls/rich_edit.h"
#include "ui/controls/tab_strip.h"
#include "ui/controls/tree_view.h"
#include "ui/mouse_filter.h"
#include "ui/native_theme.h"
#include "ui/scroll_bars.h"

namespace plat {
namespace {

// The parent of the controls: records WM_COMMAND and WM_NOTIFY, and paints
// owner-drawn items in a colour per state.
class Host : public Window {
public:
    // One logged notification. The last three fields hold values only for the codes that carry
    // them; for the rest, including anything that came by WM_COMMAND, they stay at their defaults.
    struct Note {
        int id;
        std::int32_t code;
        Handle from;
        TreeItem treeItem = 0;
        DateTime date;
        std::wstring url;
    };
    // Kept in order of arrival and shared by the controls of a test. A test that counts the
    // reports of one step clears it just before that step.
    std::vector<Note> notes;
    // Item ids in the order they were drawn, so back() names the latest one. It grows with each
    // paint, so tests clear it before the paint they want to look at.
    std::vector<int> drawnItems;

    LResult handleMessage(Message& m) override {
        // WM_COMMAND packs the control's id in the low word of wparam and the code in the high
        // word, with the sender's handle in lparam.
        if (m.id == WM_COMMAND) notes.push_back({loWord(m.wparam), hiWord(m.wparam), static_cast<Handle>(m.lparam), 0, {}, {}});
        if (m.id == WM_NOTIFY) {
            // WM_NOTIFY structures begin with this common header, so it can be read before the
            // code tells which larger structure lparam really points to.
            auto* h = reinterpret_cast<const NotifyHeader*>(m.lparam);
            Note n{static_cast<int>(h->idFrom), h->code, h->from, 0, {}, {}};
            // The cast to NotifyTreeView is valid only for a tree's notification. TVN_SELCHANGED
            // settles that by itself, but NM_DBLCLK is a general code, so the sender is looked up
            // first and must be a TreeView.
            if (h->code == TVN_SELCHANGED || (h->code == NM_DBLCLK && dynamic_cast<TreeView*>(Window::fromHandle(h->from))))
                n.treeItem = reinterpret_cast<const NotifyTreeView*>(h)->itemNew;
            if (h->code == DTN_DATETIMECHANGE) n.date = reinterpret_cast<const NotifyDateTime*>(h)->value;
            if (h->code == EN_LINK) n.url = reinterpret_cast<const NotifyLink*>(h)->url;
            notes.push_back(n);
        }
        // An owner-drawn item is filled with one flat colour, blue when selected and green
        // otherwise, so that a single pixel of a grab shows both that the host drew it and in
        // which state.
        if (m.id == WM_DRAWITEM) {
            auto* d = reinterpret_cast<DrawItem*>(m.lparam);
            drawnItems.push_back(d->itemId);
            d->canvas->fillRect(d->rcItem, (d->itemState & ODS_SELECTED) ? rgb(0, 0, 200) : rgb(0, 160, 0));
            // The item counts as drawn, so the message stops here. The logged notifications above
            // go on to the base class.
            return 1;
        }
        return Window::handleMessage(m);
    }
    // Returns copies, so the result is a snapshot: a note that arrives later shows up only in a
    // new call.
    std::vector<Note> notesOf(int id) const {
        std::vector<Note> out;
        for (const auto& n : notes)
            if (n.id == id) out.push_back(n);
        return out;
    }
    // Destroys the window while this object is still a Host. In the base destructor the two
    // vectors would be gone and virtual calls would no longer reach this handleMessage.
    ~Host() override { destroy(); }
};

class ControlsTest : public ::testing::Test {
protected:
    // An ASSERT that fails here keeps the test body from running, so the tests can take the host
    // window as given.
    void SetUp() override {
        test::app();
        ASSERT_TRUE(host.create(nullptr, Rect::fromSize(0, 0, 400, 300), ws::Frameless | ws::Visible));
    }
    // Outlives the controls: they are locals of the test body, which ends before the fixture is
    // destroyed.
    Host host;
};

TEST_F(ControlsTest, ButtonsNotifyClicksAndDrawOwnerFaces) {
    Button push, owner;
    ASSERT_TRUE(push.create(host, 101, Rect::fromSize(10, 10, 80, 24)));
    ASSERT_TRUE(owner.create(host, 102, Rect::fromSize(100, 10, 80, 24), BS_OWNERDRAW));
    push.setText(L"确定");
    EXPECT_EQ(push.text(), L"确定");
    // The note is read straight after this call with no events pumped in between, so click() has
    // to notify the parent before it returns.
    push.click();
    auto n = host.notesOf(101);
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0].code, static_cast<std::int32_t>(BN_CLICKED));
    EXPECT_EQ(n[0].from, push.handle());

    const Image shot = host.grab();
    // The owner-drawn button covers x 100 to 179 and y 10 to 33 of the host, so this pixel lies
    // inside it. Green means the unselected state.
    EXPECT_EQ(shot.pixelColor(140, 20), rgb(0, 160, 0)) << "the owner-drawn face";
    EXPECT_FALSE(host.drawnItems.empty());
}

// Where an owner-drawn button draws nothing (the keyed-out corners of its
// picture), the window behind it shows, not a white box.
TEST_F(ControlsTest, AnOwnerDrawnButtonShowsItsParentWhereItDrawsNothing) {
    // Fills only the left 20 of the button's 80 pixels and leaves the rest untouched. It overrides
    // drawItem, so the button paints itself instead of the host painting it.
    struct HalfDrawn : Button {
        void drawItem(DrawItem& item) override {
            item.canvas->fillRect(Rect::fromSize(0, 0, 20, 24), rgb(0, 160, 0));
        }
    } button;
    struct Painted : Window {
        LResult handleMessage(Message& m) override {
            // Fills the background first and then hands the message on to the base class in any
            // case. Without a paint canvas there is nothing to fill.
            if (m.id == WM_PAINT && paintCanvas()) paintCanvas()->fillRect(clientRect(), rgb(30, 37, 52));
            return Window::handleMessage(m);
        }
        // Destroyed here for the same reason as in Host: the override must still be in place while
        // the window goes away.
        ~Painted() override { destroy(); }
    } bar;
    ASSERT_TRUE(bar.create(&host, Rect::fromSize(0, 200, 400, 40), ws::Child | ws::Visible));
    ASSERT_TRUE(button.create(bar, 103, Rect::fromSize(100, 8, 80, 24), BS_OWNERDRAW));
    const Image shot = host.grab();
    // In host coordinates the button starts at x 100 and y 200 + 8 = 208. The drawn strip is
    // therefore x 100 to 119, so x 105 falls in it and x 150 does not.
    EXPECT_EQ(shot.pixelColor(105, 220), rgb(0, 160, 0)) << "the drawn part";
    EXPECT_EQ(shot.pixelColor(150, 220), rgb(30, 37, 52)) << "the bar behind the undrawn part";
}

// A check box's square is framed in a theme colour (border, or white when
// checked), so it shows on the dark window.
TEST_F(ControlsTest, CheckBoxesAreFramedInTheThemesColours) {
    for (const bool checked : {false, true}) {
        const Color border = checked ? currentNativeTheme().highlightedText : currentNativeTheme().border;
        // Made anew in each round, so the checked box does not inherit anything from the unchecked
        // one.
        Button box;
        ASSERT_TRUE(box.create(host, 104, Rect::fromSize(10, 250, 16, 16), BS_AUTOCHECKBOX));
        box.setChecked(checked);
        const Image shot = host.grab();
        // Counts the pixels of exactly the border colour in the 16 by 16 box. The test asks for 8
        // of the 256, half the length of one side, so it does not depend on the frame's exact
        // shape.
        int framed = 0;
        for (int y = 250; y < 266; ++y)
            for (int x = 10; x < 26; ++x) framed += shot.pixelColor(x, y) == border;
        EXPECT_GE(framed, 8) << "checked " << checked;
    }
}

TEST_F(ControlsTest, OwnerDrawnComboPaintsTheChosenEntryAndTheList) {
    ComboBox combo;
    ASSERT_TRUE(combo.create(host, 501, Rect::fromSize(10, 10, 150, 24), CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED));
    // addString returns the new entry's index, which is passed straight on to setItemData.
    for (const wchar_t* s : {L"红色", L"绿色", L"蓝色"}) combo.setItemData(combo.addString(s), 7);
    combo.setCurSel(2);
    // Drops whatever was drawn during setup, so the ids checked below come from the grab.
    host.drawnItems.clear();
    const Image shot = host.grab();
    ASSERT_FALSE(host.drawnItems.empty());
    EXPECT_EQ(host.drawnItems.back(), 2) << "the chosen entry on the closed box";
    // The entry field lies inside the box, left of the arrow.
    EXPECT_EQ(shot.pixelColor(10 + 40, 10 + 12), rgb(0, 160, 0));

    // The list's entries, the highlighted one selected.
    auto* native = static_cast<QComboBox*>(combo.nativeWidget());
    // The list's delegate is run on an image of its own, which shows how an entry looks without
    // opening the popup.
    QImage entry(150, 20, QImage::Format_RGB32);
    entry.fill(Qt::white);
    {
        // The block ends the painter before the image's pixels are read.
        QPainter painter(&entry);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 150, 20);
        // State_Selected has to reach the host as ODS_SELECTED, which is what turns the entry
        // blue.
        option.state = QStyle::State_Enabled | QStyle::State_Selected;
        native->view()->itemDelegate()->paint(&painter, option, native->model()->index(1, 0));
    }
    ASSERT_FALSE(host.drawnItems.empty());
    // The list of drawn ids was not cleared after the grab, which ended with 2. A last id of 1
    // therefore proves that the delegate asked the host to draw.
    EXPECT_EQ(host.drawnItems.back(), 1);
    EXPECT_EQ(entry.pixelColor(75, 10), QColor(0, 0, 200));

    // A plain combo box draws its own entries.
    ComboBox plain;
    ASSERT_TRUE(plain.create(host, 502, Rect::fromSize(10, 40, 150, 24), CBS_DROPDOWNLIST));
    plain.addString(L"红色");
    plain.setCurSel(0);
    host.drawnItems.clear();
    // Grabs this control alone. Grabbing the host would also repaint the owner-drawn combo box
    // above and put its entry into drawnItems.
    plain.grab();
    EXPECT_TRUE(host.drawnItems.empty());
}

TEST_F(ControlsTest, EditsEnforceDigitsLimitsAndReadOnly) {
    Edit digits, multi, readOnly;
    ASSERT_TRUE(digits.create(host, 201, Rect::fromSize(10, 40, 100, 22), ES_NUMBER));
    ASSERT_TRUE(multi.create(host, 202, Rect::fromSize(10, 70, 200, 60), ES_MULTILINE | ES_NUMBER));
    ASSERT_TRUE(readOnly.create(host, 203, Rect::fromSize(10, 140, 100, 22), ES_READONLY));
    struct Case {
        Edit* edit;
        int limit;
        std::wstring typed;
        std::wstring expected;
    };
    // The rows run in order and the text stays in the control between them. A limit of 0 means
    // none. With limit 4, "123" has room for one more character, so of "56789" only the 5 gets in.
    // In the third row the refused x does not use up the limit of 3, which leaves 987.
    const Case cases[] = {
        {&digits, 0, L"12ab3", L"123"},
        {&digits, 4, L"56789", L"1235"},  // continues after "123"
        {&multi, 3, L"9x87654", L"987"},
        {&readOnly, 0, L"abc", L""},
    };
    for (const auto& c : cases) {
        c.edit->setLimitText(c.limit);
        c.edit->setFocus();
        c.edit->typeText(c.typed);
        EXPECT_EQ(c.edit->text(), c.expected);
    }
    EXPECT_FALSE(host.notesOf(201).empty());
    // EN_CHANGE is the one code expected here, so typing must not cause any other kind of report.
    for (const auto& note : host.notesOf(201)) EXPECT_EQ(note.code, static_cast<std::int32_t>(EN_CHANGE));

    digits.setText(L"654321");
    // The limit of 4 from the second row is still in force, so "654321" is cut to its first four
    // characters.
    EXPECT_EQ(digits.text(), L"6543") << "the limit holds for set text too";
    // The end is exclusive: 1 to 3 covers the "54" of "6543", and replacing it with "0" gives
    // "603".
    digits.setSel(1, 3);
    EXPECT_EQ(digits.getSel(), (std::pair<int, int>{1, 3}));
    digits.replaceSel(L"0");
    EXPECT_EQ(digits.text(), L"603");
    // Lifts the limit of 3 left by the table, since the text below has five characters. The line
    // breaks must survive although the control takes digits only.
    multi.setLimitText(0);
    multi.setText(L"1\n2\n3");
    EXPECT_EQ(multi.lineCount(), 3);
}

TEST_F(ControlsTest, ComboAndTabReportOnlyTheUsersChoice) {
    ComboBox combo;
    TabStrip tabs;
    ASSERT_TRUE(combo.create(host, 301, Rect::fromSize(10, 10, 120, 24), CBS_DROPDOWNLIST));
    ASSERT_TRUE(tabs.create(host, 302, Rect::fromSize(10, 50, 300, 28)));
    for (const wchar_t* s : {L"日线", L"周线", L"月线"}) combo.addString(s);
    combo.setItemData(2, 0xABCD);
    EXPECT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.findStringExact(L"周线"), 1);
    // A string that is not in the list gives CB_ERR rather than an index.
    EXPECT_EQ(combo.findStringExact(L"年线"), CB_ERR);
    EXPECT_EQ(combo.itemData(2), 0xABCDu);
    combo.setCurSel(0);
    // Adding entries, setting data and setCurSel come from the program and must leave no note.
    // choose() stands for the user and must leave exactly one.
    EXPECT_TRUE(host.notesOf(301).empty());
    combo.choose(2);
    ASSERT_EQ(host.notesOf(301).size(), 1u);
    EXPECT_EQ(host.notesOf(301)[0].code, static_cast<std::int32_t>(CBN_SELCHANGE));
    EXPECT_EQ(combo.curSel(), 2);
    EXPECT_EQ(combo.windowText(), L"月线");

    for (const wchar_t* s : {L"分时", L"K线", L"资讯"}) tabs.insertItem(-1, s);
    tabs.setCurSel(1);
    EXPECT_TRUE(host.notesOf(302).empty());
    tabs.choose(2);
    ASSERT_EQ(host.notesOf(302).size(), 1u);
    // The tab strip reports by WM_NOTIFY and the combo box by WM_COMMAND, but Host logs both in
    // the same form, so the two checks look alike.
    EXPECT_EQ(host.notesOf(302)[0].code, TCN_SELCHANGE);
    EXPECT_EQ(tabs.curSel(), 2);
    EXPECT_FALSE(tabs.itemRect(0).isEmpty());
    // itemRect and hitTest must use the same coordinates, so the centre of a tab leads back to its
    // own index.
    EXPECT_EQ(tabs.hitTest(tabs.itemRect(1).center()), 1);
}

TEST_F(ControlsTest, OwnerDrawnListBoxPaintsItemsAndHitTests) {
    ListBox list;
    ASSERT_TRUE(list.create(host, 401, Rect::fromSize(10, 10, 150, 200), LBS_OWNERDRAWFIXED | LBS_NOTIFY));
    list.setItemHeight(25);
    for (const wchar_t* s : {L"浦发银行", L"招商银行", L"工商银行"}) list.addString(s);
    list.setCurSel(1);
    EXPECT_TRUE(host.notesOf(401).empty());
    EXPECT_EQ(list.itemRect(1).height(), 25);
    EXPECT_EQ(list.itemFromPoint(list.itemRect(2).center()), 2);
    // Three items of height 25 end at about y 75 of the 200 pixel list, so y 190 is well below
    // them.
    EXPECT_EQ(list.itemFromPoint({5, 190}), LB_ERR) << "below the last item";

    const Image shot = host.grab();
    // itemRect is relative to the list, and the list sits at (10, 10) in the host, so the
    // rectangles are shifted by that much to find their pixels in the host's grab.
    const Rect r0 = list.itemRect(0).offset(10, 10), r1 = list.itemRect(1).offset(10, 10);
    EXPECT_EQ(shot.pixelColor(r0.center().x, r0.center().y), rgb(0, 160, 0));
    EXPECT_EQ(shot.pixelColor(r1.center().x, r1.center().y), rgb(0, 0, 200)) << "selected";

    // A click on an item is the user's selection.
    auto* view = static_cast<QAbstractItemView*>(list.nativeWidget());
    const Point at = list.itemRect(2).center();
    // Qt's item views take mouse events on their viewport, so the point is mapped from the view to
    // it; the two origins can differ by the frame.
    QWidget* vp = view->viewport();
    const QPoint local = vp->mapFrom(view, QPoint(at.x, at.y));
    // A press alone is sent, so the selection has to change on the press without waiting for the
    // release.
    QMouseEvent press(QEvent::MouseButtonPress, local, vp->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &press);
    EXPECT_EQ(list.curSel(), 2);
    ASSERT_FALSE(host.notesOf(401).empty());
    // The setCurSel above left no note, so the first note here belongs to the click.
    EXPECT_EQ(host.notesOf(401)[0].code, static_cast<std::int32_t>(LBN_SELCHANGE));
}

TEST_F(ControlsTest, TreeKeepsItsShapeAndReportsSelection) {
    TreeView tree;
    ASSERT_TRUE(tree.create(host, 501, Rect::fromSize(10, 10, 200, 200)));
    const TreeItem sys = tree.insertItem(L"系统公式");
    const TreeItem user = tree.insertItem(L"用户公式");
    const TreeItem macd = tree.insertItem(L"MACD", sys, kTreeLast, 7);
    const TreeItem kdj = tree.insertItem(L"KDJ", sys);
    // Inserted last but placed first, so the order under the parent is BOLL, MACD, KDJ. The
    // sibling checks below walk that chain from handle to handle.
    const TreeItem first = tree.insertItem(L"BOLL", sys, kTreeFirst);
    EXPECT_EQ(tree.count(), 5);
    EXPECT_EQ(tree.childItem(kTreeRoot), sys);
    EXPECT_EQ(tree.nextSibling(sys), user);
    EXPECT_EQ(tree.childItem(sys), first);
    EXPECT_EQ(tree.nextSibling(first), macd);
    EXPECT_EQ(tree.nextSibling(macd), kdj);
    EXPECT_EQ(tree.parentItem(kdj), sys);
    EXPECT_EQ(tree.itemData(macd), 7u);
    EXPECT_EQ(tree.text(kdj), L"KDJ");

    // The parent is opened first so that its children have lines on screen, because the click
    // below needs a rectangle for KDJ.
    EXPECT_TRUE(tree.expand(sys, true));
    // MACD is selected before the click, so the click on KDJ is a real change of selection.
    EXPECT_TRUE(tree.select(macd));
    EXPECT_EQ(tree.selected(), macd);
    EXPECT_TRUE(host.notesOf(501).empty()) << "the program's own changes are not reported";

    const Rect r = tree.itemRect(kdj);
    ASSERT_FALSE(r.isEmpty());
    EXPECT_EQ(tree.hitTest(r.center()), kdj);
    auto* view = static_cast<QAbstractItemView*>(tree.nativeWidget());
    QWidget* vp = view->viewport();
    const QPoint local = vp->mapFrom(view, QPoint(r.center().x, r.center().y));
    QMouseEvent press(QEvent::MouseButtonPress, local, vp->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &press);
    auto notes = host.notesOf(501);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes[0].code, TVN_SELCHANGED);
    EXPECT_EQ(notes[0].treeItem, kdj);

    // Colours of an item's own, kept through a drop highlight that comes and goes.
    Color text = 0, back = 0;
    // False means the item has no colours of its own yet.
    EXPECT_FALSE(tree.itemColors(kdj, text, back));
    tree.setItemColors(kdj, rgb(255, 0, 0), rgb(224, 255, 255));
    tree.setDropHighlight(kdj);
    // Item 0 removes the highlight. The item must then have the colours set above again, not the
    // ordinary ones.
    tree.setDropHighlight(0);
    ASSERT_TRUE(tree.itemColors(kdj, text, back));
    EXPECT_EQ(text, rgb(255, 0, 0));
    EXPECT_EQ(back, rgb(224, 255, 255));

    EXPECT_TRUE(tree.deleteItem(sys));
    // Five items less the deleted one and its three children leave one.
    EXPECT_EQ(tree.count(), 1);
    // A handle may still be asked about after its item is gone; it then gives an empty text.
    EXPECT_EQ(tree.text(macd), L"") << "children went with their parent";
}

// A double click played on an item's line reaches the list inside the
// tree, as the mouse's does: the parent is told NM_DBLCLK for that item.
TEST_F(ControlsTest, APlayedDoubleClickOnATreeLineNamesItsItem) {
    TreeView tree;
    ASSERT_TRUE(tree.create(host, 502, Rect::fromSize(10, 10, 200, 200)));
    const TreeItem top = tree.insertItem(L"我的圈子");
    const TreeItem circle = tree.insertItem(L"演示圈", top);
    // The child has no line to click until its parent is open.
    tree.expand(top, true);
    const Rect r = tree.itemRect(circle);
    ASSERT_FALSE(r.isEmpty());
    // The point is given in the tree's own coordinates, as itemRect returns it; getting it to the
    // inner list is up to playMouse.
    playMouse(tree, WM_LBUTTONDBLCLK, r.center());
    std::vector<Host::Note> doubles;
    // Only double clicks are counted, so a selection change reported along the way would not
    // disturb the test.
    for (const Host::Note& n : host.notesOf(502))
        if (n.code == NM_DBLCLK) doubles.push_back(n);
    ASSERT_EQ(doubles.size(), 1u);
    EXPECT_EQ(doubles[0].treeItem, circle);
}

// A tree shows the whole text of an item it cuts off as a tooltip, telling
// its parent first (TTN_SHOW); a resting mouse over an item that fits, or
// over no item, shows none.
TEST_F(ControlsTest, TreeTipsShowCutOffItems) {
    TreeView tree;
    // At 90 pixels wide the tree has room for "MA" but not for the long item; the cases below rest
    // on that.
    ASSERT_TRUE(tree.create(host, 502, Rect::fromSize(10, 10, 90, 200)));
    const TreeItem shortItem = tree.insertItem(L"MA");
    const TreeItem longItem = tree.insertItem(L"MACD  平滑异同平均线指标(加密完全)");
    // The offset moves the mouse away from the item's line. The long item is the last one, so 120
    // pixels below its centre there is no item at all.
    struct Case {
        const char* what;
        TreeItem item;
        Point offset;
        bool shows;
    } cases[] = {{"cut off", longItem, {0, 0}, true}, {"fits", shortItem, {0, 0}, false}, {"below the items", longItem, {0, 120}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case expects exactly one note or none, so the notes of the case before must go.
        host.notes.clear();
        const Rect r = tree.itemRect(c.item);
        ASSERT_FALSE(r.isEmpty());
        const Point at{r.left + 10 + c.offset.x, r.center().y + c.offset.y};
        EXPECT_EQ(tree.showItemTip(at), c.shows);
        const auto notes = host.notesOf(502);
        ASSERT_EQ(notes.size(), c.shows ? 1u : 0u);
        // The checks that follow describe a visible tip and do not apply to the cases that show
        // none.
        if (!c.shows) continue;
        EXPECT_EQ(notes[0].code, TTN_SHOW);
        EXPECT_EQ(notes[0].from, tree.handle());
        EXPECT_TRUE(tree.isTipShown());
        EXPECT_EQ(QToolTip::text(), QStringLiteral("MACD  平滑异同平均线指标(加密完全)"));
        EXPECT_TRUE(tree.raiseTip());
    }
    // The resting mouse itself, as the window system reports it.
    host.notes.clear();
    auto* view = static_cast<QAbstractItemView*>(tree.nativeWidget());
    const Rect r = tree.itemRect(longItem);
    const QPoint local = view->viewport()->mapFrom(view, QPoint(r.left + 10, r.center().y));
    // Qt sends a ToolTip event when the mouse has rested. Sending it to the viewport takes the
    // control's own event path, where showItemTip above was called directly.
    QHelpEvent rest(QEvent::ToolTip, local, view->viewport()->mapToGlobal(local));
    QCoreApplication::sendEvent(view->viewport(), &rest);
    ASSERT_EQ(host.notesOf(502).size(), 1u);
    EXPECT_EQ(host.notesOf(502)[0].code, TTN_SHOW);
    // Qt has one tooltip for the whole application, so it is taken down here rather than left for
    // the next test.
    QToolTip::hideText();
}

TEST_F(ControlsTest, DatePickerKeepsValuesInRange) {
    DatePicker date;
    ASSERT_TRUE(date.create(host, 601, Rect::fromSize(10, 10, 140, 24)));
    date.setRange({2000, 1, 1}, {2030, 12, 31});
    // 2024 is a leap year, so 29 February exists. In 2023 it does not, and that value is refused
    // although its year is in range.
    EXPECT_TRUE(date.setValue({2024, 2, 29}));
    EXPECT_EQ(date.value(), (DateTime{2024, 2, 29}));
    EXPECT_FALSE(date.setValue({2023, 2, 29})) << "not a date";
    EXPECT_FALSE(date.setValue({1999, 12, 31})) << "outside the range";
    // Covers the accepted value and the two refused ones: none of them comes from the user, so
    // none is reported.
    EXPECT_TRUE(host.notesOf(601).empty());
    date.userSetValue({2025, 6, 1});
    auto notes = host.notesOf(601);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].code, DTN_DATETIMECHANGE);
    EXPECT_EQ(notes[0].date, (DateTime{2025, 6, 1}));
}

TEST_F(ControlsTest, RichEditKeepsRunsObjectsAndLinks) {
    RichEdit rich;
    ASSERT_TRUE(rich.create(host, 701, Rect::fromSize(10, 10, 300, 200)));
    // The process id in the name keeps test runs going on at the same time from sharing a file.
    const std::filesystem::path pic = std::filesystem::temp_directory_path() / ("plat_ui_face_" + std::to_string(::getpid()) + ".png");
    Image face(16, 16);
    face.fill(rgb(255, 200, 0));
    ASSERT_TRUE(face.save(pic));

    CharFormat red;
    red.color = rgb(255, 0, 0);
    red.bold = true;
    rich.appendText(L"张三 ", red);
    // No format is given, and the text must not pick up the red and bold of the run before it;
    // runs[1] is checked for that below.
    rich.appendText(L"你好");
    rich.setSel(-1, -1);
    // Puts the insertion point at the end of the text, which is where insertObject places the
    // picture.
    rich.setSel(rich.length(), -1);
    ASSERT_TRUE(rich.insertObject(pic, 42));
    // A file that does not exist gives false and leaves no object behind; the count of one below
    // confirms it.
    EXPECT_FALSE(rich.insertObject(pic.string() + ".missing", 43));
    CharFormat link;
    link.link = L"https://example.invalid/行情";
    rich.appendText(L"链接", link);

    const std::wstring text = rich.text();
    // An object takes up one character. The name with its space fills positions 0 to 2, the
    // greeting 3 and 4, the picture 5, and the link starts at 6.
    EXPECT_EQ(text, std::wstring(L"张三 你好") + kObjectChar + L"链接");
    auto objs = rich.objects();
    ASSERT_EQ(objs.size(), 1u);
    EXPECT_EQ(objs[0].id, 42u);
    EXPECT_EQ(objs[0].position, 5);
    auto runs = rich.runs();
    ASSERT_GE(runs.size(), 3u);
    EXPECT_EQ(runs[0].text, L"张三 ");
    EXPECT_EQ(runs[0].format.color, rgb(255, 0, 0));
    EXPECT_TRUE(runs[0].format.bold);
    EXPECT_FALSE(runs[1].format.bold);

    // Cleared so that the single note counted below belongs to the click.
    host.notes.clear();
    rich.clickLinkAt(6);
    auto notes = host.notesOf(701);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].code, EN_LINK);
    EXPECT_EQ(notes[0].url, L"https://example.invalid/行情");
    std::filesystem::remove(pic);
}

TEST_F(ControlsTest, RichEditKeepsParagraphAndDefaultFormatsAndPassesDrops) {
    RichEdit rich;
    ASSERT_TRUE(rich.create(host, 703, Rect::fromSize(10, 10, 300, 200)));
    rich.appendText(L"第一段\n第二段\n第三段");
    host.notes.clear();
    ParaFormat indent;
    indent.leftIndent = 24;
    indent.firstLineIndent = -8;
    indent.lineSpacingPercent = 150;
    // Each paragraph has three characters and a line break, so the second one starts at 4 and its
    // text ends at 6. The rows below look inside each paragraph, at 0, 5 and 9, and expect the
    // outer two to keep the defaults of 0, 0 and 100.
    rich.setParagraphFormat(4, 6, indent);  // the second paragraph only
    EXPECT_TRUE(host.notesOf(703).empty()) << "layout is no edit";
    struct Row {
        int position, left, first, spacing;
    };
    for (const Row& r : {Row{0, 0, 0, 100}, Row{5, 24, -8, 150}, Row{9, 0, 0, 100}}) {
        const ParaFormat p = rich.paragraphFormatAt(r.position);
        EXPECT_EQ(p.leftIndent, r.left) << r.position;
        EXPECT_EQ(p.firstLineIndent, r.first) << r.position;
        EXPECT_EQ(p.lineSpacingPercent, r.spacing) << r.position;
    }

    CharFormat blue;
    blue.color = rgb(0, 0, 255);
    blue.face = L"宋体";
    blue.height = 12;
    blue.italic = true;
    rich.setDefaultFormat(blue);
    EXPECT_EQ(rich.defaultFormat().color, rgb(0, 0, 255));
    EXPECT_TRUE(rich.defaultFormat().italic);
    rich.setSel(rich.length(), -1);
    rich.typeText(L"新");
    // The last character is the one just typed. The character at 0 was there before the default
    // changed and must not turn italic with it.
    EXPECT_EQ(rich.formatAt(rich.length() - 1).color, rgb(0, 0, 255)) << "typed text takes the default format";
    EXPECT_TRUE(rich.formatAt(rich.length() - 1).italic);
    EXPECT_FALSE(rich.formatAt(0).italic);

    const std::filesystem::path pic = std::filesystem::temp_directory_path() / ("plat_ui_drop_" + std::to_string(::getpid()) + ".png");
    Image dot(4, 4);
    dot.fill(rgb(0, 200, 0));
    ASSERT_TRUE(dot.save(pic));
    ASSERT_TRUE(rich.insertObject(pic, 9));
    EXPECT_EQ(rich.objectCount(), 1);

    std::vector<DropData> seen;
    bool take = true;
    // The handler's result decides: true means it dealt with the drop, false leaves the drop to
    // the control. take is captured by reference, so the test can switch the answer between drops.
    rich.setDropHandler([&](const DropData& d) {
        seen.push_back(d);
        return take;
    });
    // Measured after the picture went in, so it already includes the object's one character.
    const int before = rich.length();
    rich.playDrop({{pic}, L"", false});
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_EQ(seen[0].files.size(), 1u);
    EXPECT_EQ(seen[0].files[0], pic);
    EXPECT_EQ(rich.length(), before) << "a handled drop inserts nothing";
    take = false;
    rich.playDrop({{}, L"文字", false});
    EXPECT_EQ(seen.back().text, L"文字");
    // The dropped text has two characters. The handler was asked about this drop as well and saw
    // its text before the control inserted it.
    EXPECT_EQ(rich.length(), before + 2) << "an unhandled drop inserts as usual";
    std::filesystem::remove(pic);
}

TEST_F(ControlsTest, AnimatedObjectsShowTheirNextFrame) {
    RichEdit rich;
    ASSERT_TRUE(rich.create(host, 702, Rect::fromSize(10, 10, 200, 100)));
    const std::filesystem::path gif = std::filesystem::temp_directory_path() / ("plat_ui_anim_" + std::to_string(::getpid()) + ".gif");
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // insertObject opens it.
    std::ofstream(gif, std::ios::binary) << test::makeGif({{0, 0, 0, 0}, {2, 2, 2, 2}}, {1000, 1000});
    ASSERT_TRUE(rich.insertObject(gif, 7));
    auto* edit = static_cast<QTextEdit*>(rich.nativeWidget());
    auto movies = edit->findChildren<QMovie*>();
    ASSERT_EQ(movies.size(), 1);
    // Reads the image that the document holds under the object's name, "plat-object:" and its id.
    // A missing image gives an invalid colour, which matches no expected one, so the check fails
    // without touching a null image.
    auto colourShown = [&] {
        const QImage img = edit->document()->resource(QTextDocument::ImageResource, QUrl("plat-object:7")).value<QImage>();
        return img.isNull() ? QColor() : img.pixelColor(0, 0);
    };
    // Frames are stepped by hand, so the test does not wait for the animation to run. The first
    // frame must come out red and the second blue.
    movies[0]->jumpToFrame(0);
    EXPECT_EQ(colourShown(), QColor(255, 0, 0));
    movies[0]->jumpToNextFrame();
    EXPECT_EQ(colourShown(), QColor(0, 0, 255)) << "the document shows the second frame";
    // A second object of the same file plays from the same movie.
    ASSERT_TRUE(rich.insertObject(gif, 8));
    EXPECT_EQ(edit->findChildren<QMovie*>().size(), 1);
    // The movie has two frames and stood on the second, so the next one is the first again, red.
    // Both objects must show it, which means one step of the shared movie updates the image of
    // each.
    movies[0]->jumpToNextFrame();
    for (int id : {7, 8}) {
        const QImage img = edit->document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("plat-object:%1").arg(id))).value<QImage>();
        EXPECT_EQ(img.pixelColor(0, 0), QColor(255, 0, 0)) << id;
    }
    rich.clear();
    std::filesystem::remove(gif);
}

TEST_F(ControlsTest, ReplacedScrollBarsReportAndScrollTheContent) {
    TreeView tree;
    ASSERT_TRUE(tree.create(host, 502, Rect::fromSize(10, 10, 200, 120)));
    int reported = 0;
    // Adds 1 for a report about the vertical bar and 0 for one about the horizontal.
    replaceScrollBars(tree, [&](ScrollBarKind bar) { reported += bar == ScrollBarKind::Vertical; });
    for (int i = 0; i < 60; ++i) tree.insertItem(L"条目 " + std::to_wstring(i));
    // Adding items does not update the bar at once; its state and the reports are waited for
    // through the event loop.
    ASSERT_TRUE(test::pumpUntil([&] { return scrollBarState(tree, ScrollBarKind::Vertical).needed; }));
    EXPECT_TRUE(test::pumpUntil([&] { return reported > 0; }));
    ScrollBarState v = scrollBarState(tree, ScrollBarKind::Vertical);
    EXPECT_EQ(v.pos, 0);
    EXPECT_GT(v.page, 0);
    // The range follows the scroll bar rule that the furthest position is max - page + 1. With max
    // 59 and page 6, for example, that is 54.
    EXPECT_GT(v.max + 1, v.page) << "max includes the page and exceeds it when the content does not fit";
    EXPECT_FALSE(scrollBarState(tree, ScrollBarKind::Horizontal).needed);

    // Codes of the bar: a line, a page, a thumb position, top and bottom.
    const struct {
        int code, track, expected;
    } steps[] = {{1, 0, 1}, {3, 0, 1 + v.page}, {0, 0, v.page}, {5, 7, 7}, {7, 0, v.max - v.page + 1}, {6, 0, 0}};
    for (const auto& s : steps) {
        // Remembered before the scroll, so the wait below needs a new report and is not satisfied
        // by an earlier one.
        const int before = reported;
        scrollControl(tree, ScrollBarKind::Vertical, s.code, s.track);
        EXPECT_EQ(scrollBarState(tree, ScrollBarKind::Vertical).pos, s.expected) << "code " << s.code;
        EXPECT_TRUE(test::pumpUntil([&] { return reported > before; })) << "code " << s.code;
    }
    replaceScrollBars(tree, nullptr);
    const int before = reported;
    scrollControl(tree, ScrollBarKind::Vertical, 1);
    // Reports can arrive late, so pending events are run first; comparing at once could miss a
    // call that was still queued.
    test::pumpPending();
    EXPECT_EQ(reported, before) << "no calls once the bars are given back";
}

TEST_F(ControlsTest, DragWatcherDecidesWhereARichEditTakesADrop) {
    RichEdit edit;
    ASSERT_TRUE(edit.create(host, 503, Rect::fromSize(10, 10, 200, 100)));
    DropData text;
    text.text = L"abc";
    // This drag comes before the watcher is set, so it does not appear in seen.
    EXPECT_TRUE(edit.playDrag(DragPhase::Enter, text, {5, 5})) << "without a watcher: text is taken";
    std::vector<std::wstring> seen;
    // Logs each call as phase:text@x,y and accepts a drag left of x 50. Its answer is what
    // playDrag returns, so 20 is accepted and 80 refused.
    edit.setDragWatcher([&](DragPhase phase, const DropData& d, Point p) {
        seen.push_back(std::to_wstring(static_cast<int>(phase)) + L":" + d.text + L"@" + std::to_wstring(p.x) + L"," +
                       std::to_wstring(p.y));
        return p.x < 50;
    });
    EXPECT_TRUE(edit.playDrag(DragPhase::Enter, text, {20, 30}));
    EXPECT_FALSE(edit.playDrag(DragPhase::Over, text, {80, 30}));
    edit.playDrag(DragPhase::Leave, text);
    // On leaving, the watcher gets an empty text and the point 0,0, although the caller passed the
    // same text again.
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"0:abc@20,30", L"1:abc@80,30", L"2:@0,0"}));
}

// "新宋体" is the fixed-pitch face: texts that line figures up with spaces
// (the back-test summary) keep their columns.
TEST(FixedPitchFace, AChineseCharacterIsTwoLatinOnesWide) {
    test::app();
    // scripts/install-deps installs it; without it the columns do not line up.
    ASSERT_TRUE(QFontDatabase::families().contains(QStringLiteral("Noto Sans Mono CJK SC")))
        << "no fixed-pitch Chinese family installed";
    // Only there to give the canvas something to measure on; nothing is drawn.
    Image img(100, 40);
    Canvas c(img);
    c.setFont(Font{L"新宋体", 12, FW_NORMAL});
    const int latin = c.textExtent(L"a").cx;
    // Without this check a width of 0 would satisfy all the comparisons below.
    ASSERT_GT(latin, 0);
    EXPECT_EQ(c.textExtent(L"W").cx, latin);
    EXPECT_EQ(c.textExtent(L"1").cx, latin);
    EXPECT_EQ(c.textExtent(L" ").cx, latin);
    // Two Chinese characters at two Latin widths each make four: if a Latin letter is 6 pixels
    // wide, this text is 24.
    EXPECT_EQ(c.textExtent(L"胜率").cx, 4 * latin);
}

}  // namespace
}  // namespace plat
