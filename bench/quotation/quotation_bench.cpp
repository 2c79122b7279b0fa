// The quote board as the terminal shows it: a quote list filling a
// 1920x1080 page with the installation's theme (its 14 px text font, colours
// and header picture) and its shipped columns (序号, 代码, 名称, 涨幅, prices,
// 量比, 总市值 and the share counts in 万 and 亿, 每股收益, 上市日期), 53
// rows of a block of 2000 members. Every push brings a page whose every
// cell differs from the one shown: other members in every row (names and
// codes of the block, each shown before, as on a board that has run a
// while) with prices, changes and amounts never shown before.
//   BM_BoardPushToFrame      a push reaching the list as the program gets
//                            one (its message posted to the page's window),
//                            the page fetched and taken in, the changed
//                            cells painted and the frame put on the window
//                            (goal: under 5 ms).
//   BM_BoardPaint            the paint and the frame alone, the page taken
//                            in untimed.
//   BM_Reference_QtDrawText  reference of the two: Qt's own drawing of the
//                            same texts (QPainter::drawText, the same fonts,
//                            colours, places and alignments) into an image
//                            of the grid's size, over a filled background.
//   BM_ProcData60Rows        a 60-row page taken into the page cache;
//                            reference BM_Reference_CopyPage: the page's
//                            values copied into a plain vector.
// Ratios are Time / the reference's Time of the same run. The fetch answers
// from pages made before the clock starts (the data host's work is not the
// board's). On a shared machine, pin to one core and take medians:
//
//   taskset -c 3 build/bin/quotation_bench --benchmark_min_time=0.5
//       --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdlib.h>
#include <utility>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <benchmark/benchmark.h>

#include "first_rows_paint.h"
#include "installed_files.h"
#include "page_host.h"
#include "quotation.h"
#include "quotation_ids.h"
#include "recording_api.h"
#include "testkit/world/world_names.h"
#include "text/text.h"
#include "theme.h"
#include "title_group_mgr.h"
#include "ui/font.h"
#include "ui_home.h"
#include "xe_scroll_bar.h"

