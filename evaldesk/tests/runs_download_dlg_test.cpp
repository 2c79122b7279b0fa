// The history-data download window over the real bar manager: a data
// service double answers the bar requests and tells when each stock's bars
// arrived; a gate holds one stock back to pause and stop mid-download.
#include <atomic>
#include <filesystem>
#include <mutex>

#include <boost/signals2/signal.hpp>
#include <gtest/gtest.h>

#include "button_ex.h"
#include "dialog_clicks.h"
#include "evaldesk/formula_tree_wnd.h"
#include "evaldesk/runs/download_dlg.h"
#include "evaldesk/runs/exploration_dlg.h"
#include "evaldesk/runs/run_progress.h"
#include "quantcore/data/commodity_mgr.h"
#include "quantcore/data/data_api.h"
#include "quantcore/data/kdata_mgr.h"
#include "quantcore/data/stock_block_mgr.h"
#include "run_world.h"
#include "test_app.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/wait_for.h"
#include "text/text.h"
#include "ui/application.h"
#include "ui/controls/button.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/date_picker.h"
#include "ui/controls/list_view.h"
#include "ui/dialogs.h"

namespace fs = std::filesystem;
using namespace evaldesk::test;

namespace {

constexpr std::uint32_t kDownShanghai = 31, kDownShenzhen = 32, kDownBanks = 33;

// The block starts zeroed, and the name is written with the size of its fixed field as the limit.
stBlock downloadBlock(std::uint32_t id, const std::wstring& name) {
    stBlock b{};
    b.id = id;
    plat::text::writeField(b.name, std::size(b.name), name);
    return b;
}

// Puts a data service double under the real managers. Each bar request is recorded and answered by
// an arrival signal at once, except for the stock in gate_, whose arrival waits until release() is
// called.
class DownloadWindow : public ::testing::Test {
protected:
    void SetUp() override {
        evaldesk::test::app();
        testkit::copyFromTestBin("pixmaps");
        // Starts from the offline service and replaces only the calls that the download needs.
        quantcore::data::DataApi api = quantcore::data::offlineDataApi();
        listWaveCommodities(api);
        // "XX" yields the three system blocks; other arguments yield the single block of the user.
        api.fetchSubBlock = [](const wchar_t* no) {
            std::vector<stBlock> blocks;
            if (std::wstring(no) == L"XX")
                blocks = {downloadBlock(kDownShanghai, L"上证A股"), downloadBlock(kDownShenzhen, L"深证A股"),
                          downloadBlock(kDownBanks, L"银行")};
            else
                blocks = {downloadBlock(0xFFFD0003, L"我的自选")};
            return std::make_shared<std::vector<stBlock>>(blocks);
        };
        // Shanghai A holds the first four stocks, Shenzhen A the last three.
        api.fetchBlockCommodity = [](std::vector<std::uint32_t> blocks) {
            // Only a request for exactly one known block gets stocks. The fourth stock is in both
            // blocks, which makes 4 + 3 = 7 downloads for the two.
            auto ids = std::make_shared<std::vector<std::uint32_t>>();
            if (blocks.size() == 1 && blocks[0] == kDownShanghai)
                for (unsigned i = 0; i < 4; ++i) ids->push_back(kFirstId + i);
            if (blocks.size() == 1 && blocks[0] == kDownShenzhen)
                for (unsigned i = 3; i < 6; ++i) ids->push_back(kFirstId + i);
            return ids;
        };
        // The subscriber is connected to the fixture's own signal, which is how the double can
        // report arrivals later.
        api.attendDataPullRegister = [this](eDataType_T, const DataArrivalSlot& slot) { return arrived_.connect(slot); };
        api.attendDataCheckRef = [](std::uint32_t, eDataType_T, eTimePeriod_T) { return true; };
        api.attendDataAddRef = [](std::uint32_t, eDataType_T, eTimePeriod_T) {};
        api.fetchKchartData = [this](std::uint32_t id, eTimePeriod_T period, stDividedInfo_T, int64_t end, int count,
                                     bool, bool) {
            {
                // The lock ends before the signal is raised. A slot may lead straight to the next
                // request, and that would lock the same non-recursive mutex again on this thread.
                std::lock_guard lock(mutex_);
                asked_.push_back({id, count});
                end_ = end;
            }
            if (id == gate_) heldPeriod_ = period;
            else arrived_({id}, DATATYPE_HISTORY, period, 0, 0, 0, 0, 0);
            // The returned data is empty; what moves the download on is the arrival signal.
            return std::make_shared<stKchartFetchData>();
        };
        // The order matters: the double must be installed before the bar manager registers, or it
        // would subscribe to the previous service, and the stocks and blocks are loaded before the
        // window that lists them is made.
        quantcore::data::setDataApi(api);
        CKDataMgr::instance().register_pull();
        CCommodityMgr::instance().update_commodity(false);
        stock_block_mgr::instance().update_system_block();
        stock_block_mgr::instance().update_self_block();
        plat::setMessageBoxAnswerer([this](const plat::MessageBoxInfo& info) {
            std::lock_guard lock(mutex_);
            boxes_.push_back(info.text);
            return plat::IDOK;
        });
        dlg_ = CDownLoad_HisData::instance();
        ASSERT_NE(dlg_, nullptr);
        dlg_->show();
    }
    void TearDown() override {
        // The windows go first, while the double they may still call exists. Then the offline
        // service is put back and the bar manager registers with it, since the double's calls
        // capture this fixture.
        CDownLoad_HisData::destroyDialog();
        CExplorationDlg::destroyDialog();
        CFmlTreeWnd::ExplorationHook() = nullptr;
        plat::setMessageBoxAnswerer(nullptr);
        quantcore::data::setDataApi(quantcore::data::offlineDataApi());
        CKDataMgr::instance().register_pull();
    }
    // The gated stock's bars arrive.
    void release() {
        // The gate is opened before the arrival is reported, so a request that follows from it is
        // no longer held. The exchange also yields the stock to report.
        const std::uint32_t held = gate_.exchange(0);
        arrived_({held}, DATATYPE_HISTORY, heldPeriod_.load(), 0, 0, 0, 0, 0);
    }
    std::vector<std::pair<std::uint32_t, int>> asked() {
        // Returns a copy made under the lock, so a test can go through it while further requests
        // are being recorded.
        std::lock_guard lock(mutex_);
        return asked_;
    }
    std::vector<std::wstring> boxes() {
        std::lock_guard lock(mutex_);
        return boxes_;
    }
    bool waitText(const std::wstring& text) {
        // Events are processed on each try, because the progress text is set through the window;
        // waiting without them could not see it change.
        return testkit::waitFor([&] {
            plat::Application::processEvents();
            return dlg_->ProgressText() == text;
        }, std::chrono::seconds(30));
    }
    std::wstring caption(int id) { return dlg_->Control<ui::CTalvorButtonEx>(id)->caption; }
    void clickId(int id) { click(*dlg_, dlg_->FindControl(id)); }

