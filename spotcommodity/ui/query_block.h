#pragma once
// CQuery_Block: the tabbed query window left of the order panel: eight
// page tabs and a strip of four command icons (broadcast messages,
// settings, log off, quick reverse) with their tips. The pages show the
// pane's copies of the stored results (QueryCopies), which also answer the
// facade's look-ups, and the conditional orders of the store.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls/tab_strip.h"
#include "platform/ui/image.h"
#include "platform/ui/window.h"

class CSpotTrade_Mgr;
class CCondition_Mgr;
class CSpot_Entrust;
class CQuery_Entrust;
class CQuery_Trade;
class CQuery_Fund;
class CQuery_Commodity;
class CQuery_TradeOrder;
class CConditionsDlg;
class CTriggered_Condition;
namespace spot {
class QvWindowTip;
class QueryCopies;
class QueryPage;
struct stTradeOrder;
}

namespace spot {
// The icon under `point` (window client coordinates) for an icon area
// `area` and a strip `strip_width` wide: 0-3, or -1.
int iconAt(plat::Point point, const plat::Rect& area, int strip_width);
// The icon area for the window's client rectangle and width: the last third
// of the tab row, 20 pixels high.
plat::Rect iconArea(const plat::Rect& client, int width);
}  // namespace spot

class CQuery_Block : public plat::Window {
public:
    // Pages show `copies` and the conditional orders of `store`; both
    // outlive the window.
    CQuery_Block(spot::QueryCopies& copies, CCondition_Mgr& store);
    ~CQuery_Block() override;

    static constexpr int kTabCount = 8;
    static const wchar_t* tabLabel(int index);
    static const wchar_t* iconTip(int index);

    bool create_Dialog(plat::Window& parent);
    void set_Rect(const plat::Rect& rect);
    void set_ptrSpotTradeMgr(CSpotTrade_Mgr* facade);
    void update_Data(int kind);
    bool has_todayOrder(std::int64_t&) const { return false; }
    void get_selectedHolding(std::vector<spot::stTradeOrder>& out) const;

    void change_currentPage(int index);
    void do_command(int index);
    bool reverse_Order();

    plat::TabStrip& tabs() { return tabs_; }
    int currentPage() const { return current_; }
    spot::QueryPage* page(int index) const;
    CSpot_Entrust& entrustPage() const { return *entrust_; }
    CQuery_Entrust& orderPage() const { return *orders_; }
    CQuery_Trade& tradePage() const { return *trades_; }
    CQuery_TradeOrder& holdingPage() const { return *holdings_; }
    CQuery_Fund& fundPage() const { return *fund_; }
    CQuery_Commodity& commodityPage() const { return *commodity_; }
    CConditionsDlg& conditionPage() const { return *conditions_; }
    CTriggered_Condition& triggeredPage() const { return *triggered_; }
    const std::vector<std::wstring>& broadcasts() const { return broadcasts_; }
    int hoveredIcon() const { return hovered_; }
    spot::QvWindowTip* tip() { return tip_.get(); }
    plat::Rect iconRect() const { return iconArea_; }
    int stripWidth() const { return size_.isNull() ? 0 : size_.width(); }

    plat::LResult handleMessage(plat::Message& m) override;

private:
    void paint();
    void onMouseMove(plat::Point point);
    void createPages();
    plat::Rect pageRect() const;

    spot::QueryCopies& copies_;
    CCondition_Mgr& store_;
    CSpotTrade_Mgr* facade_ = nullptr;
    std::unique_ptr<CSpot_Entrust> entrust_;
    std::unique_ptr<CQuery_Entrust> orders_;
    std::unique_ptr<CQuery_Trade> trades_;
    std::unique_ptr<CQuery_Fund> fund_;
    std::unique_ptr<CQuery_Commodity> commodity_;
    std::unique_ptr<CQuery_TradeOrder> holdings_;
    std::unique_ptr<CConditionsDlg> conditions_;
    std::unique_ptr<CTriggered_Condition> triggered_;
    class IconArea;
    plat::TabStrip tabs_;
    std::unique_ptr<IconArea> icons_;
    plat::Rect iconArea_;
    plat::Image size_, strip_;
    int hovered_ = -1;
    int current_ = 0;
    std::vector<std::wstring> broadcasts_;
    std::unique_ptr<spot::QvWindowTip> tip_;
};