namespace {

using namespace qvquote;
constexpr std::uint32_t kBlock = 0xFFFC0101;
// The members of the block in each way of choosing rows.
enum class Rows { Cycling, Changing };
int memberCount(Rows rows) { return rows == Rows::Cycling ? 2000 : 6000; }
constexpr int kBoardWidth = 1920, kBoardHeight = 1080, kBoardRows = 53;

// The columns of the shipped column files with their captions and kinds as
// the data host's title table gives them.
struct ColumnRecord {
    int id;
    const wchar_t* caption;
    int kind;
};
constexpr ColumnRecord kColumnRecords[] = {
    {6, L"内码", 1},       {7, L"代码", 1},       {8, L"名称", 1},       {119, L"序号", 0},
    {91, L"涨幅", 2},      {33, L"最新", 2},      {90, L"涨跌", 2},      {34, L"昨收", 2},
    {36, L"开盘", 2},      {37, L"最高", 2},      {38, L"最低", 2},      {97, L"量比", 7},
    {210, L"总市值", 7},   {200, L"总股本", 3},   {201, L"流通股本", 3}, {202, L"每股收益", 3},
    {203, L"上市日期", 3}, {118, L"排名值", 2},   {39, L"现价", 2}};

std::wstring printed(const wchar_t* format, double value) {
    wchar_t text[64];
    std::swprintf(text, 64, format, value);
    return text;
}

// Amounts as the data host writes them: 万, 亿 and 万亿 with two decimals.
std::wstring amount(double v) {
    if (v < 1e8) return printed(L"%.2f万", v / 1e4);
    if (v < 1e12) return printed(L"%.2f亿", v / 1e8);
    return printed(L"%.2f万亿", v / 1e12);
}

// One member of the block: the same name, code and listing every time.
struct Member {
    std::wstring code, name, listed;
    double shares = 0, floatShares = 0;
};

std::vector<Member> makeMembers(int count) {
    std::vector<Member> out;
    for (int i = 0; i < count; ++i) {
        Member m;
        wchar_t text[32];
        std::swprintf(text, 32, L"%06d", (i % 2 ? 600000 : 1) + i);
        m.code = text;
        m.name = plat::text::fromUtf8(testkit::world::shareName(static_cast<std::size_t>(i), i % 29));
        std::swprintf(text, 32, L"%04d-%02d-%02d", 1991 + i % 33, 1 + i % 12, 1 + i % 28);
        m.listed = text;
        m.shares = 1e7 * (3 + (i * 7919) % 9000);
        m.floatShares = m.shares * (0.3 + (i % 7) / 10.0);
        out.push_back(std::move(m));
    }
    return out;
}

// The members a changing board shows, in the order it shows them: a fixed
// shuffle of the block.
std::vector<std::size_t> shuffledOrder(std::size_t count) {
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = i;
    std::uint32_t s = 2463534242u;
    for (std::size_t i = count; i > 1; --i) {
        s ^= s << 13, s ^= s >> 17, s ^= s << 5;
        std::swap(order[i - 1], order[s % i]);
    }
    return order;
}

// The page of push `generation` for the titles asked: every row another
// member than the push before, every figure one never written before.
std::shared_ptr<stQuoteListFetchData> boardPage(Rows how, const std::vector<Member>& members,
                                                const std::vector<stTitleDesc>& titles, unsigned start, int rows,
                                                std::uint64_t generation) {
    static const std::vector<std::size_t> order = shuffledOrder(static_cast<std::size_t>(memberCount(Rows::Changing)));
    auto page = std::make_shared<stQuoteListFetchData>();
    for (int r = 0; r < rows; ++r) {
        const std::size_t index =
            how == Rows::Cycling
                ? (generation * 131 + static_cast<std::size_t>(r) * 37) % members.size()
                : order[(generation / 1000 * static_cast<std::size_t>(rows) + static_cast<std::size_t>(r)) %
                        order.size()];
        const Member& m = members[index];
        // A price and a change that no other push of the run gives; a
        // changing board's members keep their previous close.
        const double close = 2 + static_cast<double>((index * 7907 + (how == Rows::Cycling ? generation * 13 : 0)) %
                                                     30000) /
                                     100;
        const double change =
            (static_cast<double>((generation * 7 + static_cast<std::uint64_t>(r) * 11) % 2001) - 1000) / 10000 * close;
        const double last = close + change;
        const int colour = change > 0 ? 1 : change < 0 ? 2 : 3;
        auto row = std::make_shared<std::vector<stTitleFetchData>>();
        for (const auto& t : titles) {
            stTitleFetchData v;
            v.colour = 3;
            v.changed = true;
            switch (t.id) {
                case 6: v.text = std::to_wstring(1000 + index); break;
                case 7: v.text = m.code; break;
                case 8: v.text = m.name; break;
                case 119: v.text = std::to_wstring(start + static_cast<unsigned>(r) + 1); break;
                case 91: v.text = printed(L"%.2f%%", change / close * 100), v.colour = colour; break;
                case 33: v.text = printed(L"%.2f", last), v.colour = colour; break;
                case 90: v.text = printed(L"%.2f", change), v.colour = colour; break;
                case 34: v.text = printed(L"%.2f", close); break;
                case 36: v.text = printed(L"%.2f", close * 1.003), v.colour = 1; break;
                case 37: v.text = printed(L"%.2f", std::max(last, close) * 1.012), v.colour = 1; break;
                case 38: v.text = printed(L"%.2f", std::min(last, close) * 0.991), v.colour = 2; break;
                case 97: v.text = printed(L"%.2f", 0.4 + static_cast<double>((generation + index) % 300) / 100); break;
                case 210: v.text = amount(last * m.shares), v.colour = colour; break;
                case 200: v.text = amount(m.shares + static_cast<double>(generation % 9973) * 100); break;
                case 201: v.text = amount(m.floatShares + static_cast<double>(generation % 9967) * 100); break;
                case 202: v.text = printed(L"%.2f", static_cast<double>((index + generation) % 400) / 100 - 0.5); break;
                case 203: v.text = m.listed; break;
                default: v.text = L"--"; break;
            }
            row->push_back(std::move(v));
        }
        stTitleFetchData trailing;
        trailing.colour = static_cast<int>(start) + r;
        row->push_back(trailing);
        page->rows.push_back(row);
        page->ids.push_back(static_cast<std::uint32_t>(1000 + index));
    }
    page->count = static_cast<std::uint32_t>(page->rows.size());
    return page;
}

// Generations far apart, so that no figure of one push was shown before.
std::uint64_t g_generation = 1;
std::uint64_t freshGeneration() { return g_generation += 1000; }

// Handles events until `done` holds, without sleeping between rounds: the
// clock runs while the board works, and a sleep would be timed as well.
template <class Done>
bool spinUntil(Done done) {
    for (int round = 0; round < 100000; ++round) {
        if (done()) return true;
        plat::Application::processEvents();
    }
    return done();
}

struct Board {
    const Rows how;
    const std::vector<Member> members;
    test::RecordingApi api;
    test::PageHost host;
    CQuotation* list = nullptr;                  // owned by the page
    std::shared_ptr<stQuoteListFetchData> next;  // the page the next fetch answers
    std::uint64_t generation = freshGeneration();
    bool painted = false;  // the window painted since awaitFrame

