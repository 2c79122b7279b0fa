#pragma once
// The query window's order pages: "委托" (CSpot_Entrust: working orders
// above, the day's fills below), "查委托" (CQuery_Entrust: the day's orders
// with filters, tick boxes and multi-cancel) and "查成交" (CQuery_Trade: the
// day's trades with filters). Rows and cells come from pages/query_rows.h;
// the copies they show are the pane's QueryCopies.

#include <vector>

#include "pages/query_rows.h"
#include "ui/query_page.h"

class CSpot_Entrust : public spot::QueryPage {
public:
    using QueryPage::QueryPage;
    void refresh(int kind) override;
    void setFacade(CSpotTrade_Mgr* facade) override;
    void refresh_Lists();
    void update_columnTitles();

    plat::ListView& workingList() { return working_; }
    plat::ListView& fillList() { return fills_; }
    const spot::EntrustLists& rows() const { return rows_; }

protected:
    void build(plat::Size size) override;
    void layout(plat::Size size) override;
    plat::LResult notify(int id, plat::NotifyHeader& header) override;

private:
    plat::ListView working_, fills_;
    spot::EntrustLists rows_;
};

class CQuery_Entrust : public spot::QueryPage {
public:
    using QueryPage::QueryPage;
    void refresh(int kind) override;
    void setFacade(CSpotTrade_Mgr* facade) override;
    void retitle();
    // Rebuilds the rows with the filters the controls show; the ticks stay
    // on their row positions.
    void rebuild();

    plat::ListView& list() { return list_; }
    plat::ComboBox& commodityBox() { return commodity_; }
    plat::ComboBox& buySellBox() { return buySell_; }
    plat::Button& allRadio() { return all_; }
    plat::Button& cancellableRadio() { return cancellable_; }
    plat::Button& tickAllButton() { return tickAll_; }
    plat::Button& cancelButton() { return cancel_; }
    const std::vector<orderREC>& rows() const { return rows_; }

protected:
    void build(plat::Size size) override;
    void layout(plat::Size size) override;
    void command(int id, int code) override;
    plat::LResult notify(int id, plat::NotifyHeader& header) override;

private:
    void filtersChanged();
    plat::ListView list_;
    plat::ComboBox commodity_, buySell_;
    plat::Button all_, cancellable_, tickAll_, cancel_;
    std::vector<orderREC> rows_;
};

class CQuery_Trade : public spot::QueryPage {
public:
    using QueryPage::QueryPage;
    void refresh(int kind) override;
    void setFacade(CSpotTrade_Mgr* facade) override;
    void retitle();
    void rebuild();

    plat::ListView& list() { return list_; }
    plat::ComboBox& commodityBox() { return commodity_; }
    plat::ComboBox& buySellBox() { return buySell_; }
    plat::Button& radio(int index) { return index == 0 ? all_ : index == 1 ? opening_ : closing_; }
    const std::vector<queryTradeRec>& rows() const { return rows_; }

protected:
    void build(plat::Size size) override;
    void layout(plat::Size size) override;
    void command(int id, int code) override;
    plat::LResult notify(int id, plat::NotifyHeader& header) override;

private:
    int settleFilter() const;
    plat::ListView list_;
    plat::ComboBox commodity_, buySell_;
    plat::Button all_, opening_, closing_;
    std::vector<queryTradeRec> rows_;
};
