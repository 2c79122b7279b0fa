/*
 * Assembles the whole time-share pane and keeps its parts on the same goods: topic line, main
 * block with overlays, up to two sub-charts, time axis, tabs and overlay buttons. A change of
 * goods runs through setgoodsid, which fits tabs and sub-charts and hands on the id, and then
 * get_data, which refits the ranges. Sub-charts and time axis are built on the main block's data,
 * so the block is created before them and released after them. Adding or removing a sub-chart
 * later lays the pane out again through setrectbyself.
 */
#include "time_chart_content.h"

#include <algorithm>
#include <cmath>

#include "chart/drawtools/draw_line_serialize.h"
#include "chart/drawtools/draw_line_tools.h"
#include "chart_data_api.h"
#include "graph_setting.h"
#include "html_dialog.h"
#include "minute_time_lua.h"
#include "panel_codes.h"
#include "qvutility.h"
#include "select_goods_dlg.h"
#include "text/text.h"
#include "theme.h"
#include "timeshare_messages.h"
#include "ui/message.h"
#include "ui/message_ids.h"
#include "ui/window.h"
#include "window_tip.h"

IMPLEMENT_QV_CONTENT(CTimeChartContent, QvContent)

namespace {

constexpr int kTabIndicator = 2;
constexpr int kTabVolume = 3;
constexpr int kTabPicture = 4;
constexpr int kTabFunds = 6;
constexpr int kButtonOverlay = 1;
constexpr int kButtonDraw = 5;

// Takes a position counted from one, while the block's namesake counts from zero. Callers here add
// 1 to the index so that button and line share a colour.
plat::Color overlayColour(int position) { return IGetColor(L"DieJiaShangPinYanSe" + std::to_wstring(position)); }

}  // namespace

CTimeChartContent::CTimeChartContent()
    : props_(std::make_unique<CTimeSerializeData>()), row_(std::make_unique<CQvButtonGroup>()) {
    contentType = 8;
}

// Sub-charts and time axis were given the block's data, so both go before block_. The picker and
// share page are destroyed explicitly before their pointers are released.
CTimeChartContent::~CTimeChartContent() {
    if (props_ && props_->large_Graph != 0) CDrawLineTools::instance().hide_Tools();
    if (picker_) picker_->destroy();
    if (share_page_) share_page_->destroy();
    share_page_.reset();
    picker_.reset();
    tabs_.reset();
    if (row_) row_->clear_Buttons();
    row_.reset();
    axis_.reset();
    subs_.clear();
    block_.reset();
    topic_.reset();
    if (tip_) tip_->DestroyTip();
    if (hover_tip_) hover_tip_->DestroyTip();
    lua_.reset();
}

// Copying the border into props_ matters when saving, set_border when loading; after a save it
// just applies the same value again.
void CTimeChartContent::Serialize(QvSerialize& archive) {
    if (archive.ArchiveType() != 0) {
        // A saved page holds the overlays shown, as the close's update does.
        props_->DrawBorder = get_border();
        if (lua_) lua_->serialize();
    }
    props_->Serialize(archive);
    set_border(props_->DrawBorder);
}

void CTimeChartContent::SaveToMemory(QvSerialize& archive) {
    if (lua_) lua_->serialize();
    props_->SaveToMemory(archive);
}