    explicit Board(Rows rows) : how(rows), members(makeMembers(memberCount(rows))) {
        for (const ColumnRecord& c : kColumnRecords) {
            stTitle t;
            t.id = c.id;
            t.kind = c.kind;
            plat::text::writeField(t.name, c.caption);
            api.titles[t.id] = t;
        }
        stBlock b;
        b.id = kBlock;
        b.count = static_cast<std::uint32_t>(members.size());
        plat::text::writeField(b.name, L"沪深A股");
        api.blocks[kBlock] = b;
        api.page = [this](const test::SortRequest& r) {
            if (next && static_cast<int>(next->rows.size()) == r.rows) return std::exchange(next, nullptr);
            return boardPage(how, members, r.titles, r.start, r.rows, generation);
        };
        host.open(kBoardWidth, kBoardHeight);
        list = new CQuotation;
        list->Create(&host);
        host.panel->SetContent(list);
        list->SetRect(plat::Rect{0, 0, kBoardWidth, kBoardHeight});
        awaitFrame();
        list->fetchgoodsdata({0, kBlock});
        spinUntil([&] { return painted; });
    }
    // Every member shown once, as on a board that has run a while.
    void showEveryMember() {
        for (std::size_t shown = 0; shown < members.size(); shown += static_cast<std::size_t>(kBoardRows)) {
            preparePush();
            pushToFrame();
        }
    }
    CGridCtrlEx* grid() { return list->GetGridCtrl(0); }
    int rows() const { return list->GetCondition().m_nRowCount; }
    // The titles a fetch of the list asks for: its columns and the
    // commodity id after them.
    std::vector<stTitleDesc> askedTitles() const {
        std::vector<stTitleDesc> titles = list->GetCondition().m_vecTitles;
        titles.push_back({6, 0});
        return titles;
    }

