/*
 * Connects one trading pane to the request queue and the shared result store. User actions become
 * queued requests stamped with the current session, and their return values speak of queuing, not
 * of acceptance by the exchange. Outcomes come back through signal_CallBack, which reads the
 * stored result for the kind and updates windows or shows a message. create_SpotTrade must run
 * first, since it loads the settings, starts the transport and makes the windows. Without windows,
 * questions count as refused and getters give fallbacks.
 */
#include "facade/spot_trade_mgr.h"

#include <algorithm>

#include "conditions/condition_mgr.h"
#include "display/number_text.h"
#include "protocol/local_results.h"
#include "protocol/operation_table.h"
#include "protocol/operations.h"
#include "settings/spot_settings.h"
#include "store/query_result.h"
#include "transport/http_transport.h"
#include "transport/request_queue.h"

namespace {

constexpr int kHeightWithoutPanel = 230;
constexpr int kPromptHalfWidth = 160;
constexpr int kPromptHalfHeight = 20;

// One factory serves every facade. It stays empty until the window library installs one, and a
// facade created before that has no windows.
SpotTradeWindowsFactory& factory() {
    static SpotTradeWindowsFactory make;
    return make;
}

std::wstring fixed2(double value) { return spot::fixedText(value, 2); }

// Whether a result kind carries an answer of the exchange, which ends an
// outage: not a failed exchange, nor an order or cancel outcome this
// program gave itself (not sent, unanswered, unreadable).
bool exchangeAnswered(int kind) {
    // A transport failure is never an answer, whatever the store holds. For orders and cancels the
    // stored return code must be looked at, because the program writes its own outcomes into the
    // same place.
    if (kind == kNetwork) return false;
    ResultHeader result;
    if (kind == kOrderSubmit)
        QueryResult::instance()->get_order(result);
    else if (kind == kOrderCancel)
        QueryResult::instance()->get_cancel(result);
    return !spot::isLocalResult(result.RETCODE);
}

// A snapshot of the stored session. Its RETCODE doubles as the session id sent with requests; 0 or
// below means there is no session.
userloginOutput currentSession() {
    userloginOutput session;
    QueryResult::instance()->get_session(session);
    return session;
}

}  // namespace

CSpotTrade_Mgr::CSpotTrade_Mgr() = default;

CSpotTrade_Mgr::~CSpotTrade_Mgr() {
    // The settings are public fields that may have been edited since creation, so they are saved
    // here, before the windows go.
    write_iniFile();
    windows_.reset();
}

void CSpotTrade_Mgr::set_windows_factory(SpotTradeWindowsFactory make) { factory() = std::move(make); }

void CSpotTrade_Mgr::create_SpotTrade(plat::Handle host) {
    // A non-empty path also marks the facade as created; write_iniFile does nothing without it, so
    // an unused facade cannot overwrite the file with defaults.
    settings_path_ = spot::settingsFile().wstring();
    const spot::OrderSettings s = spot::readOrderSettings();
    default_ordernum = s.default_ordernum;
    name_ordertype = s.name_ordertype;
    makesure_open = s.makesure_open;
    makesure_openfail = s.makesure_openfail;
    close_mode = s.close_mode;
    const std::string address = spot::readServerAddress(s.server_type);

    spot::init_transport();
    spot::setup_http();
    spot::start_request_thread();
    // Replaces the built-in default even when the file names no server.
    QueryResult::instance()->set_server_address(address);

    if (factory()) windows_ = factory()(*this, host);
    // The session is shared, so a pane made after login fills its pages at once instead of waiting
    // for the next result.
    if (windows_ && QueryResult::instance()->get_logged_in()) windows_->updatePages(kRefreshAll);
    if (windows_) {
        windows_->refillOrderTypes();
        windows_->refillCommodities();
    }
    // Set last: until then updateControl returns without refilling the order types.
    host_ = host;
}

void CSpotTrade_Mgr::set_Rect(const plat::Rect& rect) {
    // An empty rectangle keeps the previous layout.
    if (rect.isEmpty() || rect == plat::Rect{}) return;
    strip_ = rect;
    const bool panel = windows_ && windows_->hasPanel();
    const int width = panel ? windows_->panelRect().width() : 0;
    // The panel keeps its own width at the right edge and the query window takes the rest. For a
    // strip from 0 to 1000 and a panel 300 wide, the panel spans 700 to 1000 and the query window
    // 0 to 700.
    if (panel) windows_->placePanel({rect.right - width, rect.top, rect.right, rect.bottom});
    if (windows_ && windows_->hasQueryWindow()) windows_->placeQueryWindow({rect.left, rect.top, rect.right - width, rect.bottom});
    const plat::Point centre = rect.center();
    // A 320 by 40 box around the centre, used for drawing the prompt, for repainting it and as the
    // click target for login. A centre of (500, 115) gives 340 to 660 across and 95 to 135 down.
    prompt_ = {centre.x - kPromptHalfWidth, centre.y - kPromptHalfHeight, centre.x + kPromptHalfWidth,
               centre.y + kPromptHalfHeight};
}

