#pragma once
// An indicator sub-graph block below the K-line block: one indicator over
// the main K-line data with its legend and its own value axis.
//
// Threads: UI thread only. The source data is the K-line block's; it must
// outlive this block.

#include <memory>
#include <string>

#include "basic_block.h"
#include "graphs.h"
#include "self_coordinate.h"

class CIndex_Block : public CBasic_Block {
public:
    CIndex_Block();
    ~CIndex_Block() override;

    void create_Graph(plat::Window* host, CK_Data* source, const std::wstring& name);
    void Paint(plat::Canvas& dc, const plat::Rect& update) override;
    void set_Rect(const plat::Rect& rect) override;
    void update_Graphs() override;
    // Destroys the indicator's visible hover tip.
    void hide_Tips() override;
    std::wstring get_BlockName() const override;
    // 45110 toggles the cross-hair; 45150..45152 open the indicator's
    // dialogs; 45258 toggles it in the favourites. Answers -1: the content
    // goes on with its own handling.
    int DealCommandMessage(int id) override;
    // 45302 changes the indicator (lParam the name, wParam the parameters),
    // 45422 recomputes it. Answers 0 for every message.
    int DealCustomizedMessage(int message, std::intptr_t wparam, std::intptr_t lparam) override;
    int DealStandardMessage(int id, const WINDOWS_MSG& msg) override;
    // A new indicator in the block: formula, range, axis name, legend.
    void change_Indicator(const std::wstring& name);
    bool key_held = false;

    CSelf_GraphCore* graph() const { return graph_.get(); }
    CY_SelfCoordinate<CSelfGraph_Data>* value_axis() const { return axis_.get(); }
    bool grid = true;

private:
    // With the cross-hair on the indicator follows the cursor bar; without
    // it the legend's hover, then the hover tip of the line value.
    bool on_MouseMove(int x, int y);
    bool on_KeyDown(int key);

    std::unique_ptr<CSelf_GraphCore> graph_;
    std::unique_ptr<CY_SelfCoordinate<CSelfGraph_Data>> axis_;
};