// The block's Create builds the data that the sub-chart and time axis are given, and the button
// row must exist before saved overlays add their buttons. A saved overlay the block refuses, such
// as a fourth, gets no button.
bool CTimeChartContent::Create(plat::Window* parent) {
    if (parent == nullptr) return false;
    QvContent::Create(parent);
    lua_ = std::make_unique<CMinuteTimeLuaInterface>(this);
    if (!topic_) topic_ = std::make_unique<CQvTopic>(parent);
    topic_->shown = props_->ShowTopic;
    if (!block_) {
        block_ = std::make_unique<CTimeChartBlock>();
        block_->large_graph = props_->large_Graph;
        block_->Create(parent);
    }
    auto volume = std::make_unique<CTimeSubBlock>();
    volume->lines_enabled = props_->large_Graph != 0;
    volume->create_SubBlock(parent, L"VOL1", block_->main_Data());
    // VOL1 goes in first and later sub-charts are pushed to the front, so it stays at the back of
    // the list.
    subs_.push_back(std::move(volume));
    axis_ = std::make_unique<CTimeChartXCoordinateMgr<CTimeChartData>>(parent, block_->main_Data());
    const bool dots = CGraphSetting::instance().time_grid_lines;
    if (block_->left_Axis()) block_->left_Axis()->grid_dots = dots;
    if (block_->right_Axis()) block_->right_Axis()->grid_dots = dots;
    if (props_->large_Graph != 0) create_Tabs();
    row_->Create(parent);
    if (row_->menu()) row_->menu()->signalItemClick.connect([this](int id, int part) { process_btn_grp_opt(id, part); });
    for (std::uint32_t id : props_->add_Commodity)
        if (block_->add_ModalStock(id)) {
            std::wstring name;
            block_->get_ModalStockName(id, name);
            add_OverlayButton(id, name);
        }
    if (!props_->add_Commodity.empty() && parentWnd) parentWnd->invalidate(rect);
    lua_->create();
    lua_->set_add_type(props_->Page_Type);
    return true;
}

// Runs for a large graph only; a small pane keeps tabs_ null. The captions are defaults that
// setgoodsid changes by goods type.
void CTimeChartContent::create_Tabs() {
    tabs_ = std::make_unique<CQvButton_Component>();
    tabs_->init_Buttons(parentWnd, {make_ComponentButton(1, L"指标", 0, 0, kTabIndicator),
                                    make_ComponentButton(1, L"量比", 0, 0, kTabVolume),
                                    make_ComponentButton(1, L"快照", 0, 0, kTabPicture)});
    const plat::Color fill[3] = {0x49332D, 0x7A4E33, 0x7A4E33}, text[3] = {0xFFE1CC, 0xFF933B, 0xFF933B},
                      frame[3] = {0x543F39, 0x865E45, 0x865E45};
    std::copy(fill, fill + 3, tabs_->fill);
    std::copy(text, text + 3, tabs_->text);
    std::copy(frame, frame + 3, tabs_->frame);
    const auto setup = [this](CQvButton& b, const wchar_t* caption, int id) {
        b.init(make_GroupButton(caption, 0, 0, 1, 0, id), parentWnd);
        b.fill[0] = 0x49332D;
        b.fill[1] = 0x7A4E33;
        b.frame[0] = 0x543F39;
        b.frame[1] = 0x865E45;
        b.text[0] = 0xFFE1CC;
        b.text[1] = 0xFF933B;
        b.visible = true;
    };
    setup(add_button_, L"叠加", kButtonOverlay);
    setup(draw_button_, L"画线", kButtonDraw);
}

// The 3-pixel gap is added here alone. Later layouts pass the stored rect to setrectbyself, as
// SetRect would push the pane down again each time.
void CTimeChartContent::SetRect(plat::Rect r) {
    r.top += 3;
    setrectbyself(r);
    if (props_ && props_->large_Graph != 0) CDrawLineTools::instance().switch_Host(kToolHostTimeShare);
}

