#pragma once
// The K-line pane content of one commodity. From top to bottom: an optional
// title line, the top row of the indicator menu, the main K-line block (with
// up to three overlaid commodities and their button row at its top right),
// up to eight indicator panes, the date axis, and the bottom row of the
// indicator menu. Created by class name "CK_Content" (kind 5).
//
// The class is spread over several sources, one job each:
//   k_content.cpp            creation, layout, painting, panes, commodity
//                            and period, saving, analysis panes
//   k_content_input.cpp      standard, command and customised messages, keys
//   k_content_menus.cpp      the right-button menu
//   k_content_overlays.cpp   overlaid commodities and their button row
//   k_content_indicators.cpp formulas, cloud index groups, the indicator-menu
//                            bridge (the kmenu_* operations)
//   k_content_groups.cpp     adding the commodity to the user's groups
//   k_content_share.cpp      the screenshot and the automatic signal share
//
// Threads: UI thread only; data arrives as window messages relayed by the
// panel.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "button_group.h"
#include "chart/chart_ids.h"
#include "chart/contents/indicator_menu/menu_host.h"
#include "chart/core/k_data.h"
#include "chart/core/x_coordinate.h"
#include "chart/kline/index_block.h"
#include "chart/kline/kline_block.h"
#include "chart_messages.h"
#include "feedgate/api/commodity_records.h"
#include "panel_codes.h"
#include "panelmanager/chart_content_data.h"
#include "panelmanager/content_factory.h"
#include "panelmanager/qvcontent.h"
#include "qv_topic.h"
#include "ui/menu.h"
#include "view_messages.h"

class QvWindowTip;
class QvHtmlDialog;
class CSelectGoodsDlg;
class CQvMenu_Component;
struct KAutoShareWait;

// Private message and command numbers of the K-line content.
namespace kcontent {
inline constexpr int UM_GRAPHINSPECT = chart::kCmdGraphInspect;
inline constexpr std::uint32_t kFirstSelfBlock = 0xFFFD0001u;
inline constexpr int kMaxPanes = 8;
}  // namespace kcontent

// The two analysis panes ("Control_Stock", "Financial_Analysis") come from
// the fundamentals module, which registers a maker under the block class
// name "CFinancial_Block". Without one, analysis pane names make no pane.
struct KAnalysisPaneMaker {
    // A new pane showing `view` over the main data, created on the host.
    std::function<std::unique_ptr<CBasic_Block>(plat::Window* host, CK_Data* data, const std::wstring& view)> create;
    // Switches an existing analysis pane to the other view.
    std::function<void(CBasic_Block& pane, const std::wstring& view)> switch_View;
};
void register_KAnalysisPaneMaker(const std::string& class_name, KAnalysisPaneMaker maker);
const KAnalysisPaneMaker* find_KAnalysisPaneMaker(const std::string& class_name);

// What the share dialog answered: OK or cancel, share or keep a local copy,
// and the address of the uploaded picture.
struct stKShareChoice {
    bool ok = false;
    bool share = false;
    std::string uploaded;
};

class CK_Content : public QvContent, public CKMenuHost {
public:
    DECLARE_QV_CONTENT(CK_Content)
    explicit CK_Content(int kind = 5);
    ~CK_Content() override;

    void Serialize(QvSerialize& archive) override;
    void SaveToMemory(QvSerialize& archive) override;
    bool Create(plat::Window* parent) override;
    void SetRect(plat::Rect r) override;
    void Paint(plat::Canvas* dc, const plat::Rect& clip) override;
    void fetchgoodsdata(link_message_info info) override;
    void ReSetFocus(bool focus) override;
    bool IsCanActive() override { return true; }
    void RecvLinkInfo(const link_message_info& info) override;
    void clearData() override;
    int DealStandardMessage(int code, WINDOWS_MSG msg) override;
    int DealCommandMessage(int code) override;
    int DealCustomizedMessage(int code, MSG_PARAM param) override;
    // The kind number of the main graph; -1 without one.
    virtual int get_ContentType() const;

