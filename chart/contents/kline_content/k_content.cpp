/*
 * Runs one chart panel that stacks a main price block, up to eight indicator panes and a date
 * axis, all fed by the main graph's data object. Create builds the stack from the properties
 * record props_. SetRect trims off the title and menu rows and hands the rest to set_rectKPart,
 * which shares out the height. A new commodity is stored in goods first and then goes through
 * fetch_Data, which switches the main block and the panes before refreshing them. panes_ holds the
 * live panes and props_->Index_S the names to be saved, so code that adds or removes a pane has to
 * update both and then lay out again. Most other state, such as selected_ and border_index_, holds
 * positions in panes_.
 */
#include "k_content.h"

#include <algorithm>
#include <cwctype>
#include <map>
#include <mutex>

#include "chart/contents/indicator_menu/menu_component.h"
#include "chart/drawtools/draw_line_serialize.h"
#include "chart/drawtools/draw_line_tools.h"
#include "evaldesk/callback_mgr.h"
#include "explain_dialog.h"
#include "graph_setting.h"
#include "html_dialog.h"
#include "panelmanager/qvserialize.h"
#include "quantcore/data/cloud/index_statistics.h"
#include "quantcore/store/formula_tree.h"
#include "select_goods_dlg.h"
#include "text/text.h"
#include "theme.h"
#include "ui/message.h"
#include "ui/message_ids.h"
#include "ui/window.h"
#include "window_tip.h"

IMPLEMENT_QV_CONTENT(CK_Content, QvContent)

namespace {

// Row n: the shares of the main block and of the n indicator panes; the last
// entry is the row sum.
constexpr int kKContentRatios[9][10] = {
    {1, 0, 0, 0, 0, 0, 0, 0, 0, 1},   {7, 3, 0, 0, 0, 0, 0, 0, 0, 10},  {3, 1, 1, 0, 0, 0, 0, 0, 0, 5},
    {2, 1, 1, 1, 0, 0, 0, 0, 0, 5},   {8, 3, 3, 3, 3, 0, 0, 0, 0, 20},  {10, 3, 3, 3, 3, 3, 0, 0, 0, 25},
    {3, 1, 1, 1, 1, 1, 1, 0, 0, 9},   {3, 1, 1, 1, 1, 1, 1, 1, 0, 10},  {3, 1, 1, 1, 1, 1, 1, 1, 1, 11},
};

// The order in which add_Block(count) tries names for new panes; the search wraps around after the
// eighth.
const wchar_t* const kKContentDefaultPanes[8] = {L"VOL", L"MACD", L"DMI", L"DMA", L"KDJ", L"TRIX", L"RSI", L"CR"};
const wchar_t* const kControlStock = L"Control_Stock";
const wchar_t* const kFinancialAnalysis = L"Financial_Analysis";
// The least height, in pixels, that a border drag leaves to the block on either side of the
// border.
constexpr int kKMinPaneHeight = 21;
// Set in the date axis's grid_flags when an analysis pane is made and cleared again by
// delete_Block.
constexpr int kKDateAxisAnalysisFlag = 4096;
constexpr int kKAnalysisBars = 210;

// Makers by block class name. The lock covers the map itself, not the use of a maker after it has
// been looked up.
struct KAnalysisRegistry {
    std::mutex lock;
    std::map<std::string, KAnalysisPaneMaker> makers;
};

// A function-local static is built on first use, so a module may register its maker during static
// initialisation, whatever the order of the sources.
KAnalysisRegistry& kAnalysisRegistry() {
    static KAnalysisRegistry registry;
    return registry;
}

}  // namespace

// Registering a name again replaces its maker; a maker without a create function removes the
// entry, which is how a module withdraws.
void register_KAnalysisPaneMaker(const std::string& class_name, KAnalysisPaneMaker maker) {
    auto& r = kAnalysisRegistry();
    std::lock_guard guard(r.lock);
    if (maker.create)
        r.makers[class_name] = std::move(maker);
    else
        r.makers.erase(class_name);
}

// The returned pointer is used after the lock is released. Map nodes do not move when other names
// are added, so it stays good until this name's own entry is erased.
const KAnalysisPaneMaker* find_KAnalysisPaneMaker(const std::string& class_name) {
    auto& r = kAnalysisRegistry();
    std::lock_guard guard(r.lock);
    const auto found = r.makers.find(class_name);
    return found == r.makers.end() ? nullptr : &found->second;
}

CK_Content::CK_Content(int kind) : props_(std::make_unique<CK_SerializeData>()), row_(std::make_unique<CQvButtonGroup>()) {
    contentType = kind;
}

