// A destroyed window is unreachable from its widget: the widget lives on
// until the event loop deletes it, and whatever it still has queued (a user
// action, a page's late title) must not reach the window object, which may
// be gone by then.
#include <functional>
#include <memory>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabBar>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QWidget>
#include <gtest/gtest.h>

#include "test_app.h"
#include "ui/controls/button.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/date_picker.h"
#include "ui/controls/edit.h"
#include "ui/controls/list_box.h"
#include "ui/controls/rich_edit.h"
#include "ui/controls/tab_strip.h"
#include "ui/controls/tree_view.h"
#include "ui/web/web_view.h"

namespace plat {
namespace {

// Counts every notification its children send.
class NotedHost : public Window {
public:
    int notes = 0;
    LResult handleMessage(Message& m) override {
        if (m.id == WM_COMMAND || m.id == WM_NOTIFY) ++notes;
        return Window::handleMessage(m);
    }
    ~NotedHost() override { destroy(); }
};

// Runs the deletions the event loop owes (the tests pump events outside
// any running loop, where Qt defers them).
void flushDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

struct ControlKind {
    const char* name;
    std::function<std::unique_ptr<Control>(Window& host)> make;
    // What the user does to the native widget: queued on the widget before
    // the control is destroyed, so it runs after.
    std::function<void(QWidget*)> act;
};

template <class C>
std::function<std::unique_ptr<Control>(Window&)> maker(std::uint32_t controlStyle = 0,
                                                       std::function<void(C&)> fill = {}) {
    return [controlStyle, fill](Window& host) -> std::unique_ptr<Control> {
        auto c = std::make_unique<C>();
        if (!c->create(host, 7, Rect::fromSize(5, 5, 160, 120), controlStyle)) return nullptr;
        if (fill) fill(*c);
        return c;
    };
}

const ControlKind kKinds[] = {
    {"push button", maker<Button>(), [](QWidget* w) { static_cast<QAbstractButton*>(w)->click(); }},
    {"check box", maker<Button>(BS_AUTOCHECKBOX), [](QWidget* w) { static_cast<QAbstractButton*>(w)->click(); }},
    {"radio button", maker<Button>(BS_AUTORADIOBUTTON), [](QWidget* w) { static_cast<QAbstractButton*>(w)->click(); }},
    {"owner-drawn button", maker<Button>(BS_OWNERDRAW), [](QWidget* w) { static_cast<QAbstractButton*>(w)->click(); }},
    {"edit", maker<Edit>(), [](QWidget* w) { static_cast<QLineEdit*>(w)->setText("600000"); }},
    {"multi-line edit", maker<Edit>(ES_MULTILINE), [](QWidget* w) { static_cast<QPlainTextEdit*>(w)->setPlainText("1\n2"); }},
    {"combo box",
     maker<ComboBox>(CBS_DROPDOWNLIST, [](ComboBox& c) { for (const wchar_t* s : {L"日线", L"周线"}) c.addString(s); }),
     [](QWidget* w) {
         auto* c = static_cast<QComboBox*>(w);
         c->setCurrentIndex(1);
         emit c->activated(1);  // as a choice from the list
     }},
    {"editable combo box", maker<ComboBox>(CBS_DROPDOWN),
     [](QWidget* w) { emit static_cast<QComboBox*>(w)->lineEdit()->textEdited("600"); }},  // as typed
    {"list box",
     maker<ListBox>(LBS_NOTIFY, [](ListBox& l) { for (const wchar_t* s : {L"浦发银行", L"招商银行"}) l.addString(s); }),
     [](QWidget* w) { static_cast<QListWidget*>(w)->setCurrentRow(1); }},
    {"owner-drawn list box",
     maker<ListBox>(LBS_OWNERDRAWFIXED | LBS_NOTIFY, [](ListBox& l) { for (const wchar_t* s : {L"甲", L"乙"}) l.addString(s); }),
     [](QWidget* w) { static_cast<QListWidget*>(w)->setCurrentRow(1); }},
    {"tree",
     maker<TreeView>(0,
                     [](TreeView& t) {
                         const TreeItem sys = t.insertItem(L"系统公式");
                         t.insertItem(L"MACD", sys);
                         t.insertItem(L"用户公式");
                     }),
     [](QWidget* w) {
         auto* t = static_cast<QTreeWidget*>(w);
         t->expandItem(t->topLevelItem(0));
         t->setCurrentItem(t->topLevelItem(1));
         emit t->itemClicked(t->topLevelItem(1), 0);
     }},
    {"tab strip",
     maker<TabStrip>(0, [](TabStrip& t) { for (const wchar_t* s : {L"分时", L"K线"}) t.insertItem(-1, s); }),
     [](QWidget* w) { static_cast<QTabBar*>(w)->setCurrentIndex(1); }},
    {"date picker", maker<DatePicker>(),
     [](QWidget* w) { static_cast<QDateTimeEdit*>(w)->setDate(QDate(2025, 6, 3)); }},
    {"rich edit", maker<RichEdit>(),
     [](QWidget* w) {
         auto* b = static_cast<QTextBrowser*>(w);
         b->setPlainText("你好");
         emit b->anchorClicked(QUrl("https://example.invalid/"));
     }},
};

class DestroyTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::app();
        ASSERT_TRUE(host.create(nullptr, Rect::fromSize(0, 0, 400, 300), ws::Frameless | ws::Visible));
    }
    void TearDown() override { flushDeferredDeletes(); }
    NotedHost host;
};

