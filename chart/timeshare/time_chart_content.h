#pragma once
// The pane content of the time-share (minute) chart of one commodity: title
// line, main time-share block with up to three overlays, up to two indicator
// sub-charts and the time axis; in its large form also the tab strip, the
// "叠加" and "画线" buttons and a row of buttons of the overlaid commodities.
// Created by class name "CTimeChartContent".
//
// Threads: UI thread only; data arrives as relayed window messages.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "button_group.h"
#include "button_strip.h"
#include "chart/chart_ids.h"
#include "chart_content_data.h"
#include "panel_codes.h"
#include "panelmanager/content_factory.h"
#include "panelmanager/qvcontent.h"
#include "qv_button.h"
#include "qv_topic.h"
#include "time_chart_block.h"
#include "time_chart_x_coordinate.h"
#include "time_sub_block.h"
#include "ui/menu.h"
#include "view_messages.h"

class QvWindowTip;
class QvHtmlDialog;
class CSelectGoodsDlg;
class CMinuteTimeLuaInterface;

// Menu command ids of the content.
enum eTimeMenuId : int {
    ID_TIME_KLINE = ID_OPEN_STOCK,
    ID_TIME_F10 = ID_COMPANY_INFO,
    ID_TIME_DAYS_FIRST = 45139,  // 45139 .. 45148: 1 .. 10 days
    ID_TIME_DAYS_LAST = 45148,
    ID_TIME_DELETE_OVERLAYS = chart::kCmdRemoveOverlays,
};
inline constexpr std::uint32_t UM_ADDSUBCHART = 45419;

// What the share dialog answered: OK or cancel, share or keep a local copy,
// and the address of the uploaded picture.
struct stShareChoice {
    bool ok = false;
    bool share = false;
    std::string uploaded;
};

class CTimeChartContent : public QvContent {
public:
    DECLARE_QV_CONTENT(CTimeChartContent)
    CTimeChartContent();
    ~CTimeChartContent() override;

    void Serialize(QvSerialize& archive) override;
    void SaveToMemory(QvSerialize& archive) override;
    bool Create(plat::Window* parent) override;
    void SetRect(plat::Rect r) override;
    void Paint(plat::Canvas* dc, const plat::Rect& clip) override;
    void fetchgoodsdata(link_message_info info) override;
    bool IsCanActive() override { return true; }
    void RecvLinkInfo(const link_message_info& info) override;
    void clearData() override;
    int DealStandardMessage(int code, WINDOWS_MSG msg) override;
    int DealCommandMessage(int code) override;
    int DealCustomizedMessage(int code, MSG_PARAM param) override;

    void setgoodsid(const link_message_info& info);
    void get_data();
    void serialize_addedStock();
    void GetXYAxisWidthHeight(int& axis_height, int& left_width, int& right_width) const;
    void change_date(int days, std::int64_t start);
    void set_close_price(std::int64_t price);
    std::shared_ptr<stCommodity> get_currentCommodity() const;
    void set_add_type(int type);
    void create_new_stock(std::uint32_t id, const char* name);
    void show_add_error(const std::wstring& text);
    void addSubChart(const std::wstring& name);
    void deleteSubChart(const std::wstring& name);
    bool close_Block(const plat::Point& p);
    bool isptonborder(const plat::Point& p) const;
    // The chart as a picture (545 x 396 JPEG), offered to share or save.
    void Photograph();
    // The share dialog step of Photograph (the program's dialog by default)
    // and the step that shows the share page (the content's page dialog by
    // default); null puts the default back.
    using ShareStep = std::function<stShareChoice(const std::string& picture)>;
    using SharePageStep = std::function<void(const std::wstring& url)>;
    static void set_ShareStep(ShareStep step);
    static void set_SharePageStep(SharePageStep step);
    // The share page of an uploaded picture.
    static std::wstring share_PageUrl(const std::string& uploaded);
    const std::wstring& last_Share_Url() const { return last_share_url_; }
    // The context menu as a right click shows it now.
    plat::Menu build_Menu();
    int processmenu(int id);

    CTimeChartBlock* get_ptrTimeChartBlock() const { return block_.get(); }
    bool isHaveSubChart() const { return !subs_.empty(); }
    const std::deque<std::unique_ptr<CTimeSubBlock>>& sub_Charts() const { return subs_; }
    CTimeSerializeData* GetSerializaPtr() const { return props_.get(); }
    CQvTopic* topic() const { return topic_.get(); }
    CQvButton_Component* tabs() const { return tabs_.get(); }
    CQvButtonGroup* overlay_Row() const { return row_.get(); }
    const CQvButton& overlay_Button() const { return add_button_; }
    CSelectGoodsDlg* overlay_Picker() const { return picker_.get(); }
    const CQvButton& drawing_Button() const { return draw_button_; }
    CTimeChartXCoordinateMgr<CTimeChartData>* time_Axis() const { return axis_.get(); }
    CMinuteTimeLuaInterface* lua() const { return lua_.get(); }
    QvWindowTip* message_Tip() const { return tip_.get(); }
    const std::wstring& last_Tip() const { return last_tip_; }
    std::uint32_t current_Goods() const { return goods.goods_id; }
    bool data_Shown() const { return data_shown_; }

private:
    void setrectbyself(const plat::Rect& r);
    void paintcontent(plat::Canvas* dc, const plat::Rect& r);
    // The whole pane, its ground and border included, in page coordinates.
    void paint_Pane(plat::Canvas& dc);
    void create_Tabs();
    void add_OverlayButton(std::uint32_t id, const std::wstring& name);
    void remove_Overlay(std::uint32_t id);
    void recolour_Buttons();
    void set_Days(int days, bool clear);
    void insert_SelfBlock(std::uint32_t group, std::uint32_t goods, const std::wstring& name);
    void process_btn_grp_opt(int id, int part);
    void process_select_stock(int id, const std::string& code, const std::string& name, int kind);
    void DeleteSelectedStockGraph();
    void show_Tip(const std::wstring& text, int icon);
    bool LButtonDown(const plat::Point& p);
    bool LButtonUp(const plat::Point& p);
    bool LButtonDblClk(const plat::Point& p);
    bool MouseMove(const plat::Point& p);
    bool RButtonUp(const plat::Point& p);
    bool KeyDown(int key);
    bool KeyUp(int key);
    // The blocks in turn: the main block, then the sub-charts until one takes it.
    int offer_Blocks(int code, const WINDOWS_MSG& msg);
    std::vector<stBlock> user_Groups() const;

    std::unique_ptr<CTimeChartBlock> block_;
    std::deque<std::unique_ptr<CTimeSubBlock>> subs_;
    std::unique_ptr<CTimeChartXCoordinateMgr<CTimeChartData>> axis_;
    bool divider_drag_ = false;
    bool data_shown_ = true;
    std::unique_ptr<CTimeSerializeData> props_;
    std::unique_ptr<CQvTopic> topic_;
    std::unique_ptr<QvWindowTip> tip_;
    std::unique_ptr<QvWindowTip> hover_tip_;
    std::unique_ptr<CMinuteTimeLuaInterface> lua_;
    std::unique_ptr<CQvButton_Component> tabs_;
    CQvButton add_button_;
    CQvButton draw_button_;
    std::unique_ptr<CQvButtonGroup> row_;
    std::unique_ptr<CSelectGoodsDlg> picker_;
    std::wstring last_tip_;
    std::wstring last_share_url_;
    std::unique_ptr<QvHtmlDialog> share_page_;
    plat::Rect main_rect_;
};