// Teardown order matters. The signal connections go first, so no callback reaches a half-destroyed
// chart, and props_ is read for large_Graph before it is released. The panes and the axis were
// built on main_Data(), which is reached through block_, so they go before the block.
CK_Content::~CK_Content() {
    if (parentWnd != nullptr && CExplainDialog::instance().isVisible()) CExplainDialog::instance().hide_Dialog();
    formula_connection_.disconnect();
    data_connection_.disconnect();
    if (props_ && props_->large_Graph != 0 && parentWnd != nullptr) CDrawLineTools::instance().hide_Tools();
    if (picker_) picker_->destroy();
    picker_.reset();
    if (share_page_) share_page_->destroy();
    share_page_.reset();
    if (row_) row_->clear_Buttons();
    row_.reset();
    kmenu_Destroy();
    if (tip_) tip_->DestroyTip();
    tip_.reset();
    topic_.reset();
    panes_.clear();
    axis_.reset();
    block_.reset();
    props_.reset();
}

bool CK_Content::is_AnalysisName(const std::wstring& name) { return name == kControlStock || name == kFinancialAnalysis; }

// Null before Create has made the block, or when the block has no main graph; callers have to test
// it.
CK_Data* CK_Content::main_Data() const {
    return block_ && block_->main_graph() ? block_->main_graph()->data() : nullptr;
}

// A non-zero archive type writes and zero reads. Reading only fills props_ and the border; the
// blocks are built from the record later, in Create.
void CK_Content::Serialize(QvSerialize& archive) {
    if (archive.ArchiveType() != 0) {
        // A saved page holds the chart as shown, as the close's update does;
        // the running chart keeps its own pane list, which names the
        // analysis panes the page leaves out.
        props_->DrawBorder = get_border();
        // The copy is needed because store_ShownSettings strips the analysis names from Index_S
        // and may replace the whole list while a group fills the panes.
        const std::vector<std::wstring> panes = props_->Index_S;
        store_ShownSettings();
        props_->Serialize(archive);
        props_->Index_S = panes;
        return;
    }
    props_->Serialize(archive);
    set_border(props_->DrawBorder);
}

// Builds the parts in order of dependence: the menu and the main block first, then the axis and
// panes, which take main_Data(), then the period, the overlays and the signal connections. Returns
// false only for a null parent.
bool CK_Content::Create(plat::Window* parent) {
    if (parent == nullptr) return false;
    QvContent::Create(parent);
    auto& setting = CGraphSetting::instance();
    // A pending layout is handed over once. Clearing the flag first means the next chart created
    // keeps the indicators of its own record.
    if (setting.pending_layout.pending) {
        setting.pending_layout.pending = false;
        props_->Index_M = setting.pending_layout.main_indicator;
        props_->Index_S = setting.pending_layout.panes;
    }
    // A cloud formula named in the share overrides the main indicator, including one just taken
    // from the pending layout.
    const std::wstring& cloud = GetShare().text5;
    if (!cloud.empty()) {
        // Everything from the first bracket is cut, then trailing blanks, and the fixed suffix is
        // added: "ABC (x)" becomes "ABC", then "ABC(云)". A name without a bracket is kept whole,
        // since find then yields npos.
        std::wstring name = cloud.substr(0, cloud.find(L'('));
        while (!name.empty() && std::iswspace(name.back())) name.pop_back();
        name += L"(云)";
        props_->Index_M = name;
        setting.cloud_request = true;
        // Use is counted only when the formula tree knows the name; the indicator is set either
        // way.
        if (const CFormula* formula = CFormulaTree::instance()->GetFoumulaByName(name)) {
            st_formula_info info;
            info.id = formula->m_nID;
            info.name = plat::text::toGbk(name);
            index_statistics::instance().statistics(em_index_statistics_use, info);
        }
    }
    font_ = qvtheme::font(L"ZuoBiaoKeDuoZiTi");
    topic_ = std::make_unique<CQvTopic>(parent);
    topic_->set_Title(L"K线图");
    topic_->shown = props_->topicFlag;
    kmenu_Create();
    block_ = std::make_unique<CK_Block>();
    block_->internd_count = props_->Internd_Count;
    // The stored text "NULL" stands for no main indicator. Any other list is given a closing
    // comma, so "MA" is passed on as "MA,", while an empty list stays empty.
    std::wstring index_m = props_->Index_M == L"NULL" ? std::wstring() : props_->Index_M;
    if (!index_m.empty() && index_m.back() != L',') index_m += L',';
    block_->create_Graphs(parent, index_m);
    if (main_Data() != nullptr) main_Data()->set_NoMine(!props_->is_ShowMineInfo);
    axis_ = std::make_unique<CX_Coordinate<CK_Data>>(parent, main_Data(), 0);
    // Names are taken top to bottom. An analysis name without a registered maker gives no pane but
    // stays in Index_S, so that list can be longer than panes_.
    for (const std::wstring& name : props_->Index_S) {
        std::unique_ptr<CBasic_Block> pane = is_AnalysisName(name) ? make_AnalysisPane(name) : make_FormulaPane(name, L"");
        if (!pane) continue;
        if (is_AnalysisName(name)) axis_->grid_flags = kKDateAxisAnalysisFlag;
        panes_.push_back(std::move(pane));
        if (panes_.size() == kcontent::kMaxPanes) break;
    }
    // Runs after the panes exist so that it reaches them too, and any period other than the day
    // closes the analysis panes just made.
    set_TimeUnit(static_cast<eTimePeriod_T>(props_->Time_Unit));
    row_->Create(parent);
    if (row_->menu()) row_->menu()->signalItemClick.connect([this](int id, int part) { process_btn_grp_opt(id, part); });
    // Page type 1 replaces the saved overlays with this single commodity instead of adding to
    // them.
    if (props_->Page_Type == 1) props_->add_Commodity = {2271};
    // A commodity the block refuses gets no button, so the button row matches the overlays
    // actually present.
    for (std::uint32_t id : props_->add_Commodity)
        if (block_->add_ModalStock(static_cast<int>(id))) {
            // The name is read back from the overlay's own data; it stays empty if no overlay
            // carries this id.
            std::wstring name;
            for (const auto& o : block_->overlays())
                if (o->data() && o->data()->get_StockId() == id) name = o->data()->get_StockName();
            add_OverlayButton(id, name);
        }
    // The lambda captures this, so the connection must not outlive the chart; the destructor
    // disconnects it explicitly before anything it uses is gone.
    if (main_Data() != nullptr) data_connection_ = main_Data()->connect_DataSignal([this](int code) { invalidate_Rect(code); });
    if (auto* callbacks = CCallBackMgr::instance())
        formula_connection_ = callbacks->attention_update(
            [this](int flags, std::wstring name, std::wstring other) { signalUpdateFormula(flags, name, other); });
    return true;
}

