// The list view, the spin button, the tree's pictures, bold items, check
// boxes, label editing and drag start, and the rich edit's positions,
// range formats and text limit.
#include <filesystem>

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>

#include "test_app.h"
#include "ui/controls/edit.h"
#include "ui/controls/list_view.h"
#include "ui/controls/progress_bar.h"
#include "ui/controls/rich_edit.h"
#include "ui/controls/spin_button.h"
#include "ui/controls/tree_view.h"

namespace plat {
namespace {

// The parent: records notifications, answers virtual texts and colours,
// and answers label editing and spin steps as told.
class ListHost : public Window {
public:
    // One received notification, flattened so that tests can compare it after the sender's
    // structure has gone. What item holds depends on the code: a row, a column for
    // LVN_COLUMNCLICK, or the signed step for UDN_DELTAPOS. The defaults let a note be made from
    // id and code alone.
    struct Note {
        int id;
        std::int32_t code;
        int item = -1;
        std::uint32_t newState = 0;
        TreeItem treeItem = 0;
        bool checked = false;
        std::wstring text{};
    };
    std::vector<Note> notes;
    // The raw parameters of each WM_VSCROLL. The spin test takes the scroll code from the low word
    // of the first and the position from its high word.
    std::vector<std::pair<WParam, LParam>> scrolls;
    // Returned for TVN_ENDLABELEDIT: nonzero lets the tree take the typed label, 0 makes it keep
    // the old one.
    LResult endLabelAnswer = 1;
    // Returned for UDN_DELTAPOS: 0 lets the step happen, nonzero cancels it.
    LResult deltaAnswer = 0;

