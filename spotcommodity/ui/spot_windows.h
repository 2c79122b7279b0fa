#pragma once
// The trading windows of one spot-trade pane, as the facade asks for them
// (SpotTradeWindows): the order-entry panel inside the pane's host window,
// the login dialog, message boxes and the login prompt. The query pages'
// copies of the stored results answer the facade's look-ups.
//
// installTradeWindows() makes the facade use them; the module's entry
// calls it.

#include <functional>
#include <memory>
#include <vector>

#include "facade/spot_trade_windows.h"
#include "pages/holding_lines.h"

class CSpotTrade_Mgr;
class CTrade_Block;
class CQuery_Block;
class CQvSpotLogin;
class CShowOrderLog_Dlg;
class CShowWebDialog;
namespace plat {
class Window;
}
namespace spot {
class QueryCopies;
}

namespace spot {

class SpotWindows : public SpotTradeWindows {
public:
    SpotWindows(CSpotTrade_Mgr& facade, plat::Handle host);
    ~SpotWindows() override;

    bool hasPanel() const override;
    bool hasQueryWindow() const override { return true; }
    plat::Rect panelRect() const override;
    bool panelVisible() const override;
    void showTradeWindows(bool show) override;
    void placePanel(const plat::Rect& rect) override;
    void placeQueryWindow(const plat::Rect& rect) override;
    void selectCommodity(const std::wstring& code) override;
    void refillOrderTypes() override;
    void refillCommodities() override;
    void fillOrder(const ordersubmit& order) override;
    void updatePages(int kind) override;

    void volPosition(const std::wstring& code, long& buy, long& sell) override;
    int decimals(const std::wstring& code) override;
    GoodsInfoRecord* commodityInfo(const std::wstring& code) override;
    GoodsInfoRecordOutput* allCommodityInfo() override;
    const orderREC* entrustOrder(std::int64_t id) override;
    const my_order_queryOutput* allEntrust() override;
    queryTradeRec* tradeOrder(std::int64_t id) override;
    queryTradeOutput* allTradeOrder() override;
    const InformationRecord* fundInfo() override;

    void showLoginDialog(const std::function<void(int&)>& on_result) override;
    void showAnnouncement() override;
    void showConditionWarning() override;
    // Quick reverse and close run over the holdings page's selected lines.
    bool handHoldingsToOrderLog(const plat::Rect& strip, int mode) override;
    void orderLogKind(int kind) override;
    // Starts a quick reverse (1) or close (2) over `lines`; false without lines.
    bool startQuickOrders(const std::vector<stTradeOrder>& lines, const plat::Rect& strip, int mode);

    void message(const std::wstring& text) override;
    bool confirm(const std::wstring& text) override;
    bool confirmCancel(const std::wstring& text) override;
    void drawPrompt(plat::Canvas* canvas, const plat::Rect& rect) override;
    void invalidate(const plat::Rect& rect) override;

    CTrade_Block* panel() { return panel_.get(); }
    CQuery_Block* queryWindow() { return query_.get(); }
    CQvSpotLogin* loginDialog() { return login_.get(); }
    CShowOrderLog_Dlg* orderLog() { return orderLog_.get(); }
    CShowWebDialog* announcement() { return announcement_.get(); }

private:
    CSpotTrade_Mgr& facade_;
    plat::Handle host_ = 0;
    std::unique_ptr<QueryCopies> pages_;
    std::unique_ptr<CTrade_Block> panel_;
    std::unique_ptr<CQuery_Block> query_;
    std::unique_ptr<CQvSpotLogin> login_;
    std::unique_ptr<CShowOrderLog_Dlg> orderLog_;
    std::unique_ptr<CShowWebDialog> announcement_;
};

// The windows the facade of a new pane gets from now on.
void installTradeWindows();

}  // namespace spot
