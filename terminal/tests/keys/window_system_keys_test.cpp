// A trader's keys as the window system delivers them, on a desktop: each key
// sent through the X server, which hands it to the top-level window that
// has the focus, where the program finds the focused widget. On
// the board, the K-line, the time-share and the other pages of the main tab,
// digits and letters open the keyboard spirit, function keys turn the page
// or the chart, `[` and `]` step the K-line's period and Alt keys reach the
// chart and the frame.

#include <chrono>
#include <functional>
#include <string>

#include <QApplication>
#include <QGuiApplication>
#include <QWindow>
#include <gtest/gtest.h>

#include "grid_ctrl_ex.h"
#include "k_content.h"
#include "input_play/system_input_qt.h"
#include "maintab/main_tab_shell_controller.h"
#include "qvcontent.h"
#include "select_goods_dlg.h"
#include "terminal/mainpanels/spirit/keyboard_spirit.h"
#include "terminal/tests/keys/composed_board.h"
#include "testkit/support/ui_home.h"
#include "time_chart_content.h"
#include "ui/application.h"

namespace {

using keys_test::findContent;

class WindowSystemKeysTest : public keys_test::ComposedBoardTest {
protected:
    static CSelectGoodsDlg* picker() { return QvKeyBordSpirit::Instance().Picker(); }
    CK_Content* kline() { return findContent<CK_Content>(page()); }
    CTimeChartContent* timeShare() { return findContent<CTimeChartContent>(page()); }
    static MainTabCtrlEvnetHandler* tab() { return maintab::ActiveMainTabController(); }
    int category() { return tab() ? tab()->CurrentCategory() : -1; }

    // A key pressed and let go on the keyboard: the window system hands it
    // to the window that has the focus, with the modifiers held.
    static void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        ASSERT_NE(QGuiApplication::focusWindow(), nullptr) << "no window has the focus";
        plat::systemInput::keyClick(key, mods);
    }

    // The first row of a list's first grid clicked, as a user gives the
    // list the focus: the grid, a window inside the view, has the keys.
    template <class List>
    void clickList(List* content) {
        ASSERT_NE(content, nullptr);
        CGridCtrlEx* grid = content->GetGridCtrl(0);
        QWidget* gridWidget = grid->nativeWidget();
        // An empty list is clicked in its middle.
        plat::Rect cell;
        const QPoint at = grid->GetCellRect(grid->GetFixedRowCount(), 1, cell)
                              ? QPoint(cell.left + 4, cell.top + 4)
                              : gridWidget->rect().center();
        plat::systemInput::clickAt(*gridWidget, at);
        ASSERT_TRUE(testkit::pumpUntil([&] { return page()->GetActiveContent() == content; }));
    }

    // A click into a content of the page, as a user picks the pane the keys
    // are for.
    void clickContent(QvContent* content) {
        ASSERT_NE(content, nullptr);
        const plat::Rect area = content->get_Rect();
        QWidget* view = frame_->GetView()->nativeWidget();
        const QPoint at((area.left + area.right) / 2, area.top + (area.bottom - area.top) / 3);
        plat::systemInput::clickAt(*view, at);
        ASSERT_TRUE(testkit::pumpUntil([&] { return page()->GetActiveContent() == content; }));
    }

    // A right click on a content opens its menu, which Esc closes: pressed
    // in the menu, let go where the keyboard's focus is once it closed.
    void escapeClosesTheMenuOf(QvContent* content) {
        ASSERT_NE(content, nullptr);
        bool menuSeen = false;
        std::function<void()> closeMenu = [&] {
            QWidget* menu = QApplication::activePopupWidget();
            if (!menu) {
                plat::Application::postTaskAfter(std::chrono::milliseconds(10), closeMenu);
                return;
            }
            menuSeen = true;
            // The menu has the keyboard while it is open; once Esc closed it,
            // the key's release goes to the window under it.
            plat::systemInput::keyClick(Qt::Key_Escape);
        };
        plat::Application::postTask(closeMenu);
        const plat::Rect area = content->get_Rect();
        QWidget* view = frame_->GetView()->nativeWidget();
        const QPoint at((area.left + area.right) / 2, area.top + (area.bottom - area.top) / 3);
        plat::systemInput::clickAt(*view, at, Qt::RightButton);
        ASSERT_TRUE(testkit::pumpUntil([&] {
            return menuSeen && !QApplication::activePopupWidget() &&
                   QGuiApplication::focusWindow() != nullptr;
        }));
        // What the key's release posted has landed.
        ASSERT_TRUE(testkit::pumpPosted());
    }

    // A typed character opens the spirit holding it; Esc closes it again.
    void typeOpensSpirit(Qt::Key key, const std::wstring& shown) {
        ASSERT_NO_FATAL_FAILURE(press(key));
        ASSERT_TRUE(testkit::pumpUntil([&] {
            return picker() && picker()->isVisible() && picker()->input() == shown;
        })) << "the spirit holds \""
            << (picker() ? QString::fromStdWString(picker()->input()).toStdString() : "") << "\""
            << (picker() && picker()->isVisible() ? ", shown" : ", hidden");
        ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Escape));
        ASSERT_TRUE(testkit::pumpUntil([&] { return !picker()->isVisible(); }));
    }
};

