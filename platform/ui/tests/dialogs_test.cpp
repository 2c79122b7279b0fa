/*
 * Drives menus, message boxes, file and colour choosers, modal dialogs, the clipboard and the tray
 * with no user present. Where a test installs an answerer, that function is given what would be
 * shown and its return value comes back as the choice. The two file chooser tests that install
 * none get Qt's real dialog, which blocks the caller, so a timer ticking inside that call reads
 * the widgets and rejects the dialog. Menu commands and tray events come to the owner window as
 * messages, so a test pumps the event loop before it looks at what the owner recorded.
 */
#include "ui/dialogs.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include "test_app.h"
#include "ui/desktop.h"
#include "ui/menu.h"
#include "ui/tray.h"

namespace plat {
namespace {

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::app();
        ASSERT_TRUE(owner.create(nullptr, Rect::fromSize(100, 100, 300, 200), ws::Frameless | ws::Visible));
    }
    // The answerers are set through free functions and outlive a test body, while several of them
    // capture its locals by reference. Clearing all four here keeps a later test from calling into
    // a dead stack frame, and lets the file chooser tests reach the real dialog.
    void TearDown() override {
        setMenuAnswerer(nullptr);
        setMessageBoxAnswerer(nullptr);
        setFileChooserAnswerer(nullptr);
        setColorChooserAnswerer(nullptr);
    }
    test::RecordingWindow owner;
};

TEST_F(DialogsTest, PopupMenuReturnsOrPostsTheChosenCommand) {
    Menu sub;
    sub.appendItem(31, L"日线");
    Menu menu;
    menu.appendItem(1, L"复制(&C)");
    menu.appendItem(2, L"删除", MF_GRAYED);
    menu.appendSeparator();
    // The submenu is moved in, so sub must not be used afterwards. It counts as one entry of the
    // parent: two commands, a separator and this make the four items the answerer sees.
    menu.appendSubmenu(L"周期", std::move(sub));
    menu.checkItem(1, true);
    EXPECT_TRUE(menu.find(1)->flags & MF_CHECKED);
    // Command 31 sits in the submenu, so the lookup has to descend into nested menus.
    EXPECT_NE(menu.find(31), nullptr);

    Point shownAt{};
    int answer = 31;
    // The answer is captured by reference, so changing the variable between calls to track changes
    // the choice without installing a new answerer.
    setMenuAnswerer([&](const Menu& m, Point p) {
        shownAt = p;
        EXPECT_EQ(m.items().size(), 4u);
        return answer;
    });
    EXPECT_EQ(menu.track({150, 160}), 31);
    EXPECT_EQ(shownAt, (Point{150, 160}));
    answer = 2;
    EXPECT_EQ(menu.track({0, 0}), 0) << "a greyed command cannot be chosen";
    answer = 99;
    EXPECT_EQ(menu.track({0, 0}), 0) << "nor one the menu lacks";

    answer = 1;
    // Given a window and zero flags, track both returns the command and sends WM_COMMAND to that
    // window. The message is not there yet when track returns, hence the pumping below.
    EXPECT_EQ(menu.track({0, 0}, owner.handle(), 0), 1);
    ASSERT_TRUE(test::pumpUntil([&] { return !owner.only(WM_COMMAND).empty(); }));
    EXPECT_EQ(loWord(owner.only(WM_COMMAND)[0].wparam), 1);
}

TEST_F(DialogsTest, MessageBoxesAndChoosersAreAnsweredByTheHooks) {
    MessageBoxInfo seen;
    setMessageBoxAnswerer([&](const MessageBoxInfo& info) {
        seen = info;
        return IDYES;
    });
    EXPECT_EQ(messageBox(owner.handle(), L"盘前数据损坏，请重新启动软件以进行同步", L"提示", MB_YESNO | MB_ICONWARNING),
              IDYES);
    EXPECT_EQ(seen.text, L"盘前数据损坏，请重新启动软件以进行同步");
    EXPECT_EQ(seen.caption, L"提示");
    EXPECT_EQ(seen.type, MB_YESNO | MB_ICONWARNING);
    EXPECT_EQ(seen.owner, owner.handle());

    setFileChooserAnswerer([](const FileChooserInfo& info) {
        EXPECT_EQ(info.kind, FileChooserInfo::Kind::Save);
        EXPECT_EQ(info.filters.at(0).patterns, L"*.alg");
        return std::vector<std::filesystem::path>{"/tmp/x.alg"};
    });
    FileChooserInfo save;
    save.kind = FileChooserInfo::Kind::Save;
    save.filters = {{L"公式文件", L"*.alg"}};
    EXPECT_EQ(chooseFiles(save), std::vector<std::filesystem::path>{"/tmp/x.alg"});

    // The XOR flips all 24 colour bits, so the result depends on the initial colour having been
    // passed in: 255, 0, 0 becomes 0, 255, 255.
    setColorChooserAnswerer([](Color initial) { return std::optional<Color>(initial ^ 0xFFFFFF); });
    EXPECT_EQ(chooseColor(owner.handle(), rgb(255, 0, 0)), rgb(0, 255, 255));
}