    // Requests for texts and colours are answered but not noted, because a view may ask at any
    // repaint and would spoil the checks that notes is empty. Label and spin notifications are
    // noted first and then return the answer the test has set, so a refused one is on record too.
    // Everything else is noted and goes on to Window.
    LResult handleMessage(Message& m) override {
        if (m.id == WM_VSCROLL) scrolls.emplace_back(m.wparam, m.lparam);
        if (m.id == WM_NOTIFY) {
            auto* h = reinterpret_cast<NotifyHeader*>(m.lparam);
            if (h->code == LVN_GETDISPINFO) {
                auto* d = reinterpret_cast<NotifyListDispInfo*>(h);
                // Text built from the cell's own indexes shows which cell was asked for: row 3,
                // column 1 gives "行3列1".
                d->text = L"行" + std::to_wstring(d->iItem) + L"列" + std::to_wstring(d->iSubItem);
                d->iImage = d->iItem % 2;
                return 0;
            }
            if (h->code == NM_CUSTOMDRAW) {
                auto* cd = reinterpret_cast<NotifyListCustomDraw*>(h);
                // Only row 1 is coloured, so a test can set it against a neighbour that keeps the
                // default colours.
                if (cd->dwItemSpec != 1) return CDRF_DODEFAULT;
                cd->clrText = rgb(255, 0, 0);
                return CDRF_NEWFONT;
            }
            Note n{static_cast<int>(h->idFrom), h->code};
            if (h->code == LVN_ITEMCHANGED || h->code == LVN_COLUMNCLICK) {
                auto* l = reinterpret_cast<NotifyListView*>(h);
                // A column click concerns no row, so item carries the column instead.
                n.item = h->code == LVN_COLUMNCLICK ? l->iSubItem : l->iItem;
                n.newState = l->uNewState;
            }
            if (h->code == TVN_ITEMCHANGED || h->code == TVN_BEGINDRAG) {
                auto* t = reinterpret_cast<NotifyTreeView*>(h);
                n.treeItem = t->itemNew;
                n.checked = t->checked;
            }
            if (h->code == TVN_ENDLABELEDIT) {
                auto* t = reinterpret_cast<NotifyTreeLabel*>(h);
                n.treeItem = t->item;
                n.text = t->text;
                notes.push_back(n);
                return endLabelAnswer;
            }
            if (h->code == UDN_DELTAPOS) {
                n.item = reinterpret_cast<NotifyUpDown*>(h)->iDelta;
                notes.push_back(n);
                return deltaAnswer;
            }
            notes.push_back(n);
        }
        // WM_COMMAND packs the control's id in the low word and the notification code in the high
        // word; both go into the same list as the WM_NOTIFY notes.
        if (m.id == WM_COMMAND) notes.push_back({loWord(m.wparam), static_cast<std::int32_t>(hiWord(m.wparam))});
        return Window::handleMessage(m);
    }
    // Gives copies in order of arrival, so the result stays valid after notes is cleared, and
    // back() is the latest matching note.
    std::vector<Note> notesOf(int id, std::int32_t code) const {
        std::vector<Note> out;
        for (const auto& n : notes)
            if (n.id == id && n.code == code) out.push_back(n);
        return out;
    }
    // Destroying the window here, not in the base destructor, means that messages sent on the way
    // out still reach this class's handleMessage while notes and scrolls exist.
    ~ListHost() override { destroy(); }
};

// Gives each test a visible parent window of its own. The controls are locals of the test bodies,
// so they are destroyed before host, which is a member of the fixture. The application must exist
// before the window is created, hence the order in SetUp.
class MoreControls : public ::testing::Test {
protected:
    void SetUp() override {
        test::app();
        ASSERT_TRUE(host.create(nullptr, Rect::fromSize(0, 0, 500, 400), ws::Frameless | ws::Visible));
    }
    // A left click at a client point of an item view's viewport.
    static void clickView(QAbstractItemView* view, const Rect& r, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // The control's rectangles are relative to the view, while mouse events go to its
        // viewport, which starts below the header; without this mapping a click would land on the
        // wrong row.
        QWidget* vp = view->viewport();
        const QPoint local = vp->mapFrom(view, QPoint(r.center().x, r.center().y));
        for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // buttons() tells what is held after the event, so the press carries the left button
            // and the release none. sendEvent delivers at once, so any notes the click causes are
            // there when this helper returns.
            QMouseEvent e(type, local, vp->mapToGlobal(local), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, mods);
            QCoreApplication::sendEvent(vp, &e);
        }
    }
    // Two 16x16 pictures side by side: a green 8x8 square at x 4 to 11 and a red one at x 20 to
    // 27. The magenta around them is the key colour that callers pass to setImageStrip.
    static Image strip() {
        Image s(32, 16, Image::Format::Rgb32);
        s.fill(rgb(255, 0, 255));
        for (int y = 4; y < 12; ++y)
            for (int x = 4; x < 12; ++x) {
                s.setPixel(x, y, argb(255, 0, 200, 0));
                s.setPixel(x + 16, y, argb(255, 200, 0, 0));
            }
        return s;
    }
    ListHost host;
};

TEST_F(MoreControls, ListViewRenamesAndDropsColumnsAndRefillsWithDrawingOff) {
    ListView list;
    ASSERT_TRUE(list.create(host, 905, Rect::fromSize(10, 10, 400, 200), LVS_REPORT));
    list.setExtendedStyle(LVS_EX_CHECKBOXES);
    list.insertColumn(0, L"选择", 40);
    list.insertColumn(1, L"订立/转让", 80, LVCFMT_RIGHT);
    list.insertColumn(2, L"价格", 80);
    list.insertItem(-1, L"");
    list.setItemText(0, 1, L"订立");
    list.setItemText(0, 2, L"￥4500");
    // A column renamed in place keeps its texts; a dropped one takes its texts along.
    EXPECT_TRUE(list.setColumnHeading(1, L"开仓/平仓"));
    EXPECT_EQ(list.columnHeading(1), L"开仓/平仓");
    auto* view = static_cast<QTableView*>(list.nativeWidget());
    EXPECT_EQ(view->model()->headerData(1, Qt::Horizontal).toString(), QString::fromStdWString(L"开仓/平仓"));
    EXPECT_EQ(list.itemText(0, 1), L"订立");
    // The columns are 0 to 2 here, so index 3 names none and is refused.
    EXPECT_FALSE(list.setColumnHeading(3, L"无"));
    EXPECT_TRUE(list.deleteColumn(1));
    EXPECT_FALSE(list.deleteColumn(5));
    EXPECT_EQ(list.columnCount(), 2);
    // Column 2 has moved into the place of the dropped column 1 and brought its text with it.
    EXPECT_EQ(list.itemText(0, 1), L"￥4500");

    // Refilled with drawing off, the view sees the rows and ticks once drawing is on.
    list.setRedraw(false);
    // The deletion, the 300 insertions and the tick all happen while drawing is off. The list must
    // count them right at once, and the model must show the same rows as soon as drawing is on
    // again.
    list.deleteAllItems();
    for (int i = 0; i < 300; ++i) {
        const int item = list.insertItem(-1, L"");
        list.setItemText(item, 1, std::to_wstring(i));
    }
    list.setCheck(7, true);
    EXPECT_EQ(list.itemCount(), 300);
    list.setRedraw(true);
    EXPECT_EQ(view->model()->rowCount(), 300);
    EXPECT_EQ(view->model()->data(view->model()->index(299, 1)).toString(), QStringLiteral("299"));
    EXPECT_EQ(view->model()->data(view->model()->index(7, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(list.check(7));
    // Every change above came from the program, and such changes send no item notification, not
    // even the tick.
    EXPECT_TRUE(host.notes.empty());
}

// Qt deletes the view later than the list that made it; while it goes it
// may still ask its model for rows and cells, which must not reach the list.
TEST_F(MoreControls, ListViewsViewOutlivesTheList) {
    // A QPointer turns null when its object is deleted, which lets the test tell a view still
    // awaiting deletion from one that has gone.
    QPointer<QTableView> view;
    for (std::uint32_t style : {LVS_REPORT, LVS_REPORT | LVS_OWNERDATA}) {
        auto list = std::make_unique<ListView>();
        ASSERT_TRUE(list->create(host, 903, Rect::fromSize(10, 10, 300, 120), style));
        list->setExtendedStyle(LVS_EX_CHECKBOXES);
        list->insertColumn(0, L"名称", 120);
        // Each style takes its rows from one of these two calls: the ordinary list gets one from
        // insertItem, the virtual list gets three from setItemCount. The other call adds nothing,
        // hence the row count of 1 expected below for the ordinary list.
        list->insertItem(-1, L"MACD");
        list->setItemCount(3);
        view = static_cast<QTableView*>(list->nativeWidget());
        ASSERT_GT(view->model()->rowCount(), 0);
        list.reset();
        ASSERT_FALSE(view.isNull());
        // The model keeps its own rows; a virtual list's rows went with the list.
        QAbstractItemModel* model = view->model();
        const bool isVirtual = (style & LVS_OWNERDATA) != 0;
        ASSERT_EQ(model->rowCount(), isVirtual ? 0 : 1);
        EXPECT_EQ(model->columnCount(), 1);
        if (!isVirtual) {
            EXPECT_EQ(model->data(model->index(0, 0), Qt::DisplayRole).toString(), QString("MACD"));
            // The text is in the model's own row, but check boxes depend on the list's extended
            // style, so with the list gone the cell must no longer offer one.
            EXPECT_EQ(model->flags(model->index(0, 0)) & Qt::ItemIsUserCheckable, Qt::NoItemFlags);
            EXPECT_FALSE(model->data(model->index(0, 0), Qt::BackgroundRole).isValid());
        }
        // No event loop runs here to carry out deferred deletions, so they are delivered by hand;
        // the view must go now and not earlier.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(view.isNull());
    }
    // A list whose window is destroyed answers as an empty one.
    ListView list;
    ASSERT_TRUE(list.create(host, 904, Rect::fromSize(10, 10, 300, 120), LVS_REPORT));
    list.insertColumn(0, L"名称", 120);
    list.insertItem(-1, L"MACD");
    // Only the window goes; the C++ object lives on and must answer calls without a view behind
    // it.
    list.destroy();
    EXPECT_EQ(list.itemCount(), 0);
    EXPECT_EQ(list.insertItem(-1, L"KDJ"), -1);
    EXPECT_EQ(list.itemText(0, 0), L"");
}

TEST_F(MoreControls, ListViewRowsColumnsChecksAndSelection) {
    ListView list;
    ASSERT_TRUE(list.create(host, 901, Rect::fromSize(10, 10, 400, 200), LVS_REPORT | LVS_SHOWSELALWAYS));
    list.setExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    list.setImageStrip(strip(), 16, rgb(255, 0, 255));
    EXPECT_EQ(list.insertColumn(0, L"名称", 120), 0);
    EXPECT_EQ(list.insertColumn(1, L"说明", 200), 1);
    EXPECT_EQ(list.columnCount(), 2);
    EXPECT_EQ(list.insertItem(-1, L"MACD", 0), 0);
    EXPECT_EQ(list.insertItem(-1, L"KDJ", 1), 1);
    // Inserting at 0 pushes MACD to row 1 and KDJ to row 2, and the indexes used from here on
    // count on that.
    EXPECT_EQ(list.insertItem(0, L"BOLL"), 0);
    ASSERT_TRUE(list.setItemText(1, 1, L"指数平滑异同平均线"));
    EXPECT_EQ(list.itemCount(), 3);
    EXPECT_EQ(list.itemText(1, 0), L"MACD");
    EXPECT_EQ(list.itemText(1, 1), L"指数平滑异同平均线");
    EXPECT_EQ(list.itemText(0, 1), L"");
    list.setItemData(2, 77);
    EXPECT_EQ(list.itemData(2), 77u);

    // The program's own changes stay silent.
    list.setCheck(1, true);
    list.setItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_TRUE(list.check(1));
    EXPECT_EQ(list.itemState(1, LVIS_STATEIMAGEMASK), LVIS_CHECKED);
    EXPECT_EQ(list.selectedItems(), std::vector<int>{2});
    EXPECT_TRUE(host.notes.empty());

    // The user's clicks: selection with Ctrl adds, a header click reports its column.
    auto* view = static_cast<QTableView*>(list.nativeWidget());
    // Row 2 is already selected by the program, so a Ctrl click on row 0 gives {0, 2}. The click
    // falls in column 1, away from the check box, and full-row selection makes it count for the
    // row.
    clickView(view, list.subItemRect(0, 1), Qt::ControlModifier);
    EXPECT_EQ(list.selectedItems(), (std::vector<int>{0, 2}));
    // The search starts after the given row: -1 starts it at the top, and a result of -1 ends a
    // loop over the selection.
    EXPECT_EQ(list.nextSelected(-1), 0);
    EXPECT_EQ(list.nextSelected(0), 2);
    EXPECT_EQ(list.nextSelected(2), -1);
    auto changed = host.notesOf(901, LVN_ITEMCHANGED);
    ASSERT_FALSE(changed.empty());
    EXPECT_EQ(changed.back().item, 0);
    EXPECT_EQ(changed.back().newState, LVIS_SELECTED);
    // Emitting the header's signal stands for a click on it, with no need to work out where the
    // section lies.
    emit view->horizontalHeader()->sectionClicked(1);
    ASSERT_EQ(host.notesOf(901, LVN_COLUMNCLICK).size(), 1u);
    EXPECT_EQ(host.notesOf(901, LVN_COLUMNCLICK)[0].item, 1);
    EXPECT_EQ(list.hitTest(list.itemRect(1).center()), 1);
    // The list is 200 high, so y 399 is below it and hits no row.
    EXPECT_EQ(list.hitTest(Point{5, 399}), -1);

    // The user's check box toggle is reported with the state picture.
    host.notes.clear();
    // Qt's item delegate makes this same call when a user clicks a check box, so it counts as the
    // user's change and is reported, unlike setCheck.
    view->model()->setData(view->model()->index(2, 0), Qt::Checked, Qt::CheckStateRole);
    auto checks = host.notesOf(901, LVN_ITEMCHANGED);
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].item, 2);
    EXPECT_EQ(checks[0].newState, LVIS_CHECKED);

    EXPECT_TRUE(list.deleteItem(0));
    EXPECT_EQ(list.itemText(0, 0), L"MACD");
    list.deleteAllItems();
    EXPECT_EQ(list.itemCount(), 0);
}

// A heading sits over its values: the column's format aligns both.
TEST_F(MoreControls, ListViewHeadingsTakeTheirColumnsAlignment) {
    ListView list;
    ASSERT_TRUE(list.create(host, 903, Rect::fromSize(10, 10, 300, 200), LVS_REPORT));
    const struct {
        int format;
        Qt::Alignment horizontal;
    } cases[] = {{LVCFMT_LEFT, Qt::AlignLeft}, {LVCFMT_RIGHT, Qt::AlignRight}, {LVCFMT_CENTER, Qt::AlignHCenter}};
    for (const auto& c : cases) list.insertColumn(list.columnCount(), L"商品码", 80, c.format);
    list.insertItem(0, L"80100");
    auto* model = static_cast<QTableView*>(list.nativeWidget())->model();
    for (int i = 0; i < 3; ++i) {
        // The value may also hold a vertical alignment, so only the horizontal part is compared.
        // Column i belongs to cases[i] because the loop above added one column for each case in
        // order.
        const auto heading = model->headerData(i, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>();
        const auto cell = model->data(model->index(0, i), Qt::TextAlignmentRole).value<Qt::Alignment>();
        EXPECT_EQ(heading & Qt::AlignHorizontal_Mask, cases[i].horizontal) << i;
        EXPECT_EQ(cell & Qt::AlignHorizontal_Mask, cases[i].horizontal) << i;
    }
}

TEST_F(MoreControls, VirtualListAsksTheParentForTextsAndColours) {
    ListView list;
    ASSERT_TRUE(list.create(host, 902, Rect::fromSize(10, 10, 300, 200), LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL));
    list.setImageStrip(strip(), 16, rgb(255, 0, 255));
    list.insertColumn(0, L"公式", 140);
    list.insertColumn(1, L"值", 100);
    EXPECT_EQ(list.insertItem(0, L"ignored"), -1);  // rows of a virtual list are counted, not inserted
    list.setItemCount(5);
    EXPECT_EQ(list.itemCount(), 5);
    EXPECT_EQ(list.itemText(3, 1), L"行3列1");
    auto* model = static_cast<QTableView*>(list.nativeWidget())->model();
    // The colour comes from the host's NM_CUSTOMDRAW answer, which paints row 1 red; row 2 gets
    // the default answer, so its role holds no value.
    EXPECT_EQ(model->data(model->index(1, 0), Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_FALSE(model->data(model->index(2, 0), Qt::ForegroundRole).isValid());
    EXPECT_FALSE(model->data(model->index(1, 0), Qt::DecorationRole).isNull());

    // Single selection: a second click replaces the first.
    auto* view = static_cast<QAbstractItemView*>(list.nativeWidget());
    clickView(view, list.itemRect(1));
    // With Ctrl held, a list of multiple selection would give {1, 4}; LVS_SINGLESEL must still
    // leave only row 4.
    clickView(view, list.itemRect(4), Qt::ControlModifier);
    EXPECT_EQ(list.selectedItems(), std::vector<int>{4});

    list.setItemCount(2);
    EXPECT_EQ(list.itemCount(), 2);
    // Row 4 is now past the end, so the list must not pass the question on: the host would have
    // answered "行4列0".
    EXPECT_EQ(list.itemText(4, 0), L"");
    const Image shot = list.grab();
    EXPECT_FALSE(shot.isNull());
}

TEST_F(MoreControls, SpinButtonStepsWithinItsRangeAndFillsTheBuddy) {
    Edit edit;
    ASSERT_TRUE(edit.create(host, 910, Rect::fromSize(10, 10, 60, 22)));
    SpinButton spin;
    ASSERT_TRUE(spin.create(host, 911, Rect::fromSize(0, 0, 16, 22), UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS));
    spin.setRange(1, 3);
    spin.setBuddy(&edit);
    // The spin button was created at (0, 0); taking a buddy with UDS_ALIGNRIGHT moves it to the
    // edit's right edge, 10 + 60 = 70.
    EXPECT_EQ(spin.geometryInParent().left, edit.geometryInParent().right);
    spin.setPos(2);
    EXPECT_EQ(edit.text(), L"2");
    spin.setPos(9);
    EXPECT_EQ(spin.pos(), 3);

    // A step asked for, the parent's answer, and what must hold afterwards. The rows run on from
    // one another, starting at position 3, and scrolls is the running total: only a step that
    // changes the position adds one.
    struct Case {
        int direction;
        LResult answer;
        int pos;
        size_t scrolls;
    } cases[] = {
        {+1, 0, 3, 0},  // at the top: no step, no scroll
        {-1, 0, 2, 1},
        {-1, 1, 2, 1},  // the parent cancels
        {-1, 0, 1, 2},
        {-1, 0, 1, 2},  // at the bottom
    };
    for (const Case& c : cases) {
        host.deltaAnswer = c.answer;
        spin.step(c.direction);
        EXPECT_EQ(spin.pos(), c.pos) << c.direction;
        EXPECT_EQ(edit.text(), std::to_wstring(c.pos));
        EXPECT_EQ(host.scrolls.size(), c.scrolls);
    }
    ASSERT_FALSE(host.scrolls.empty());
    EXPECT_EQ(loWord(host.scrolls.back().first), SB_THUMBPOSITION);
    // The last scroll came from the step from 2 to 1, so it carries the new position, not the old
    // one.
    EXPECT_EQ(hiWord(host.scrolls.back().first), 1);
    EXPECT_EQ(static_cast<Handle>(host.scrolls.back().second), spin.handle());

    // The arrow buttons step as the user clicks them.
    host.deltaAnswer = 0;
    // The button is found by its object name, and click() runs the same path as a mouse click:
    // from 1 up to 2, with a reported step of +1.
    for (auto* b : spin.nativeWidget()->findChildren<QToolButton*>())
        if (b->objectName() == "up") b->click();
    EXPECT_EQ(spin.pos(), 2);
    EXPECT_EQ(host.notesOf(911, UDN_DELTAPOS).back().item, 1);
}

TEST_F(MoreControls, ProgressBarClampsToItsRangeAndShowsThePosition) {
    ProgressBar bar;
    bar.setPos(40);  // before creation: kept and shown once created
    ASSERT_TRUE(bar.create(host, 912, Rect::fromSize(10, 40, 200, 14)));
    auto* shown = qobject_cast<QProgressBar*>(bar.nativeWidget());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->value(), 40);
    struct Case {
        int pos, expected;
    } cases[] = {{-5, 0}, {0, 0}, {57, 57}, {100, 100}, {250, 100}};
    for (const Case& c : cases) {
        bar.setPos(c.pos);
        EXPECT_EQ(bar.pos(), c.expected) << c.pos;
        EXPECT_EQ(shown->value(), c.expected) << c.pos;
    }
    // The position is still 100 from the last case, so the new range must pull it down to 20
    // without another setPos.
    bar.setRange(10, 20);
    EXPECT_EQ(bar.pos(), 20) << "a narrower range clamps the position";
    EXPECT_EQ(shown->maximum(), 20);
}

TEST_F(MoreControls, TreePicturesBoldChecksLabelsAndDrag) {
    TreeView tree;
    ASSERT_TRUE(tree.create(host, 920, Rect::fromSize(10, 10, 240, 300), TVS_CHECKBOXES | TVS_EDITLABELS));
    tree.setImageStrip(strip(), 16, rgb(255, 0, 255));
    const TreeItem group = tree.insertItem(L"技术指标");
    const TreeItem ma = tree.insertItem(L"MA", group);
    const TreeItem kdj = tree.insertItem(L"KDJ", group);
    tree.expand(group, true);
    tree.setItemImage(group, 0, 1);
    EXPECT_EQ(tree.itemImage(group), 0);
    EXPECT_EQ(tree.itemImage(ma), -1);
    tree.setBold(kdj, true);
    EXPECT_TRUE(tree.isBold(kdj));
    EXPECT_FALSE(tree.isBold(ma));

    tree.setCheck(ma, true);
    EXPECT_TRUE(tree.check(ma));
    EXPECT_TRUE(host.notesOf(920, TVN_ITEMCHANGED).empty()) << "the program's change is silent";
    // This takes the user's path, so unlike setCheck it notifies the parent, with the new state in
    // the note.
    tree.clickCheckBox(kdj);
    auto checks = host.notesOf(920, TVN_ITEMCHANGED);
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].treeItem, kdj);
    EXPECT_TRUE(checks[0].checked);

    // Editing a label: the parent's answer decides.
    struct Case {
        bool cancel;
        LResult answer;
        const wchar_t* typed;
        // The cases run on from one another: the first edit is accepted, and the refused and the
        // cancelled one must both leave its text in place.
        const wchar_t* after;
    } cases[] = {{false, 1, L"均线", L"均线"}, {false, 0, L"不要", L"均线"}, {true, 1, L"取消", L"均线"}};
    for (const Case& c : cases) {
        host.endLabelAnswer = c.answer;
        ASSERT_TRUE(tree.editLabel(ma));
        EXPECT_TRUE(tree.isEditingLabel());
        tree.endEditLabel(c.typed, c.cancel);
        EXPECT_FALSE(tree.isEditingLabel());
        EXPECT_EQ(tree.text(ma), c.after);
        // A refused edit still reports what was typed, since the parent needs it to decide; a
        // cancelled one reports an empty text.
        EXPECT_EQ(host.notesOf(920, TVN_ENDLABELEDIT).back().text, c.cancel ? L"" : c.typed);
    }

    // Dragging an item with the left button held reports the drag once.
    const Rect r = tree.itemRect(kdj);
    auto* view = static_cast<QAbstractItemView*>(tree.nativeWidget());
    QWidget* vp = view->viewport();
    const QPoint start = vp->mapFrom(view, QPoint(r.center().x, r.center().y));
    QMouseEvent press(QEvent::MouseButtonPress, start, vp->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &press);
    // The offsets are distances from the press. Two pixels is short of Qt's default drag distance
    // of 10, so that move alone should start nothing, and the moves after the drag has begun must
    // not report it again.
    for (int dy : {2, 10, 20}) {
        const QPoint at = start + QPoint(0, dy);
        QMouseEvent move(QEvent::MouseMove, at, vp->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &move);
    }
    auto drags = host.notesOf(920, TVN_BEGINDRAG);
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0].treeItem, kdj);