// Makes a pane but does not insert it; the caller puts it into panes_, updates Index_S where
// needed and lays out again. The commodity is set only once one is known, and the cross hair state
// is copied from the main block so that a pane added during inspection matches the others.
std::unique_ptr<CBasic_Block> CK_Content::make_FormulaPane(const std::wstring& name, const std::wstring& group) {
    auto pane = std::make_unique<CIndex_Block>();
    pane->grid = props_->large_Graph != 0;
    pane->set_LargeGraph(props_->large_Graph != 0);
    pane->create_Graph(parentWnd, main_Data(), name, group);
    if (goods.goods_id != 0) pane->set_StockId(static_cast<int>(goods.goods_id));
    if (block_) pane->cross_hair_on = block_->cross_hair_on;
    return pane;
}

// Null when no maker is registered or the maker declines, so callers must check before inserting
// the result.
std::unique_ptr<CBasic_Block> CK_Content::make_AnalysisPane(const std::wstring& name) {
    const KAnalysisPaneMaker* maker = find_KAnalysisPaneMaker("CFinancial_Block");
    if (maker == nullptr || !maker->create) return nullptr;
    auto pane = maker->create(parentWnd, main_Data(), name);
    if (pane && goods.goods_id != 0) pane->set_StockId(static_cast<int>(goods.goods_id));
    return pane;
}

// Works inwards from the panel's rectangle: the border inset, then the title line, then the menu
// rows. What remains goes to set_rectKPart.
void CK_Content::SetRect(plat::Rect r) {
    QvContent::SetRect(r);
    plat::Rect c = rect;
    const int inset = props_->DrawBorder ? 1 : 3;
    c.left += inset;
    c.top += inset;
    if (topic_ && topic_->shown) {
        const int h = topic_->get_Height();
        topic_->set_Rect({c.left + 12, c.top, c.right, c.top + h});
        c.top += h;
    }
    plat::Rect k = c;
    // The menu gets the full height because its two rows lie above and below the chart. The chart
    // part starts 24 pixels down and ends 26 above the menu's bottom: with c.bottom at 600 the
    // menu ends at 599 and the chart at 573.
    if (kmenu_Enabled()) {
        kmenu_SetRect({c.left, c.top, c.right, c.bottom - 1});
        k = {c.left, c.top + 24, c.right, c.bottom - 27};
    }
    set_rectKPart(k);
}

