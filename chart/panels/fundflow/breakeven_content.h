#pragma once
// The page content "资金流向": the fund flow of the page's current goods.
// It holds one graph, the fund-flow graph from the start or the breakeven
// graph after change_Graph(11), with a one-button strip ("资金流向") under
// it, and routes the goods, layout, painting, clicks and the arrival
// message 45432 to the graph.
//
// Threads: UI thread only.

#include <memory>

#include "panelmanager/content_factory.h"
#include "panelmanager/qvcontent.h"

class CBreakeven_Graph;
class CQvButton_Component;
class CBreakeven_SerializeData;

class CBreakeven_Content : public QvContent {
public:
    DECLARE_QV_CONTENT(CBreakeven_Content)
    CBreakeven_Content();
    ~CBreakeven_Content() override;

    void Serialize(QvSerialize& archive) override;
    bool Create(plat::Window* parent) override;
    void SetRect(plat::Rect r) override;
    void Paint(plat::Canvas* dc, const plat::Rect& clip) override;
    void fetchgoodsdata(link_message_info info) override;
    void RecvLinkInfo(const link_message_info& info) override;
    int GetFixedWidth() override { return 340; }
    int DealStandardMessage(int code, WINDOWS_MSG msg) override;
    int DealCommandMessage(int) override { return -1; }
    int DealCustomizedMessage(int code, MSG_PARAM param) override;

    // The current graph's type: 11 breakeven, 12 fund flow.
    int get_ContentType() const;
    void set_StockId(unsigned id);
    void fetch_Data(unsigned id);
    // Switches to the breakeven (11) or fund-flow (12) graph.
    void change_Graph(int type);

    CBreakeven_Graph* graph() const { return graph_.get(); }
    CQvButton_Component* strip() const { return strip_.get(); }
    const plat::Rect& graph_Frame() const { return frame_; }

private:
    void set_ContentRect(const plat::Rect& r);
    void Paint_Content(plat::Canvas& dc);
    static void draw_Frame(plat::Canvas& dc, const plat::Rect& r, plat::Color colour);

    std::unique_ptr<CBreakeven_Graph> graph_;
    std::unique_ptr<CQvButton_Component> strip_;
    plat::Rect frame_;
    std::unique_ptr<CBreakeven_SerializeData> props_;
};