// One walk over the pages, each step a key as the window system delivers
// it and what the user then sees.
TEST_F(WindowSystemKeysTest, KeysReachTheSpiritThePagesAndTheChartsOnEveryPage) {
    openTerminal();
    ASSERT_NO_FATAL_FAILURE(clickList(board()));
    int unit = 0;
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        return [k, mods] { press(k, mods); };
    };
    const auto types = [this](Qt::Key k, std::wstring shown) {
        return [this, k, shown] { typeOpensSpirit(k, shown); };
    };
    const auto done = [] { return true; };
    const auto noteUnit = [&] { unit = kline() ? kline()->get_timeUnit() : 0; };
    const auto unitIs = [&](bool same) {
        return [&, same] { return kline() && (kline()->get_timeUnit() == unit) == same; };
    };
    const struct Step {
        const char* what;
        std::function<void()> act;
        std::function<bool()> seen;
    } steps[] = {
        {"a digit on the board", types(Qt::Key_6, L"6"), done},
        {"a letter on the board", types(Qt::Key_P, L"p"), done},
        {"F5 on the board shows the K-line", key(Qt::Key_F5), [&] { return kline() != nullptr; }},
        {"a click on the K-line", [&] { clickContent(kline()); }, done},
        {"a digit on the K-line", types(Qt::Key_3, L"3"), done},
        {"a letter on the K-line", types(Qt::Key_Z, L"z"), done},
        {"F8 on the K-line steps its period", [&] { noteUnit(), press(Qt::Key_F8); }, unitIs(false)},
        {"] steps it back", key(Qt::Key_BracketRight), unitIs(true)},
        {"[ steps it on", key(Qt::Key_BracketLeft), unitIs(false)},
        {"] again", key(Qt::Key_BracketRight), unitIs(true)},
        {"Esc that closes the K-line's menu turns no page back", [&] { escapeClosesTheMenuOf(kline()); },
         [&] { return kline() != nullptr && page()->GetActiveContent() == kline(); }},
        {"Alt+1 leaves the K-line no indicator pane", key(Qt::Key_1, Qt::AltModifier),
         [&] { return kline() && kline()->panes().empty(); }},
        {"Alt+3 gives it two", key(Qt::Key_3, Qt::AltModifier),
         [&] { return kline() && kline()->panes().size() == 2; }},
        {"F5 on the K-line shows the time-share", key(Qt::Key_F5), [&] { return timeShare() != nullptr; }},
        {"a click on the time-share", [&] { clickContent(timeShare()); }, done},
        {"a digit on the time-share", types(Qt::Key_0, L"0"), done},
        {"a letter on the time-share", types(Qt::Key_A, L"a"), done},
        {"F6 shows the custom stocks", key(Qt::Key_F6), [&] { return category() == 6; }},
        {"a digit on the custom stocks", types(Qt::Key_1, L"1"), done},
        {"a click on their list", [&] { clickList(list()); }, done},
        {"a letter on the list", types(Qt::Key_K, L"k"), done},
        {"F2 on the list shows the sectors", key(Qt::Key_F2), [&] { return category() == 3; }},
        {"F6 shows the custom stocks again", key(Qt::Key_F6), [&] { return category() == 6; }},
        {"a click on their list again", [&] { clickList(list()); }, done},
        // F7 reaches the tab's script, which opens the cloud category's page
        // (a list over a K-line).
        {"F7 on the list opens the cloud indicators' page", key(Qt::Key_F7),
         [&] { return category() == 7 && kline() != nullptr; }},
        {"a digit on the cloud indicators", types(Qt::Key_9, L"9"), done},
        {"F3 shows the Shanghai index", key(Qt::Key_F3),
         [&] { return QvContent::GetShare().goods_id == 1000001; }},
        {"a digit on the index", types(Qt::Key_2, L"2"), done},
        // No tray here: Alt+Z is a key of the whole desktop, which brings
        // the hidden window back.
        {"Alt+Z puts the window away", key(Qt::Key_Z, Qt::AltModifier), [&] { return !frame_->isVisible(); }},
        {"Alt+Z again brings it back, the keys work again",
         [&] {
             key(Qt::Key_Z, Qt::AltModifier)();
             ASSERT_TRUE(testkit::pumpUntil([&] { return frame_->isVisible() && QGuiApplication::focusWindow() != nullptr; }));
             press(Qt::Key_F5);
         },
         [&] { return kline() || timeShare(); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_NO_FATAL_FAILURE(s.act());
        ASSERT_TRUE(testkit::pumpUntil(s.seen, std::chrono::seconds(20)))
            << "the main tab shows category " << category() << ", goods " << QvContent::GetShare().goods_id;
    }
}

}  // namespace