    tree.setDropHighlight(ma);
    EXPECT_EQ(tree.dropHighlight(), ma);
    tree.setDropHighlight(0);
    EXPECT_EQ(tree.dropHighlight(), 0u);
    const Image ghost = tree.createDragImage(group);
    // Wider than one 16-pixel picture, so the image must hold more than the item's picture.
    EXPECT_GT(ghost.width(), 16);
    EXPECT_GT(ghost.height(), 10);
}

TEST_F(MoreControls, TreeSortsOnRequestAndForgetsDeletedItems) {
    TreeView tree;
    ASSERT_TRUE(tree.create(host, 921, Rect::fromSize(10, 10, 200, 200)));
    const TreeItem group = tree.insertItem(L"组");
    // Each name goes to its sorted place as it is inserted. The order ignores case: "kdj" comes
    // between BOLL and MA, where a comparison by character code would put it last.
    for (const wchar_t* name : {L"MACD", L"BOLL", L"kdj", L"MA"}) tree.insertItem(name, group, kTreeSort);
    std::vector<std::wstring> order;
    for (TreeItem i = tree.childItem(group); i; i = tree.nextSibling(i)) order.push_back(tree.text(i));
    EXPECT_EQ(order, (std::vector<std::wstring>{L"BOLL", L"kdj", L"MA", L"MACD"}));
    const TreeItem kdj = tree.nextSibling(tree.childItem(group));
    EXPECT_EQ(tree.count(), 5);
    tree.setRedraw(false);
    // Deleting the group takes its four children along, so the count falls from 5 to 0. The handle
    // of kdj is then stale and must give an empty text and a failed deletion.
    EXPECT_TRUE(tree.deleteItem(group));
    tree.setRedraw(true);
    EXPECT_EQ(tree.count(), 0);
    EXPECT_EQ(tree.text(kdj), L"");
    EXPECT_FALSE(tree.deleteItem(kdj));
}