    boost::signals2::signal<DataArrivalSignature> arrived_;
    std::atomic<std::uint32_t> gate_{0};
    std::atomic<eTimePeriod_T> heldPeriod_{PERIOD_DAY};
    std::mutex mutex_;
    std::vector<std::pair<std::uint32_t, int>> asked_;
    int64_t end_ = 0;
    std::vector<std::wstring> boxes_;
    CDownLoad_HisData* dlg_ = nullptr;
};

// Runs a whole download without a gate, from the blocks ticked at the start to the selection
// window that takes them over.
TEST_F(DownloadWindow, DownloadsEveryStockThenOpensTheSelection) {
    auto* list = dlg_->Item<plat::ListView>(481);
    ASSERT_EQ(list->itemCount(), 4) << "system blocks, then the user's own";
    EXPECT_TRUE(list->check(0));
    EXPECT_TRUE(list->check(1));
    EXPECT_FALSE(list->check(2));
    EXPECT_EQ(list->itemText(3, 0), L"我的自选");
    EXPECT_FALSE(dlg_->FindControl(1035)->IsVisible());
    EXPECT_FALSE(dlg_->FindControl(416)->IsEnabled());
    dlg_->Item<plat::ComboBox>(384)->choose(1);  // "周线"

    // Read before the click, as the count of weeks depends on the current time. A week that ends
    // between here and the request explains the one extra bar allowed below.
    const int64_t before = std::time(nullptr);
    clickId(440);
    EXPECT_EQ(caption(440), L"停止下载");
    ASSERT_TRUE(testkit::waitFor([&] {
        plat::Application::processEvents();
        return CExplorationDlg::instance() && CExplorationDlg::instance()->isVisible();
    }, std::chrono::seconds(30)));
    EXPECT_FALSE(dlg_->isVisible()) << "the finished download hands over and hides";
    EXPECT_EQ(caption(440), L"下载");
    EXPECT_EQ(CExplorationDlg::instance()->Range(), (std::vector<std::uint32_t>{kDownShanghai, kDownShenzhen}));

    // Seven requests: the stock in both blocks twice, weekly bars since 1996.
    const auto requests = asked();
    ASSERT_EQ(requests.size(), 7u);
    // The blocks are asked one after the other: the last stock of Shanghai is followed by the
    // first of Shenzhen, and these are the same stock.
    EXPECT_EQ(requests[3].first, requests[4].first);
    const int weeks = evaldesk::HistoryDownload::fetchCount(PERIOD_WEEK, evaldesk::HistoryDownload::defaultBegin(), before);
    // Counts are sent as negative numbers, hence the sign change before comparing.
    EXPECT_GE(-requests[0].second, weeks);
    EXPECT_LE(-requests[0].second, weeks + 1);
    // No dates were chosen, so the requests run to the open end.
    EXPECT_EQ(end_, evaldesk::HistoryDownload::kOpenEnd);
}

TEST_F(DownloadWindow, PauseContinueAndStop) {
    // Holds the second of the seven. The first alone is done, and 1/7 is shown as 14.28 %, cut and
    // not rounded.
    gate_ = kFirstId + 1;
    clickId(440);
    ASSERT_TRUE(waitText(L"<波浪科技>的数据已下载，完成14.28%"));
    // The pause is clicked while the second request is still out. That stock may finish, which
    // gives 2/7 or 28.57 %, and no further one is asked for.
    clickId(1035);  // "暂停下载"
    EXPECT_EQ(caption(1035), L"继续下载");
    EXPECT_FALSE(dlg_->FindControl(1030)->IsEnabled());
    release();
    ASSERT_TRUE(waitText(L"暂停数据下载，完成28.57%"));
    EXPECT_EQ(dlg_->Progress()->High(), 7);
    // The bar's position is still 1 here, although the text already counts the second stock.
    EXPECT_EQ(dlg_->Progress()->Pos(), 1);
    dlg_->invalidate(true);
    plat::Application::processEvents();
    ASSERT_TRUE(dlg_->grab().save(fs::path(EVALDESK_SHOT_DIR) / "evaldesk_download_paused.png"));

    clickId(1035);  // "继续下载"
    EXPECT_EQ(caption(1035), L"暂停下载");
    ASSERT_TRUE(testkit::waitFor([&] {
        plat::Application::processEvents();
        return CExplorationDlg::instance() && CExplorationDlg::instance()->isVisible();
    }, std::chrono::seconds(30))) << "continuing goes on to the end";
    // Seven requests in all, the same as without a pause: continuing goes on with the third stock
    // instead of starting over.
    EXPECT_EQ(asked().size(), 7u);

    // A new download stopped while its gate holds it.
    dlg_->Item<plat::ComboBox>(384)->choose(4);  // "年线"
    // The finished download hid the window, so it is shown again for the second run.
    dlg_->show();
    gate_ = kFirstId + 2;
    clickId(440);
    ASSERT_TRUE(testkit::waitFor([&] {
        plat::Application::processEvents();
        return dlg_->ProgressText().find(L"潮汐能源") != std::wstring::npos;
    }));
    // release() is not called in this run, so the stop itself has to end the wait for the third
    // stock. The text counts that stock: 3/7 is 42.85 %.
    clickId(440);  // "停止下载"
    EXPECT_EQ(caption(440), L"下载");
    EXPECT_TRUE(dlg_->FindControl(1030)->IsEnabled());
    ASSERT_TRUE(waitText(L"中止了数据下载，完成42.85%"));
    EXPECT_EQ(asked().back().second, -50) << "the year period asks fifty bars";
    EXPECT_TRUE(dlg_->isVisible()) << "a stop stays in the window";
}

// Checks that bad input is refused before anything is requested, then that skipping and closing
// leave the window in different states.
TEST_F(DownloadWindow, ChecksAndSkip) {
    auto* list = dlg_->Item<plat::ListView>(481);
    // Two blocks are ticked when the window opens, so they have to be cleared to reach the message
    // about a missing choice.
    for (int row = 0; row < list->itemCount(); ++row) list->setCheck(row, false);
    clickId(440);
    EXPECT_EQ(boxes().back(), L"请选择板块！！");
    list->setCheck(2, true);
    dlg_->Item<plat::Button>(403)->click();
    EXPECT_TRUE(dlg_->Item<plat::DatePicker>(1044)->isEnabled());
    // The start is one day after the end. Button 403 had to be clicked first, which enables the
    // date fields.
    dlg_->Item<plat::DatePicker>(1044)->userSetValue({2024, 5, 2, 0, 0, 0});
    dlg_->Item<plat::DatePicker>(1045)->userSetValue({2024, 5, 1, 0, 0, 0});
    clickId(440);
    EXPECT_EQ(boxes().back(), L"开始时间不能大于结束时间！");
    EXPECT_TRUE(asked().empty());

    // Skipping needs no download: the ticked block goes straight to the selection window, and this
    // window is hidden but still exists.
    clickId(1030);  // "跳过"
    EXPECT_FALSE(dlg_->isVisible());
    ASSERT_NE(CExplorationDlg::instance(), nullptr);
    EXPECT_EQ(CExplorationDlg::instance()->Range(), (std::vector<std::uint32_t>{kDownBanks}));

    // Closing ends the window for good; the next use makes another.
    dlg_->dispatch(plat::WM_CLOSE, 0, 0);
    EXPECT_FALSE(dlg_->exists());
    CDownLoad_HisData* again = CDownLoad_HisData::instance();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->exists());
    // The fixture's pointer still named the closed window, so it is moved to the new one.
    dlg_ = again;
}

}  // namespace
