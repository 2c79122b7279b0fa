#pragma once
// A pane of the K-line chart showing the shareholder analysis (graph name
// "Control_Stock") or the financial analysis (any other name) of the
// K-line's goods. It owns one graph: a financial data object over the
// K-line data and the view that draws it. The K-line content inserts,
// switches and removes it (commands 45450 and 45451) and gives it the goods;
// a document is fetched once per goods and graph name.
//
// Threads: UI thread only.

#include <memory>
#include <string>

#include <boost/signals2/connection.hpp>

#include "basic_block.h"

class CFinancial_Data;
class CGraphBasicData;
class CHolderAnalysis_View;

inline constexpr const wchar_t* kControlStockGraph = L"Control_Stock";
inline constexpr const wchar_t* kFinancialAnalysisGraph = L"Financial_Analysis";

// The data object and its view, made together for a graph name.
struct stFinanceGraph {
    stFinanceGraph(plat::Window* host, CGraphBasicData* source, const std::wstring& name);
    ~stFinanceGraph();
    void set_StockId(int id);
    void set_Rect(const plat::Rect& r);

    int stock_id = 0;
    plat::Rect rect;
    std::unique_ptr<CFinancial_Data> data;
    std::unique_ptr<CHolderAnalysis_View> view;
};

class CFinancial_Block : public CBasic_Block {
public:
    CFinancial_Block();
    ~CFinancial_Block() override;

    // Nothing without a host window.
    void create_Graph(plat::Window* host, CGraphBasicData* source, const std::wstring& name);
    // Rebuilds the graph for another name, keeping its rectangle, and
    // fetches the new document for the block's goods.
    void change_Graph(const std::wstring& name);
    void on_DataLoaded(bool reload);
    // Fetches the graph's document: shareholders for "Control_Stock", else finance.
    bool fetch();

    void Paint(plat::Canvas& dc, const plat::Rect& update) override;
    void set_Rect(const plat::Rect& rect) override;
    int DealCustomizedMessage(int message, std::intptr_t wparam, std::intptr_t lparam) override;
    int DealStandardMessage(int code, const WINDOWS_MSG& msg) override;
    void set_StockId(int id) override;
    std::wstring get_BlockName() const override { return name_; }

    stFinanceGraph* graph() const { return graph_.get(); }

private:
    void build_Graph(const std::wstring& name);

    std::wstring name_;
    CGraphBasicData* source_ = nullptr;
    std::unique_ptr<stFinanceGraph> graph_;
    boost::signals2::scoped_connection load_connection_;
};

// Makes the K-line content's analysis panes from this module (registered at
// library load under the block class name "CFinancial_Block").
void register_FinancialPanes();