// Lays out the main block, panes, overlay row and axis from the ratio table. It also clears each
// pane's maximized flag and discards dragged heights, so every caller resets the panes to their
// standard sizes. The rectangle is remembered even before the blocks exist.
void CK_Content::set_rectKPart(const plat::Rect& r) {
    k_part_ = r;
    if (!block_ || !axis_) return;
    const int L = r.left, T = r.top, R = r.right, B = r.bottom;
    const int A = axis_->get_AxisHeight();
    const auto& setting = CGraphSetting::instance();
    // The overlay row, when shown, sits in the 20 pixels above the main block.
    const int row_space = row_ && row_->visible() ? 20 : 0;
    // The table has rows for 0 to 8 panes only, so the count is capped before it is used as an
    // index.
    const int n = static_cast<int>(std::min<std::size_t>(panes_.size(), kcontent::kMaxPanes));
    const int* ratio = kKContentRatios[n];
    // One share in whole pixels. With T = 0, B = 500, an axis of 20 and two panes, u = (500 - 20 -
    // 1) / 5 = 95.
    const int u = ((B - T) - A - 1) / ratio[9];
    int base = B - A, s = 0;
    std::vector<int> tops;
    // Goes from the bottom pane up; s counts the shares used and base drops by one per pane to
    // leave a one-pixel gap. In the example above pane 2 spans 385 to 480 and pane 1 spans 289 to
    // 384.
    for (int i = n; i >= 1; --i) {
        const int bottom = base - u * s;
        const int top = bottom - u * ratio[i];
        CBasic_Block& pane = *panes_[static_cast<std::size_t>(i - 1)];
        pane.set_Rect({L, top, R - 1, bottom});
        pane.maximized = false;
        s += ratio[i];
        base -= 1;
        if (!is_AnalysisPane(static_cast<std::size_t>(i - 1))) tops.push_back(top);
    }
    block_->set_SubBlockTops(tops);
    // The main block takes all that is left, including the remainder of the division: in the
    // example it ends at 478 - 190 = 288, so it is 288 high rather than 3 * 95 = 285.
    block_->set_Rect({L, T + row_space, R - 1, base - u * s});
    if (row_ && row_->visible()) {
        const int w = row_->get_Width();
        const int right = block_->inner_rect.right;
        const int t = T + row_space;
        row_->set_Rect({right - w - 5, t - 18, right - 5, t});
    }
    plat::Rect x{L, T, R - 1, B - A};
    // The axis gives up the price text width on the left for placement 0, on the right for 1 and
    // on both sides for 2.
    const int w = setting.get_AxisTextWidth(parentWnd, 0);
    if (setting.axis_placement == 0 || setting.axis_placement == 2) x.left += w;
    if (setting.axis_placement == 1 || setting.axis_placement == 2) x.right -= w;
    x.left += 1;
    x.right -= 1;
    x.bottom -= 1;
    axis_->set_Rect(x);
    if (props_->large_Graph != 0) place_DrawTools();
}

// Only moves a tool window that already exists to this host; it does not open one.
void CK_Content::place_DrawTools() {
    auto& tools = CDrawLineTools::instance();
    if (tools.window() != nullptr) tools.switch_Host(kToolHostKLine);
}

// Reports the pane tops to the main block from the bottom pane up, the same order set_rectKPart
// uses.
void CK_Content::hand_Lines() {
    std::vector<int> tops;
    for (std::size_t i = panes_.size(); i-- > 0;) tops.push_back(panes_[i]->block_rect.top);
    if (block_) block_->set_SubBlockTops(tops);
}

// Draws the whole panel into the memory canvas and copies it out in one step, which avoids
// flicker. The border is drawn after the content so that nothing covers it.
void CK_Content::Paint(plat::Canvas* dc, const plat::Rect& clip) {
    if (dc == nullptr || rect.isEmpty()) return;
    QvContent::Paint(dc, clip);
    plat::Canvas* memory = paintDC.get();
    if (memory == nullptr) return;
    memory->save();
    PrepareDC(memory, rect);
    memory->fillRect(rect, IGetColor(L"BeiJingYanSe"));
    Paint_Content(memory, rect);
    draw_Border(memory, rect, IGetColor(L"BianKuangYanSe"));
    memory->restore();
    dc->drawImage(paintBitmap, rect.left, rect.top);
}

// After clearData nothing is drawn here, so only the background and border remain until
// RecvLinkInfo turns data_shown_ on again. The overlay row comes last because it lies over the
// chart.
void CK_Content::Paint_Content(plat::Canvas* dc, const plat::Rect& r) {
    if (dc == nullptr || !data_shown_) return;
    if (topic_ && topic_->shown) topic_->Paint(dc);
    if (kmenu_Enabled()) kmenu_Paint(*dc);
    for (const auto& pane : panes_) pane->Paint(*dc, r);
    if (block_) block_->Paint(*dc, r);
    if (axis_) {
        axis_->Paint(*dc, r);
        const plat::Rect strip = axis_->axis_rect;
        const CK_Data* data = main_Data();
        // Period 0 stands for missing data here, and then no period name is written beside the
        // axis.
        const int period = data ? static_cast<int>(data->get_Period()) : 0;
        const std::wstring name = period == 0 ? std::wstring() : CGraphSetting::instance().get_PeriodName(period);
        if (!name.empty()) {
            dc->save();
            dc->setFont(font_);
            dc->setTextColor(IGetColor(L"WenBenYanSe"));
            dc->setBkMode(plat::BkMode::Transparent);
            dc->drawText(name, plat::Rect{strip.right + 2, strip.top, k_part_.right, k_part_.bottom},
                         plat::DT_SINGLELINE | plat::DT_VCENTER | plat::DT_LEFT);
            dc->restore();
        }
    }
    if (row_ && row_->visible()) row_->Paint(*dc);
}

// Takes the commodity from the panel's share rather than from the argument; a passive chart
// ignores the share and changes only through RecvLinkInfo.
void CK_Content::fetchgoodsdata(link_message_info) {
    if (props_->Passive) return;
    const QvShare& share = GetShare();
    goods.goods_id = share.goods_id;
    goods.block_id = share.block_id;
    fetch_Data(goods.goods_id);
}