// A file chooser that the user answers is Qt's own dialog: its labels and
// buttons are Qt's texts, which read in Chinese like the rest of the program.
TEST_F(DialogsTest, FileChoosersSpeakChinese) {
    std::vector<QString> texts;
    QTimer poll;
    // chooseFiles does not return while the dialog is open, so the inspection must run from a
    // timer that the dialog's own event loop serves.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (dialog == nullptr || !dialog->isVisible()) continue;
            for (const QLabel* label : dialog->findChildren<QLabel*>())
                if (label->isVisible() && !label->text().isEmpty()) texts.push_back(label->text());
            for (const QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->isVisible() && !button->text().isEmpty()) texts.push_back(button->text());
            // Rejecting is what lets chooseFiles return, with an empty list. The texts are
            // gathered before it, while the labels and buttons are still visible.
            dialog->reject();
            poll.stop();
        }
    });
    poll.start(20);
    FileChooserInfo open;
    open.kind = FileChooserInfo::Kind::Open;
    open.owner = owner.handle();
    open.title = L"打开页面";
    open.filters = {{L"页面文件", L"*.pag"}};
    EXPECT_TRUE(chooseFiles(open).empty());
    ASSERT_FALSE(texts.empty()) << "no file dialog showed";
    const auto has = [&](const QString& text) { return std::find(texts.begin(), texts.end(), text) != texts.end(); };
    // The texts are joined only to show in a failure message what the dialog really said.
    QString seen;
    for (const QString& t : texts) seen += t + u'|';
    EXPECT_TRUE(has(QStringLiteral("取消"))) << seen.toStdString();
    EXPECT_FALSE(has(QStringLiteral("Cancel")) || has(QStringLiteral("Look in:")) || has(QStringLiteral("File &name:")))
        << seen.toStdString();
}

// What a user meets in the page dialog: it starts in the given folder, each
// filter shows its patterns once, file types read in Chinese and no column
// is narrower than its cells (a cut date reads "2026/12/1…").
TEST_F(DialogsTest, FileChooserStartsInItsFolderWithWholeChineseCells) {
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "chooser_pages";
    // Leftovers of an earlier run would add rows; the checks below count on exactly one folder and
    // one file.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "history");
    { std::ofstream(folder / "hq.pag") << "<Page/>"; }
    QStringList filters;
    QString shownFolder;
    std::vector<QString> types;
    std::vector<std::pair<int, int>> widths;  // per cell: its column's width, its text's
    // The clock starts before the chooser opens, so the 30000 ms used below also cover the time
    // the dialog takes to appear.
    QElapsedTimer sinceShown;
    sinceShown.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (dialog == nullptr || !dialog->isVisible()) continue;
            auto* view = dialog->findChild<QTreeView*>();
            // The folder's rows may arrive after the dialog shows. Returning without stopping the
            // timer tries again at the next tick, until both the folder and the file are listed.
            if (view == nullptr || view->model()->rowCount(view->rootIndex()) < 2) return;
            // The header sizes its columns to their cells at its next layout
            // pass, after the rows came in: wait for that pass (or give up,
            // keeping what it shows, once a loaded machine had ample time).
            std::vector<std::pair<int, int>> seen;
            // Measuring starts at column 1, so the name column is left out of the width check.
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
                for (int column = 1; column < view->header()->count(); ++column) {
                    const QString text = view->model()->index(row, column, view->rootIndex()).data().toString();
                    seen.emplace_back(view->header()->sectionSize(column),
                                      view->fontMetrics().horizontalAdvance(text));
                }
            const bool fits = std::all_of(seen.begin(), seen.end(), [](const auto& w) { return w.first > w.second; });
            // After the time limit the narrow widths are kept and the dialog is still closed, so
            // the test fails at the width check instead of hanging.
            if (!fits && !sinceShown.hasExpired(30000)) return;
            widths = seen;
            filters = dialog->nameFilters();
            shownFolder = dialog->directory().absolutePath();
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
                types.push_back(view->model()->index(row, 2, view->rootIndex()).data().toString());
            // The screenshot is optional: with the variable unset nothing is saved and the checks
            // are the same.
            const char* binEnv = std::getenv("TALVOR_TEST_BIN");
            if (binEnv) dialog->grab().save(QString::fromUtf8(binEnv) + QStringLiteral("/../platform_file_dialog.png"));
            dialog->reject();
            poll.stop();
        }
    });
    poll.start(20);
    FileChooserInfo save;
    save.kind = FileChooserInfo::Kind::Save;
    save.title = L"页面保存";
    save.initial = folder;
    // The first label already carries its pattern and must stay as it is; the second does not, and
    // is expected back with (*.*) added.
    save.filters = {{L"Page files(*.pag)", L"*.pag"}, {L"所有文件", L"*.*"}};
    save.defaultExtension = L"pag";
    EXPECT_TRUE(chooseFiles(save).empty());
    ASSERT_FALSE(types.empty()) << "no file dialog showed its folder";
    EXPECT_EQ(shownFolder, QString::fromStdString(folder.string()));
    EXPECT_EQ(filters, (QStringList{QStringLiteral("Page files(*.pag)"), QStringLiteral("所有文件 (*.*)")}));
    // Sorting makes the check independent of the order in which the dialog lists its rows.
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (std::vector<QString>{QStringLiteral("PAG 文件"), QStringLiteral("文件夹")}));
    for (const auto& [shown, needed] : widths) EXPECT_GT(shown, needed) << "a column cuts its cells";
    std::filesystem::remove_all(folder);
}

