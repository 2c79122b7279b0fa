#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <sstream>

#include "../tour_context.h"
#include "../tour_steps.h"
#include "../tour_world.h"
#include "data_api.h"
#include "feedport.h"
#include "grid_ctrl_ex.h"
#include "host_window.h"
#include "input_spirit.h"
#include "k_content.h"
#include "k_data.h"
#include "quantcore/data/commodity_mgr.h"
#include "quantcore/data/stock_block_mgr.h"
#include "quantcore/store/formula_tree.h"
#include "quotation.h"
#include "quotation_board.h"
#include "quotation_ids.h"
#include "quote_status_mgr.h"
#include "qvnodepanel.h"
#include "qvutility.h"
#include "select_goods_dlg.h"
#include "system/system.h"
#include "terminal/app/composition_root.h"
#include "terminal/mainpanels/spirit/keyboard_spirit.h"
#include "terminal/shell/main_frame.h"
#include "terminal/shell/start_to_board.h"
#include "terminal/shell/talvor_app.h"
#include "terminal/shell/web_dialogs.h"
#include "testkit/demo/demo_world.h"
#include "testkit/support/ui_home.h"
#include "testkit/world/world.h"
#include "text/text.h"
#include "theme.h"
#include "time_chart_content.h"
#include "title_group_mgr.h"
#include "ui/application.h"
#include "ui/image.h"
#include "ui/message.h"
#include "ui/message_ids.h"


