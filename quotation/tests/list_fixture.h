/*
 * A test may first replace api_.page with its own page builder or edit the tables in api_, then
 * calls open, which builds the host window, creates the list in it and waits until the list's
 * request matches what the grid shows. Clicks and keys are dispatched straight to the grid.
 * Announcements of the data service instead arrive as messages posted to the host, which the
 * helpers collect and hand on. Title groups, saved list states and the share outlive a single
 * test, so SetUp and TearDown reset them.
 */
#pragma once
// A quote list in an offscreen host window over the recording data API: the
// shipped column files, a block of `members` commodities (ids from 1000),
// three custom-stock groups, pages built from each request.

#include <filesystem>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "host_window.h"
#include "page_host.h"
#include "quotation.h"
#include "quotation_ids.h"
#include "quote_status_mgr.h"
#include "recording_api.h"
#include "testkit/support/ui_home.h"
#include "text/text.h"
#include "theme.h"
#include "title_group_mgr.h"

namespace qvquote::test {

// The driving helpers must stay public: tables of test steps call them through a ListFixture&,
// where protected members of the base are out of reach.
class ListFixture : public ::testing::Test {
protected:
    static constexpr std::uint32_t kBlock = 0xFFFC0101;

    void SetUp() override {
        testkit::uiApp();
        home_ = std::make_unique<testkit::UiHome>(QUOTATION_SKIN_DIR);
        namespace fs = std::filesystem;
        for (const char* f : {"TitleDef.xml", "TitleGrp.xml"})
            fs::copy_file(fs::path(QUOTATION_RES_DIR) / f, home_->root() / "sys" / f);
        qvtheme::load(home_->root() / "sys" / "theme.ini");
        CXeScrollBar::SetSkinFolder(home_->root() / "pixmaps" / "scroll");
        CTitleGroupMgr::ReleaseInstance();
        // A closed list leaves its sort title, start row and focus here for the next list on the
        // same block, so a leftover state would change what open shows.
        CQuoteStatusMgr::Instance().Clear();
        // Each pair is a title id and its display length, to which cell texts are padded.
        const int lengths[][2] = {{119, 4}, {7, 8}, {8, 8}, {91, 8}, {33, 8}, {90, 8}, {34, 8}, {36, 8}, {37, 8},
                                  {38, 8}, {97, 6}, {210, 12}, {200, 12}, {201, 12}, {202, 8}, {203, 10}, {6, 8}};
        for (const auto& [id, length] : lengths) {
            stTitle t;
            t.id = id;
            t.attribute = length;
            t.kind = id == 8 || id == 7 ? 1 : 2;
            plat::text::writeField(t.name, id == 8 ? L"名称" : id == 90 ? L"涨跌" : id == 91 ? L"涨幅" : L"列" + std::to_wstring(id));
            api_.titles[id] = t;
        }
        stBlock b;
        b.id = kBlock;
        b.count = 40;
        plat::text::writeField(b.name, L"测试板块");
        api_.blocks[kBlock] = b;
        for (int g = 0; g < 3; ++g) {
            stBlock group;
            // Each group goes into both blocks and groups; the page builder below takes its member
            // count from blocks.
            group.id = kSelfBlockFirst + static_cast<std::uint32_t>(g);
            group.kind = 2;
            group.count = 10;
            plat::text::writeField(group.name, L"自选" + std::to_wstring(g + 1));
            api_.blocks[group.id] = group;
            api_.groups.push_back(group);
        }
        api_.page = [this](const SortRequest& r) {
            const auto block = api_.blocks.find(r.block);
            const int members = block == api_.blocks.end() ? 0 : static_cast<int>(block->second.count);
            // The page ends with the block: of 40 members, start 30 and 20 rows asked give 10
            // rows, and start 45 gives 0 instead of -5.
            const int rows = std::max(0, std::min(r.rows, members - static_cast<int>(r.start)));
            return makePage(r.titles, rows, r.start);
        };
    }

    void TearDown() override {
        // The list goes before the host window it was created in.
        list_.reset();
        host_.reset();
        SetQuotationHostWnd(0);
        CTitleGroupMgr::ReleaseInstance();
        QvContent::SetShare(QvShare{});
        home_.reset();
    }

public:
    // A list `height` pixels high showing `block`.
    CQuotation* open(std::uint32_t block, int height = 400, int width = 1400) {
        // Before a second open, reset list_ and then host_, since this assignment destroys the old
        // host at once.
        host_ = std::make_unique<PageHost>();
        if (!host_->open(width, height)) return nullptr;
        list_ = std::make_unique<CQuotation>();
        if (!list_->Create(host_.get())) return nullptr;
        list_->SetRect(plat::Rect{0, 0, width, height});
        // Block 0 fetches nothing and skips the wait, so a test can paint the list before it has
        // rows.
        if (block) list_->fetchgoodsdata({0, block});
        if (block) settle();
        return list_.get();
    }
    CGridCtrlEx* grid() const { return list_->GetGridCtrl(0); }
    // Lets the window system paint until the list asked for what its grid
    // shows.
    bool settle() {
        grid()->invalidate();
        return testkit::pumpUntil([&] {
            const CQuotationCondition& c = list_->GetCondition();
            // A partly visible last row does not count, so a request including it would never
            // match.
            return c.m_nStartPos == static_cast<unsigned>(grid()->GetScrollPos32(SB_VERT)) &&
                   c.m_nRowCount == grid()->GetWhollyVisibleRowCount();
        });
    }
    plat::Point centre(int row, int col) const { return centreOf(grid(), row, col); }
    static plat::Point centreOf(CGridCtrlEx* g, int row, int col) {
        plat::Rect r;
        g->GetCellRect(row, col, r);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // Row 0 is the header, so click(0, col) sorts. Unlike key, this does not settle afterwards.
    void click(int row, int col) {
        const auto p = plat::pointToLParam(centre(row, col));
        grid()->dispatch(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, p);
        grid()->dispatch(plat::WM_LBUTTONUP, 0, p);
    }
    void key(int vk) {
        grid()->dispatch(plat::WM_KEYDOWN, static_cast<plat::WParam>(vk), 1);
        grid()->dispatch(plat::WM_KEYUP, static_cast<plat::WParam>(vk), 1);
        if (list_->GetCondition().m_nBlockID) settle();
    }
protected:
    // The data service announces a push of `type` from its own thread; the
    // page's host hands the message it posted to `content`, as a page does.
    void pushFromService(eDataType_T type, QvContent& content) {
        // Drops earlier announcements, so that the single message expected below is the one from
        // this call.
        posted(UM_QUOTATIONDATAPUSH);
        std::thread service([&] { api_.push[type]({kBlock}, type, PERIOD_NONE, 0, 0, 0, 0, 0); });
        service.join();
        const auto messages = posted(UM_QUOTATIONDATAPUSH);
        ASSERT_EQ(messages.size(), 1u);
        content.DealCustomizedMessage(static_cast<int>(UM_QUOTATIONDATAPUSH), {messages[0].wparam, messages[0].lparam});
    }
    std::vector<plat::Message> posted(std::uint32_t id) {
        // A marker proves every message posted before it has arrived.
        plat::post(host_->handle(), 46999);
        testkit::pumpUntil([&] { return !host_->received(46999).empty(); });
        auto out = host_->received(id);
        // This discards messages of every id, so a second call for another id finds only what was
        // posted since.
        host_->got.clear();
        return out;
    }

    RecordingApi api_;
    std::unique_ptr<testkit::UiHome> home_;
    std::unique_ptr<PageHost> host_;
    std::unique_ptr<CQuotation> list_;
};

}  // namespace qvquote::test