void CK_Content::RecvLinkInfo(const link_message_info& info) {
    data_shown_ = true;
    goods = info;
    fetch_Data(goods.goods_id);
    invalidate(k_part_);
}

void CK_Content::clearData() {
    data_shown_ = false;
    invalidate(rect);
}

void CK_Content::ReSetFocus(bool focus) {
    QvContent::ReSetFocus(focus);
    for (auto& pane : panes_) pane->hide_Tips();
    if (block_) block_->hide_Tips();
}

int CK_Content::get_ContentType() const {
    return block_ && block_->main_graph() ? block_->main_graph()->kind() : -1;
}

// The argument is only tested for zero; the commodity loaded is goods.goods_id, so goods must be
// set before the call. The main block is updated before the panes because they are built on its
// data.
void CK_Content::fetch_Data(const unsigned int& id) {
    if (id == 0) return;
    set_StockId(goods.goods_id);
    if (block_) block_->update_Graphs();
    refresh_Panes();
    kmenu_UpdateUserIndex();
}

void CK_Content::set_StockId(const unsigned int& id) {
    if (id == 0 || !block_) return;
    // The command toggles the cross hair, so it is sent only while the cross hair is on; otherwise
    // it would switch it on.
    if (block_->cross_hair_on) DealCommandMessage(kcontent::UM_GRAPHINSPECT);
    // The old commodity's index group is closed before the switch, and change_IndexGroup runs
    // after the data and the menu have the new commodity, so the choice is made for the new one.
    close_IndexGroup();
    block_->change_Stock(static_cast<int>(id));
    for (auto& pane : panes_) pane->set_StockId(static_cast<int>(id));
    if (topic_) topic_->set_Commodity(id);
    const auto commodity = get_currentCommodity();
    kmenu_SetStockType(commodity ? commodity->type : 0);
    change_IndexGroup();
    // Drawn lines are shown or hidden per commodity and period, so the stored choice is applied
    // again for the new pair and the tools' mode is matched to it.
    if (const CK_Data* data = main_Data()) {
        auto& store = CDrawLineSerialize::instance();
        const bool shown = store.is_show(data->get_StockId(), data->get_Period());
        store.show_hide(data->get_StockId(), data->get_Period(), shown);
        CDrawLineTools::instance().set_Mode(!shown);
    }
}

// Negative periods are ignored. This sets the period but does not ask for the commodity again;
// loop_ChangeTimeUnit follows it with fetch_Data.
void CK_Content::set_TimeUnit(eTimePeriod_T period) {
    if (period < 0 || !block_) return;
    // Analysis panes exist only in the day period. They are closed before the period changes,
    // because analysis_Toggle works only while the data still reports the day.
    if (period != PERIOD_DAY) close_allFinancialBlock();
    kmenu_SetTimeUnit(period);
    if (block_->cross_hair_on) DealCommandMessage(kcontent::UM_GRAPHINSPECT);
    block_->set_Period(period);
    for (auto& pane : panes_) {
        if (auto* formula_pane = dynamic_cast<CIndex_Block*>(pane.get()))
            formula_pane->set_Period(period);
        else
            pane->update_Graphs();
    }
}

// Steps through periods 1 to 10 and wraps: forward from 10 gives 1, back from 1 gives 10. A period
// outside that range, including 0 without data, goes to 1 in either direction.
void CK_Content::loop_ChangeTimeUnit(bool forward) {
    int period = get_timeUnit();
    if (period < 1 || period > 10)
        period = 1;
    else if (forward)
        period = period == 10 ? 1 : period + 1;
    else
        period = period == 1 ? 10 : period - 1;
    set_TimeUnit(static_cast<eTimePeriod_T>(period));
    fetch_Data(goods.goods_id);
    invalidate(rect);
}

// Changes only the commodity in a copy of the share, so its other fields are written back as they
// were.
void CK_Content::modify_Share(const unsigned int& id) {
    if (!props_->ModifyShare) return;
    QvShare share = GetShare();
    share.goods_id = id;
    SetShare(share);
}

void CK_Content::refresh_Panes() {
    for (auto& pane : panes_) pane->update_Graphs();
}

void CK_Content::invalidate(const plat::Rect& r) {
    if (parentWnd != nullptr) parentWnd->invalidate(r);
}

// Connected to the main data's signal; it ignores the code and repaints just the date axis.
void CK_Content::invalidate_Rect(int) {
    if (axis_) invalidate(axis_->axis_rect);
}

void CK_Content::post_Host(std::uint32_t message, plat::WParam w, plat::LParam l) {
    if (parentWnd != nullptr) plat::post(parentWnd->handle(), message, w, l);
}

bool CK_Content::is_AnalysisPane(std::size_t position) const {
    return position < panes_.size() && is_AnalysisName(panes_[position]->get_BlockName());
}

