#pragma once
// The query window's two fixed sheets: "资金信息" (CQuery_Fund, the
// account's funds) and "商品信息" (CQuery_Commodity, the trading parameters
// of the commodity chosen in its box). Cells come from pages/query_rows.h.

#include <string>

#include "ui/query_page.h"

class CQuery_Fund : public spot::QueryPage {
public:
    using QueryPage::QueryPage;
    void refresh(int kind) override;
    void pageShown() override {}
    plat::ListView& list() { return list_; }

protected:
    void build(plat::Size size) override;
    void layout(plat::Size size) override;
    plat::LResult notify(int id, plat::NotifyHeader& header) override;

private:
    plat::ListView list_;
};

class CQuery_Commodity : public spot::QueryPage {
public:
    using QueryPage::QueryPage;
    void refresh(int kind) override;
    void pageShown() override {}
    plat::ListView& list() { return list_; }
    plat::ComboBox& commodityBox() { return commodity_; }
    // The display code of the commodity shown; empty for none.
    const std::wstring& current() const { return current_; }

protected:
    void build(plat::Size size) override;
    void layout(plat::Size size) override;
    void command(int id, int code) override;
    plat::LResult notify(int id, plat::NotifyHeader& header) override;

private:
    void refill();
    plat::ListView list_;
    plat::ComboBox commodity_;
    std::wstring current_;
};
