// A trader's keys on the live board of the terminal as the program puts it
// together: the frame, the main tab and the chart libraries from the
// composition root, the shipped first page over the data service and the
// market simulator on a seeded installation. Six digits typed fast into the
// focused board and Enter open the typed goods; F5 then shows its chart,
// never the board's row that had the focus before, also when F5 is already
// queued behind Enter.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include "data_api.h"
#include "grid_ctrl_ex.h"
#include "host_window.h"
#include "input_spirit.h"
#include "k_content.h"
#include "quantcore/store/store_loading.h"
#include "quotation.h"
#include "quotation_board.h"
#include "quote_status_mgr.h"
#include "qvnodepanel.h"
#include "qvutility.h"
#include "select_goods_dlg.h"
#include "terminal/app/composition_root.h"
#include "terminal/lua/lua_scripts.h"
#include "terminal/mainpanels/spirit/keyboard_spirit.h"
#include "terminal/shell/main_frame.h"
#include "terminal/shell/talvor_app.h"
#include "terminal/shell/web_dialogs.h"
#include "testkit/support/feedhost_session.h"
#include "testkit/support/processes.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "testkit/support/wait_for.h"
#include "testkit/world/world.h"
#include "theme.h"
#include "time_chart_content.h"
#include "title_group_mgr.h"

namespace {

namespace fs = std::filesystem;

// The program's libraries, loaded once for the binary and kept to its end,
// as the program keeps them (their registrations live as long).
talvor::ProgramLibraries& programLibraries() {
    static talvor::ProgramLibraries& libraries = []() -> talvor::ProgramLibraries& {
        auto* loaded = new talvor::ProgramLibraries;
        talvor::LoadContentLibraries(*loaded, testkit::testBinFolder());
        return *loaded;
    }();
    return libraries;
}

template <class T>
T* findContent(QvNodePanel* page) {
    if (!page) return nullptr;
    for (int i = 0; i < static_cast<int>(page->GetLeafNodes().size()); ++i)
        if (auto* c = dynamic_cast<T*>(page->GetContentByIndex(i))) return c;
    return nullptr;
}

class BoardTypingTest : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::usePrivateRuntimeFolder();
        testkit::uiApp(true);
        testkit::endFeedhostService();
        std::string pattern = (fs::temp_directory_path() / "talvor-keys-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        home_ = pattern;
        env_ = std::make_unique<testkit::ScopedEnv>("TALVOR_HOME", home_.string());
        CQvPathMgr::Instance().SetRootPath(home_.string());
        ASSERT_TRUE(testkit::seedSmallHome(home_));
        for (const char* f : {"sys/theme.ini", "sys/TitleDef.xml", "sys/TitleGrp.xml", "sys/pic",
                              "sys/scripts", "sys/product.xml", "QvPage/1280", "pixmaps", "Data/SysFml.fal"})
            ASSERT_TRUE(testkit::copyFromTestBin(f, home_)) << f;
        CXeScrollBar::SetSkinFolder(home_ / "pixmaps" / "scroll");
        qvtheme::load(home_ / "sys" / "theme.ini");
        const fs::path bin = testkit::testBinFolder();
        const int port = testkit::freeLoopbackPort();
        ASSERT_TRUE(market_.start({(bin / "marketsim").string(), "--port", std::to_string(port), "--start",
                                   "20261211100000", "--speed", "60"}));
        std::ofstream(home_ / "wirelink.ini")
            << "servers=127.0.0.1:" << port << "\nuser=demo\npassword=demo\nauth_type=1\n";
        qvquote::setDataApi(qvquote::feedportDataApi());
        CTitleGroupMgr::ReleaseInstance();
        CQuoteStatusMgr::Instance().Clear();
        // The program's start: its scripts, then its formulas.
        ASSERT_TRUE(OpenLuaState());
        RegisterLuaBindings();
        // The scripts' folder is read once per process; each test has a home of its own.
        LuaScripts::Instance().SetFolder(home_ / "sys" / "scripts");
        // The installation is the program folder of its helpers and logs.
        talvor::FillServices(services_, programLibraries(), webDialogs_, home_);
        // The formula store loads as the program's does: once the board is
        // up, or first when something asks for it.
        ASSERT_TRUE(services_.deferFormulas && services_.loadFormulas);
        services_.deferFormulas(stUserInfo{});
    }
    void TearDown() override {
        frame_.reset();
        quantcore::setStoreLoader(nullptr);
        CInputSpirit::UninitDB();
        CTitleGroupMgr::ReleaseInstance();
        testkit::endFeedhostService();
        market_.terminate();
        market_.wait(std::chrono::seconds(5));
        qvquote::SetQuotationHostWnd(0);
        QvContent::SetShare(QvShare{});
        CloseLuaState();
        env_.reset();
        std::error_code ec;
        fs::remove_all(home_, ec);
    }

