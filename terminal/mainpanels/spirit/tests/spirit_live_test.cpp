// The keyboard spirit and the linkage dialog over the live first page: the
// seeded installation, the market simulator and the data service, the
// picker's database filled from the data service as in the program.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include "data_api.h"
#include "grid_ctrl_ex.h"
#include "host_window.h"
#include "input_spirit.h"
#include "quotation.h"
#include "quotation_board.h"
#include "qvnodepanel.h"
#include "select_goods_dlg.h"
#include "terminal/mainpanels/spirit/keyboard_spirit.h"
#include "terminal/mainpanels/spirit/linkage_dialog.h"
#include "terminal/mainpanels/spirit/spirit_hooks.h"
#include "terminal/shell/main_frame.h"
#include "terminal/shell/shell_ids.h"
#include "terminal/tests/standin/main_tab_standin.h"
#include "testkit/support/announced_port.h"
#include "testkit/support/feedhost_session.h"
#include "testkit/support/processes.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "testkit/support/wait_for.h"
#include "testkit/world/world.h"
#include "theme.h"
#include "title_group_mgr.h"
#include "ui/application.h"
#include "ui/canvas.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/list_box.h"
#include "ui/message_ids.h"

namespace {

namespace fs = std::filesystem;

class SpiritLiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp(true);
        // A frame of an earlier test may have started the data service over
        // another installation: this one must serve the seeded home.
        testkit::endFeedhostService();
        std::string pattern = (fs::temp_directory_path() / "talvor-spirit-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        home_ = pattern;
        env_ = std::make_unique<testkit::ScopedEnv>("TALVOR_HOME", home_.string());
        CQvPathMgr::Instance().SetRootPath(home_.string());
        ASSERT_TRUE(testkit::seedSmallHome(home_));
        for (const char* f : {"sys/theme.ini", "sys/TitleDef.xml", "sys/TitleGrp.xml", "sys/pic/quote-bg.png",
                              "sys/pic/no.cur", "sys/pic/KeyBordFairyBG.png", "QvPage/1280/hq.pag", "pixmaps"})
            ASSERT_TRUE(testkit::copyFromTestBin(f, home_)) << f;
        qvtheme::load(home_ / "sys" / "theme.ini");
        const fs::path bin = testkit::testBinFolder();
        const int port = testkit::startMarketServer(market_, bin, {"--start", "20261211100000", "--speed", "60"},
                                                    home_ / "marketsim.out");
        ASSERT_NE(port, 0) << "the market server did not come up";
        std::ofstream(home_ / "wirelink.ini") << "servers=127.0.0.1:" << port
                                               << "\nuser=demo\npassword=demo\nauth_type=1\n";
        qvquote::setDataApi(qvquote::feedportDataApi());
        CTitleGroupMgr::ReleaseInstance();
        CInputSpirit::SetCommoditySource(&spirit::serviceCommodities);
        // The first page's list shows the largest block of the world.
        const testkit::world::World world(testkit::world::WorldConfig::small());
        std::size_t size = 0;
        for (const auto& b : world.blocks())
            if (b.members.size() > size && b.category != testkit::world::BlockCategory::Category) {
                block_ = 0xFFFC0000u + b.row;
                size = b.members.size();
            }
        ASSERT_NE(block_, 0u);
    }
    void TearDown() override {
        frame_.reset();
        CInputSpirit::UninitDB();
        CInputSpirit::SetCommoditySource(nullptr);
        QvNodePanel::SetAppMode(APPMODE_VIEW);
        CTitleGroupMgr::ReleaseInstance();
        testkit::endFeedhostService();
        market_.terminate();
        market_.wait(std::chrono::seconds(5));
        qvquote::SetQuotationHostWnd(0);
        QvContent::SetShare(QvShare{});
        env_.reset();
        std::error_code ec;
        fs::remove_all(home_, ec);
    }