// The first match from the top, or -1. Names need not be unique, as a user may add the same
// formula twice.
int CK_Content::find_Pane(const std::wstring& name) const {
    for (std::size_t i = 0; i < panes_.size(); ++i)
        if (panes_[i]->get_BlockName() == name) return static_cast<int>(i);
    return -1;
}

std::vector<std::wstring> CK_Content::pane_Names() const {
    std::vector<std::wstring> names;
    for (const auto& pane : panes_) names.push_back(pane->get_BlockName());
    return names;
}

// Brings the pane count to the given number, adding or removing at the bottom. Counts above eight
// and an unchanged count do nothing.
void CK_Content::add_Block(unsigned count) {
    if (count > kcontent::kMaxPanes || !block_) return;
    const std::size_t want = count;
    if (want == panes_.size()) return;
    if (want > panes_.size()) {
        for (std::size_t p = panes_.size(); p < want; ++p) {
            std::size_t candidate = p;
            // Skips default names already shown. With a single MACD pane and a count of 3, p = 1
            // finds MACD taken and uses DMI, then p = 2 finds DMI taken and uses DMA. At most
            // seven panes exist here, so one of the eight names is always free.
            for (int tries = 0; tries < 8 && find_Pane(kKContentDefaultPanes[candidate % 8]) >= 0; ++tries) ++candidate;
            const std::wstring name = kKContentDefaultPanes[candidate % 8];
            panes_.push_back(make_FormulaPane(name, L""));
            // Index_S may already hold names that made no pane, so it grows only while it is
            // shorter than the wanted count.
            if (props_->Index_S.size() < want) props_->Index_S.push_back(name);
        }
        set_rectKPart(k_part_);
        refresh_Panes();
    } else {
        while (panes_.size() > want) {
            if (!props_->Index_S.empty()) props_->Index_S.pop_back();
            // The name has to be read before pop_back destroys the pane.
            if (parentWnd != nullptr && CExplainDialog::instance().isVisible())
                CExplainDialog::instance().remove_Indicator(panes_.back()->get_BlockName());
            if (selected_ >= 0) --selected_;
            panes_.pop_back();
        }
        set_rectKPart(k_part_);
    }
    invalidate(rect);
}

// Inserts below the selected pane, or at the top when none is selected, and selects the new pane,
// so repeated calls stack downwards.
void CK_Content::add_Block(const std::wstring& name, const std::wstring& group) {
    if (panes_.size() >= kcontent::kMaxPanes || !block_) return;
    int position = selected_ < 0 ? 0 : selected_ + 1;
    position = std::min(position, static_cast<int>(panes_.size()));
    panes_.insert(panes_.begin() + position, make_FormulaPane(name, group));
    selected_ = position;
    // The list holds names without groups, and Create makes its formula panes with an empty group.
    // A group's formula is therefore stored as VOL.
    const std::wstring stored = group.empty() ? name : L"VOL";
    auto& list = props_->Index_S;
    // The position is clamped separately because the list and panes_ can differ in length.
    list.insert(list.begin() + std::min<std::size_t>(static_cast<std::size_t>(position), list.size()), stored);
    set_rectKPart(k_part_);
    refresh_Panes();
    invalidate(rect);
}

// The pane leaves panes_ first, and its name is copied before it is destroyed because the list and
// the explain dialog still need it. selected_ is left to the caller. False means the position is
// out of range.
bool CK_Content::delete_Block(unsigned position) {
    if (position >= panes_.size()) return false;
    std::unique_ptr<CBasic_Block> pane = std::move(panes_[position]);
    panes_.erase(panes_.begin() + position);
    const std::wstring name = pane->get_BlockName();
    if (is_AnalysisName(name) && axis_) axis_->grid_flags = 0;
    auto& list = props_->Index_S;
    const auto found = std::find(list.begin(), list.end(), name);
    if (found != list.end()) list.erase(found);
    pane.reset();
    set_rectKPart(k_part_);
    if (parentWnd != nullptr && CExplainDialog::instance().isVisible()) CExplainDialog::instance().remove_Indicator(name);
    invalidate(rect);
    return true;
}

// Toggles a pane within the area of the indicator panes; the main block keeps its size. Restoring
// goes through set_rectKPart, so dragged heights are not brought back.
void CK_Content::maximize_Block(unsigned position) {
    if (panes_.size() < 2 || position >= panes_.size()) return;
    CBasic_Block& chosen = *panes_[position];
    if (chosen.maximized) {
        set_rectKPart(k_part_);
        chosen.maximized = false;
    } else {
        // Panes above the chosen one shrink to 20 pixels at the top and those below to 20 at the
        // bottom. For three panes from 289 to 480 with the middle one chosen, the first spans 289
        // to 309, the last 460 to 480 and the middle 309 to 460.
        const plat::Rect first = panes_.front()->block_rect;
        const plat::Rect last = panes_.back()->block_rect;
        int y = first.top;
        for (std::size_t i = 0; i < position; ++i) {
            panes_[i]->set_Rect({first.left, y, first.right, y + 20});
            y += 20;
        }
        int bottom = last.bottom;
        for (std::size_t i = panes_.size() - 1; i > position; --i) {
            panes_[i]->set_Rect({first.left, bottom - 20, first.right, bottom});
            bottom -= 20;
        }
        chosen.set_Rect({last.left, y, last.right, bottom});
        chosen.maximized = true;
    }
    invalidate(rect);
}