void CSpotTrade_Mgr::updateRect() {
    if (windows_) windows_->invalidate(prompt_);
}

void CSpotTrade_Mgr::updateControl() {
    if (host_ && windows_ && windows_->hasPanel()) windows_->refillOrderTypes();
}

void CSpotTrade_Mgr::Paint(plat::Canvas* dc, const plat::Rect&) {
    if (!dc) return;
    // Once logged in, the strip draws nothing itself; painting only makes sure that the trade
    // windows are shown.
    if (QueryResult::instance()->get_logged_in()) {
        if (windows_) windows_->showTradeWindows(true);
        return;
    }
    if (windows_) windows_->drawPrompt(dc, prompt_);
}

int CSpotTrade_Mgr::get_Height() const {
    return windows_ && windows_->hasPanel() ? windows_->panelRect().height() : kHeightWithoutPanel;
}

bool CSpotTrade_Mgr::OnLButtonUp(unsigned, plat::Point point) {
    if (!prompt_.contains(point)) return false;
    show_LoginDialog();
    return true;
}

void CSpotTrade_Mgr::set_CommodityCode(const std::wstring& code) {
    commodity_code_ = code;
    if (windows_ && windows_->hasPanel()) windows_->selectCommodity(code);
    // Written after the panel's selection, so a change of the current code during that call does
    // not last. Quick orders use this code, not commodity_code_.
    set_curCommodityCode(code);
}

void CSpotTrade_Mgr::set_curCommodityCode(const std::wstring& code) { current_code_ = code; }

bool CSpotTrade_Mgr::open_Order(const ordersubmit* order) {
    if (!order) return false;
    const userloginOutput session = currentSession();
    if (session.RETCODE <= 0) {
        // A confirmed order that cannot be sent is never dropped in silence.
        if (windows_) windows_->message(L"现货交易系统的登录已失效，委托没有发出，请重新登录！");
        return false;
    }
    // The caller's order stays untouched. User and session are filled in at the moment of sending,
    // so values the caller left in those fields do not matter.
    ordersubmit request = *order;
    request.user_id = session.NAME;
    request.SESSION_ID = session.RETCODE;
    send_ordersubmit(request);
    // Queued behind the order to refresh the holdings; its result does not affect the return
    // value.
    request_Holding();
    return true;
}

bool CSpotTrade_Mgr::fast_Order(double price, int buy_sell, int settle_basis) {
    // Checked before the question is asked. open_Order checks the session again, since it can end
    // while the box is open.
    if (!QueryResult::instance()->get_logged_in()) {
        if (windows_) windows_->message(L"您还没有登录现货交易系统，请先登录！");
        return false;
    }
    ordersubmit order;
    // The exchange's form of a code carries the "99" prefix, while current_code_ is kept without
    // it: "1001" is sent as "991001". get_priceBycode adds the same prefix to find a market row.
    order.COMMODITY_ID = L"99" + current_code_;
    order.PRICE = price;
    order.QTY = default_ordernum;
    order.BUY_SELL = buy_sell;
    order.SETTLE_BASIS = settle_basis;
    order.CLOSEMODE = 1;
    order.TIMEFLAG = 0;
    // A setting of 0 or below sends the order without asking.
    if (makesure_open > 0) {
        // name_ordertype changes only the wording shown for opening and closing; the order sent is
        // the same.
        const wchar_t* settle = name_ordertype == 1 ? (settle_basis == 1 ? L"订立" : L"转让")
                                                    : (settle_basis == 1 ? L"开仓" : L"平仓");
        const std::wstring question = L"商品代码： " + current_code_ + L"\n商品价格： " + fixed2(price) +
                                      L"    商品数量： " + std::to_wstring(default_ordernum) + L"\n买卖方式： " +
                                      (buy_sell == 1 ? L"买入" : L"卖出") + L"      " + settle +
                                      L"\n\n         确定下委托单吗？";
        // Without windows nobody can say OK: no order goes out unconfirmed.
        if (!windows_ || !windows_->confirm(question)) return false;
    }
    return open_Order(&order);
}