void CTimeChartContent::setrectbyself(const plat::Rect& full) {
    QvContent::SetRect(full);
    plat::Rect r = rect;
    if (props_->DrawBorder) {
        r.left += 2;
        r.top += 5;
        r.bottom -= 4;
    } else {
        r.bottom -= 5;
    }
    const auto& setting = CGraphSetting::instance();
    if (topic_ && topic_->shown) {
        const int h = topic_->get_Height();
        topic_->set_Rect({r.left + 12, r.top, r.right, r.top + h});
        r.top += h;
    }
    const int n = static_cast<int>(subs_.size());
    int a = 0, u = 0;
    if (setting.time_axes_shown) {
        a = axis_ ? axis_->get_AxisHeight() : 20;
        if (a <= 0) a = 20;
        // A lone sub-chart gets a third of the height, two get a fifth each. With 500 left after
        // the axis, one takes 166 and leaves 334 for the main graph; two take 100 each and leave
        // 300.
        const int d = n == 0 ? 1 : n == 1 ? 3 : 5;
        u = (std::abs(r.bottom - r.top) - a) / d;
    }
    for (int i = 0; i < n; ++i) {
        // Index 0 lies lowest, so the newest sub-chart sits at the bottom and VOL1 above it.
        const int b = r.bottom - a - i * u;
        subs_[static_cast<std::size_t>(i)]->set_Rect({r.left, b - u, r.right, b});
    }
    const int w0 = setting.get_AxisTextWidth(parentWnd, 0);
    const int w1 = setting.get_AxisTextWidth(parentWnd, 1);
    if (block_) {
        // Has to precede the block's set_Rect, which passes this area to an open data window. The
        // button row below also reads its right edge.
        block_->set_CursorArea({r.left + w0, r.top, r.right, r.bottom - a});
        main_rect_ = {r.left, r.top, r.right, r.bottom - n * u - a};
        block_->set_Rect(main_rect_);
    }
    if (row_ && row_->visible() && block_) {
        const int w = row_->get_Width();
        const int right = block_->cursor_Area().right;
        row_->set_Rect({right - w - 2, main_rect_.bottom + 2, right - 2, main_rect_.bottom + 18});
    }
    // Spans the main graph and the sub-charts. The side margins have to follow those in the
    // block's set_Rect, or the time marks would not line up with the bars.
    plat::Rect x{r.left, r.top, r.right, r.bottom - a};
    if (setting.time_axes_shown) {
        if (setting.time_dual_axis) {
            x.left += w0;
            x.right -= w1;
        } else if (setting.axis_placement == 1) {
            x.left += w0;
            x.right -= 20;
        } else {
            x.left += 20;
            x.right -= w0;
        }
    }
    if (axis_) axis_->set_Rect(x);
    if (tabs_) {
        const int s = tabs_->get_Height();
        tabs_->set_Rect({x.right + 5, r.bottom - a - s, r.right - 5, r.bottom - a}, STRIP_BOTTOM);
        // The tabs are laid out first because the buttons stack above the first one. With t = 400
        // they take 375 to 393 and 350 to 368.
        const int t = tabs_->entries().empty() ? r.bottom - a - s : tabs_->entries().front().rect.top;
        add_button_.set_Rect({x.right + 5, t - 25, r.right - 5, t - 7});
        draw_button_.set_Rect({x.right + 5, t - 50, r.right - 5, t - 32});
    }
}

void CTimeChartContent::Paint(plat::Canvas* dc, const plat::Rect&) {
    if (dc == nullptr) return;
    // Straight into the window's picture, kept inside the pane: a copy of
    // the whole pane through a cache cost as much as a new minute's drawing.
    dc->save();
    dc->intersectClipRect(rect);
    paint_Pane(*dc);
    dc->restore();
}

void CTimeChartContent::paint_Pane(plat::Canvas& dc) {
    dc.fillRect(rect, IGetColor(L"BeiJingYanSe"));
    paintcontent(&dc, rect);
    draw_Border(&dc, rect, IGetColor(L"BianKuangYanSe"));
}

void CTimeChartContent::paintcontent(plat::Canvas* dc, const plat::Rect& r) {
    if (dc == nullptr || !data_shown_) return;
    if (topic_) topic_->Paint(dc);
    if (axis_) {
        axis_->Paint(*dc, r);
        axis_->draw_GridLines(*dc, IGetColor(L"TimeBianKuangYanSe"));
    }
    for (const auto& sub : subs_) sub->draw_Frame(*dc);
    if (block_) block_->Paint(*dc, r);
    for (const auto& sub : subs_) sub->Paint(*dc, r);
    if (tabs_) tabs_->Paint(*dc);
    add_button_.Paint(*dc);
    draw_button_.Paint(*dc);
    if (row_) row_->Paint(*dc);
}

// The argument is not read: the goods come from the shared state. A passive pane ignores the
// request and keeps its own goods.
void CTimeChartContent::fetchgoodsdata(link_message_info) {
    if (props_->Passive) return;
    const QvShare& share = GetShare();
    goods.block_id = share.block_id;
    link_message_info info{share.goods_id, share.block_id};
    setgoodsid(info);
    get_data();
    if (parentWnd) parentWnd->invalidate(rect);
}