    // The frame as the program makes it, on the shipped first page with its
    // board and list filled.
    void openTerminal() {
        std::unique_ptr<shell::MainTabController> tab = services_.createMainTab();
        ASSERT_NE(tab, nullptr);
        shell::CMainFrame::Hooks hooks = shell::CTalvorApp::FrameHooks(services_);
        // The IM client is not under test: its start is recorded, not made.
        hooks.view.startProcess = [](const std::vector<std::string>&) { return true; };
        frame_ = std::make_unique<shell::CMainFrame>();
        ASSERT_TRUE(frame_->Create(plat::Rect{0, 0, 1920, 1080}, std::move(tab), std::move(hooks)));
        frame_->show();
        frame_->nativeWidget()->activateWindow();
        ASSERT_TRUE(
            testkit::pumpUntil([&] { return QApplication::activeWindow() == frame_->nativeWidget(); }));
        frame_->GetView()->SetPageFolder(home_ / "QvPage" / "1280");
        frame_->GetView()->OnInitialUpdate();
        ASSERT_TRUE(testkit::pumpUntil([&] { return board() && list(); }, std::chrono::seconds(30)));
        ASSERT_TRUE(testkit::pumpUntil(
            [&] {
                for (int i = 0; i < board()->GetGridCount(); ++i) {
                    const CRange r = board()->GetDataSource()->GetRange(board()->GetGridCtrl(i));
                    if (r.last - r.first + 1 != CQuotationBoard::kRowsPerList) return false;
                }
                const CRange r = list()->GetDataSource()->GetRange(list()->GetGridCtrl(0));
                return r.first > 0 && r.last - r.first + 1 == list()->GetCondition().m_nRowCount;
            },
            std::chrono::seconds(60)))
            << "the board's lists and the quote list filled";
        // The program loads the formula store once the board is painted;
        // the spirit builds its database after it.
        storeLoadedBeforeBoard_ = quantcore::storeLoaded();
        services_.loadFormulas();
        ASSERT_TRUE(
            testkit::pumpUntil([] { return CInputSpirit::CommodityCount() > 0; }, std::chrono::seconds(30)));
    }
    bool storeLoadedBeforeBoard_ = false;
    QvNodePanel* page() { return frame_->GetView()->GetPage(); }
    CQuotationBoard* board() { return findContent<CQuotationBoard>(page()); }
    CQuotation* list() { return findContent<CQuotation>(page()); }
    static CSelectGoodsDlg* picker() { return QvKeyBordSpirit::Instance().Picker(); }

    // Keys as the keyboard gives them to a user who types fast: all queued
    // for the widget that has the focus when the typing starts, before the
    // first is handled.
    static void typeFast(const std::vector<std::pair<int, QString>>& keys) {
        // Without a focused widget the keys go to the active window.
        QWidget* target = QApplication::focusWidget();
        if (target == nullptr) target = QApplication::activeWindow();
        ASSERT_NE(target, nullptr) << "no window of the terminal is active";
        for (const auto& [code, text] : keys) {
            QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, code, Qt::NoModifier, text));
            QCoreApplication::postEvent(target,
                                        new QKeyEvent(QEvent::KeyRelease, code, Qt::NoModifier, text));
        }
    }

    // The goods the chart of the page shows, 0 while none does.
    std::uint32_t chartGoods() {
        std::shared_ptr<stCommodity> shown;
        if (CK_Content* k = findContent<CK_Content>(page()))
            shown = k->get_currentCommodity();
        else if (CTimeChartContent* t = findContent<CTimeChartContent>(page()))
            shown = t->get_currentCommodity();
        return shown ? shown->id : 0;
    }

    void typeCodeEnterAndF5(bool oneBurst);

    fs::path home_;
    std::unique_ptr<testkit::ScopedEnv> env_;
    plat::sys::Process market_;
    shell::CTalvorApp::Services services_;
    shell::ViewWebDialogs webDialogs_;
    std::unique_ptr<shell::CMainFrame> frame_;
};

