#pragma once
// Several commodities of one block side by side: a grid of 2 x 2 or 3 x 3
// small charts, all K-line or all time-share, on a page of its own. The
// first cell shows the current commodity and the others the commodities
// after it in block order; the user pages through the block, moves between
// the cells with the arrow keys, switches the chart kind and the count and
// removes commodities from a custom block. Created by class name
// "CQvMultStock_Content" (content type 13).
//
// Threads: UI thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "panelmanager/chart_content_data.h"
#include "panelmanager/content_factory.h"
#include "panelmanager/qvcontent.h"
#include "ui/menu.h"

class QvNodePanel;

class CQvMultStock_Content : public QvContent {
public:
    DECLARE_QV_CONTENT(CQvMultStock_Content)
    static constexpr int kKLine = 5;
    static constexpr int kTimeShare = 8;
    // Menu commands of the grid.
    static constexpr int ID_MULT_SWITCH_KIND = 45270;
    static constexpr int ID_MULT_SWITCH_COUNT = 45271;
    static constexpr int ID_MULT_DELETE = 45272;

    CQvMultStock_Content();
    ~CQvMultStock_Content() override;

    void Serialize(QvSerialize& archive) override;
    void SaveToMemory(QvSerialize& archive) override;
    bool Create(plat::Window* parent) override;
    void SetRect(plat::Rect r) override;
    void Paint(plat::Canvas* dc, const plat::Rect& clip) override;
    void fetchgoodsdata(link_message_info info) override;
    bool IsCanActive() override { return true; }
    void RecvLinkInfo(const link_message_info&) override {}
    int DealStandardMessage(int code, WINDOWS_MSG msg) override;
    int DealCommandMessage(int code) override;
    int DealCustomizedMessage(int code, MSG_PARAM param) override;
    link_message_info get_goods_info() override;

    void distribute_CommodityId();
    void process_ChangeStockIds(int key);
    void change_ActiveContent(int key);
    void change_Graph(int type);
    void change_GraphCount(int count);
    void create_MultGraph(int count, int type);
    QvContent* create_Content(int type);
    bool is_emptyContent(const QvContent* chart) const;
    // Custom-block edits; both answer the block id.
    void AddToSelfblock(std::uint32_t commodity);
    unsigned DelFromSelfblock() { return delete_selectCommodity(); }
    unsigned delete_selectCommodity();
    // The grid's right-button menu as it is shown now.
    plat::Menu build_Menu() const;
    void set_TimeMenuChecked(plat::Menu& menu) const;

    QvNodePanel* panel() const { return panel_.get(); }
    CMultStock_SerializeData* properties() const { return props_.get(); }
    // The charts in leaf order.
    std::vector<QvContent*> charts() const;
    QvContent* active_Chart() const;
    int first_Index() const { return first_; }
    std::uint32_t current_Goods() const { return goods.goods_id; }
    const std::vector<std::uint32_t>& block_List() const { return list_; }

private:
    // A self-made K-line chart's period (day for any other chart).
    static int period_Of(QvContent* chart);
    bool is_KLine(const QvContent* chart) const;
    void RButtonUp();
    void double_Click(int code, const WINDOWS_MSG& msg, int& answer);
    void draw_ActiveBorder(plat::Canvas& dc);
    void take_Period(QvContent* chart);

    bool built_ = false;
    int first_ = -1;
    int period_ = 1;
    std::vector<std::uint32_t> list_;
    std::vector<QvContent*> empties_;  // not owned: the panel owns the charts
    std::unique_ptr<QvNodePanel> panel_;
    std::unique_ptr<CMultStock_SerializeData> props_;
};
