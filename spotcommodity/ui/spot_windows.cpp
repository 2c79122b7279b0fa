/*
 * Owns the windows of the trading pane and passes the facade's calls on to them. The constructor
 * fills one shared set of record copies, then builds the panel and the query window over it;
 * updatePages renews the copies and then the pages that read them. The login, announcement and
 * order log dialogs are made on first use and kept. A window that cannot be created is dropped to
 * null, and calls meant for it then do nothing, so the pointers must be tested before use.
 */
#include "ui/spot_windows.h"

#include "conditions/condition_mgr.h"
#include "facade/spot_trade_mgr.h"
#include "pages/query_copies.h"
#include "platform/ui/dialogs.h"
#include "protocol/operation_table.h"
#include "transport/request_queue.h"
#include "ui/condition_pages.h"
#include "ui/order_log_dialog.h"
#include "ui/query_block.h"
#include "ui/spot_login_dialog.h"
#include "ui/spot_look.h"
#include "ui/trade_block.h"
#include "ui/web_dialog.h"

namespace spot {

SpotWindows::SpotWindows(CSpotTrade_Mgr& facade, plat::Handle host)
    : facade_(facade), host_(host), pages_(std::make_unique<QueryCopies>()) {
    // The copies are filled before either window is made, since both take a reference to them and
    // may read them while being built.
    pages_->refresh(kRefreshAll);
    // Without a host window neither is made, but the record lookups further down still work, as
    // they need only pages_.
    if (plat::Window* window = plat::Window::fromHandle(host)) {
        panel_ = std::make_unique<CTrade_Block>(facade, *pages_);
        if (!panel_->createPanel(*window)) panel_.reset();
        query_ = std::make_unique<CQuery_Block>(*pages_, CCondition_Mgr::instance());
        if (query_->create_Dialog(*window)) query_->set_ptrSpotTradeMgr(&facade);
        else query_.reset();
    }
}

SpotWindows::~SpotWindows() = default;

bool SpotWindows::hasPanel() const { return panel_ && panel_->exists(); }

plat::Rect SpotWindows::panelRect() const {
    return hasPanel() ? panel_->geometryInParent() : plat::Rect{};
}

bool SpotWindows::panelVisible() const { return hasPanel() && panel_->isVisible(); }

void SpotWindows::showTradeWindows(bool show) {
    // The query window follows the panel: without a panel it is neither shown nor hidden here.
    if (!hasPanel()) return;
    plat::Window* host = plat::Window::fromHandle(host_);
    if (!show) {
        panel_->hide();
        if (query_) query_->hide();
        if (host) host->invalidate();  // the prompt comes back
        return;
    }
    // An already visible panel ends the call, which spares the host a needless repaint.
    if (panel_->isVisible()) return;
    panel_->show(plat::ShowCommand::ShowNoActivate);
    if (query_) query_->show(plat::ShowCommand::ShowNoActivate);
    if (host) host->invalidate();  // the prompt goes
}

void SpotWindows::placePanel(const plat::Rect& rect) {
    if (hasPanel()) panel_->move(rect);
}

void SpotWindows::placeQueryWindow(const plat::Rect& rect) {
    if (query_) query_->set_Rect(rect);
}

void SpotWindows::selectCommodity(const std::wstring& code) {
    if (hasPanel()) panel_->selectCommodity(code);
}

void SpotWindows::refillOrderTypes() {
    if (hasPanel()) panel_->updateControl();
}

void SpotWindows::refillCommodities() {
    if (hasPanel()) panel_->refillCommodities();
}

void SpotWindows::fillOrder(const ordersubmit& order) {
    if (hasPanel()) panel_->fillOrder(order);
}

void SpotWindows::updatePages(int kind) {
    // Copies first: the pages draw from them, and in the other order they would show the previous
    // records.
    pages_->refresh(kind);
    if (query_) query_->update_Data(kind);
}

void SpotWindows::volPosition(const std::wstring& code, long& buy, long& sell) { pages_->volPosition(code, buy, sell); }
int SpotWindows::decimals(const std::wstring& code) { return pages_->decimals(code); }
GoodsInfoRecord* SpotWindows::commodityInfo(const std::wstring& code) { return pages_->commodity(code); }
// The addresses given out here are of lists that pages_ holds, so callers must not free them.
GoodsInfoRecordOutput* SpotWindows::allCommodityInfo() { return &pages_->commodities(); }
const orderREC* SpotWindows::entrustOrder(std::int64_t id) { return pages_->order(id); }
const my_order_queryOutput* SpotWindows::allEntrust() { return &pages_->weekOrders(); }
queryTradeRec* SpotWindows::tradeOrder(std::int64_t id) { return pages_->tradeOfOrder(id); }
queryTradeOutput* SpotWindows::allTradeOrder() { return &pages_->trades(); }
const InformationRecord* SpotWindows::fundInfo() { return pages_->fund(); }

void SpotWindows::showLoginDialog(const std::function<void(int&)>& on_result) {
    if (!login_) {
        login_ = std::make_unique<CQvSpotLogin>();
        if (!login_->createHidden(plat::Window::fromHandle(host_))) {
            login_.reset();
            return;
        }
        // Connected only when the dialog is made, so opening it again adds no second slot and each
        // result is reported once. on_result takes a reference, and the local copy absorbs
        // whatever it writes.
        login_->login_result.connect([on_result](int kind) {
            int result = kind;
            on_result(result);
        });
    }
    // Centred over the pane's window, or where it was.
    if (plat::Window* host = plat::Window::fromHandle(host_)) {
        const plat::Rect h = host->windowRect();
        const plat::Rect d = login_->windowRect();
        // Half the difference in size goes on each side: a host 1000 wide at left 100 and a dialog
        // 300 wide give x = 100 + 350 = 450.
        const int x = h.left + (h.width() - d.width()) / 2;
        const int y = h.top + (h.height() - d.height()) / 2;
        login_->move(plat::Rect::fromSize(x, y, d.width(), d.height()));
    }
    // The user signs in here next: it takes the keyboard.
    login_->bringToFront();
}

void SpotWindows::showAnnouncement() {
    if (!announcement_) {
        announcement_ = std::make_unique<CShowWebDialog>();
        if (!announcement_->createHidden(plat::Window::fromHandle(host_))) {
            announcement_.reset();
            return;
        }
    }
    announcement_->show(plat::ShowCommand::ShowNoActivate);
}

// lines stays empty without a query window or when that window adds no holding; startQuickOrders
// then returns false before it makes the order log.
bool SpotWindows::handHoldingsToOrderLog(const plat::Rect& strip, int mode) {
    std::vector<stTradeOrder> lines;
    if (query_) query_->get_selectedHolding(lines);
    return startQuickOrders(lines, strip, mode);
}

void SpotWindows::showConditionWarning() {
    CConditionPrompt_WarDlg prompt(CCondition_Mgr::instance());
    prompt.runModal(plat::Window::fromHandle(host_));
}

bool SpotWindows::startQuickOrders(const std::vector<stTradeOrder>& lines, const plat::Rect& strip, int mode) {
    if (lines.empty()) return false;
    if (!orderLog_) {
        orderLog_ = std::make_unique<CShowOrderLog_Dlg>(&facade_);
        if (!orderLog_->createHidden(plat::Window::fromHandle(host_))) {
            orderLog_.reset();
            return false;
        }
    }
    // strip is in the host's client coordinates and is turned into screen ones for start; without
    // a host window it is passed on unchanged.
    plat::Rect onScreen = strip;
    if (plat::Window* host = plat::Window::fromHandle(host_)) onScreen = host->clientToScreen(strip);
    // The lines go in before start, so that the run has its orders when it begins.
    orderLog_->load(lines);
    orderLog_->start(mode, onScreen);
    return true;
}

void SpotWindows::orderLogKind(int kind) {
    if (orderLog_) orderLog_->result(kind);
}

void SpotWindows::message(const std::wstring& text) { plat::messageBox(host_, text, L"提示", plat::MB_OK); }

bool SpotWindows::confirm(const std::wstring& text) {
    return plat::messageBox(host_, text, L"确认", plat::MB_OKCANCEL) == plat::IDOK;
}

bool SpotWindows::confirmCancel(const std::wstring& text) {
    return plat::messageBox(host_, text, L"撤单", plat::MB_YESNO | plat::MB_ICONWARNING) == plat::IDYES;
}

void SpotWindows::drawPrompt(plat::Canvas* canvas, const plat::Rect& rect) {
    if (!canvas) return;
    canvas->fillRect(rect, look::kPanel);
    canvas->frameRect(rect, look::kFrame);
    canvas->setFont(look::uiFont(16, plat::FW_BOLD));
    look::label(*canvas, rect, spot::transport_available() ? L"现货交易，请先登录 >>" : L"现货交易不可用", look::kPrompt,
                plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
}

void SpotWindows::invalidate(const plat::Rect& rect) {
    if (plat::Window* host = plat::Window::fromHandle(host_)) host->invalidate(rect);
}

// The factory hands the facade a SpotWindows as the SpotTradeWindows interface, so the facade need
// not name this class. Installing it builds no window; that happens when the factory is called
// with a host.
void installTradeWindows() {
    CSpotTrade_Mgr::set_windows_factory([](CSpotTrade_Mgr& facade, plat::Handle host) -> std::unique_ptr<SpotTradeWindows> {
        return std::make_unique<SpotWindows>(facade, host);
    });
}

}  // namespace spot