    // The 1920 x 1080 frame on the shipped first page, its lists filled.
    void openFirstPage() {
        shell::CMainFrame::Hooks hooks;
        spirit::fillSpiritViewHooks(hooks.view);
        auto tab = std::make_unique<standin::MainTabStandin>();
        tab_ = tab.get();
        frame_ = std::make_unique<shell::CMainFrame>();
        ASSERT_TRUE(frame_->Create(plat::Rect{0, 0, 1920, 1080}, std::move(tab), std::move(hooks)));
        frame_->show();
        shell::CTalvorView* view = frame_->GetView();
        view->SetPageFolder(home_ / "QvPage" / "1280");
        QvShare share;
        share.block_id = block_;
        QvContent::SetShare(share);
        view->OnInitialUpdate();
        QvNodePanel* page = view->GetPage();
        ASSERT_EQ(page->GetLeafNodes().size(), 2u);
        auto* list = dynamic_cast<CQuotation*>(page->GetContentByIndex(1));
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(testkit::pumpUntil(
            [&] {
                const CRange r = list->GetDataSource()->GetRange(list->GetGridCtrl(0));
                return r.first > 0 && r.last - r.first + 1 == list->GetCondition().m_nRowCount;
            },
            std::chrono::seconds(60)))
            << "the quote list filled";
        // Let pending paints and pushes land before the picker opens.
        testkit::pumpUntil([] { return false; }, std::chrono::milliseconds(500));
        ASSERT_TRUE(testkit::pumpUntil([] { return picker() && picker()->exists(); }));
        ASSERT_TRUE(testkit::pumpUntil([] { return CInputSpirit::CommodityCount() > 0; }, std::chrono::seconds(30)));
    }
    static CSelectGoodsDlg* picker() { return QvKeyBordSpirit::Instance().Picker(); }

    // The frame with the picker's pop-ups drawn where they are on screen.
    plat::Image frameWithPopups() {
        frame_->invalidate(true);
        plat::Image shot = frame_->grab();
        const plat::Rect origin = frame_->windowRect();
        plat::Canvas dc(shot);
        for (plat::Window* w : {static_cast<plat::Window*>(picker()), picker()->listWindow()}) {
            if (!w || !w->isVisible()) continue;
            w->invalidate(true);
            const plat::Rect r = w->windowRect();
            dc.drawImage(w->grab(), r.left - origin.left, r.top - origin.top);
        }
        return shot;
    }

    // Keys as the keyboard gives them to a user who types fast: all queued
    // for the window that has the focus when the typing starts, before the
    // first is handled.
    // Keys as the keyboard gives them to a user who types fast: all queued
    // for the widget that has the focus when the typing starts, before the
    // first is handled.
    void typeFast(const std::wstring& digits, bool enter) {
        QWidget* target = QApplication::focusWidget();
        if (target == nullptr) target = frame_->GetView()->nativeWidget();
        auto key = [target](int code, const QString& text) {
            QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, code, Qt::NoModifier, text));
            QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, code, Qt::NoModifier, text));
        };
        for (wchar_t c : digits) key(Qt::Key_0 + (c - L'0'), QString(QChar(static_cast<char16_t>(c))));
        if (enter) key(Qt::Key_Return, QStringLiteral("\r"));
    }

    fs::path home_;
    std::unique_ptr<testkit::ScopedEnv> env_;
    plat::sys::Process market_;
    std::unique_ptr<shell::CMainFrame> frame_;
    standin::MainTabStandin* tab_ = nullptr;
    std::uint32_t block_ = 0;
};