// Only tests the close buttons and selects the pane hit; the caller does the deleting, using
// selected_.
bool CK_Content::close_IndexBlock(plat::Point p) {
    for (std::size_t i = 0; i < panes_.size(); ++i)
        if (panes_[i]->closable && panes_[i]->close_rect.contains(p)) {
            selected_ = static_cast<int>(i);
            return true;
        }
    return false;
}

// Each pane owns the border at its top edge, with two pixels of reach either way; result 0 is the
// border between the main block and the first pane.
int CK_Content::is_pointOnBolder(plat::Point p) const {
    for (std::size_t i = 0; i < panes_.size(); ++i) {
        const plat::Rect& b = panes_[i]->block_rect;
        const plat::Rect band{b.left - 2, b.top - 2, b.right + 2, b.top + 2};
        if (band.contains(p)) return static_cast<int>(i);
    }
    return -1;
}

// Moves the border between pane border_index_ and the block above it; the outer edges of the two
// stay put, so no other pane changes.
void CK_Content::processResetGraphSize(plat::Point p) {
    if (!border_drag_ || border_index_ < 0 || border_index_ >= static_cast<int>(panes_.size()) || !block_) return;
    CBasic_Block& upper_block = border_index_ == 0 ? static_cast<CBasic_Block&>(*block_) : *panes_[border_index_ - 1];
    CBasic_Block& lower_block = *panes_[static_cast<std::size_t>(border_index_)];
    const plat::Rect upper = upper_block.block_rect;
    const plat::Rect lower = lower_block.block_rect;
    // Shifting both edges by d keeps the one-pixel gap. With the upper block at 0 to 288, the
    // lower at 289 to 384 and the pointer at 300, d is 12: the upper ends at 300 and the lower
    // starts at 301.
    const int d = p.y - upper.bottom;
    if (d == 0 || lower.bottom - kKMinPaneHeight < lower.top + d || p.y - kKMinPaneHeight < upper.top) return;
    upper_block.set_Rect({k_part_.left, upper.top, upper.right, p.y});
    lower_block.set_Rect({k_part_.left, lower.top + d, lower.right, lower.bottom});
    hand_Lines();
    invalidate(k_part_);
}

void CK_Content::analysis_ControlStock() { analysis_Toggle(kControlStock, kFinancialAnalysis); }

void CK_Content::analysis_Financial() { analysis_Toggle(kFinancialAnalysis, kControlStock); }

// Shows the analysis pane `name`, or closes it when it is shown; an open
// pane of the other analysis switches its view instead.
void CK_Content::analysis_Toggle(const std::wstring& name, const std::wstring& other) {
    // Refused outside the day period even for closing, which is why close_allFinancialBlock also
    // deletes directly.
    if (get_timeUnit() != PERIOD_DAY || !block_) return;
    const int existing = find_Pane(name);
    if (existing >= 0) {
        delete_Block(static_cast<unsigned>(existing));
        selected_ = -1;
    } else if (const int switching = find_Pane(other); switching >= 0) {
        const KAnalysisPaneMaker* maker = find_KAnalysisPaneMaker("CFinancial_Block");
        if (maker != nullptr && maker->switch_View) maker->switch_View(*panes_[static_cast<std::size_t>(switching)], name);
        // The pane stays and shows the other view, so its list entry is renamed in place to keep
        // its position.
        auto& list = props_->Index_S;
        const auto found = std::find(list.begin(), list.end(), other);
        if (found != list.end()) *found = name;
    } else if (panes_.size() < kcontent::kMaxPanes) {
        auto pane = make_AnalysisPane(name);
        // Without a maker nothing has been changed yet, so the list, the axis and the selection
        // stay as they were.
        if (!pane) return;
        panes_.insert(panes_.begin(), std::move(pane));
        selected_ = 0;
        auto& list = props_->Index_S;
        list.insert(list.begin(), name);
        set_rectKPart(k_part_);
        refresh_Panes();
        if (axis_) axis_->grid_flags = kKDateAxisAnalysisFlag;
        // Only when get_Count() is below 210 is the show count raised to at least 210: 120 becomes
        // 210, while 300 stays.
        if (CK_Data* data = main_Data(); data != nullptr && data->get_Count() < kKAnalysisBars)
            data->set_ShowCount(std::max(data->get_ShowCount(), kKAnalysisBars));
        if (name == kFinancialAnalysis) block_->update_Graphs();
    }
    invalidate(rect);
}

