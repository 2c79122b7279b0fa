#pragma once
// The signal strip under the main K-line graph: a badge under every bar
// where the block's condition formula selects ("选") or its trading system
// buys ("买") or sells ("卖"), with a dotted line up to the mark.
//
// Threads: UI thread only. The graphs are the block's, not owned.

#include <array>
#include <memory>
#include <vector>

#include "ui/canvas.h"
#include "ui/image.h"

class CSelf_GraphCore;

class CSignal_Area {
public:
    CSignal_Area();
    virtual ~CSignal_Area() = default;

    // Takes the block's last condition-formula and trading-system graphs.
    void assign_Graphs(const std::vector<std::unique_ptr<CSelf_GraphCore>>& graphs);
    // Forgets a graph the block is about to delete.
    void forget(const CSelf_GraphCore* graph);
    void paint(plat::Canvas& dc);
    void draw_Marks(plat::Canvas& dc, const CSelf_GraphCore* graph, int kind);

    plat::Rect rect;
    const CSelf_GraphCore* selection_graph = nullptr;
    const CSelf_GraphCore* trading_graph = nullptr;

private:
    // Sell, buy and select badges, read once per process.
    static const std::array<plat::Image, 3>& pictures();
};
