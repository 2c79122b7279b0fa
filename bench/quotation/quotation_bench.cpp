// The quote list at full screen (1920 wide): 45 rows of 25 columns, 1,150
// cells with the header. Paints go onto a canvas of the grid's size.
//   BM_ListEveryCellChanged  every cell's text changed since the last paint,
//                            to values never written before (a page pushed
//                            with all new prices; the page is taken into the
//                            list untimed): each cell shaped once, drawn over
//                            its place in the grid's kept picture (target:
//                            under 5 ms).
//   BM_ListEveryCellChangedRecentTexts  the same, the values moving among
//                            four pages' worth written before, as prices
//                            move back and forth: kept shapings, and kept
//                            pictures of the figures on their ground.
//   BM_ListNewPage           the kept picture dropped (a page opened or
//                            resized) and every cell a value never written
//                            before: background and all cells (target:
//                            under 8 ms).
//   BM_ListNothingChanged    a repaint with no cell changed: the cells asked
//                            and the kept picture copied.
//   BM_Reference_EmptyPaint  reference of the four: the grid's area filled
//                            and the same size of picture copied onto the
//                            canvas, no cell.
//   BM_Reference_CellsOnACanvas  the same number of cells drawn straight onto
//                            a canvas with never-written values (the list's
//                            text work without the grid).
//   BM_ProcData60Rows        a 60-row page taken into the page cache
//                            (target: under 0.5 ms); reference: the page's
//                            values copied into a plain vector.
//   BM_PushToRepaint         a push posted from another thread, relayed by
//                            the page window, fetched and repainted (target:
//                            under 15 ms); reference: a plain posted message
//                            and its delivery.
// Ratios are Time / the reference's Time of the same run. On a shared
// machine, pin to one core and take medians of repetitions:
//
//   QT_QPA_PLATFORM=offscreen taskset -c 3 build/bin/quotation_bench --benchmark_min_time=0.5
//       --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <atomic>
#include <fstream>
#include <stdlib.h>
#include <thread>

#include <benchmark/benchmark.h>

#include "page_host.h"
#include "quotation.h"
#include "quotation_ids.h"
#include "recording_api.h"
#include "text/text.h"
#include "theme.h"
#include "ui_home.h"

namespace {

using namespace qvquote;
constexpr int kColumns = 25, kRows = 45;
constexpr std::uint32_t kBlock = 0xFFFC0101;

// A quote list of 25 columns showing a block of 2000 members, 45 rows high.
// A page of the list's titles whose every value is a price of generation
// `generation`: pages of different generations differ in every cell, pages
// of one generation are equal.
std::shared_ptr<stQuoteListFetchData> pricePage(const std::vector<stTitleDesc>& titles, int rows,
                                                std::uint64_t generation) {
    auto page = test::makePage(titles, rows, 0);
    for (std::size_t r = 0; r < page->rows.size(); ++r) {
        auto& row = *page->rows[r];
        for (std::size_t c = 0; c + 1 < row.size(); ++c) {
            const std::uint64_t v = (r * 7919 + c * 104729 + generation * 15485863) % 999983;
            row[c].text = std::to_wstring(v / 100) + L"." + std::to_wstring(v / 10 % 10) + std::to_wstring(v % 10);
            row[c].colour = 1 + static_cast<int>(c % 3);
        }
    }
    return page;
}

struct Board {
    test::RecordingApi api;
    test::PageHost host;
    CQuotation* list = nullptr;  // owned by the page
    std::atomic<int> paints{0};