TEST_F(DestroyTest, QueuedUserActionsAfterDestroyReachNoControl) {
    for (const ControlKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        {
            // The act is one the control reports while it lives.
            std::unique_ptr<Control> probe = kind.make(host);
            ASSERT_TRUE(probe);
            kind.act(probe->nativeWidget());
            ASSERT_GT(host.notes, 0);
            host.notes = 0;
        }
        std::unique_ptr<Control> control = kind.make(host);
        ASSERT_TRUE(control);
        QPointer<QWidget> widget = control->nativeWidget();
        bool acted = false;
        QMetaObject::invokeMethod(
            widget.data(),
            [w = widget.data(), &kind, &acted] {
                kind.act(w);
                acted = true;
            },
            Qt::QueuedConnection);
        control.reset();  // destroys the window and frees the control
        ASSERT_TRUE(widget) << "the widget goes later, with the event loop";
        ASSERT_TRUE(test::pumpUntil([&] { return acted; }));
        EXPECT_EQ(host.notes, 0);
        flushDeferredDeletes();
        EXPECT_FALSE(widget);
    }
}

TEST_F(DestroyTest, DestroyedButKeptControlStaysSilent) {
    // The window object outlives its window: destroy() alone must cut it
    // off as well (the object could be re-created later).
    for (const ControlKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<Control> control = kind.make(host);
        ASSERT_TRUE(control);
        QPointer<QWidget> widget = control->nativeWidget();
        control->destroy();
        EXPECT_FALSE(control->exists());
        kind.act(widget);
        EXPECT_EQ(host.notes, 0);
        flushDeferredDeletes();
        EXPECT_FALSE(widget);
    }
}

TEST_F(DestroyTest, PlainWindowIgnoresInputQueuedBeforeDestroy) {
    auto win = std::make_unique<test::RecordingWindow>();
    ASSERT_TRUE(win->create(&host, Rect::fromSize(10, 10, 100, 80), ws::Child | ws::Visible));
    QPointer<QWidget> widget = win->nativeWidget();
    const Handle h = win->handle();
    ASSERT_TRUE(post(h, WM_USER + 3));
    win->setTimer(1, 1);
    const QPoint at(20, 20);
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, QPointF(at),
                                                        QPointF(widget->mapToGlobal(at)), Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    win.reset();
    // A message posted after the queued ones proves they were all handled.
    bool later = false;
    QMetaObject::invokeMethod(widget.data(), [&] { later = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(test::pumpUntil([&] { return later; }));
    EXPECT_FALSE(isWindow(h));
    flushDeferredDeletes();
    EXPECT_FALSE(widget);
}

// The page's title arrives from the web engine well after the view was
// destroyed and the object freed.
TEST_F(DestroyTest, AWebViewsPageGoesWithItAndAnswersNoOne) {
    auto web = std::make_unique<WebView>();
    ASSERT_TRUE(web->create(host, 9, Rect::fromSize(0, 0, 300, 200)));
    QPointer<QWidget> view = web->nativeWidget();
    web->setHtml(LR"(<html><head><title>late title</title></head><body>
        <script>setTimeout(function () { document.title = 'later still'; location.hash = 'moved'; }, 50);</script>
        </body></html>)");
    bool answered = false;
    web->runScript(L"document.title", [&](const std::string&) { answered = true; });
    web.reset();
    // The page is stopped and deleted with its window: no late title, hash
    // or script answer of it can reach anyone, and the view goes once the
    // deferred deletions run.
    ASSERT_TRUE(view);
    flushDeferredDeletes();
    EXPECT_FALSE(view);
    EXPECT_EQ(host.notes, 0);
    EXPECT_FALSE(answered) << "a script of a destroyed view answers no one";
}

}  // namespace
}  // namespace plat