void CK_Content::close_allFinancialBlock() {
    if (!block_) return;
    // The CGFX_XX main indicator gives way to MA together with the analysis panes.
    if (is_AnalysisHoldStock()) block_->add_MainIndex(L"MA");
    // The search comes first because the toggle would open the pane if it were not there.
    if (find_Pane(kFinancialAnalysis) >= 0) analysis_Financial();
    if (find_Pane(kControlStock) >= 0) analysis_ControlStock();
    // Outside the day period the toggles above refuse: close directly.
    for (int i = static_cast<int>(panes_.size()) - 1; i >= 0; --i)
        if (is_AnalysisPane(static_cast<std::size_t>(i))) delete_Block(static_cast<unsigned>(i));
}

// Unlike Serialize, this does not put the pane list back, so props_->Index_S keeps the stripped
// form afterwards.
void CK_Content::SaveToMemory(QvSerialize& archive) {
    if (!block_) return;
    store_ShownSettings();
    props_->SaveToMemory(archive);
}

// Brings props_ in line with the live chart. Analysis names are removed, so a saved page reopens
// without those panes.
void CK_Content::store_ShownSettings() {
    if (!block_) return;
    if (const CK_Data* data = main_Data()) props_->Time_Unit = static_cast<int>(data->get_Period());
    auto& list = props_->Index_S;
    for (const wchar_t* name : {kControlStock, kFinancialAnalysis}) {
        const auto found = std::find(list.begin(), list.end(), name);
        if (found != list.end()) list.erase(found);
    }
    // While a group's members fill the panes, MACD and VOL are stored in their place.
    if (!group_name_.empty() && group_applied_) list = {L"MACD", L"VOL"};
    const auto ids = block_->get_ModalDataList();
    props_->add_Commodity.assign(ids.begin(), ids.end());
}

int CK_Content::get_timeUnit() const {
    const CK_Data* data = main_Data();
    return data ? static_cast<int>(data->get_Period()) : 0;
}

eDividedInfo_T CK_Content::get_typeDivided() const {
    const CK_Data* data = main_Data();
    return data ? static_cast<eDividedInfo_T>(data->get_DividedInfo().mode) : DIVIDED_NONE;
}

// For the main block, the first name of the comma-separated list, so "MA,BOLL," gives "MA";
// otherwise the name of the bottom pane, or empty without panes.
std::wstring CK_Content::get_idIndex(bool main) const {
    if (main) {
        if (!block_) return {};
        std::wstring names = block_->get_IndexM();
        const auto comma = names.find(L',');
        return comma == std::wstring::npos ? names : names.substr(0, comma);
    }
    return panes_.empty() ? std::wstring() : panes_.back()->get_BlockName();
}

std::shared_ptr<stCommodity> CK_Content::get_currentCommodity() const {
    const CK_Data* data = main_Data();
    return data ? data->get_Commodity() : nullptr;
}

// Falls back to the requested commodity while the main data has none yet.
std::uint32_t CK_Content::menu_Commodity() const {
    const CK_Data* data = main_Data();
    return data != nullptr && data->get_StockId() != 0 ? data->get_StockId() : goods.goods_id;
}

void CK_Content::menu_GroupsLoaded() {
    // A group named before its members were known takes the panes now; a
    // name the goods' groups lack leaves automatic switching to choose.
    if (!group_name_.empty() && !group_applied_ && kmenu_ != nullptr &&
        !kmenu_->get_GroupItems(group_name_).empty()) {
        // change_IndexGroup takes a reference, so a copy is passed in case group_name_ is
        // rewritten during the call.
        const std::wstring pending = group_name_;
        change_IndexGroup(pending);
        return;
    }
    change_IndexGroup();
}

// A pane position, not a flag: 0 means the top pane and -1 means not shown.
int CK_Content::is_AnalysisControlStock() const { return find_Pane(kControlStock); }

int CK_Content::is_AnalysisFinancial() const { return find_Pane(kFinancialAnalysis); }

bool CK_Content::is_AnalysisHoldStock() const { return block_ && block_->get_IndexName(0) == L"CGFX_XX"; }

bool CK_Content::is_OrgRating() const { return block_ && block_->rating_graph() != nullptr; }

// The text and kind are recorded even without a window. The tip window is made on first use and
// then reused.
void CK_Content::show_Tip(const std::wstring& text, int kind) {
    last_tip_ = text;
    last_tip_kind_ = kind;
    if (parentWnd == nullptr) return;
    if (!tip_) {
        tip_ = std::make_unique<QvWindowTip>();
        tip_->CreateTipWnd(parentWnd, true);
        tip_->SetDelay(2000);
    }
    tip_->AddTip(text, kind);
    // Measured after AddTip, since the size depends on the text, and used to centre the tip: a
    // panel from 0 to 800 and a tip 200 wide give a left edge of 300, then converted to screen
    // coordinates.
    const plat::Size size = tip_->get_TipSize();
    tip_->ShowTip(parentWnd->clientToScreen(
        plat::Point{(rect.left + rect.right) / 2 - size.cx / 2, (rect.top + rect.bottom) / 2 - size.cy / 2}));
}
