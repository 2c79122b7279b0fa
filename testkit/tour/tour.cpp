#include "tour.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>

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
#include "qvnodepanel.h"
#include "quotation.h"
#include "quotation_board.h"
#include "quotation_ids.h"
#include "quote_status_mgr.h"
#include "qvutility.h"
#include "select_goods_dlg.h"
#include "terminal/mainpanels/spirit/keyboard_spirit.h"
#include "terminal/mainpanels/spirit/spirit_hooks.h"
#include "terminal/shell/main_frame.h"
#include "terminal/shell/talvor_app.h"
#include "testkit/support/ui_home.h"
#include "testkit/world/world.h"
#include "text/text.h"
#include "theme.h"
#include "time_chart_content.h"
#include "title_group_mgr.h"
#include "tour_world.h"
#include "ui/application.h"
#include "ui/image.h"
#include "ui/message.h"
#include "ui/message_ids.h"

extern "C" shell::MainTabController* CreateMainTabController();
extern "C" void QvMainPanelsFillServices(shell::CTalvorApp::Services* services);

namespace testkit::tour {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Generous limits: the tour runs beside other work on small machines.
constexpr auto kDataLimit = 90s;
constexpr auto kUiLimit = 30s;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Why a step failed, carried out of the step's body.
struct TourStepFailure {
    std::string why;
};

void expectTrue(bool condition, const std::string& why) {
    if (!condition) throw TourStepFailure{why};
}

std::string narrow(const std::wstring& text) { return plat::text::toUtf8(text); }

// The change rate of a goods in the world (fraction of the last close).
double worldChangeRate(const world::Quote& q) {
    return q.lastClose == 0 ? 0.0 : static_cast<double>(q.last - q.lastClose) / q.lastClose;
}

template <class T>
T* findContent(QvNodePanel* page) {
    if (!page) return nullptr;
    for (int i = 0; i < static_cast<int>(page->GetLeafNodes().size()); ++i)
        if (auto* c = dynamic_cast<T*>(page->GetContentByIndex(i))) return c;
    return nullptr;
}

// The rows the list shows now: goods ids from the top, as far as filled.
std::vector<std::uint32_t> shownGoods(CQuotation* list) {
    std::vector<std::uint32_t> out;
    CGridCtrlEx* grid = list->GetGridCtrl(0);
    const CRange r = list->GetDataSource()->GetRange(grid);
    for (int row = r.first; row <= r.last && row > 0; ++row) {
        const std::uint32_t id = list->GetCommodityByCell(grid, CCellID{row, 0});
        if (id == 0) break;
        out.push_back(id);
    }
    return out;
}

int columnOfTitle(CQuotation* list, int title) {
    CGridCtrlEx* grid = list->GetGridCtrl(0);
    const auto& titles = list->GetCondition().m_vecTitles;
    for (int col = 0; col < grid->GetColumnCount() && col < static_cast<int>(titles.size()); ++col)
        if (static_cast<int>(titles[static_cast<std::size_t>(col)].id) == title) return col;
    return -1;
}

void click(plat::Window* w, plat::Point p) {
    w->dispatch(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, plat::pointToLParam(p));
    w->dispatch(plat::WM_LBUTTONUP, 0, plat::pointToLParam(p));
}

}  // namespace

struct Tour::Impl {
    TourWorld& world;
    fs::path pictures;
    std::unique_ptr<shell::CMainFrame> frame;
    std::uint32_t chosenGoods = 0;

    Impl(TourWorld& w, fs::path p) : world(w), pictures(std::move(p)) {}

    shell::CTalvorView* view() const { return frame->GetView(); }
    QvNodePanel* page() const { return view()->GetPage(); }

    // Lets pending pushes and paints land (nothing is checked by it).
    void settle() { pumpUntil([] { return false; }, 300ms); }

    fs::path picture(const std::string& name) {
        settle();
        frame->invalidate(true);
        const plat::Image shot = frame->grab();
        const fs::path file = pictures / (name + ".png");
        expectTrue(shot.width() == kWidth && shot.height() == kHeight, "the window is not 1920x1080");
        expectTrue(shot.save(file.string()), "the picture could not be written: " + file.string());
        return file;
    }