TEST_F(SpiritLiveTest, TypedCodeListsTheServicesCommoditiesAndTheChoiceReachesTheTab) {
    openFirstPage();
    shell::CTalvorView* view = frame_->GetView();
    for (wchar_t c : std::wstring(L"60")) view->dispatch(plat::WM_CHAR, c, 1);
    ASSERT_TRUE(testkit::pumpUntil([] { return picker()->isVisible() && picker()->matches().size() > 1; }));
    for (const SpiritEntry& e : picker()->matches())
        if (e.kind == 0) { EXPECT_EQ(e.code.rfind(L"60", 0), 0u) << "codes that start with what was typed come first"; }
    plat::send(picker()->handle(), plat::WM_KEYDOWN, plat::VK_DOWN, 0);
    ASSERT_EQ(picker()->selectedRow(), 1);
    const std::uint32_t chosen = picker()->matches()[1].id;
    EXPECT_TRUE(frameWithPopups().save((fs::path(MAINPANELS_SHOT_DIR) / "spirit_open.png").string()));

    plat::send(picker()->handle(), plat::WM_KEYDOWN, plat::VK_RETURN, 0);
    EXPECT_EQ(tab_->record.changedStocks, std::vector<int>{static_cast<int>(chosen)});
    EXPECT_EQ(tab_->record.pageHints, std::vector<int>{-1});
}

TEST_F(SpiritLiveTest, FastTypingLosesNoKeyAndEnterOpensWhatWasTyped) {
    openFirstPage();
    // A code of the world that is not the board's first row.
    const testkit::world::World world(testkit::world::WorldConfig::small());
    const testkit::world::Commodity* typed = nullptr;
    for (const auto& c : world.commodities())
        if (c.kind == testkit::world::Kind::AShare && c.code.size() == 6) typed = &c;
    ASSERT_NE(typed, nullptr);
    const std::wstring code(typed->code.begin(), typed->code.end());
    // The first typing of the run, then a second one once the picker was
    // made and shown before.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        tab_->record.changedStocks.clear();
        typeFast(code, false);
        ASSERT_TRUE(testkit::pumpUntil([&] { return picker()->input().size() >= code.size() && !picker()->matches().empty(); },
                                       std::chrono::seconds(10)))
            << "the picker holds \"" << plat::text::toUtf8(picker()->input()) << "\"";
        EXPECT_EQ(picker()->input(), code);
        picker()->close();
        ASSERT_TRUE(testkit::pumpPosted());
    }
    // Typed with Enter in one go: the typed goods opens, not the board's row.
    typeFast(code, true);
    ASSERT_TRUE(testkit::pumpUntil([&] { return !tab_->record.changedStocks.empty(); }, std::chrono::seconds(10)));
    // Every typed key, and what its handling posted, has been handled.
    ASSERT_TRUE(testkit::pumpPosted());
    EXPECT_EQ(tab_->record.changedStocks, std::vector<int>{static_cast<int>(typed->id)});
    EXPECT_FALSE(picker()->isVisible());
}

TEST_F(SpiritLiveTest, LinkageDialogOverTheFirstPage) {
    openFirstPage();
    shell::CTalvorView* view = frame_->GetView();
    QvNodePanel* page = view->GetPage();
    page->linkTexts.clear();
    QvNodePanel::SetAppMode(APPMODE_OPERATE);
    bool ran = false;
    plat::Application::postTask([&] {
        CDialogLinkage* dlg = CDialogLinkage::Current();
        ASSERT_TRUE(dlg);
        ran = true;
        dlg->SourceBox()->choose(0);
        dlg->TargetList()->setCurSel(0);
        dlg->OnAddLink();
        dlg->SourceBox()->choose(1);
        dlg->TargetList()->setCurSel(0);
        dlg->OnAddLink();
        EXPECT_EQ(CDialogLinkage::Texts(*dlg->LinkList()), (std::vector<std::wstring>{L"0-1", L"1-0"}));
        dlg->LinkList()->setCurSel(0);
        dlg->invalidate(true);
        EXPECT_TRUE(dlg->grab().save((fs::path(MAINPANELS_SHOT_DIR) / "spirit_linkage.png").string()));
        ui::CTalvorArgs args;
        dlg->OnOkClicked(nullptr, args);
    });
    view->dispatch(plat::WM_COMMAND, plat::makeCommandWParam(shell::ID_LINKAGE, 0), 0);
    EXPECT_TRUE(ran);
    EXPECT_EQ(page->linkTexts, (std::vector<std::string>{"0", "1", "1", "0"}));
}

}  // namespace