    // Panes: a count of 0..8 indicator panes, or one formula pane inserted
    // after the selected one.
    void add_Block(unsigned count);
    void add_Block(const std::wstring& name, const std::wstring& group);

    // What the indicator menu reads of its host.
    int menu_ContentType() const override { return contentType; }
    std::uint32_t menu_Commodity() const override;
    int menu_PaneCount() const override { return static_cast<int>(panes_.size()); }
    std::wstring menu_IndexGroupName() const override { return group_name_; }
    int menu_Period() const override { return get_timeUnit(); }
    int menu_ExRights() const override { return static_cast<int>(get_typeDivided()); }
    bool menu_RatingShown() const override { return is_OrgRating(); }
    int menu_DrawToolType() const override { return drawline_type_; }
    // The index groups of the commodity arrived: automatic group switching.
    void menu_GroupsLoaded() override;

    int get_timeUnit() const;
    eDividedInfo_T get_typeDivided() const;
    unsigned get_sizeIndexBlock() const { return static_cast<unsigned>(panes_.size()); }
    std::wstring get_idIndex(bool main) const override;
    std::shared_ptr<stCommodity> get_currentCommodity() const;
    int is_AnalysisControlStock() const override;
    int is_AnalysisFinancial() const override;
    bool is_AnalysisHoldStock() const;
    bool is_OrgRating() const;
    CK_SerializeData* GetSerializaPtr() const { return props_.get(); }
    const std::wstring& get_groupName() const { return group_name_; }
    int get_drawline_type() const { return drawline_type_; }

    // Indicators and index groups (k_content_indicators.cpp).
    bool is_mainIndex(const std::wstring& name) const;
    bool is_AutoChangeGroup() const;
    // The index-group association document of the current commodity (UTF-8
    // JSON); empty on failure or without a commodity.
    std::string get_associateGroupName() const;
    void signalApplyFormula(const std::wstring& name);
    void signalUpdateFormula(int flags, const std::wstring& name, const std::wstring& other);

    // The automatic signal share (k_content_share.cpp).
    void cut_photoK(const unsigned& goods_id, const int& formula_id, std::int64_t& start, std::int64_t& end,
                    const int& state, double& rise);
    // The share dialog step of Photograph and the step that shows the share
    // page; null puts the default back.
    using ShareStep = std::function<stKShareChoice(const std::string& picture)>;
    using SharePageStep = std::function<void(const std::wstring& url)>;
    static void set_ShareStep(ShareStep step);
    static void set_SharePageStep(SharePageStep step);
    const std::wstring& last_Share_Url() const { return last_share_url_; }

    // The right-button menu as a right click shows it now, and the dispatch
    // of its chosen command.
    plat::Menu build_Menu();
    void dispatch_MenuCommand(int command);