    // ---- the window -----------------------------------------------------------
    fs::path openTerminal() {
        const fs::path home = world.folder();
        CQvPathMgr::Instance().SetRootPath(home.string());
        CXeScrollBar::SetSkinFolder(home / "pixmaps" / "scroll");
        qvtheme::load(home / "sys" / "theme.ini");
        qvquote::setDataApi(qvquote::feedportDataApi());
        CTitleGroupMgr::ReleaseInstance();
        CQuoteStatusMgr::Instance().Clear();
        // The formula store of the installation, as the terminal loads it at
        // sign-in: the charts' indicators come from it.
        const std::wstring data = plat::text::fromUtf8((home / "Data").string());
        CFormulaTree* tree = CFormulaTree::instance();
        tree->SetFmlFileName(data + L"/SysFml.fal", data + L"/SysFml.fal", data + L"/UserFml.fal");
        expectTrue(tree->Load() > 0, "the installation's formulas did not load");
        CCommodityMgr::instance().update_commodity(false);
        stock_block_mgr::instance().update_system_block();
        stock_block_mgr::instance().update_self_block();

        shell::CTalvorApp::Services services;
        QvMainPanelsFillServices(&services);
        shell::CMainFrame::Hooks hooks = std::move(services.frame);
        spirit::fillSpiritViewHooks(hooks.view);
        frame = std::make_unique<shell::CMainFrame>();
        expectTrue(frame->Create(plat::Rect{0, 0, kWidth, kHeight},
                                 std::unique_ptr<shell::MainTabController>(CreateMainTabController()), std::move(hooks)),
                   "the main window was not created");
        frame->show();
        view()->SetPageFolder(home / "QvPage" / "1280");
        view()->OnInitialUpdate();
        expectTrue(pumpUntil([&] { return findContent<CQuotation>(page()) != nullptr; }, kUiLimit),
                   "the first page has no quote list");
        // The board's rankings and the list fill from the market server.
        CQuotationBoard* board = findContent<CQuotationBoard>(page());
        expectTrue(board != nullptr, "the first page has no ranking board");
        CQuotation* list = findContent<CQuotation>(page());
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
        return picture("01-terminal");
    }

    // ---- the quote board sorted by change --------------------------------------
    fs::path boardByChange() {
        CQuotation* list = findContent<CQuotation>(page());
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

        // Two clicks on the header: the second sorts from the highest change.
        auto sortedBy = [&](std::uint32_t direction) {
            const auto& c = list->GetCondition();
            return c.m_nSortTitle == qvquote::kTitleChangeRate && c.m_nDirection == direction;
        };
        const std::uint32_t first = list->GetCondition().m_nSortTitle == qvquote::kTitleChangeRate
                                        ? (list->GetCondition().m_nDirection == 0 ? 1u : 0u)
                                        : 0u;
        click(grid, at);
        expectTrue(pumpUntil([&] { return sortedBy(first); }, kUiLimit), "a click on the header did not sort");
        if (first != 0) {
            click(grid, at);
            expectTrue(pumpUntil([&] { return sortedBy(0); }, kUiLimit), "a second click did not turn the order");
        }

        // The rows follow the world's change rates, highest first, and the top
        // row is the block's highest.
        const world::World& w = world.world();
        std::string why;
        const bool ordered = pumpUntil(
            [&] {
                const std::vector<std::uint32_t> rows = shownGoods(list);
                if (rows.size() < 5) return why = "fewer than five rows shown", false;
                for (std::size_t i = 1; i < rows.size(); ++i) {
                    const double above = worldChangeRate(world.quoteNow(rows[i - 1]));
                    const double below = worldChangeRate(world.quoteNow(rows[i]));
                    if (above + 1e-4 < below) {
                        std::ostringstream s;
                        s << "row " << i << " (" << above << ") below row " << i + 1 << " (" << below << ")";
                        why = s.str();
                        return false;
                    }
                }
                const std::uint32_t block = list->GetCondition().m_nBlockID;
                if ((block & 0xFFFF0000u) == 0xFFFC0000u)
                    if (const world::Block* b = w.block(block & 0xFFFFu)) {
                        double best = -1e9;
                        for (std::uint32_t id : b->members) best = std::max(best, worldChangeRate(world.quoteNow(id)));
                        if (worldChangeRate(world.quoteNow(rows[0])) + 1e-4 < best)
                            return why = "the top row is not the block's highest change", false;
                    }
                const world::Commodity* top = w.commodity(rows[0]);
                const std::wstring shown = list->GetCommodityNameByCell(grid, CCellID{grid->GetFixedRowCount(), 0});
                if (!top || shown.find(plat::text::fromUtf8(top->name)) == std::wstring::npos)
                    return why = "the top row's name is not the world's", false;
                return true;
            },
            kDataLimit);
        expectTrue(ordered, "the list is not sorted by the world's change: " + why);
        return picture("02-board-by-change");
    }