    Board() {
        for (int c = 0; c < kColumns + 1; ++c) {
            stTitle t;
            t.id = c == 0 ? 8 : c == kColumns ? 6 : 1000 + c;
            t.attribute = 8;
            t.kind = 2;
            plat::text::writeField(t.name, L"栏目" + std::to_wstring(c));
            api.titles[t.id] = t;
        }
        stBlock b;
        b.id = kBlock;
        b.count = 2000;
        api.blocks[kBlock] = b;
        api.page = [](const test::SortRequest& r) {
            auto page = test::makePage(r.titles, r.rows, r.start);
            for (auto& row : page->rows)
                for (std::size_t c = 0; c + 1 < row->size(); ++c) (*row)[c].colour = 1 + static_cast<int>(c % 3);
            return page;
        };
        host.open(1920, 1080);
        list = new CQuotation;
        list->Create(&host);
        host.panel->SetContent(list);
        const int rowHeight = list->GetGridCtrl(0)->GetRowHeight(0);
        list->SetRect(plat::Rect{0, 0, 1920, rowHeight * (kRows + 1)});
        list->fetchgoodsdata({0, kBlock});
        testkit::pumpUntil([&] { return list->GetCondition().m_nRowCount == kRows; });
    }
    // Takes the page of `generation` into the list, as a push does.
    void push(std::uint64_t generation) {
        std::vector<stTitleDesc> titles = list->GetCondition().m_vecTitles;
        titles.push_back({6, 0});
        list->GetDataSource()->ProcData(true, 1, -1, pricePage(titles, kRows, generation));
    }
};

// Generations far apart, so that no value of one page was written before.
std::uint64_t g_generation = 1;
std::uint64_t freshGeneration() { return g_generation += 1000; }

void writeColumns(const std::filesystem::path& sys) {
    std::ofstream def(sys / "TitleDef.xml");
    def << "<Titles>";
    std::ofstream grp(sys / "TitleGrp.xml");
    grp << "<TitleGrp><Groups><G><ID>0</ID><Titles>";
    for (int c = 0; c < kColumns; ++c) {
        const int id = c == 0 ? 8 : 1000 + c;
        def << "<T><ID>" << id << "</ID><Name>C" << id << "</Name></T>";
        grp << "<E><ID>C" << id << "</ID></E>";
    }
    def << "</Titles>";
    grp << "</Titles></G></Groups></TitleGrp>";
}

void BM_Reference_CellsOnACanvas(benchmark::State& state) {
    Board board;
    CGridCtrlEx* grid = board.list->GetGridCtrl(0);
    const plat::Rect area = grid->clientRect();
    plat::Image target(area.width(), area.height());
    const plat::Font font = qvtheme::toFont(CQuotationBase::TextFont());
    const int rowHeight = grid->GetRowHeight(0), colWidth = grid->GetColumnWidth(1);
    plat::Canvas c(target);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::wstring> texts;
        const std::uint64_t generation = freshGeneration();
        for (int cell = 0; cell < (kRows + 1) * kColumns; ++cell) {
            const std::uint64_t v = (cell * 7919 + generation * 15485863) % 999983;
            texts.push_back(std::to_wstring(v / 100) + L"." + std::to_wstring(v % 100 / 10) + std::to_wstring(v % 10));
        }
        state.ResumeTiming();
        c.setFont(font);
        c.setBkMode(plat::BkMode::Transparent);
        c.fillRect(plat::Rect{0, 0, area.width(), area.height()}, 0x00171108);
        for (int row = 0; row <= kRows; ++row)
            for (int col = 0; col < kColumns; ++col) {
                const plat::Rect r = plat::Rect::fromSize(col * colWidth, row * rowHeight, colWidth - 1, rowHeight - 1);
                c.setTextColor(CQuotationBase::TableColor(1 + col % 3));
                c.drawText(texts[static_cast<std::size_t>(row * kColumns + col)], r,
                           plat::DT_RIGHT | plat::DT_VCENTER | plat::DT_SINGLELINE | plat::DT_NOPREFIX);
            }
    }
}

void BM_Reference_EmptyPaint(benchmark::State& state) {
    Board board;
    CGridCtrlEx* grid = board.list->GetGridCtrl(0);
    const plat::Rect area{0, 0, grid->clientRect().width(), grid->clientRect().height()};
    plat::Image picture(area.width(), area.height(), plat::Image::Format::Rgb32);
    plat::Image target(area.width(), area.height());
    plat::Canvas c(target);
    for (auto _ : state) {
        {
            plat::Canvas p(picture);
            p.fillRect(area, grid->GetGridBkColor());
        }
        c.drawImage(picture, area, area);
    }
}