namespace testkit::tour {

namespace fs = std::filesystem;

namespace {

// The change rate of a goods in the world (fraction of the last close).
// The quote lists' volume-ratio column (量比).
constexpr int kTourTitleVolumeRatio = 97;

double worldChangeRate(const world::Quote& q) {
    return q.lastClose == 0 ? 0.0 : static_cast<double>(q.last - q.lastClose) / q.lastClose;
}

}  // namespace

// ---- the window -----------------------------------------------------------
fs::path stepOpenTerminal(TourContext& tour) {
    // Timed as the terminal times its start: to the first board with rows.
    shell::LogStartToBoard();
    const fs::path home = tour.world.folder();
    CQvPathMgr::Instance().SetRootPath(home.string());
    CXeScrollBar::SetSkinFolder(home / "pixmaps" / "scroll");
    qvtheme::load(home / "sys" / "theme.ini");
    qvquote::setDataApi(qvquote::feedportDataApi());
    CTitleGroupMgr::ReleaseInstance();
    CQuoteStatusMgr::Instance().Clear();
    handDemoUserToDataService();

    // The terminal as the program puts it together, from the libraries of
    // the build's program folder; they stay loaded as the program's do. The
    // browser library is linked into the tour, so its engine was prepared
    // before the application object, as the program needs.
    const fs::path programs = plat::sys::programFolder();
    static talvor::ProgramLibraries& libraries = [&]() -> talvor::ProgramLibraries& {
        auto* loaded = new talvor::ProgramLibraries;
        talvor::LoadBrowserLibrary(*loaded, programs);
        talvor::LoadContentLibraries(*loaded, programs);
        return *loaded;
    }();
    shell::CTalvorApp::Services services;
    talvor::FillServices(services, libraries, tourWebDialogs(), programs);
    const std::vector<std::string> unset = talvor::UnsetHooks(services, libraries);
    expectTrue(unset.empty(), "the terminal's composition left hooks empty, the first: " +
                                  (unset.empty() ? std::string() : unset.front()));
    // The formula store of the installation and the user's cloud indicators,
    // as the terminal loads them after sign-in: the charts' indicators come
    // from it.
    stUserInfo user;
    std::snprintf(user.username, sizeof user.username, "%s", demo::kDemoUser.name);
    services.deferFormulas(user);
    services.loadFormulas();
    expectTrue(CFormulaTree::instance()->GetFoumulaByName(L"MA") != nullptr, "the installation's formulas did not load");
    std::unique_ptr<shell::MainTabController> tab = services.createMainTab();
    expectTrue(tab != nullptr, "the main tab's library did not load from " + programs.string());
    tour.frame = std::make_unique<shell::CMainFrame>();
    expectTrue(tour.frame->Create(plat::Rect{0, 0, kWidth, kHeight}, std::move(tab),
                                  shell::CTalvorApp::FrameHooks(services)),
               "the main window was not created");
    // The program shows its main window itself once it is made; no user's
    // hand is in it.
    tour.frame->show();
    tour.view()->SetPageFolder(home / "QvPage" / "1280");
    tour.view()->OnInitialUpdate();
    // The browser programs live in the main window, as in the program.
    if (services.browser.initPrograms) services.browser.initPrograms(tour.frame->handle());
    tour.finitBrowserPrograms = services.browser.finitPrograms;
    expectTrue(pumpUntil([&] { return findContent<CQuotation>(tour.page()) != nullptr; }, kUiLimit),
               "the first page has no quote list");
    // The board's rankings and the list fill from the market server.
    CQuotationBoard* board = findContent<CQuotationBoard>(tour.page());
    expectTrue(board != nullptr, "the first page has no ranking board");
    CQuotation* list = findContent<CQuotation>(tour.page());
    expectTrue(pumpUntil(
                   [&] {
                       for (int i = 0; i < board->GetGridCount(); ++i) {
                           const CRange r = board->GetDataSource()->GetRange(board->GetGridCtrl(i));
                           if (r.last - r.first + 1 != CQuotationBoard::kRowsPerList) return false;
                       }
                       const CRange r = list->GetDataSource()->GetRange(list->GetGridCtrl(0));
                       return r.first > 0 && r.last - r.first + 1 == list->GetCondition().m_nRowCount;
                   },
                   kDataLimit),
               "the board and the list did not fill from the market server");
    return tour.picture("terminal");
}

// ---- the quote board sorted by change --------------------------------------
fs::path stepBoardByChange(TourContext& tour) {
    CQuotation* list = findContent<CQuotation>(tour.page());
    expectTrue(list != nullptr, "no quote list on the first page");
    expectTrue(pumpUntil(
                   [&] {
                       const CRange r = list->GetDataSource()->GetRange(list->GetGridCtrl(0));
                       return r.first > 0 && r.last - r.first + 1 == list->GetCondition().m_nRowCount;
                   },
                   kDataLimit),
               "the quote list did not fill from the market server");
    const int col = columnOfTitle(list, qvquote::kTitleChangeRate);
    expectTrue(col >= 0, "the quote list has no change column");
    CGridCtrlEx* grid = list->GetGridCtrl(0);
    plat::Rect header;
    expectTrue(grid->GetCellRect(0, col, header), "the change column's header is not on screen");
    const plat::Point at{(header.left + header.right) / 2, (header.top + header.bottom) / 2};

    // The board opens sorted from the highest change; a click on the header
    // turns it to the lowest first (a list sorted by another column takes a
    // second click: the first sorts from the highest).
    auto sortedBy = [&](std::uint32_t direction) {
        const auto& c = list->GetCondition();
        return c.m_nSortTitle == qvquote::kTitleChangeRate && c.m_nDirection == direction;
    };
    constexpr std::uint32_t kLowestFirst = 1;
    for (int clicks = 0; clicks < 2 && !sortedBy(kLowestFirst); ++clicks) {
        const CQuotationCondition before = list->GetCondition();
        click(grid, at);
        expectTrue(pumpUntil(
                       [&] {
                           const auto& c = list->GetCondition();
                           return c.m_nSortTitle != before.m_nSortTitle || c.m_nDirection != before.m_nDirection;
                       },
                       kUiLimit),
                   "a click on the change column's header did not sort");
    }
    expectTrue(sortedBy(kLowestFirst), "two clicks on the header did not sort from the lowest change");

    // The rows follow the world's change rates, lowest first, and the top
    // row is the block's lowest.
    const world::World& w = tour.world.world();
    std::string why;
    const bool ordered = pumpUntil(
        [&] {
            const std::vector<std::uint32_t> rows = shownGoods(list);
            if (rows.size() < 5) return why = "fewer than five rows shown", false;
            for (std::size_t i = 1; i < rows.size(); ++i) {
                const double above = worldChangeRate(tour.world.quoteNow(rows[i - 1]));
                const double below = worldChangeRate(tour.world.quoteNow(rows[i]));
                if (above > below + 1e-4) {
                    std::ostringstream s;
                    s << "row " << i << " (" << above << ") above row " << i + 1 << " (" << below << ")";
                    why = s.str();
                    return false;
                }
            }
            const std::uint32_t block = list->GetCondition().m_nBlockID;
            if ((block & 0xFFFF0000u) == 0xFFFC0000u)
                if (const world::Block* b = w.block(block & 0xFFFFu)) {
                    double lowest = 1e9;
                    for (std::uint32_t id : b->members)
                        lowest = std::min(lowest, worldChangeRate(tour.world.quoteNow(id)));
                    if (worldChangeRate(tour.world.quoteNow(rows[0])) > lowest + 1e-4)
                        return why = "the top row is not the block's lowest change", false;
                }
            const world::Commodity* top = w.commodity(rows[0]);
            const std::wstring shown =
                list->GetCommodityNameByCell(grid, CCellID{grid->GetFixedRowCount(), 0});
            if (!top || shown.find(plat::text::fromUtf8(top->name)) == std::wstring::npos)
                return why = "the top row's name is not the world's", false;
            return true;
        },
        kDataLimit);
    expectTrue(ordered, "the list is not sorted by the world's change: " + why);

    // 量比: each row shows the world's volume ratio (the day's pace against
    // the five days before), to the two decimals shown.
    const int ratioCol = columnOfTitle(list, kTourTitleVolumeRatio);
    expectTrue(ratioCol >= 0, "the quote list has no volume-ratio column");
    const bool ratios = pumpUntil(
        [&] {
            const std::vector<std::uint32_t> rows = shownGoods(list);
            const CRange r = list->GetDataSource()->GetRange(grid);
            if (rows.empty()) return why = "no rows shown", false;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const std::wstring text = grid->GetItemText(r.first + static_cast<int>(i), ratioCol);
                const world::Quote q = tour.world.quoteNow(rows[i]);
                const double expected = w.volumeRatio(rows[i], q.time);
                wchar_t* end = nullptr;
                const double shown = std::wcstod(text.c_str(), &end);
                if (text.empty() || end == text.c_str() || std::abs(shown - expected) > 0.011) {
                    std::ostringstream s;
                    s << "row " << i + 1 << " shows " << narrow(text) << ", the world's ratio is " << expected;
                    why = s.str();
                    return false;
                }
            }
            return true;
        },
        kDataLimit);
    expectTrue(ratios, "the list's 量比 is not the world's: " + why);
    return tour.picture("board-by-change");
}

}  // namespace testkit::tour
