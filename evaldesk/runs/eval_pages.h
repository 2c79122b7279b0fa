#pragma once
// The back-test wizard's pages: the entry condition (the formula chooser's
// page form), the entry rules (shown only), the trading manner, the exit
// and stop rules and the market model with the commodities under test, and
// the commodity chooser the last page opens. Pages 1 to 4 edit the
// wizard's option record through a pointer; Apply stores what the user set
// and answers false (after telling why) when a value is out of range.
//
// Threads: UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "evaldesk/sel_formula_exp_dlg.h"
#include "evaldesk/stacked_dialog.h"
#include "quantcore/store/backtest/trade_records.h"

class CStkTreeWnd;

class CEval_SelFormulaDlg : public CSelFormulaExpDlg {
public:
    CEval_SelFormulaDlg();

protected:
    bool OnInitDialog() override;
};

class CEval_JCTJ : public CStackedPage {
public:
    explicit CEval_JCTJ(_stEvaluate_Option* option);
    // Shows the first condition's text of the entry condition.
    void ShowCondition(const select_stock_combine_condition* condition);
    void OnSelchangeBuyMode();
    void OnSelchangeRepeatMode();

protected:
    bool OnInitDialog() override;
    std::unique_ptr<plat::Control> CreateNativeItem(int id) override;

private:
    _stEvaluate_Option* m_pOption;
};

class CEval_JYFS : public CStackedPage {
public:
    explicit CEval_JYFS(_stEvaluate_Option* option);
    bool Apply();
    void OnDirectionClicked(bool oneWay);
    void OnTestSideClicked(bool longSide);
    void OnFeeBasisClicked(int basis);

protected:
    bool OnInitDialog() override;

private:
    void OnRadio(ui::CEventObject* sender, ui::CTalvorArgs&);
    _stEvaluate_Option* m_pOption;
};

class CEval_PCTJ : public CStackedPage {
public:
    explicit CEval_PCTJ(_stEvaluate_Option* option);
    bool Apply();

protected:
    bool OnInitDialog() override;

private:
    _stEvaluate_Option* m_pOption;
};

class CEval_SCMX : public CStackedPage {
public:
    explicit CEval_SCMX(_stEvaluate_Option* option);
    bool Apply();
    void OnBtnAdd();
    void OnBtnDelete();
    // Appends the ids the list does not hold yet, in their order.
    void AddCommodities(const std::vector<std::uint32_t>& ids);
    const std::vector<std::uint32_t>& Commodities() const { return m_vecIds; }
    // Runs the commodity chooser; a host or a test may run it otherwise.
    std::function<int(CFormulaDialogBase&)> m_runDialog;

protected:
    bool OnInitDialog() override;

private:
    void OnClick(ui::CEventObject* sender, ui::CTalvorArgs&);
    void FillList();
    _stEvaluate_Option* m_pOption;
    std::vector<std::uint32_t> m_vecIds;
};

class CEval_SelStockDlg : public CFormulaDialogBase {
public:
    explicit CEval_SelStockDlg(plat::Window* parent = nullptr);
    ~CEval_SelStockDlg() override;
    std::vector<std::uint32_t> m_vecChosen;
    CStkTreeWnd& BlockTree() { return *m_pTree; }
    void OnBtnOK();
    plat::LResult handleMessage(plat::Message& m) override;

protected:
    bool OnInitDialog() override;

private:
    void OnBlockChanged();
    void OnClick(ui::CEventObject* sender, ui::CTalvorArgs&);
    std::unique_ptr<CStkTreeWnd> m_pTree;
    std::vector<std::uint32_t> m_vecListed;
};
