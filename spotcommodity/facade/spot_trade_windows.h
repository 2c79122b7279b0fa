#pragma once
// SpotTradeWindows: what the trading facade asks of its windows (order
// panel, query window and its pages, login, announcement, order-log and
// warning dialogs, message boxes). The window library installs a factory
// with CSpotTrade_Mgr::set_windows_factory; without one a facade has no
// windows: it asks nothing, shows nothing and every getter gives its
// fallback. Every member runs on the user-interface thread.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/types.h"
#include "protocol/spot_records.h"

namespace plat {
class Canvas;
}

class SpotTradeWindows {
public:
    virtual ~SpotTradeWindows() = default;

    // ---- Order panel and query window --------------------------------------
    virtual bool hasPanel() const { return false; }
    virtual bool hasQueryWindow() const { return false; }
    // The panel's window rectangle (its width and height are used).
    virtual plat::Rect panelRect() const { return {}; }
    virtual bool panelVisible() const { return false; }
    // Shows (when hidden) or hides the panel and the query window.
    virtual void showTradeWindows(bool) {}
    virtual void placePanel(const plat::Rect&) {}
    virtual void placeQueryWindow(const plat::Rect&) {}
    virtual void selectCommodity(const std::wstring&) {}
    virtual void refillOrderTypes() {}
    virtual void refillCommodities() {}
    virtual void fillOrder(const ordersubmit&) {}
    // The query pages of a result kind (500: every page) refill themselves.
    virtual void updatePages(int) {}

    // ---- What the query pages hold (null or the fallback without them) ----
    virtual void volPosition(const std::wstring&, long&, long&) {}
    virtual int decimals(const std::wstring&) { return 2; }
    virtual GoodsInfoRecord* commodityInfo(const std::wstring&) { return nullptr; }
    virtual GoodsInfoRecordOutput* allCommodityInfo() { return nullptr; }
    virtual const orderREC* entrustOrder(std::int64_t) { return nullptr; }
    virtual const my_order_queryOutput* allEntrust() { return nullptr; }
    virtual queryTradeRec* tradeOrder(std::int64_t) { return nullptr; }
    virtual queryTradeOutput* allTradeOrder() { return nullptr; }
    virtual const InformationRecord* fundInfo() { return nullptr; }

    // ---- Dialogs -------------------------------------------------------------
    // Shows the login dialog (made on first use) without activating it; it
    // calls `on_result` with its login result.
    virtual void showLoginDialog(const std::function<void(int&)>& /*on_result*/) {}
    virtual void showAnnouncement() {}
    // The modal warning over pending conditional orders.
    virtual void showConditionWarning() {}
    // Hands the selected holdings to the order-log dialog (mode 1 reverse,
    // 2 close) placed over `strip`; false when none is selected.
    virtual bool handHoldingsToOrderLog(const plat::Rect&, int) { return false; }
    virtual void orderLogKind(int) {}

    // ---- Boxes and drawing ---------------------------------------------------
    virtual void message(const std::wstring&) {}
    // OK/Cancel question; true for OK.
    virtual bool confirm(const std::wstring&) { return false; }
    // Yes/No question with the exclamation icon; true for Yes.
    virtual bool confirmCancel(const std::wstring&) { return false; }
    // "现货交易，请先登录 >>" in the prompt rectangle.
    virtual void drawPrompt(plat::Canvas*, const plat::Rect&) {}
    virtual void invalidate(const plat::Rect&) {}
};