TEST_F(MoreControls, RichEditPositionsFormatsAndLimit) {
    RichEdit rich;
    ASSERT_TRUE(rich.create(host, 930, Rect::fromSize(10, 10, 400, 200)));
    // The first line has 12 characters and a line break, so the second starts at 13; that one has
    // 14 and a break, so the third starts at 28.
    rich.setText(L"MA5:MA(C,5);\nMA10:MA(C,10);\nMA20:MA(C,20);");
    EXPECT_EQ(rich.lineFromChar(0), 0);
    EXPECT_EQ(rich.lineFromChar(13), 1);
    EXPECT_EQ(rich.lineIndex(2), 28);
    EXPECT_EQ(rich.lineIndex(9), -1);
    EXPECT_EQ(rich.firstVisibleLine(), 0);
    // A position's point leads back to it.
    for (int position : {0, 4, 13, 30}) {
        const Point p = rich.posFromChar(position);
        // The small offset moves the point off the character's edge and into it, so rounding
        // cannot pick the neighbour.
        EXPECT_EQ(rich.charFromPos(Point{p.x + 1, p.y + 2}), position) << position;
    }

    host.notes.clear();
    CharFormat blue;
    blue.color = rgb(0, 0, 255);
    blue.bold = true;
    // The end is exclusive: 4 to 6 covers the "MA" after "MA5:", and runs() must then give exactly
    // those two characters as a run of their own.
    rich.setRangeFormat(4, 6, blue);
    EXPECT_TRUE(host.notes.empty()) << "colouring is no edit";
    bool found = false;
    for (const RichRun& run : rich.runs())
        if (run.text == L"MA" && run.start == 4) {
            found = true;
            EXPECT_EQ(run.format.color, rgb(0, 0, 255));
            EXPECT_TRUE(run.format.bold);
        }
    EXPECT_TRUE(found);

    // Leaves room for two more characters: "AB" fits, then "CD" is refused and EN_MAXTEXT is sent.
    rich.setLimitText(rich.length() + 2);
    rich.setSel(-1, -1);
    rich.setSel(rich.length(), -1);
    rich.typeText(L"AB");
    rich.typeText(L"CD");
    EXPECT_EQ(rich.text().substr(rich.text().size() - 3), L";AB");
    EXPECT_FALSE(host.notesOf(930, static_cast<std::int32_t>(EN_MAXTEXT)).empty());
    rich.setTabStops(32);

    // Display colouring leaves the text's own formats and reports nothing.
    host.notes.clear();
    // The spans give a start and a length: 0 to 2 turn green and 4 to 5 blue. The colon at 3 is in
    // neither, so it takes the default colour passed last.
    rich.applyColouring(0, 12, {{0, 3, rgb(0, 200, 0), false}, {4, 2, rgb(0, 0, 255), false}}, rgb(9, 9, 9));
    EXPECT_TRUE(host.notes.empty());
    EXPECT_EQ(rich.displayColorAt(1), rgb(0, 200, 0));
    EXPECT_EQ(rich.displayColorAt(3), rgb(9, 9, 9));
    EXPECT_EQ(rich.displayColorAt(5), rgb(0, 0, 255));  // over the blue of the range format
    // Had the green been stored as a format, the first run would end after "MA5"; the colon still
    // in it shows that the text's own formats are untouched.
    EXPECT_EQ(rich.runs()[0].text.substr(0, 4), L"MA5:");
    rich.setText(L"MA5");
    EXPECT_NE(rich.displayColorAt(1), rgb(0, 200, 0)) << "new text starts plain";

}