bool CSpotTrade_Mgr::reverse_Order() {
    // No order is sent from here: true means that selected holdings were handed to the order-log
    // dialog. close_Order differs only in the mode.
    return windows_ && windows_->hasQueryWindow() && windows_->handHoldingsToOrderLog(strip_, 1);
}

bool CSpotTrade_Mgr::close_Order() {
    return windows_ && windows_->hasQueryWindow() && windows_->handHoldingsToOrderLog(strip_, 2);
}

bool CSpotTrade_Mgr::cancel_Order(const std::int64_t& id) { return cancel_Order(std::vector<std::int64_t>{id}); }

bool CSpotTrade_Mgr::cancel_Order(const std::vector<std::int64_t>& ids) {
    if (ids.empty()) return false;
    const wchar_t* question = ids.size() == 1 ? L"您确定要撤销该委托单？？" : L"您确定要撤销这些委托单？？";
    if (!windows_ || !windows_->confirmCancel(question)) return false;
    // Read after the question closes, so the cancels carry the session valid at that moment. One
    // confirmation covers the whole list, and each id becomes its own request.
    const userloginOutput session = currentSession();
    for (std::int64_t id : ids) send_ordercancel(idRequestRec{session.NAME, id, session.RETCODE});
    return true;
}

bool CSpotTrade_Mgr::request_Holding() {
    const userloginOutput session = currentSession();
    // The result tells only whether a session exists; the query is queued only if the store also
    // says logged in.
    if (session.RETCODE <= 0) return false;
    if (QueryResult::instance()->get_logged_in())
        send_holding_query(holdingQueryRec{session.NAME, L"", session.RETCODE, 0, 120, L"CO_I", 1});
    return true;
}

bool CSpotTrade_Mgr::logout() {
    const userloginOutput session = currentSession();
    if (session.RETCODE <= 0) return false;
    send_userlogoff(session);
    return true;
}

void CSpotTrade_Mgr::set_OrderInfo(const ordersubmit* order) {
    if (order && windows_ && windows_->hasPanel()) windows_->fillOrder(*order);
}

void CSpotTrade_Mgr::get_volPosition(const std::wstring& code, long& buy, long& sell) {
    // Without a query window buy and sell are left as they were, so the caller must set them
    // beforehand.
    if (windows_ && windows_->hasQueryWindow()) windows_->volPosition(code, buy, sell);
}

double CSpotTrade_Mgr::get_priceBycode(const std::wstring& code, unsigned which) const {
    commodity_data_queryOutput market;
    QueryResult::instance()->get_market(market);
    for (const auto& r : market.list) {
        if (r.CO_I != L"99" + code) continue;
        // 2 is the bid, 3 the offer, and any other value the last price. A code without a market
        // row gives 0.
        return which == 2 ? r.BID : which == 3 ? r.OFFER : r.LAST;
    }
    return 0;
}

int CSpotTrade_Mgr::get_decimalCommodity(const std::wstring& code) {
    return windows_ && windows_->hasQueryWindow() ? windows_->decimals(code) : 2;
}

// The generated getters pass on the windows' pointers without copying, and give null when there is
// no query window.
#define SPOT_PAGE_GETTER(Type, name, call) \
    Type CSpotTrade_Mgr::name { return windows_ && windows_->hasQueryWindow() ? windows_->call : nullptr; }
SPOT_PAGE_GETTER(GoodsInfoRecord*, get_CommodityInfo(const std::wstring& code), commodityInfo(code))
SPOT_PAGE_GETTER(GoodsInfoRecordOutput*, get_AllCommodityInfo(), allCommodityInfo())
SPOT_PAGE_GETTER(const orderREC*, get_EntrustOrder(const std::int64_t& id), entrustOrder(id))
SPOT_PAGE_GETTER(const my_order_queryOutput*, get_All_Entrust(), allEntrust())
SPOT_PAGE_GETTER(queryTradeRec*, get_TradeOrder(const std::int64_t& id), tradeOrder(id))
SPOT_PAGE_GETTER(queryTradeOutput*, get_AllTradeOrder(), allTradeOrder())
SPOT_PAGE_GETTER(const InformationRecord*, get_FundInfo(), fundInfo())
#undef SPOT_PAGE_GETTER