// One paint after each page from `nextGeneration`, taken in untimed;
// `dropPicture`: the grid starts its kept picture afresh first.
template <class Next>
void paintAfterPushes(benchmark::State& state, Next nextGeneration, bool dropPicture) {
    Board board;
    CGridCtrlEx* grid = board.list->GetGridCtrl(0);
    plat::Image target(grid->clientRect().width(), grid->clientRect().height());
    plat::Canvas c(target);
    grid->DrawTo(c);
    for (auto _ : state) {
        state.PauseTiming();
        board.push(nextGeneration());
        if (dropPicture) grid->SetRetainedPaint(true);
        state.ResumeTiming();
        grid->DrawTo(c);
    }
}

void BM_ListEveryCellChanged(benchmark::State& state) { paintAfterPushes(state, freshGeneration, false); }

void BM_ListEveryCellChangedRecentTexts(benchmark::State& state) {
    std::uint64_t turn = 0;
    paintAfterPushes(state, [&] { return 1 + turn++ % 4; }, false);
}

void BM_ListNewPage(benchmark::State& state) { paintAfterPushes(state, freshGeneration, true); }

void BM_ListNothingChanged(benchmark::State& state) {
    Board board;
    CGridCtrlEx* grid = board.list->GetGridCtrl(0);
    plat::Image target(grid->clientRect().width(), grid->clientRect().height());
    plat::Canvas c(target);
    for (auto _ : state) grid->DrawTo(c);
}

void BM_Reference_CopyPage(benchmark::State& state) {
    std::vector<stTitleDesc> titles;
    for (int c = 0; c <= kColumns; ++c) titles.push_back({static_cast<std::uint32_t>(1000 + c), 0});
    const auto page = test::makePage(titles, 60, 0);
    for (auto _ : state) {
        std::vector<stTitleFetchData> copy;
        copy.reserve(61 * titles.size());
        for (const auto& row : page->rows)
            for (const auto& v : *row) copy.push_back(v);
        benchmark::DoNotOptimize(copy.data());
    }
}

void BM_ProcData60Rows(benchmark::State& state) {
    Board board;
    std::vector<stTitleDesc> titles = board.list->GetCondition().m_vecTitles;
    titles.push_back({6, 0});
    const auto page = test::makePage(titles, 60, 0);
    CQuotationData* data = board.list->GetDataSource();
    for (auto _ : state) data->ProcData(true, 1, -1, page);
}

void BM_Reference_PostedMessage(benchmark::State& state) {
    Board board;
    for (auto _ : state) {
        const std::size_t before = board.host.got.size();
        std::thread([&] { plat::post(board.host.handle(), 46998); }).join();
        testkit::pumpUntil([&] { return board.host.got.size() > before; });
    }
}

void BM_PushToRepaint(benchmark::State& state) {
    Board board;
    CGridCtrlEx* grid = board.list->GetGridCtrl(0);
    const auto callback = reinterpret_cast<plat::WParam>(static_cast<IDataCallback*>(board.list));
    std::size_t fetched = board.api.sorts.size();
    for (auto _ : state) {
        std::thread([&] { plat::post(board.host.handle(), UM_QUOTATIONDATAPUSH, callback, kBlock); }).join();
        testkit::pumpUntil([&] { return board.api.sorts.size() > fetched; });
        fetched = board.api.sorts.size();
        grid->update();  // the repaint the push asked for
    }
}

BENCHMARK(BM_Reference_EmptyPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListEveryCellChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListEveryCellChangedRecentTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListNewPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListNothingChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_CellsOnACanvas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_CopyPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcData60Rows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reference_PostedMessage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PushToRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testkit::uiApp();
    testkit::UiHome home;
    writeColumns(home.root() / "sys");
    qvtheme::load(qvtheme::installedThemeFile());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