// Clicks the board's first list, types a code of the world that is not
// that list's row fast with Enter, and F5: after the picker closed, or
// queued behind Enter in the same burst. The chart then shown must be the
// typed goods'.
void BoardTypingTest::typeCodeEnterAndF5(bool oneBurst) {
    openTerminal();
    // A click on the board's first list gives it the focus and its first
    // row becomes the board's goods.
    CGridCtrlEx* grid = board()->GetGridCtrl(0);
    plat::Rect cell;
    ASSERT_TRUE(grid->GetCellRect(grid->GetFixedRowCount(), 1, cell));
    QWidget* gridWidget = grid->nativeWidget();
    const QPointF at(cell.left + 4, cell.top + 4);
    const QPointF global = gridWidget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(gridWidget, &press);
    QApplication::sendEvent(gridWidget, &release);
    ASSERT_TRUE(testkit::pumpUntil([&] { return page()->GetActiveContent() == board(); }));
    const std::uint32_t firstRow = board()->get_goods_info().goods_id;
    ASSERT_NE(firstRow, 0u);
    testkit::pumpUntil([] { return false; }, std::chrono::milliseconds(300));

    const testkit::world::World world(testkit::world::WorldConfig::small());
    const testkit::world::Commodity* typed = nullptr;
    for (const auto& c : world.commodities())
        if (c.kind == testkit::world::Kind::AShare && c.code.size() == 6 && c.id != firstRow) typed = &c;
    ASSERT_NE(typed, nullptr);

    std::vector<std::pair<int, QString>> keys;
    for (char c : typed->code) keys.emplace_back(Qt::Key_0 + (c - '0'), QString(QChar(c)));
    keys.emplace_back(Qt::Key_Return, QStringLiteral("\r"));
    if (oneBurst) keys.emplace_back(Qt::Key_F5, QString());
    typeFast(keys);
    if (!oneBurst) {
        ASSERT_TRUE(testkit::pumpUntil([&] { return QvContent::GetShare().goods_id == typed->id; },
                                       std::chrono::seconds(10)))
            << "Enter did not make the typed goods the current one";
        ASSERT_TRUE(testkit::pumpUntil([] { return picker() && !picker()->isVisible(); }));
        ASSERT_TRUE(testkit::pumpPosted());
        typeFast({{Qt::Key_F5, QString()}});
    }
    ASSERT_TRUE(testkit::pumpUntil([&] { return chartGoods() != 0; }, std::chrono::seconds(20)))
        << "F5 showed no chart";
    // Every queued key, and what its handling posted, has landed.
    ASSERT_TRUE(testkit::pumpPosted());
    EXPECT_EQ(chartGoods(), typed->id) << "the board's row was " << firstRow;
    EXPECT_EQ(QvContent::GetShare().goods_id, typed->id);
    EXPECT_FALSE(picker()->isVisible());
}

// Making the frame and filling the first page's board read nothing of the
// formula store; the keyboard spirit lists the formulas once it has loaded.
TEST_F(BoardTypingTest, TheBoardComesUpBeforeTheFormulaStoreLoads) {
    openTerminal();
    EXPECT_FALSE(storeLoadedBeforeBoard_) << "something on the way to the board loaded the store";
    EXPECT_TRUE(quantcore::storeLoaded());
    ASSERT_TRUE(testkit::pumpUntil([] { return !CInputSpirit::Match(L"MACD").empty(); }, std::chrono::seconds(10)))
        << "the spirit does not list the formulas loaded after the board";
    EXPECT_EQ(CInputSpirit::Match(L"MACD").front().kind, 1);
}

// A formula asked for before the store's turn to load (the frame's check
// of a formula name) loads it first and is found.
TEST_F(BoardTypingTest, AFormulaAskedForBeforeTheStoreLoadedIsFound) {
    const shell::CMainFrame::Hooks hooks = shell::CTalvorApp::FrameHooks(services_);
    ASSERT_FALSE(quantcore::storeLoaded());
    EXPECT_TRUE(hooks.view.formulaExists(L"MACD"));
    EXPECT_TRUE(quantcore::storeLoaded());
    EXPECT_FALSE(hooks.view.formulaExists(L"无此公式"));
}

TEST_F(BoardTypingTest, EnterThenF5ShowsTheTypedCode) {
    typeCodeEnterAndF5(false);
}

TEST_F(BoardTypingTest, F5QueuedBehindEnterShowsTheTypedCode) {
    typeCodeEnterAndF5(true);
}

}  // namespace