// A link over characters of different formats is made in one step: every
// character links to the target, each keeps its own colour and boldness.
TEST_F(MoreControls, RichEditLinkKeepsEachCharactersFormat) {
    RichEdit rich;
    ASSERT_TRUE(rich.create(host, 931, Rect::fromSize(10, 10, 400, 200)));
    CharFormat red;
    red.color = rgb(255, 0, 0);
    CharFormat boldBlue;
    boldBlue.color = rgb(0, 0, 255);
    boldBlue.bold = true;
    rich.appendText(L"see ", red);
    rich.appendText(L"www.", red);
    rich.appendText(L"a.cn", boldBlue);
    rich.appendText(L" now", red);
    // A caret set away from the link shows whether setRangeLink puts the selection back where it
    // was.
    rich.setSel(1, 1);
    rich.setRangeLink(4, 12, L"www.a.cn");
    EXPECT_EQ(rich.getSel(), (std::pair<int, int>{1, 1}));
    for (int i = 0; i < rich.length(); ++i) {
        const CharFormat f = rich.formatAt(i);
        const bool inside = i >= 4 && i < 12;
        EXPECT_EQ(f.link, inside ? L"www.a.cn" : L"") << i;
        EXPECT_EQ(f.underline, inside) << i;
        EXPECT_EQ(f.bold, i >= 8 && i < 12) << i;
        EXPECT_EQ(f.color, i >= 8 && i < 12 ? rgb(0, 0, 255) : rgb(255, 0, 0)) << i;
    }
}

}  // namespace
}  // namespace plat