void CTimeChartContent::RecvLinkInfo(const link_message_info& info) {
    goods.block_id = info.block_id;
    // The same goods are accepted again if clearData has hidden the pane, which is what brings it
    // back.
    if (info.goods_id == 0 || (info.goods_id == goods.goods_id && data_shown_)) return;
    data_shown_ = true;
    setgoodsid(info);
    get_data();
    if (parentWnd) parentWnd->invalidate(rect);
}

void CTimeChartContent::clearData() {
    data_shown_ = false;
    if (parentWnd) parentWnd->invalidate(rect);
}

// Fits tabs and sub-charts to the goods type first, then hands the id to the other parts. An id of
// 0, or a pane not yet created, changes nothing.
void CTimeChartContent::setgoodsid(const link_message_info& info) {
    if (info.goods_id == 0 || !block_ || !topic_) return;
    // Stored before the sub-charts are adjusted, because addSubChart gives a new one
    // goods.goods_id.
    goods = info;
    if (tabs_) {
        const auto& fetch = chartDataApi().fetchCommodity;
        const auto record = fetch ? fetch(info.goods_id) : nullptr;
        const int type = record ? record->type : 0;
        const auto has = [this](const wchar_t* name) {
            return std::any_of(subs_.begin(), subs_.end(), [name](const auto& s) { return s->get_Name() == name; });
        };
        if (type == 22) {
            tabs_->rename_Button(L"量比", L"持仓");
            if (!has(L"OPEN_INTEREST")) addSubChart(L"OPEN_INTEREST");
        } else {
            tabs_->rename_Button(L"持仓", L"量比");
            if (has(L"OPEN_INTEREST")) deleteSubChart(L"OPEN_INTEREST");
        }
        if (type == 1 || type == 2) {
            tabs_->set_Button(kTabPicture, make_ComponentButton(1, L"机构", 0, 0, kTabFunds));
            if (!has(L"机构筹码")) addSubChart(L"机构筹码");
        } else {
            tabs_->set_Button(kTabFunds, make_ComponentButton(1, L"快照", 0, 0, kTabPicture));
            if (has(L"机构筹码")) deleteSubChart(L"机构筹码");
        }
    }
    topic_->set_Commodity(info.goods_id);
    if (block_->inspect() && parentWnd) plat::post(parentWnd->handle(), plat::WM_COMMAND, UM_GRAPHINSPECT, 0);
    // The same goods stop here, which keeps their previous close, drawn lines and script state
    // untouched.
    if (block_->main_Graph()->stock_id() == info.goods_id) return;
    block_->set_StockId(static_cast<int>(info.goods_id));
    for (auto& sub : subs_) sub->set_StockId(static_cast<int>(info.goods_id));
    {
        // Each commodity keeps its own shown or hidden drawn lines.
        auto& store = CDrawLineSerialize::instance();
        const bool shown = store.is_show(info.goods_id, PERIOD_TIMESHARE);
        store.show_hide(info.goods_id, PERIOD_TIMESHARE, shown);
        CDrawLineTools::instance().set_Mode(!shown);
    }
    // Blanks the former goods' close. Until a new one is set, the block's update_Range treats it
    // as unknown and leaves the main bounds alone.
    block_->main_Data()->set_PrevClose(kEmptyInt64);
    if (lua_) lua_->set_stock_id(info.goods_id);
}

// The main graph goes first, since the block's update_Range starts from its range.
void CTimeChartContent::get_data() {
    if (!block_) return;
    block_->main_Graph()->update_Range();
    block_->update_Range();
    for (auto& sub : subs_) sub->reload_Graph();
}

// The ids keep their order, so overlays reloaded from them get the same colour positions. Without
// a block the saved list becomes empty.
void CTimeChartContent::serialize_addedStock() {
    std::vector<int> ids;
    if (block_) block_->get_ModalStockIds(ids);
    props_->add_Commodity.assign(ids.begin(), ids.end());
}