    // ---- the keyboard spirit opens a K-line with MACD and VOL ---------------------
    fs::path spiritToKLine() {
        CQuotation* list = findContent<CQuotation>(page());
        expectTrue(list != nullptr, "no quote list");
        const std::vector<std::uint32_t> rows = shownGoods(list);
        expectTrue(!rows.empty(), "no rows to choose from");
        const world::Commodity* goods = world.world().commodity(rows[0]);
        expectTrue(goods != nullptr, "the top row's goods is not in the world");
        expectTrue(pumpUntil([] { return CInputSpirit::CommodityCount() > 0; }, kDataLimit),
                   "the keyboard spirit has no goods");
        for (wchar_t c : plat::text::fromUtf8(goods->code)) view()->dispatch(plat::WM_CHAR, c, 1);
        CSelectGoodsDlg* picker = QvKeyBordSpirit::Instance().Picker();
        expectTrue(picker && pumpUntil([&] { return picker->isVisible() && !picker->matches().empty(); }, kUiLimit),
                   "the keyboard spirit did not list the typed code");
        expectTrue(picker->matches()[static_cast<std::size_t>(std::max(0, picker->selectedRow()))].id == goods->id,
                   "the spirit's first choice is not the typed goods");
        plat::send(picker->handle(), plat::WM_KEYDOWN, plat::VK_RETURN, 0);

        // The choice becomes the window's current goods; F5 opens its chart
        // (time-share and K-line take turns under F5).
        auto kline = [&]() -> CK_Content* {
            CK_Content* k = findContent<CK_Content>(page());
            const auto c = k ? k->get_currentCommodity() : nullptr;
            return c && c->id == goods->id ? k : nullptr;
        };
        // On the board the choice stays on the board's page, its row chosen.
        pumpUntil([&] { return !picker->isVisible(); }, kUiLimit);
        pressF5();
        expectTrue(pumpUntil([&] { return findContent<CQuotationBoard>(page()) == nullptr; }, kUiLimit),
                   "F5 did not open the goods' chart");
        if (kline() == nullptr) pressF5();
        expectTrue(pumpUntil([&] { return kline() != nullptr; }, kUiLimit), "no K-line of the chosen goods");
        chosenGoods = goods->id;
        CK_Content* k = kline();
        // A click makes the chart the active pane; the sub-chart count box's
        // message then asks for two sub-charts (VOL, then MACD).
        const plat::Rect kr = k->k_Part();
        const plat::Point inside{(kr.left + kr.right) / 2, (kr.top + kr.bottom) / 2};
        click(view(), inside);
        expectTrue(pumpUntil([&] { return page()->GetActiveContent() == k; }, kUiLimit),
                   "a click on the K-line did not make it the active pane");
        static const wchar_t kTwoSubCharts[] = L"2";
        plat::send(view()->handle(), kcontent::UM_CHANGEBLOCKNUM, 0, reinterpret_cast<plat::LParam>(kTwoSubCharts));
        std::string names;
        bool macd = false, vol = false;
        expectTrue(pumpUntil(
                       [&] {
                           names.clear();
                           macd = vol = false;
                           for (const auto& pane : k->panes()) {
                               const std::string n = narrow(pane->get_BlockName());
                               names += n + " ";
                               macd = macd || n.rfind("MACD", 0) == 0;
                               vol = vol || n.rfind("VOL", 0) == 0;
                           }
                           return macd && vol && k->data_Shown();
                       },
                       kDataLimit),
                   "the K-line lacks MACD or VOL (" + std::to_string(k->panes().size()) + " panes: " + names + ")");
        // The bars are the world's: the day's bar closes at the live price,
        // the one before at the world's close of the previous trading day.
        world::Quote q = world.quoteNow(goods->id);
        const auto before = world.world().dailyBar(goods->id, world.world().previousTradingDay(q.tradingDay));
        expectTrue(before.has_value(), "the world has no bar before today");
        std::int64_t lastClose = 0, previousClose = 0;
        const bool sameBars = pumpUntil(
            [&] {
                const CK_Data* data = k->main_Data();
                if (!data || data->get_Count() < 2) return false;
                q = world.quoteNow(goods->id);  // the clock may run
                lastClose = data->get_Int64Value(data->get_Count() - 1, L"ShouPanJia");
                previousClose = data->get_Int64Value(data->get_Count() - 2, L"ShouPanJia");
                return lastClose == q.last && previousClose == before->close;
            },
            kDataLimit);
        expectTrue(sameBars, "the K-line's closes " + std::to_string(previousClose) + ", " + std::to_string(lastClose) +
                                 " are not the world's " + std::to_string(before->close) + ", " +
                                 std::to_string(q.last));
        return picture("03-kline-macd-vol");
    }