    // The next paint of the grid's window with rows sets `painted`: the
    // hook the terminal times its first board by, armed again.
    void awaitFrame() {
        painted = false;
        SetFirstRowsPaintedHandler([this] { painted = true; });
    }
    // Readies the page of a new push for the next fetch (untimed).
    void preparePush() {
        generation = freshGeneration();
        const CQuotationCondition& c = list->GetCondition();
        next = boardPage(how, members, askedTitles(), c.m_nStartPos, c.m_nRowCount, generation);
        awaitFrame();
    }
    // The push as the program receives it (its message posted to the
    // page's window), the page fetched and taken in, and the event loop
    // running until the frame is painted and put on the window.
    void pushToFrame() {
        const auto callback = reinterpret_cast<plat::WParam>(static_cast<IDataCallback*>(list));
        plat::post(host.handle(), UM_QUOTATIONDATAPUSH, callback, kBlock);
        spinUntil([&] { return painted; });
    }
    // Takes the prepared page in as a push does, without painting.
    void takeIn() {
        list->GetDataSource()->ProcData(true, 1, -1, std::exchange(next, nullptr));
        grid()->InvalidateChangedCells();
    }
};

// Ends the run when the board is not the one measured: a different row
// count would time another board.
bool boardAsMeant(benchmark::State& state, Board& board) {
    if (board.rows() != kBoardRows) {
        state.SkipWithError(
            ("the board shows " + std::to_string(board.rows()) + " rows, not 53: is the theme installed?").c_str());
        return false;
    }
    board.showEveryMember();
    if (!board.painted) {
        state.SkipWithError("a push did not reach a painted frame");
        return false;
    }
    return true;
}

void BM_BoardPushToFrame(benchmark::State& state, Rows rows) {
    Board board(rows);
    if (!boardAsMeant(state, board)) return;
    for (auto _ : state) {
        state.PauseTiming();
        board.preparePush();
        state.ResumeTiming();
        board.pushToFrame();
    }
}

void BM_BoardPaint(benchmark::State& state, Rows rows) {
    Board board(rows);
    if (!boardAsMeant(state, board)) return;
    for (auto _ : state) {
        state.PauseTiming();
        board.preparePush();
        board.takeIn();
        state.ResumeTiming();
        spinUntil([&] { return board.painted; });
    }
}

// What a frame of the board writes, read back from its grid: each cell's
// text, colour, alignment and place.
struct CellText {
    QString text;
    QColor colour;
    int flags;
    QRect place;
};

QColor qColour(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

std::vector<CellText> shownCells(Board& board) {
    std::vector<CellText> out;
    CGridCtrlEx* grid = board.grid();
    const plat::Rect client = grid->GetGridClientRect();
    for (int row = 0; row < grid->GetRowCount(); ++row)
        for (int col = 0; col < grid->GetColumnCount(); ++col) {
            plat::Rect r;
            if (!grid->GetCellRect(row, col, r) || r.isEmpty() || r.top < 0 || r.bottom >= client.bottom ||
                r.right >= client.right)
                continue;
            CGridCellBase* cell = grid->GetCell(row, col);
            if (!cell || cell->GetText().empty()) continue;
            const std::uint32_t format = cell->GetFormat();
            int flags = Qt::TextSingleLine | Qt::AlignVCenter;
            flags |= format & plat::DT_RIGHT    ? Qt::AlignRight
                     : format & plat::DT_CENTER ? Qt::AlignHCenter
                                                : Qt::AlignLeft;
            const int margin = static_cast<int>(cell->GetMargin());
            out.push_back({QString::fromStdWString(cell->GetText()), qColour(cell->GetTextClr()), flags,
                           QRect(QPoint(r.left + margin, r.top), QPoint(r.right - margin, r.bottom))});
        }
    return out;
}

void BM_Reference_QtDrawText(benchmark::State& state, Rows rows) {
    Board board(rows);
    if (!boardAsMeant(state, board)) return;
    const plat::Font themeFont = qvtheme::toFont(CQuotationBase::TextFont());
    QFont font(QString::fromStdWString(plat::resolvedFamily(themeFont)));
    font.setPixelSize(std::abs(themeFont.height));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(themeFont.weight / 10 * 10, 100, 900)));
    font.setHintingPreference(QFont::PreferFullHinting);
    const plat::Rect client = board.grid()->GetGridClientRect();
    QImage image(client.width(), client.height(), QImage::Format_RGB32);
    const QColor background = qColour(board.grid()->GetGridBkColor());
    for (auto _ : state) {
        state.PauseTiming();
        board.preparePush();
        board.takeIn();
        const std::vector<CellText> cells = shownCells(board);
        state.ResumeTiming();
        QPainter p(&image);
        p.fillRect(image.rect(), background);
        p.setFont(font);
        for (const CellText& c : cells) {
            p.setPen(c.colour);
            p.drawText(c.place, c.flags, c.text);
        }
    }
}

void BM_Reference_CopyPage(benchmark::State& state) {
    std::vector<stTitleDesc> titles;
    for (int c = 0; c <= 25; ++c) titles.push_back({static_cast<std::uint32_t>(1000 + c), 0});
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
    Board board(Rows::Changing);
    const auto page = boardPage(board.how, board.members, board.askedTitles(), 0, 60, freshGeneration());
    CQuotationData* data = board.list->GetDataSource();
    for (auto _ : state) data->ProcData(true, 1, -1, page);
}

BENCHMARK_CAPTURE(BM_Reference_QtDrawText, cycling, Rows::Cycling)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BoardPushToFrame, cycling, Rows::Cycling)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BoardPaint, cycling, Rows::Cycling)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Reference_QtDrawText, changing, Rows::Changing)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BoardPushToFrame, changing, Rows::Changing)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BoardPaint, changing, Rows::Changing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_CopyPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcData60Rows)->Unit(benchmark::kMicrosecond);

// The installation's files the board reads, copied into the bench's own
// installation folder: the theme, the column files and the header picture.
void installBoardFiles(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    for (const char* file : {"sys/theme.ini", "sys/TitleDef.xml", "sys/TitleGrp.xml", "sys/pic/quote-bg.png"}) {
        const fs::path from = bench::requireInstalled(file);
        fs::create_directories((root / file).parent_path());
        fs::copy_file(from, root / file, fs::copy_options::overwrite_existing);
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testkit::uiApp();
    testkit::UiHome home(bench::requireInstalled("pixmaps"));
    installBoardFiles(home.root());
    CXeScrollBar::SetSkinFolder(home.root() / "pixmaps" / "scroll");
    if (!qvtheme::load(qvtheme::installedThemeFile())) return 2;
    CTitleGroupMgr::ReleaseInstance();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
