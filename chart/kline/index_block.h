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
    std::wstring get_BlockName() const override;

    CSelf_GraphCore* graph() const { return graph_.get(); }
    CY_SelfCoordinate<CSelfGraph_Data>* value_axis() const { return axis_.get(); }
    bool grid = true;

private:
    std::unique_ptr<CSelf_GraphCore> graph_;
    std::unique_ptr<CY_SelfCoordinate<CSelfGraph_Data>> axis_;
};