    // For the composite contents and tests.
    CK_Block* main_Block() const { return block_.get(); }
    CK_Data* main_Data() const;
    const std::vector<std::unique_ptr<CBasic_Block>>& panes() const { return panes_; }
    CX_Coordinate<CK_Data>* date_Axis() const { return axis_.get(); }
    CQvButtonGroup* overlay_Row() const { return row_.get(); }
    std::uint32_t selected_Overlay() const { return selected_overlay_; }
    // The picker's choice of a commodity to overlay.
    void pick_Overlay(int id, const std::string& code, const std::string& name) { process_select_stock(id, code, name, 0); }
    // A click on the overlay row: the button id and the part of it.
    void click_OverlayRow(int id, int part) { process_btn_grp_opt(id, part); }
    CSelectGoodsDlg* overlay_Picker() const { return picker_.get(); }
    CQvTopic* topic() const { return topic_.get(); }
    CQvMenu_Component* index_Menu() const { return kmenu_; }
    QvWindowTip* message_Tip() const { return tip_.get(); }
    const std::wstring& last_Tip() const { return last_tip_; }
    int last_TipKind() const { return last_tip_kind_; }
    int selected_Pane() const { return selected_; }
    int border_Index() const { return border_index_; }
    bool border_Drag() const { return border_drag_; }
    bool data_Shown() const { return data_shown_; }
    const plat::Rect& k_Part() const { return k_part_; }
    std::uint32_t current_Goods() const { return goods.goods_id; }
    // The pane names, top to bottom.
    std::vector<std::wstring> pane_Names() const;
    static bool is_AnalysisName(const std::wstring& name);

private:
    // ---- k_content.cpp: commodity, period, layout, panes, painting
    void set_StockId(const unsigned int& id);
    void set_TimeUnit(eTimePeriod_T period);
    void fetch_Data(const unsigned int& id);
    void modify_Share(const unsigned int& id);
    void set_rectKPart(const plat::Rect& r);
    void Paint_Content(plat::Canvas* dc, const plat::Rect& r);
    bool delete_Block(unsigned position);
    void maximize_Block(unsigned position);
    bool close_IndexBlock(plat::Point p);
    int is_pointOnBolder(plat::Point p) const;
    void processResetGraphSize(plat::Point p);
    void analysis_ControlStock();
    void analysis_Financial();
    void analysis_Toggle(const std::wstring& name, const std::wstring& other);
    void close_allFinancialBlock();
    void loop_ChangeTimeUnit(bool forward);
    void invalidate_Rect(int code);
    void set_drawline_type(int type) { drawline_type_ = type; }
    std::unique_ptr<CBasic_Block> make_FormulaPane(const std::wstring& name, const std::wstring& group);
    std::unique_ptr<CBasic_Block> make_AnalysisPane(const std::wstring& name);
    void refresh_Panes();
    void hand_Lines();
    void invalidate(const plat::Rect& r);
    void post_Host(std::uint32_t message, plat::WParam w, plat::LParam l);
    bool is_AnalysisPane(std::size_t position) const;
    int find_Pane(const std::wstring& name) const;
    void place_DrawTools();
    void show_Tip(const std::wstring& text, int kind);

    // ---- k_content_input.cpp: messages, mouse and keys
    bool LButtonDown(unsigned flags, plat::Point p);
    bool LButtonUp(unsigned flags, plat::Point p);
    bool LButtonDblClk(unsigned flags, plat::Point p);
    bool MouseMove(unsigned flags, plat::Point p);
    bool KeyDown(unsigned key, unsigned repeat, unsigned flags);
    void process_ChangeStockId(int key);
    int key_Message(int code, const WINDOWS_MSG& msg);
    int delete_Key(int code, const WINDOWS_MSG& msg);
    void change_Divided(int mode);
    void on_DataComing(plat::WParam wparam, plat::LParam lparam);
    int offer_Blocks(int code, const WINDOWS_MSG& msg, bool until_zero);
    int all_Blocks_Standard(int code, const WINDOWS_MSG& msg);
    int all_Blocks_Customized(int code, plat::WParam w, plat::LParam l);
    int to_Blocks_Command(int code);

    // ---- k_content_menus.cpp: the right-button menu
    bool RButtonUp(unsigned flags, plat::Point p);
    plat::Menu _menu_item_block() const;
    plat::Menu _menu_coordinate() const;
    plat::Menu _menu_item_idx(bool main) const;
    plat::Menu _menu_item_cur_idx(const std::wstring& name) const;
    plat::Menu _menu_item_divided() const;
    plat::Menu _menu_item_time() const;
    void set_TimeMenuChecked(plat::Menu& menu) const;
    void set_AxisMenuChecked(plat::Menu& menu) const;
    void set_DividedMenuChecked(plat::Menu& menu) const;
    void set_MultBlockChecked(plat::Menu& menu) const;
    void set_IndexMenuChecked(plat::Menu& menu, const std::wstring& name) const;
    void disable_MenuItem(plat::Menu& menu, const std::wstring& text) const;

    // ---- k_content_overlays.cpp: overlaid commodities
    void process_select_stock(int id, const std::string& code, const std::string& name, int flag);
    void process_btn_grp_opt(int id, int part);
    void add_OverlayButton(std::uint32_t id, const std::wstring& name);
    void recolour_Overlays();
    void remove_AllOverlays();
    int remove_SelectedOverlay();
    void show_Picker(int x, int y);
    // The overlay's position among the main block's overlays; -1 when absent.
    int overlay_Index(std::uint32_t id) const;