void CTimeChartContent::GetXYAxisWidthHeight(int& axis_height, int& left_width, int& right_width) const {
    const auto& setting = CGraphSetting::instance();
    axis_height = setting.get_TimeAxisHeight(parentWnd);
    left_width = setting.get_AxisTextWidth(parentWnd, 0);
    right_width = setting.get_AxisTextWidth(parentWnd, 1);
}

// A day count outside 1 to 10 keeps the former count, yet the new start still applies and the data
// is still cleared.
void CTimeChartContent::change_date(int days, std::int64_t start) {
    if (!block_) return;
    auto* data = block_->main_Data();
    if (days >= 1 && days <= 10) data->set_RequestedDays(days);
    data->set_StartTime(start);
    data->clear_Data();
    get_data();
}

void CTimeChartContent::set_close_price(std::int64_t price) {
    if (block_) block_->main_Data()->set_PrevClose(price);
}

std::shared_ptr<stCommodity> CTimeChartContent::get_currentCommodity() const {
    return block_ ? block_->main_Data()->get_Commodity() : nullptr;
}

void CTimeChartContent::set_add_type(int type) {
    if (lua_) lua_->set_add_type(type);
}

// The block must already hold the overlay, since the colour comes from its index there. The goods
// id doubles as the button id.
void CTimeChartContent::add_OverlayButton(std::uint32_t id, const std::wstring& name) {
    if (!row_->visible()) row_->show_Buttons(true);
    row_->add_Button(make_GroupButton(name, 2, 0, 1, 0, static_cast<int>(id)));
    row_->set_ButtonData(static_cast<int>(id), overlayColour(block_->get_ModalIndex(id) + 1));
}

void CTimeChartContent::create_new_stock(std::uint32_t id, const char* name) {
    if (!block_ || !block_->add_ModalStock(id)) return;
    add_OverlayButton(id, string2wstring(name ? name : ""));
    setrectbyself(rect);
    if (parentWnd) parentWnd->invalidate(rect);
}

void CTimeChartContent::recolour_Buttons() {
    std::vector<int> ids;
    block_->get_ModalStockIds(ids);
    for (std::size_t i = 0; i < ids.size(); ++i) row_->set_ButtonData(ids[i], overlayColour(static_cast<int>(i) + 1));
}

// Call it once the block has dropped the overlay, since recolouring follows the ids still held
// there. An empty row is hidden.
void CTimeChartContent::remove_Overlay(std::uint32_t id) {
    row_->delete_Button(static_cast<int>(id));
    recolour_Buttons();
    if (row_->buttons().empty()) row_->show_Buttons(false);
    setrectbyself(rect);
}

void CTimeChartContent::DeleteSelectedStockGraph() {
    if (!block_) return;
    const std::uint32_t id = block_->delete_SelectedModalStock();
    if (id != 0) remove_Overlay(id);
}

// The text has to be added before the size is read for centring: a tip 200 wide in a pane from 0
// to 800 starts at x = 300. The tip window is made once and reused.
void CTimeChartContent::show_Tip(const std::wstring& text, int icon) {
    last_tip_ = text;
    if (parentWnd == nullptr) return;
    if (!tip_) {
        tip_ = std::make_unique<QvWindowTip>();
        tip_->CreateTipWnd(parentWnd, true);
        tip_->SetDelay(2000);
    }
    tip_->ClearTip();
    tip_->AddTip(text, icon);
    const int x = (rect.left + rect.right) / 2 - tip_->GetWidth() / 2;
    const int y = (rect.top + rect.bottom) / 2 - tip_->GetHeight() / 2;
    tip_->ShowTip(parentWnd->clientToScreen(plat::Point{x, y}));
}

void CTimeChartContent::show_add_error(const std::wstring& text) { show_Tip(text, QvWindowTip::e_ICON_REFUSED); }

// Keeps two sub-charts at most. When both places are taken the front one goes: from OPEN_INTEREST
// and VOL1, adding X gives X and VOL1.
void CTimeChartContent::addSubChart(const std::wstring& name) {
    if (subs_.size() > 2 || parentWnd == nullptr || !block_) return;
    if (subs_.size() == 2) deleteSubChart(subs_.front()->get_Name());
    auto sub = std::make_unique<CTimeSubBlock>();
    sub->lines_enabled = props_->large_Graph != 0;
    sub->create_SubBlock(parentWnd, name, block_->main_Data());
    sub->set_StockId(static_cast<int>(goods.goods_id));
    sub->inspect_open = block_->inspect() != nullptr;
    sub->reload_Graph();
    subs_.push_front(std::move(sub));
    setrectbyself(rect);
    parentWnd->invalidate(rect);
}