TEST_F(DialogsTest, ModalDialogRunsUntilEnded) {
    // Ends itself in two posted steps: onInitDialog posts WM_USER + 1, which is handled once
    // messages are being dispatched and checks the enabled states, then posts WM_COMMAND with
    // IDOK. The base class turns that command into the result of doModal.
    struct Confirm : Dialog {
        bool initialised = false;
        bool onInitDialog() override {
            initialised = true;
            post(handle(), WM_USER + 1);
            return true;
        }
        LResult handleMessage(Message& m) override {
            if (m.id == WM_USER + 1) {
                EXPECT_FALSE(Window::fromHandle(parentHandle)->isEnabled()) << "the owner is disabled meanwhile";
                EXPECT_TRUE(isEnabled()) << "the dialog itself takes input";
                post(handle(), WM_COMMAND, IDOK, 0);
            }
            return Dialog::handleMessage(m);
        }
        Handle parentHandle = 0;
    } dlg;
    // This must be set before doModal, since the handler looks the owner up by this handle while
    // the dialog runs.
    dlg.parentHandle = owner.handle();
    EXPECT_EQ(dlg.doModal(&owner, {200, 100}, L"确认"), IDOK);
    EXPECT_TRUE(dlg.initialised);
    EXPECT_FALSE(dlg.exists());
    EXPECT_TRUE(owner.isEnabled());

    // Returning false from onInitDialog calls the dialog off: doModal returns IDCANCEL although no
    // command was ever sent.
    struct Refusing : Dialog {
        bool onInitDialog() override { return false; }
    } refusing;
    EXPECT_EQ(refusing.doModal(&owner, {100, 100}, L"x"), IDCANCEL);
}

TEST_F(DialogsTest, ClipboardAndTray) {
    ASSERT_TRUE(clipboard::setText(L"600000 浦发银行"));
    EXPECT_TRUE(clipboard::hasText());
    EXPECT_EQ(clipboard::text(), L"600000 浦发银行");
    Image img(4, 4, Image::Format::Rgb32);
    img.fill(rgb(1, 2, 3));
    ASSERT_TRUE(clipboard::setImage(img));
    EXPECT_EQ(clipboard::image().pixelColor(1, 1), rgb(1, 2, 3));

    TrayIcon tray;
    Image icon(16, 16);
    icon.fill(rgb(200, 0, 0));
    // The owner is told of tray events by the message number given here, with the icon's id 5 in
    // wparam and the mouse message in lparam.
    ASSERT_TRUE(tray.add(owner.handle(), WM_USER + 20, 5, icon, L"新Zerl"));
    EXPECT_EQ(tray.tip(), L"新Zerl");
    tray.showBalloon(L"提示", L"有新消息", 3000);
    tray.simulate(WM_LBUTTONDBLCLK);
    ASSERT_TRUE(test::pumpUntil([&] { return !owner.only(WM_USER + 20).empty(); }));
    EXPECT_EQ(owner.only(WM_USER + 20)[0].wparam, 5u);
    EXPECT_EQ(owner.only(WM_USER + 20)[0].lparam, static_cast<LParam>(WM_LBUTTONDBLCLK));
    tray.remove();
    EXPECT_FALSE(tray.isAdded());
    // A file that does not exist is reported by the return value, not by an exception.
    EXPECT_FALSE(sound::playFile("/nonexistent/ding.wav"));
}

}  // namespace
}  // namespace plat