    // ---- k_content_indicators.cpp: formulas, index groups, indicator menu
    void change_Index(std::wstring name, std::wstring group);
    void change_Index(const std::wstring& name, const std::wstring& group, int& slot);
    void change_IndexGroup(const std::wstring& group);
    void change_IndexGroup();
    void close_IndexGroup();
    int on_ChangeIndexName(MSG_PARAM param);         // 45302
    int on_IndexListEntry(int index, MSG_PARAM param);  // 45321 .. 45370
    int on_AppendIndex();                             // 45371
    // The indicator menu through these only, so the other sources need not
    // know its class. Without a menu they do nothing and answer defaults.
    void kmenu_Create();
    void kmenu_Destroy();
    bool kmenu_Enabled() const;
    void kmenu_SetRect(const plat::Rect& r);
    void kmenu_Paint(plat::Canvas& dc);
    void kmenu_SetStockType(int type);
    void kmenu_SetTimeUnit(int period);
    void kmenu_UpdateUserIndex();
    void kmenu_RefreshIndexList();
    void kmenu_Invalidate();
    void kmenu_InvalidateRows();
    bool kmenu_LButtonUp(plat::Point p);
    void kmenu_MouseMove(plat::Point p);
    void kmenu_MouseLeave();
    void kmenu_ShowNextNotice();
    void kmenu_IndexNotice(plat::WParam word, const std::wstring& name);
    // The id texts of the indicator list entries, in list order.
    std::vector<std::wstring> kmenu_IndexEntryIds() const;

    // Writes what the chart shows (period, sub-charts, overlays) into the
    // properties record, before the record is stored or updated in place.
    void store_ShownSettings();

    // ---- k_content_groups.cpp: the user's groups
    std::vector<stBlock> user_Groups() const;
    plat::Menu _menu_item_selfblock(std::vector<stBlock>& groups) const;
    void insert_SelfBlock(unsigned block, unsigned goods_id, std::wstring name);
    int on_SelfBlockMessage(int id);  // 45454 .. 45464
    int on_AddFirstSelfBlock();       // command 45124

    // ---- k_content_share.cpp: pictures
    void Photograph();
    void Photograph(const std::wstring& name, const int& formula_id, std::int64_t& time, const int& state,
                    double& rise);
    // ---- k_content_share_upload.cpp: the automatic share once its data is ready
    void finish_AutoShare();

    bool border_drag_ = false;
    bool pointer_in_chart_ = false;  // the pointer is over the chart part
    bool data_shown_ = true;
    int border_index_ = -1;
    int selected_ = -2;
    plat::Rect k_part_;
    plat::Font font_;
    boost::signals2::scoped_connection formula_connection_;
    boost::signals2::scoped_connection data_connection_;
    std::vector<std::unique_ptr<CBasic_Block>> panes_;
    std::unique_ptr<CK_Block> block_;
    std::unique_ptr<CX_Coordinate<CK_Data>> axis_;
    CQvMenu_Component* kmenu_ = nullptr;  // owned: made by kmenu_Create, freed by kmenu_Destroy
    std::unique_ptr<CK_SerializeData> props_;
    std::unique_ptr<QvWindowTip> tip_;
    std::unique_ptr<CQvTopic> topic_;
    std::unique_ptr<CSelectGoodsDlg> picker_;
    std::unique_ptr<QvHtmlDialog> share_page_;
    std::unique_ptr<CQvButtonGroup> row_;
    std::wstring group_name_;
    // The panes show the group's members; false while a group named before
    // the indicator menu had its members waits for them.
    bool group_applied_ = false;
    std::uint32_t selected_overlay_ = 0;  // the overlay whose button was clicked last
    int drawline_type_ = -1;
    std::wstring last_tip_;
    int last_tip_kind_ = -1;
    std::wstring last_share_url_;
    std::shared_ptr<KAutoShareWait> auto_share_;  // the automatic share waiting for its data
};