void CSpotTrade_Mgr::showFailure(const std::wstring& text) {
    // One box at a time, and each failure of an outage (the heartbeat's
    // queries fail every few seconds, their texts may take turns) is told
    // once, until the exchange answers again.
    if (failure_open_ ||
        std::find(failures_shown_.begin(), failures_shown_.end(), text) != failures_shown_.end())
        return;
    // Text and flag are recorded before the box opens, because results may arrive while it is up
    // and lead back here. A different failure in that time is dropped without being recorded, so
    // it can still be told later.
    failures_shown_.push_back(text);
    failure_open_ = true;
    windows_->message(text);
    failure_open_ = false;
}

void CSpotTrade_Mgr::signal_CallBack(int kind) {
    if (!windows_) return;
    // The order log hears of every kind, including those the switch below ignores.
    windows_->orderLogKind(kind);
    QueryResult* store = QueryResult::instance();
    // Done before the switch, so a failure after this answer counts as a new outage and is told
    // again.
    if (exchangeAnswered(kind)) failures_shown_.clear();
    switch (kind) {
    case kNetwork: {
        ResultHeader failure;
        store->get_transport_error(failure);
        // A request that never left shows its own message; a failed exchange gets the general
        // prefix in front.
        showFailure(failure.RETCODE == spot::kRequestNotSent ? failure.MESSAGE
                                                             : spot::kExchangeFailed + failure.MESSAGE);
        break;
    }
    case kUserLogoff: {
        // With the panel hidden there are no trade windows to take down, so the result is passed
        // over.
        if (!windows_->panelVisible()) break;
        ResultHeader result;
        store->get_logoff(result);
        if (result.RETCODE != 0) {
            windows_->message(result.MESSAGE);
        } else {
            windows_->showTradeWindows(false);
            // Repainting the strip brings the login prompt back in place of the hidden windows.
            windows_->invalidate(strip_);
        }
        break;
    }
    case kFirmInfo:
    case kQueryTrade:
    case kSysTimeQuery:
    case kMyOrderQuery:
    case kHoldingQuery:
    case kMyWeekOrderQuery: windows_->updatePages(kind); break;
    case kOrderSubmit: {
        ResultHeader result;
        store->get_order(result);
        // An order that went unanswered or never left is told whatever
        // the setting: the user cannot otherwise know where it stands.
        if (result.RETCODE != 0 && (makesure_openfail > 0 || spot::isLocalResult(result.RETCODE)))
            windows_->message(result.MESSAGE);
        break;
    }
    case kOrderCancel: {
        ResultHeader result;
        store->get_cancel(result);
        // A failed cancel is shown whatever makesure_openfail says; that setting covers orders
        // only.
        if (result.RETCODE != 0) windows_->message(result.MESSAGE);
        break;
    }
    case kQueryCommodity:
        windows_->updatePages(kind);
        windows_->refillCommodities();
        break;
    default: break;
    }
}

void CSpotTrade_Mgr::show_LoginDialog() {
    if (windows_ && !spot::transport_available()) {
        windows_->message(spot::kTradingUnavailable);
        return;
    }
    // The callback keeps a raw pointer to this facade, so the windows holding it must not call it
    // once the facade is gone.
    if (windows_) windows_->showLoginDialog([this](int& result) { login_CallBack(result); });
}

void CSpotTrade_Mgr::login_CallBack(int& result) {
    // Only 1 is a successful login; any other result changes nothing.
    if (result != 1) return;
    if (windows_) windows_->showTradeWindows(true);
    request_Holding();
    CCondition_Mgr& conditions = CCondition_Mgr::instance();
    // Expired conditions go before the list is read, so they cannot raise the warning. This
    // happens even without windows.
    conditions.remove_Expired();
    std::vector<ConditionRec> pendingConditions;
    conditions.get_Conditions(1, pendingConditions);
    if (!windows_) return;
    // The warning is modal, so the announcement appears after the user has dealt with it.
    if (!pendingConditions.empty()) windows_->showConditionWarning();
    windows_->showAnnouncement();
}

void CSpotTrade_Mgr::write_iniFile() {
    if (settings_path_.empty()) return;  // never made: nothing was read, nothing to write back
    spot::OrderSettings s;
    s.default_ordernum = default_ordernum;
    s.name_ordertype = name_ordertype;
    s.makesure_open = makesure_open;
    s.makesure_openfail = makesure_openfail;
    s.close_mode = close_mode;
    spot::writeOrderSettings(s, std::filesystem::path(settings_path_));
}