// name may belong to the sub-chart being erased, so nothing reads it after the erase. An unknown
// name just causes a new layout.
void CTimeChartContent::deleteSubChart(const std::wstring& name) {
    const auto it = std::find_if(subs_.begin(), subs_.end(), [&](const auto& s) { return s->get_Name() == name; });
    if (it != subs_.end()) subs_.erase(it);
    setrectbyself(rect);
    if (parentWnd) parentWnd->invalidate(rect);
}

// VOL1 cannot be closed this way. The loop returns right after a deletion, as the erase can
// invalidate its iterators.
bool CTimeChartContent::close_Block(const plat::Point& p) {
    for (const auto& sub : subs_) {
        if (sub->get_Name() == L"VOL1" || !sub->close_rect.contains(p)) continue;
        deleteSubChart(std::wstring(sub->get_Name()));
        if (tabs_) tabs_->reset_State(2);
        return true;
    }
    return false;
}

// The border is a band four pixels high, 298 to 302 for a main graph ending at 300. Without
// sub-charts there is none.
bool CTimeChartContent::isptonborder(const plat::Point& p) const {
    if (subs_.empty() || !block_) return false;
    const plat::Rect& m = main_rect_;
    return plat::Rect{m.left - 2, m.bottom - 2, m.right + 2, m.bottom + 2}.contains(p);
}

int CTimeChartContent::DealCustomizedMessage(int code, MSG_PARAM param) {
    if (!block_) return -1;
    const auto w = static_cast<std::intptr_t>(param.wParam);
    const auto l = static_cast<std::intptr_t>(param.lParam);
    if (code == static_cast<int>(UM_ADDSUBCHART)) {
        if (const auto* name = reinterpret_cast<const wchar_t*>(param.wParam)) addSubChart(name);
        return -1;
    }
    if (code == static_cast<int>(UM_TIMEDATACOMING)) {
        std::vector<int> ids;
        block_->get_ModalStockIds(ids);
        // A message for an overlay stays with the block, because the sub-charts follow the main
        // goods.
        const bool overlay =
            std::any_of(ids.begin(), ids.end(), [&](int id) { return is_MinuteMessageFor(l, static_cast<std::uint32_t>(id)); });
        const int answer = block_->DealCustomizedMessage(code, w, l);
        if (!overlay)
            for (auto& sub : subs_) sub->DealCustomizedMessage(code, w, l);
        // The block has dealt with the message by now, so the overlays are matched to the day
        // count that results from it. The time axis needs its own repaint, as it lies outside the
        // block.
        block_->set_ModalDays(static_cast<int>(block_->main_Data()->get_ShowDays()));
        if (parentWnd && axis_)
            parentWnd->invalidate({rect.left, axis_->axis_rect.top, rect.right, axis_->axis_rect.bottom});
        return answer;
    }
    if (code == static_cast<int>(UM_ANSWERCHANGE)) {
        link_message_info info{static_cast<std::uint32_t>(param.wParam), static_cast<std::uint32_t>(param.lParam)};
        setgoodsid(info);
        get_data();
        if (props_->ModifyShare) {
            // The shared state is copied and only its goods id changed, so its other fields, block
            // id included, survive.
            QvShare share = GetShare();
            share.goods_id = info.goods_id;
            SetShare(share);
        }
        Notify(info);
        if (parentWnd) parentWnd->invalidate(rect);
        return 0;
    }
    // Sub-charts get the message whatever the block answers, even while the block holds its own
    // back during drawing.
    const int answer = block_->DealCustomizedMessage(code, w, l);
    for (auto& sub : subs_) sub->DealCustomizedMessage(code, w, l);
    if (answer == 0 && parentWnd) parentWnd->invalidate(rect);
    return answer;
}
