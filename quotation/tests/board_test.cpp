// The ranking board over the recording data API: six lists from one full
// sort, the layout, the walk between lists by keys and the linkage.

#include "list_fixture.h"
#include "quotation_board.h"

namespace {

using namespace qvquote;

class Board : public test::ListFixture {
protected:
    void openBoard(int width = 1200, int height = 500) {
        api_.fullSort = [](const test::SortRequest& r) {
            auto page = std::make_shared<stQuoteListFetchData>();
            for (int g = 0; g < 6; ++g) {
                auto part = test::makePage(r.titles, 8, 0, 100u * static_cast<std::uint32_t>(g + 1));
                page->rows.insert(page->rows.end(), part->rows.begin(), part->rows.end());
                page->extra_ids.push_back(0x158001u + static_cast<std::uint32_t>(g));
            }
            page->count = static_cast<std::uint32_t>(page->rows.size());
            return page;
        };
        host_ = std::make_unique<test::PageHost>();
        ASSERT_TRUE(host_->open(width, height));
        board_ = std::make_unique<CQuotationBoard>();
        ASSERT_TRUE(board_->Create(host_.get()));
        board_->SetRect({0, 0, width, height});
        QvShare share;
        share.block_id = kBlock;
        QvContent::SetShare(share);
        board_->fetchgoodsdata({});
    }
    void TearDown() override {
        board_.reset();
        ListFixture::TearDown();
    }
    CGridCtrlEx* list(int i) { return board_->GetGridCtrl(i); }
    void press(CGridCtrlEx* g, int vk) {
        g->dispatch(plat::WM_KEYDOWN, static_cast<plat::WParam>(vk), 1);
        g->dispatch(plat::WM_KEYUP, static_cast<plat::WParam>(vk), 1);
    }
    int selectedList() {
        int found = -1;
        for (int i = 0; i < 6; ++i)
            if (list(i)->IsValid(list(i)->GetSelectedCellRange())) found = found == -1 ? i : -2;
        return found;
    }
    std::unique_ptr<CQuotationBoard> board_;
};

TEST_F(Board, SixListsFromOneFullSort) {
    openBoard();
    ASSERT_EQ(api_.sorts.size(), 1u);
    EXPECT_EQ(api_.sorts[0].block, kBlock);
    EXPECT_EQ(api_.sorts[0].titles.back().id, 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(board_->GetCaption(i)->GetCaption(), CQuotationBoard::CaptionText(i));
        EXPECT_EQ(list(i)->GetRowCount(), 8);
        EXPECT_EQ(list(i)->GetFixedRowCount(), 0);
        EXPECT_EQ(list(i)->GetItemText(7, 0), L"8:" + std::to_wstring(100 * (i + 1) + 7));
        EXPECT_EQ(board_->GetDataSource()->GetBlock(list(i)), 0x158001u + static_cast<std::uint32_t>(i));
    }
    EXPECT_EQ(std::wstring(CQuotationBoard::CaptionText(3)), L"今日跌幅排名");
}

TEST_F(Board, LayoutOfThreeByTwo) {
    openBoard(300, 400);
    EXPECT_EQ(board_->GetFrame().width(), 294);
    const plat::Rect first = list(0)->geometryInParent(), last = list(2)->geometryInParent();
    EXPECT_EQ(first.width(), 96);
    EXPECT_EQ(last.right, board_->GetFrame().right - 1);
    EXPECT_EQ(first.top, board_->GetFrame().top + 1 + CQuotationBoard::kCaptionHeight);
    EXPECT_EQ(board_->GetSeparators().size(), 3u);
}

// Every column of every list stays in view, at a small window's width as at
// a full screen's, where the lists keep their columns' own widths.
TEST_F(Board, EveryColumnInViewAtEachWindowWidth) {
    for (const int width : {1280, 1920, 800}) {
        openBoard(width, 500);
        for (int i = 0; i < 6; ++i) {
            CGridCtrlEx* g = list(i);
            int total = 0;
            for (int c = 0; c < g->GetColumnCount(); ++c) {
                EXPECT_GT(g->GetColumnWidth(c), 0) << width << " list " << i << " column " << c;
                EXPECT_TRUE(g->IsCellWhollyVisible(0, c)) << width << " list " << i << " column " << c;
                total += g->GetColumnWidth(c);
            }
            EXPECT_LE(total, g->clientRect().width()) << width << " list " << i;
            if (width == 1920) {
                for (int c = 0; c < g->GetColumnCount(); ++c)
                    EXPECT_EQ(g->GetColumnWidth(c), board_->GetDefaultColumnSize(g, static_cast<unsigned>(c)).cx);
            }
        }
        board_.reset();
    }
}

TEST_F(Board, KeysWalkBetweenTheLists) {
    openBoard();
    struct Step {
        int from, row, key;
        int toList, toRow;
    } steps[] = {
        {0, 7, plat::VK_DOWN, 3, 0}, {3, 7, plat::VK_DOWN, 1, 0}, {5, 7, plat::VK_DOWN, 0, 0},
        {0, 0, plat::VK_UP, 5, 7},   {2, 4, plat::VK_RIGHT, 0, 4}, {0, 4, plat::VK_LEFT, 2, 4},
        {1, 3, plat::VK_DOWN, 1, 4},
    };
    for (const Step& s : steps) {
        list(s.from)->dispatch(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, plat::pointToLParam(centreOf(list(s.from), s.row, 1)));
        list(s.from)->dispatch(plat::WM_LBUTTONUP, 0, plat::pointToLParam(centreOf(list(s.from), s.row, 1)));
        ASSERT_EQ(selectedList(), s.from) << "a click clears the other lists";
        press(list(s.from), s.key);
        EXPECT_EQ(selectedList(), s.toList) << s.from << "/" << s.row << " key " << s.key;
        if (selectedList() >= 0) {
            EXPECT_EQ(list(selectedList())->GetSelectedCellRange().GetMinRow(), s.toRow) << s.from << "/" << s.row;
        }
    }
}

TEST_F(Board, SelectionGoesToLinkedContentsAndOpens) {
    openBoard();
    struct Linked : QvContent {
        void RecvLinkInfo(const link_message_info& info) override { got.push_back(info); }
        std::vector<link_message_info> got;
    } chart;
    board_->AddLinkInfo(&chart);
    list(4)->dispatch(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, plat::pointToLParam(centreOf(list(4), 2, 1)));
    ASSERT_EQ(chart.got.size(), 1u);
    EXPECT_EQ(chart.got[0].goods_id, 502u);
    EXPECT_EQ(chart.got[0].block_id, kBlock);
    list(4)->dispatch(plat::WM_LBUTTONDBLCLK, 0, plat::pointToLParam(centreOf(list(4), 3, 1)));
    const auto opened = posted(UM_OPENSTOCK);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].wparam, 503u);
    EXPECT_EQ(static_cast<std::uint32_t>(opened[0].lparam), 0x158005u) << "the list's own block";

    // Data messages of the board come back to it through the page.
    const std::size_t asked = api_.sorts.size();
    board_->DealCustomizedMessage(static_cast<int>(UM_QUOTATIONDATAPULL), {reinterpret_cast<plat::WParam>(&chart), 1});
    EXPECT_EQ(api_.sorts.size(), asked) << "another content's message";
    board_->DealCustomizedMessage(static_cast<int>(UM_QUOTATIONDATAPULL),
                                  {reinterpret_cast<plat::WParam>(static_cast<IDataCallback*>(board_.get())), 1});
    ASSERT_EQ(api_.sorts.size(), asked + 1);
    EXPECT_TRUE(api_.sorts.back().passive);
}

}  // namespace