    void pressF5() {
        frame->dispatch(plat::WM_KEYDOWN, plat::VK_F1 + 4, 0);
        frame->dispatch(plat::WM_KEYUP, plat::VK_F1 + 4, 0);
    }

    // ---- F5: time-share and back --------------------------------------------------
    fs::path timeShareAndBack() {
        expectTrue(chosenGoods != 0, "no K-line was opened");
        pressF5();
        expectTrue(pumpUntil(
                       [&] {
                           CTimeChartContent* t = findContent<CTimeChartContent>(page());
                           return findContent<CK_Content>(page()) == nullptr && t && t->current_Goods() == chosenGoods &&
                                  t->get_currentCommodity() != nullptr;
                       },
                       kUiLimit),
                   "F5 did not turn the K-line into the goods' time-share");
        const fs::path shot = picture("04-time-share");
        pressF5();
        expectTrue(pumpUntil(
                       [&] {
                           CK_Content* k = findContent<CK_Content>(page());
                           const auto c = k ? k->get_currentCommodity() : nullptr;
                           return c && c->id == chosenGoods;
                       },
                       kUiLimit),
                   "F5 did not come back to the goods' K-line");
        return shot;
    }
};

Tour::Tour(TourWorld& world, fs::path pictures) : impl_(std::make_unique<Impl>(world, std::move(pictures))) {
    std::error_code ec;
    fs::create_directories(impl_->pictures, ec);
}

Tour::~Tour() {
    if (impl_->frame) impl_->frame.reset();
    CTitleGroupMgr::ReleaseInstance();
    qvquote::SetQuotationHostWnd(0);
    QvContent::SetShare(QvShare{});
}

std::vector<StepResult> Tour::run(const std::function<void(const StepResult&)>& report) {
    struct Step {
        const char* name;
        fs::path (Impl::*body)();
        bool needsWindow;
        const char* skipped;  // why the step does not run yet; null when it runs
    };
    static constexpr Step kSteps[] = {
        {"the terminal opens on the demo installation", &Impl::openTerminal, true, nullptr},
        {"the quote board sorted by change", &Impl::boardByChange, false, nullptr},
        {"the keyboard spirit opens a K-line with MACD and VOL", &Impl::spiritToKLine, false, nullptr},
        {"F5 switches to time-share and back", &Impl::timeShareAndBack, false, nullptr},
        {"chat with the second demo user and post in the demo circle", nullptr, false,
         "the IM client's rooms and circles are not in the demo world yet"},
    };
    std::vector<StepResult> results;
    for (const Step& step : kSteps) {
        StepResult r;
        r.name = step.name;
        if (step.skipped) {
            r.skipped = true;
            r.detail = step.skipped;
            results.push_back(r);
            if (report) report(r);
            continue;
        }
        try {
            r.picture = (impl_.get()->*step.body)();
            r.passed = true;
        } catch (const TourStepFailure& failure) {
            r.detail = failure.why;
            // What the window showed when the step failed, to see why.
            if (impl_->frame) try {
                    r.picture = impl_->picture("failed-" + std::to_string(results.size() + 1));
                } catch (const TourStepFailure&) {
                }
        }
        results.push_back(r);
        if (report) report(r);
        if (!r.passed && step.needsWindow) break;
    }
    return results;
}

}  // namespace testkit::tour
