#include "kline_block.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

#include "axis_draw.h"
#include "chart/drawtools/draw_line_tools.h"
#include "chart/drawtools/draw_line_ui.h"
#include "chart_content_data.h"
#include "chart_messages.h"
#include "datahelpers/qvtime.h"
#include "explain_dialog.h"
#include "graph_setting.h"
#include "info_mine.h"
#include "k_data.h"
#include "kline_block_hooks.h"
#include "panel_codes.h"
#include "pro_sticks_data.h"
#include "quantcore/data/cloud/cloud_index_group_mgr.h"
#include "quantcore/store/favorite_formula.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_tree.h"
#include "qvcontent.h"
#include "qvutility.h"
#include "self_graph_data.h"
#include "signal_area.h"
#include "theme.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/window.h"

namespace {

constexpr int kMsgChangeIndexName = 45302;
constexpr int kMsgMinuteDayMove = 45479;

// Whether a main-graph indicator hides the candles: an indicator whose
// record carries the main-chart flag stands in for them.
bool indicator_HidesCandles(const CSelf_GraphCore& graph) {
    const auto* indicator = dynamic_cast<const CIndicator*>(find_Formula(graph.data()->get_IndexName(), *graph.data()));
    return indicator != nullptr && indicator->type() == FORMULA_INDICATOR && indicator->m_nMainChart != 0;
}

// A formula by name: from the cloud store when a group is named, else from the tree.
CFormula* kline_LookupFormula(const std::wstring& name, const std::wstring& group) {
    if (name.empty()) return nullptr;
    if (!group.empty()) return CloudIndexGroupMgr::instance().get_formula(name);
    return CFormulaTree::instance()->GetFoumulaByName(name);
}

int formula_Kind(const std::wstring& name, const std::wstring& group = L"") {
    const CFormula* formula = kline_LookupFormula(name, group);
    return formula ? formula->type() : -1;
}

}  // namespace

namespace {

constexpr int kCmdExport = 45135;
constexpr int kCmdRangeZoom = 45250;
constexpr int kCmdProSticks = 45261;
constexpr int kMsgRatingToggle = 45452;
constexpr int kMsgRatingArrived = 45432;
constexpr int kCmdUnadjusted = 45136;
constexpr int kCmdFormulaNote = 45150;
constexpr int kCmdFormulaParams = 45151;
constexpr int kCmdFormulaEdit = 45152;
constexpr int kCmdDeleteTradingSystem = 45255;
constexpr int kCmdDeleteCondition = 45256;
constexpr int kCmdDeleteCloud = 45257;
constexpr int kCmdFavorite = 45258;
constexpr int kCmdHideLinesCell = 45242;
constexpr int kVkSpace = 32, kVkPageUp = 33, kVkPageDown = 34;
constexpr int kCmdDeleteIndicator = 45153;
constexpr int kCmdAxisNumeric = 45252;
constexpr int kCmdAxisLog = 45254;
constexpr int kCmdFollowK = 45259;
constexpr int kCmdSignalArea = 45260;
constexpr int kCmdGraphInspect = 45110;
constexpr int kVkTab = 9, kVkControl = 0x11, kVkAlt = 0x12, kVkEscape = 27, kVkEnd = 35, kVkHome = 36, kVkLeft = 37,
              kVkUp = 38, kVkRight = 39, kVkDown = 40, kVkDelete = 46;

}  // namespace

CK_Block::CK_Block() : line_ui_(std::make_unique<CDrawLineUi>(&lines_, this)) {}

CK_Block::CK_Block(CK_SerializeData* properties)
    : line_ui_(std::make_unique<CDrawLineUi>(&lines_, this)), properties_(properties) {
    if (properties_ != nullptr) internd_count = properties_->Internd_Count;
}

int CK_Block::large_Graph() const { return properties_ != nullptr ? properties_->large_Graph : 1; }

CK_Block::~CK_Block() {
    // A minute dialog showing this block's day must not page through it later.
    if (const auto& hide = kline_BlockHooks().hide_MinuteDialog) hide(*this);
    line_ui_.reset();
    // Indicators, marks and the data window read the main data; they go first.
    rating_.reset();
    pro_.reset();
    mine_.reset();
    inspect_.reset();
    indicators_.clear();
    overlays_.clear();
    legend_.reset();
    axis_.reset();
    main_.reset();
}

void CK_Block::create_Graphs(plat::Window* host) {
    create_Graphs(host, properties_ != nullptr ? properties_->Index_M : std::wstring());
}

void CK_Block::create_Graphs(plat::Window* host, const std::wstring& index_m) {
    CBasic_Block::Create(host);
    connect_LineHooks();
    load_InspectConfig(std::filesystem::path(CQvPathMgr::Instance().GetPath(1)) / "Inspect.xml", inspect_rows_);
    main_ = std::make_unique<CK_GraphCore>();
    main_->create(host);
    main_->set_InspectRows(&inspect_rows_);
    if (main_->data()) main_->data()->set_ShowCount(internd_count);
    legend_ = std::make_unique<CGraphLegendControlBase>(host, true);
    legend_->command_signal.connect([this](const std::wstring& text) { on_LegendCommand(text); });
    std::size_t start = 0;
    while (start < index_m.size()) {
        const std::size_t comma = index_m.find(L',', start);
        const std::wstring name = index_m.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
        if (!name.empty()) add_Indicator(name, L"");
        if (comma == std::wstring::npos) break;
        start = comma + 1;
    }
    if (main_->data()) {
        axis_ = std::make_unique<CY_Coordinate<CK_Data>>(host, main_->data());
        axis_->grid = grid;
    }
    if (properties_ != nullptr && properties_->is_ShowMineInfo && main_->data()) {
        mine_ = std::make_unique<CInfo_Mine>(host);
        mine_->init(main_->data());
    }
    if (!signal_area_ && CGraphSetting::instance().signal_area_shown) {
        signal_area_ = std::make_unique<CSignal_Area>();
        signal_area_->assign_Graphs(indicators_);
    }
    lines_.set_Wnd(host);
    line_ui_->wnd = host;
    line_ui_->data_WindowOn = [this] { return inspect_ != nullptr; };
    // A chart that is not a full one draws no lines.
    lines_.disabled = large_Graph() == 0;
    set_KLineVisible();
}

void CK_Block::connect_LineHooks() {
    auto shown = [this]() {
        const CK_Data* d = main_ ? main_->data() : nullptr;
        return d ? d->get_LastIndex() - d->get_FirstIndex() + 1 : 0;
    };
    line_hooks_.emplace_back(lines_.connect_AnchorSignal([this](const CFeedport& in, CFeedport& out, bool& ok) {
        if (!main_ || !main_->data()) return;
        const CK_Data* d = main_->data();
        const double whole = std::trunc(in.x);
        const std::int64_t t = d->get_Int64Value(static_cast<int>(whole) + d->get_FirstIndex(), L"ShiJian");
        // Beyond the held bars there is no time either.
        if (t != -1 && t != kEmptyInt64) {
            out.time = static_cast<double>(t) + (in.x - whole);
            ok = true;
        }
        out.value2 = out.y;
    }));
    line_hooks_.emplace_back(lines_.connect_AnchorSignal2([this](const CFeedport& in, CFeedport& out, bool& ok) {
        if (!main_ || !main_->data()) return;
        const CK_Data* d = main_->data();
        const auto bars = d->get_FetchData();
        if (bars && !bars->items.empty()) {
            const double whole = std::trunc(in.time);
            const int index = CK_Data::find_TimeIndex(bars, static_cast<std::int64_t>(whole));
            if (index >= 0) {
                out.x = index - d->get_FirstIndex() + (in.time - whole);
                ok = true;
            }
        }
        out.y = in.value2;
    }));
    line_hooks_.emplace_back(lines_.connect_PointSignal([this](const plat::Point& p, std::vector<plat::Point>& out) {
        if (main_ && main_->view()) main_->view()->get_BarPoints(p, out);
    }));
    line_hooks_.emplace_back(lines_.connect_BarRangeSignal(
        [this](double from, double to, DrawLineSignals::BarRecords& points, std::vector<std::int64_t>& volumes,
               bool& clipped, const plat::Point*& last) {
            points.clear();
            if (main_ && main_->view()) main_->view()->get_VolumePoints(from, to, points, volumes, clipped, last);
        }));
    line_hooks_.emplace_back(lines_.connect_MidasFromSignal(
        [this](double from, double, DrawLineSignals::BarRecords& points, std::vector<st_Midas_data>& out) {
            points.clear();
            if (main_ && main_->view()) main_->view()->get_BarSeries(from, out);
        }));
    line_hooks_.emplace_back(lines_.connect_MidasRangeSignal(
        [this](double from, double to, DrawLineSignals::BarRecords& points, std::vector<st_Midas_data>& out,
               long& count) {
            points.clear();
            if (main_ && main_->view()) main_->view()->get_BarSeriesBetween(from, to, out, count);
        }));
    line_hooks_.emplace_back(lines_.connect_ShownXRangeSignal([this, shown](long& first, long& last) {
        if (!main_ || !main_->view() || shown() <= 0) return;
        const stViewMapping m = main_->view()->mapping();
        first = view_Column(m, 0);
        last = view_Column(m, shown() - 1);
    }));
    line_hooks_.emplace_back(lines_.connect_AxisKindSignal([this](int& kind) {
        if (axis_) kind = axis_->state.mode;
    }));
    line_hooks_.emplace_back(lines_.connect_PointToValueSignal([this](const plat::Point& p, double& v, int) {
        if (axis_) v = axis_->y_to_Value(p.y);
    }));
    line_hooks_.emplace_back(lines_.connect_ValueToPointSignal([this](double v, plat::Point& p, bool half) {
        if (axis_) p.y = axis_->get_Y(half, v);
    }));
    line_hooks_.emplace_back(lines_.connect_ShownCountSignal([shown](long& n) { n = shown(); }));
    line_hooks_.emplace_back(lines_.connect_QuoteFieldSignal([this](int title, double& v) {
        if (main_ && main_->data()) v = get_FinancialValue(*main_->data(), static_cast<eTitleID_T>(title));
    }));
    line_hooks_.emplace_back(lines_.connect_StateSignal([this](e_draw_state state) {
        drawing_state = state;
        if (state == DRAW_STATE_END && update_pending) {
            main_->take_Data(kArrivalPushed);
            for (auto& o : overlays_) o->take_Data(kArrivalPushed);
            update_Ranges();
        }
        update_pending = false;
    }));
}

void CK_Block::colour_Overlays() {
    for (std::size_t i = 0; i < overlays_.size(); ++i)
        if (auto* view = overlays_[i]->view())
            view->override_colour = IGetColor(L"DieJiaShangPinYanSe" + std::to_wstring(i + 1));
}

bool CK_Block::add_ModalStock(int id) {
    if (!main_ || !main_->data() || id == 0 || overlays_.size() >= 3) return false;
    for (const auto& o : overlays_)
        if (o->data()->get_StockId() == static_cast<std::uint32_t>(id)) return false;
    auto graph = std::make_unique<CK_GraphCore>();
    graph->create_Overlay(host_, main_->kind(), main_->data());
    if (!graph->data()) return false;
    graph->set_InspectRows(&inspect_rows_);
    graph->data()->set_ShowCount(main_->data()->get_ShowCount());
    graph->data()->set_NoMine(true);  // the data of an overlay takes no selection and no mine
    graph->set_Goods(static_cast<std::uint32_t>(id));
    graph->set_Period(main_->data()->get_Period());
    graph->set_Rect(inner_rect);
    graph->take_Data(kArrivalReload);
    overlays_.push_back(std::move(graph));
    colour_Overlays();
    if (axis_ && axis_->state.mode == kAxisLog) {
        if (main_->view()) main_->view()->axis_kind = kAxisPercent;
        for (auto& g : indicators_) g->view()->axis_kind = kAxisPercent;
    }
    if (axis_) axis_->state.mode = kAxisPercent;
    update_Ranges();
    if (host_ != nullptr) host_->invalidate(block_rect);
    return true;
}

bool CK_Block::delete_ModalStock(int id) {
    for (auto it = overlays_.begin(); it != overlays_.end(); ++it) {
        if ((*it)->data()->get_StockId() != static_cast<std::uint32_t>(id)) continue;
        overlays_.erase(it);
        update_Ranges();
        colour_Overlays();
        if (overlays_.empty()) set_AxisKind(kAxisLinear);
        if (host_ != nullptr) host_->invalidate(block_rect);
        return true;
    }
    return false;
}

bool CK_Block::delete_ModalStocks() {
    overlays_.clear();
    update_Ranges();
    set_AxisKind(kAxisLinear);
    if (host_ != nullptr) host_->invalidate(block_rect);
    return true;
}

std::uint32_t CK_Block::delete_SelectedModalStock() {
    for (const auto& o : overlays_) {
        if (!o->view() || !o->view()->selected) continue;
        const std::uint32_t id = o->data()->get_StockId();
        delete_ModalStock(static_cast<int>(id));
        return id;
    }
    return 0;
}

void CK_Block::select_ModalStock(std::uint32_t id) {
    if (get_ModalIndex(id) < 0) return;
    if (main_->view()) main_->view()->selected = false;
    if (large_Graph() == 1)
        for (auto& g : indicators_)
            if (g->view()) g->view()->selected = false;
    for (auto& o : overlays_)
        if (o->view()) o->view()->selected = o->data()->get_StockId() == id;
    if (host_ != nullptr) host_->invalidate(block_rect);
}

int CK_Block::get_ModalIndex(std::uint32_t id) const {
    for (std::size_t i = 0; i < overlays_.size(); ++i)
        if (overlays_[i]->data()->get_StockId() == id) return static_cast<int>(i);
    return -1;
}

void CK_Block::get_ModalName(std::uint32_t id, std::wstring& name) const {
    const int i = get_ModalIndex(id);
    if (i >= 0) name = overlays_[static_cast<std::size_t>(i)]->data()->get_StockName();
}

std::vector<int> CK_Block::get_ModalDataList() const {
    std::vector<int> ids;
    for (const auto& o : overlays_) ids.push_back(static_cast<int>(o->data()->get_StockId()));
    return ids;
}

void CK_Block::toggle_SignalArea() {
    if (signal_area_) {
        signal_area_.reset();
    } else {
        signal_area_ = std::make_unique<CSignal_Area>();
        signal_area_->assign_Graphs(indicators_);
    }
    CGraphSetting::instance().signal_area_shown = signal_area_ != nullptr;
    if (!block_rect.isEmpty()) set_Rect(block_rect);
    refresh_After_Change();
}

bool CK_Block::create_ProSticks() {
    CK_Data* data = main_ ? main_->data() : nullptr;
    if (pro_ || data == nullptr || period_ != PERIOD_DAY) return false;
    // The series is of unadjusted prices: the content switches to them.
    if (host_ != nullptr) plat::post(host_->handle(), plat::WM_COMMAND, kCmdUnadjusted, 0);
    pro_ = std::make_unique<CProSticks_Graph>();
    pro_->create(host_, data);
    if (!pro_->data()) {
        pro_.reset();
        return false;
    }
    pro_->data()->set_ShowCount(data->get_ShowCount());
    pro_->data()->set_Period(period_);
    pro_->data()->set_StockId(static_cast<std::uint32_t>(stock_id), 0);
    pro_->scale()->price_decimals = data->get_PriceDigits();
    pro_->update_Range();
    legend_->add_View(true, pro_->legend()->release_View());
    set_KLineVisible();
    if (!block_rect.isEmpty()) set_Rect(block_rect);
    if (host_ != nullptr) host_->invalidate(block_rect);
    return true;
}

bool CK_Block::toggle_RatingGraph() {
    if (rating_) {
        rating_.reset();
    } else {
        const auto& make = kline_BlockHooks().create_RatingGraph;
        if (!make || period_ != PERIOD_DAY) return false;
        rating_ = make(*this);
        if (!rating_) return false;
        if (main_) rating_->set_Rect(main_->rect());
    }
    if (host_ != nullptr) host_->invalidate(block_rect);
    return true;
}

bool CK_Block::delete_ProSticks() {
    if (!pro_) return false;
    // The Ichimoku chart reads the pro-sticks series: it goes first.
    if (find_KinkoHyo() != nullptr) delete_Indicator(kKinkoHyoName);
    legend_->remove_View(L"乾坤烛");
    legend_->set_Rect(main_->rect());
    pro_.reset();
    if (!block_rect.isEmpty()) set_Rect(block_rect);
    set_KLineVisible();
    if (host_ != nullptr) host_->invalidate(block_rect);
    return true;
}

bool CK_Block::create_KinkoHyo() {
    if (!pro_ || !main_ || find_KinkoHyo() != nullptr) return false;
    auto graph = std::make_unique<CSelf_GraphCore>();
    graph->create_KinkoHyo(host_, pro_->data());
    graph->set_Formula(kKinkoHyoName, L"");
    graph->set_Goods(stock_id);
    if (graph->view() && axis_) graph->view()->axis_kind = axis_->state.mode;
    graph->update_Range();
    const std::wstring technical = get_IndexName(0);
    if (!technical.empty()) delete_Indicator(technical);
    legend_->add_View(true, graph->legend()->release_View());
    graph->set_Rect(pro_->rect());
    indicators_.push_back(std::move(graph));
    legend_->set_Rect(pro_->rect());
    if (signal_area_) signal_area_->assign_Graphs(indicators_);
    set_KLineVisible();
    update_Ranges();
    if (host_ != nullptr) host_->invalidate(block_rect);
    return true;
}

CSelf_GraphCore* CK_Block::find_KinkoHyo() const {
    for (const auto& g : indicators_)
        if (g->data()->get_IndexName() == std::wstring_view(kKinkoHyoName)) return g.get();
    return nullptr;
}

void CK_Block::set_KLineVisible() {
    if (!main_ || !main_->view()) return;
    bool hide = pro_ != nullptr;
    for (const auto& g : indicators_) hide = hide || indicator_HidesCandles(*g);
    main_->view()->visible = !hide;
    main_->view()->set_Dirty();
}

plat::Point CK_Block::get_CursorPoint() const {
    if (inspect_) return inspect_->cursor_point();
    if (!main_ || !main_->data()) return {0, 0};
    const CK_Data* data = main_->data();
    const int shown = data->get_LastIndex() - data->get_FirstIndex() + 1;
    if (arrow_key_ == kVkLeft) return bar_Point(shown - 1);
    if (arrow_key_ == kVkRight) return bar_Point(0);
    const plat::Point screen = plat::Window::cursorPos();
    return host_ != nullptr ? host_->screenToClient(screen) : screen;
}

bool CK_Block::on_LegendCommand(const std::wstring& text) {
    if (text == L"command_signal") {
        toggle_SignalArea();
        return true;
    }
    if (text == L"signal_open") return signal_area_ != nullptr;
    if (text == L"乾坤烛") return delete_ProSticks();
    return delete_Indicator(text);
}

bool CK_Block::add_Indicator(const std::wstring& name, const std::wstring& group) {
    if (kline_LookupFormula(name, group) == nullptr || !main_->data()) return false;
    auto graph = std::make_unique<CSelf_GraphCore>();
    graph->create(host_, main_->data());
    graph->set_Formula(name, group);
    // The indicator keeps filling its legend item; the block lays it out.
    legend_->add_View(true, graph->legend()->release_View());
    if (!inner_rect.isEmpty()) graph->set_Rect(inner_rect);
    indicators_.push_back(std::move(graph));
    return true;
}

std::wstring CK_Block::get_IndexM() const {
    std::wstring names;
    for (const auto& g : indicators_) names += std::wstring(g->data()->get_IndexName()) + L",";
    return names;
}

void CK_Block::set_Rect(const plat::Rect& r) {
    const auto& settings = CGraphSetting::instance();
    const int w = settings.get_AxisTextWidth(host_, 0);
    inner_rect = r;
    switch (settings.axis_placement) {
    case 0:
        inner_rect.left += w;
        break;
    case 1:
        inner_rect.right -= w;
        break;
    case 2:
        inner_rect.left += w;
        inner_rect.right -= w;
        break;
    default:
        break;
    }
    if (signal_area_) {
        signal_area_->rect = {inner_rect.left, inner_rect.bottom - 20, inner_rect.right, inner_rect.bottom};
        inner_rect.bottom -= 20;
    }
    if (main_) main_->set_Rect(inner_rect);
    for (auto& o : overlays_) o->set_Rect(inner_rect);
    if (pro_) pro_->set_Rect(inner_rect);
    if (rating_ && main_) rating_->set_Rect(main_->rect());
    if (axis_ && settings.value_axis_shown) {
        axis_->state.side = settings.axis_placement;
        axis_->set_Rect(inner_rect);
    }
    for (auto& g : indicators_) g->set_Rect(inner_rect);
    if (legend_) legend_->set_Rect(inner_rect);
    // The marks' strip moves down below the pro-sticks legend line.
    if (mine_) mine_->set_Rect({inner_rect.left, r.top + (pro_ ? 20 : 0), inner_rect.right, inner_rect.bottom});
    lines_.set_Rect(inner_rect.left, r.top + 21, inner_rect.right, inner_rect.bottom);
    CBasic_Block::set_Rect(r);
    set_GraphRect(r.left, r.top, r.right, r.bottom);
}

void CK_Block::hide_Tips() {
    for (auto& g : indicators_) g->hide_Tip();
}

void CK_Block::update_Graphs() {
    for (auto& g : indicators_) g->update_Range();
    if (pro_) pro_->update_Range();
    update_Ranges();
}

void CK_Block::update_Ranges() {
    if (!main_) return;
    double high = kEmptyDouble, low = kEmptyDouble;
    main_->get_Range(high, low);
    if (!follow_k) {
        for (auto& g : indicators_) {
            // Signals and selections stand on the bars' prices; their 0/1
            // outputs are no prices and would stretch the axis down to 0.
            if (formula_Kind(g->data()->get_IndexName()) != 0) continue;
            double h = 0, l = 0;
            g->get_Range(h, l);
            if (is_EmptyValue(h) || is_EmptyValue(l)) continue;
            high = is_EmptyValue(high) ? h : std::max(high, h);
            low = is_EmptyValue(low) ? l : std::min(low, l);
        }
    }
    // Overlays share one relative scale with the main goods: the largest
    // rise and fall against each goods' own base price.
    float rise = kEmptyFloat, fall = kEmptyFloat;
    if (!overlays_.empty()) {
        float main_rise = 0, main_fall = 0;
        main_->get_PercentRange(main_rise, main_fall);
        rise = main_rise;
        fall = main_fall;
        for (auto& o : overlays_) {
            float h = 0, l = 0;
            o->get_PercentRange(h, l);
            if (is_EmptyFloat(h) || is_EmptyFloat(l)) continue;
            rise = std::max(rise, h);
            fall = std::min(fall, l);
        }
        const double base = main_->data()->get_BasePrice();
        if (!is_EmptyFloat(rise) && !is_EmptyFloat(fall) && !is_EmptyValue(base)) {
            high = base + base * rise;
            low = base + base * fall;
        } else {
            rise = fall = kEmptyFloat;
        }
    }
    if (stAxisScale* scale = main_->scale()) {
        scale->shown_high = high;
        scale->shown_low = low;
    }
    for (auto& o : overlays_) {
        stAxisScale* scale = o->scale();
        const double base = o->data()->get_BasePrice();
        if (!is_EmptyFloat(rise) && !is_EmptyValue(base)) {
            scale->shown_high = base + base * rise;
            scale->shown_low = base + base * fall;
        } else {
            scale->shown_high = high;
            scale->shown_low = low;
        }
        if (o->view()) o->view()->set_Dirty();
    }
    if (main_->view()) {
        main_->view()->set_Range(high, low);
        main_->view()->set_Dirty();
    }
    for (auto& g : indicators_) {
        if (stAxisScale* scale = g->scale()) {
            scale->shown_high = high;
            scale->shown_low = low;
        }
        if (g->view()) g->view()->set_Dirty();
    }
    CK_Data* data = main_->data();
    st_CoordMapping mapping;
    if (const stAxisScale* scale = main_->scale()) {
        mapping.top_value = is_EmptyValue(scale->shown_high) ? 0 : scale->shown_high;
        mapping.bottom_value = is_EmptyValue(scale->shown_low) ? 0 : scale->shown_low;
        // The shown range spans the main graph's drawing area, which is not
        // the lines' rectangle (that leaves the legend row free): the values
        // at the lines' edges are taken from the graph's scale, so that a
        // line keeps the price under the pointer. The graph puts a value
        // on row bottom - trunc(offset - 0.5): a row stands for the offsets
        // one pixel above it, give or take half a pixel.
        if (main_->view() && mapping.top_value != mapping.bottom_value) {
            const plat::Rect area = main_->view()->mapping().area;
            const plat::Rect& own = lines_.get_Rect();
            const double height = area.bottom - area.top;
            if (height > 0 && own.bottom > own.top) {
                const double low = mapping.bottom_value, span = mapping.top_value - mapping.bottom_value;
                mapping.top_value = low + span * (area.bottom - own.top + 1) / height;
                mapping.bottom_value = low + span * (area.bottom - own.bottom + 1) / height;
            }
        }
    }
    if (data != nullptr) {
        mapping.right_x = data->get_ShowCount() + (data->is_AtEnd() ? 2 : 0);
        mapping.bar_count = data->get_LastIndex() - data->get_FirstIndex() + 1;
    }
    lines_.set_CoordMapping(mapping, true);
}

void CK_Block::Paint(plat::Canvas& dc, const plat::Rect& update) {
    if (block_rect.intersect(update).isEmpty() || !main_) return;
    const auto& settings = CGraphSetting::instance();
    if (axis_ && settings.value_axis_shown) {
        const stAxisScale* scale = main_->scale();
        axis_->set_Range(scale ? scale->shown_high : 0, scale ? scale->shown_low : 0);
        axis_->Paint(update, dc);
        axis_->draw_GridDots(dc);
    }
    for (auto& g : indicators_) g->update_Cursor();
    if (pro_) pro_->legend()->update_Legend();
    if (legend_) legend_->Paint(dc, update);
    for (auto& o : overlays_) o->Paint(update, dc);
    main_->Paint(update, dc);
    for (auto& g : indicators_) g->draw_Graph(update, dc);
    if (signal_area_) signal_area_->paint(dc);
    if (inspect_) inspect_->Paint(dc);
    if (mine_) mine_->Paint(dc);
    if (rating_) rating_->Paint(dc, update);
    if (pro_) pro_->Paint(update, dc);
    lines_.draw_Lines(&dc);
    const plat::Rect& r = main_->rect();
    draw_GraphFrame(dc, IGetColor(L"BianKuangYanSe"), r.left, r.top, r.right, r.bottom);
}

void CK_Block::change_Stock(int id) {
    if (!main_) return;
    // The drawn lines of the goods left go to the store; the new goods' come back.
    lines_.save_Lines();
    if (period_ != 0) lines_.load_Lines("k_graph", static_cast<std::uint32_t>(id), period_);
    if (main_->data()) main_->data()->set_ShowCount(internd_count);
    main_->set_Goods(static_cast<std::uint32_t>(id));
    if (mine_) mine_->set_Goods(static_cast<std::uint32_t>(id));
    stock_id = id;
    // The first load of a new subscription; arrivals then refresh with push.
    main_->refresh(false);
    for (auto& g : indicators_) g->set_Goods(id);
    if (pro_) {
        pro_->data()->set_StockId(static_cast<std::uint32_t>(id), 0);
        pro_->scale()->shown_high = pro_->scale()->shown_low = kEmptyDouble;
        pro_->scale()->price_decimals = main_->data() ? main_->data()->get_PriceDigits() : 2;
    }
    update_Graphs();
    if (host_ != nullptr) host_->invalidate(block_rect);
    stock_id = id;
}

void CK_Block::set_Period(eTimePeriod_T period) {
    period_ = period;
    if (!main_) return;
    if (main_->data()) main_->data()->set_ShowCount(internd_count);
    main_->set_Period(period);
    for (auto& o : overlays_) o->set_Period(period);
    if (period != PERIOD_DAY) {
        delete_ProSticks();
        rating_.reset();
    }
    update_Ranges();
}

int CK_Block::DealCustomizedMessage(int message, std::intptr_t wparam, std::intptr_t lparam) {
    if (!main_) return -1;
    if (message == kMsgChangeIndexName) {
        const auto* name = reinterpret_cast<const wchar_t*>(lparam);
        const auto* group = reinterpret_cast<const wchar_t*>(wparam);
        if (name != nullptr && *name != L'\0') {
            add_MainIndex(name, group != nullptr ? group : L"");
            if (inspect_) inspect_->update_Values();
            if (host_ != nullptr && legend_) host_->invalidate(legend_->get_Rect());
        }
        return -1;
    }
    if (message == kMsgRatingToggle) {
        if (period_ == PERIOD_DAY) toggle_RatingGraph();
        return -1;
    }
    if (message == kMsgRatingArrived) {
        if (rating_) rating_->take_Data(wparam);
        return -1;
    }
    if (message == kMsgMinuteDayMove) {
        const CK_Data* data = main_->data();
        if (data == nullptr || data->get_Count() <= 0) return -1;
        int index = data->get_FirstIndex() + static_cast<int>(wparam);
        if (index < 1) index = 1;
        if (index >= data->get_Count()) index = data->get_Count() - 1;
        show_MinuteDay(index);
        return -1;
    }
    if (message != static_cast<int>(UM_KDATACOMING)) return -1;
    // Ids travel on their low 16 bits; a clash with another goods only costs a refresh.
    const std::uint32_t low16 = static_cast<std::uint32_t>(lparam) & 0xFFFF;
    for (auto& o : overlays_) {
        if ((o->data()->get_StockId() & 0xFFFF) != low16) continue;
        o->take_Data(static_cast<int>(wparam));
        update_Ranges();
    }
    if (low16 != (static_cast<std::uint32_t>(stock_id) & 0xFFFF)) {
        refresh_ReferringIndicators(low16, static_cast<int>((static_cast<std::uint32_t>(lparam) >> 16) & 0xFFFF));
        return -1;
    }
    // While a line is being drawn the bars stay as they are.
    if (drawing_state == DRAW_STATE_BEGIN) {
        update_pending = true;
        return -1;
    }
    if (wparam == kMineTextArrived) {
        if (host_ != nullptr) host_->invalidate(block_rect);
        return -1;
    }
    if (wparam == kProSticksArrived) {
        if (pro_ && pro_->data()->apply_Answer()) {
            pro_->on_DataChanged(0);
            // The Ichimoku chart runs its formula once the series is in.
            if (CSelf_GraphCore* kinko = find_KinkoHyo()) kinko->update_Range();
            if (host_ != nullptr) host_->invalidate(block_rect);
        }
        return -1;
    }
    main_->take_Data(static_cast<int>(wparam));
    update_Graphs();
    if (inspect_) {
        // Older bars put the cursor bar elsewhere on the screen: the cross-hair follows it.
        const CK_Data* data = main_->data();
        if (wparam == 0 && data != nullptr && data->get_FetchRequest().older)
            cursor_Moved();
        else
            inspect_->update_Values();
    }
    if (host_ != nullptr) host_->invalidate(block_rect);
    return -1;
}

bool CK_Block::refresh_ReferringIndicators(std::uint32_t low16, int period) {
    bool refers = false;
    for (auto& g : indicators_)
        for (const auto& [id, ref_period] : g->data()->get_refCommodity())
            refers = refers || ((id & 0xFFFF) == low16 && ref_period == period);
    if (!refers) return false;
    if (drawing_state == DRAW_STATE_BEGIN) {
        update_pending = true;
        return true;
    }
    for (auto& g : indicators_) g->update_Range();
    update_Ranges();
    if (host_ != nullptr) host_->invalidate(block_rect);
    return true;
}


void CK_Block::apply_Formula(const std::wstring& name) {
    if (name.empty()) return;
    for (auto& g : indicators_) {
        if (g->data()->get_IndexName() != name) continue;
        g->update_Range();
        break;
    }
    refresh_After_Change();
}

void CK_Block::update_Formula(const std::wstring& old_name, const std::wstring& new_name) {
    if (old_name.empty() || new_name.empty()) return;
    for (auto& g : indicators_) {
        if (g->data()->get_IndexName() != old_name) continue;
        if (old_name != new_name) {
            g->set_Formula(new_name, L"");
            store_IndexM();
        }
        g->update_Range();
        break;
    }
    update_Ranges();
    set_KLineVisible();
    if (legend_) legend_->set_Rect(inner_rect);
    if (host_ != nullptr) host_->invalidate(block_rect);
}

void CK_Block::refresh(const stDividedInfo_T& adjustment) {
    CK_Data* data = main_ ? main_->data() : nullptr;
    if (data == nullptr) return;
    data->set_DividedInfo(adjustment);
    main_->refresh(false);
    if (adjustment.mode != DIVIDED_NONE) delete_ProSticks();
    update_Graphs();
    if (host_ != nullptr) {
        if (legend_) host_->invalidate(legend_->get_Rect());
        host_->invalidate(block_rect);
    }
}

void CK_Block::store_IndexM() {
    if (properties_ != nullptr) properties_->Index_M = get_IndexM();
}

bool CK_Block::add_MainIndex(const std::wstring& name, const std::wstring& group) {
    if (name == kKinkoHyoName) return create_KinkoHyo();
    if (!main_ || kline_LookupFormula(name, group) == nullptr) return false;
    // One indicator per formula kind on the main graph.
    const std::wstring same_kind = get_IndexName(formula_Kind(name, group));
    if (!same_kind.empty()) delete_Indicator(same_kind);
    if (!add_Indicator(name, group)) return false;
    store_IndexM();
    set_KLineVisible();
    indicators_.back()->set_Goods(stock_id);
    if (signal_area_) signal_area_->assign_Graphs(indicators_);
    update_Graphs();
    if (legend_) legend_->set_Rect(inner_rect);
    if (host_ != nullptr) host_->invalidate(block_rect);
    return true;
}

bool CK_Block::delete_Indicator(const std::wstring& name) {
    for (auto it = indicators_.begin(); it != indicators_.end(); ++it) {
        if (name != (*it)->data()->get_IndexName()) continue;
        // The legend item is the block legend's; it goes before its graph.
        legend_->remove_View(name);
        if (CExplainDialog::instance().isVisible()) CExplainDialog::instance().remove_Indicator(name);
        if (signal_area_) signal_area_->forget(it->get());
        indicators_.erase(it);
        store_IndexM();
        set_KLineVisible();
        legend_->set_Rect(inner_rect);
        update_Ranges();
        if (host_ != nullptr) host_->invalidate(block_rect);
        return true;
    }
    return false;
}

std::wstring CK_Block::get_IndexName(int kind) const {
    const CSelf_GraphCore* graph = find_FormulaGraph(kind);
    return graph != nullptr ? std::wstring(graph->data()->get_IndexName()) : std::wstring();
}

CSelf_GraphCore* CK_Block::find_FormulaGraph(int kind) const {
    for (const auto& g : indicators_) {
        const CFormula* formula = find_Formula(g->data()->get_IndexName(), *g->data());
        if (formula != nullptr && formula->type() == kind) return g.get();
    }
    return nullptr;
}

bool CK_Block::has_CloudFormula() const {
    for (const auto& g : indicators_)
        if (!g->data()->cloud_group().empty()) return true;
    return false;
}

bool CK_Block::has_MissingFormula() const {
    for (const auto& g : indicators_) {
        const std::wstring name = g->data()->get_IndexName();
        if (CloudIndexGroupMgr::instance().get_formula(name) == nullptr &&
            CFormulaTree::instance()->GetFoumulaByName(name) == nullptr)
            return true;
    }
    return false;
}

// Screenshot sharing is offered for cloud formulas only.
bool CK_Block::has_MarkedFormula() const { return has_CloudIndicator(); }

void CK_Block::repaint_Legend() {
    if (host_ == nullptr || !legend_) return;
    // Drawn at once so the values follow the cross-hair; the invalidation
    // lets the next paint lay the cross-hair over them again.
    legend_->refresh();
    host_->invalidate(legend_->get_Rect());
}

bool CK_Block::has_CloudIndicator() const {
    for (const auto& g : indicators_) {
        const CFormula* formula = find_Formula(g->data()->get_IndexName(), *g->data());
        if (formula != nullptr && formula->is_cloud()) return true;
    }
    return false;
}

void CK_Block::get_MainFormulaNames(std::vector<std::wstring>& names) const {
    for (const auto& g : indicators_) names.emplace_back(g->data()->get_IndexName());
}

bool CK_Block::has_RefCommodity(std::uint32_t id, int period) const {
    for (const auto& g : indicators_)
        if (g->data()->has_RefCommodity(id, period)) return true;
    return false;
}

bool CK_Block::delete_Formula(const std::wstring& name) { return delete_Indicator(name); }

void CK_Block::update_Formula(const std::wstring& name) {
    if (name.empty()) return;
    CSelf_GraphCore* shown = nullptr;
    for (auto& g : indicators_)
        if (shown == nullptr && g->data()->get_IndexName() == name) shown = g.get();
    if (shown == nullptr) return;
    shown->update_Range();
    update_Ranges();
    set_KLineVisible();
    if (!block_rect.isEmpty()) set_Rect(block_rect);
    if (host_ != nullptr) host_->invalidate(block_rect);
}

void CK_Block::rename_Formula(const std::wstring& name, const std::wstring& other) {
    if (name.empty() || other.empty()) return;
    update_Formula(name, other);
    if (!block_rect.isEmpty()) set_Rect(block_rect);
}

void CK_Block::show_Range(const std::wstring&, std::int64_t start, std::int64_t end) {
    CK_Data* data = main_ ? main_->data() : nullptr;
    if (data == nullptr || data->get_Count() <= 0) return;
    const auto bars = data->get_FetchData();
    // The bar that holds a time: the last one stamped at or before it (a
    // signal inside a day lies in that day's bar); -1 before the first.
    const auto holding = [&bars](std::int64_t time) {
        const std::int64_t t = qvtime_to_time_t(static_cast<qvtime>(time));
        const auto after = std::upper_bound(bars->items.begin(), bars->items.end(), t,
                                            [](std::int64_t v, const auto& bar) { return v < qvtime_to_time_t(bar.time); });
        return static_cast<int>(after - bars->items.begin()) - 1;
    };
    const int s = std::max(holding(start), 0);
    int e = holding(end);
    if (e < s) e = data->get_Count() - 1;
    int first = 0, count = 0;
    // A short signal still shows twenty bars; a longer one starts five bars early.
    if (e - s + 1 < 20) {
        first = std::max(0, e - 20);
        count = 21;
    } else {
        first = std::max(0, s - 5);
        count = e - first + 2;
    }
    data->set_ShowCount(count);
    data->set_ShowRange(first, e);
    update_Ranges();
    if (host_ != nullptr) {
        if (legend_) host_->invalidate(legend_->get_Rect());
        host_->invalidate(block_rect);
    }
}

bool CK_Block::set_AxisKind(int kind) {
    if (!axis_ || axis_->state.mode == kind) return false;
    axis_->state.mode = kind;
    if (main_->view()) {
        main_->view()->axis_kind = kind;
        main_->view()->set_Dirty();
    }
    for (auto& g : indicators_) {
        g->view()->axis_kind = kind;
        g->view()->set_Dirty();
    }
    if (host_ != nullptr) host_->invalidate(block_rect);
    return true;
}

void CK_Block::refresh_After_Change() {
    update_Ranges();
    if (host_ != nullptr) host_->invalidate(block_rect);
}

bool CK_Block::change_ShowBars(int step, int direction) {
    CK_Data* data = main_ ? main_->data() : nullptr;
    if (data == nullptr) return false;
    const int n = data->get_ShowCount();
    if (step != 0) {
        // Without the cross-hair the window moves by a whole page.
        const bool left = step < 0;
        if (left ? data->is_AtBegin() && data->get_FirstIndex() <= 0 : data->is_AtEnd()) return false;
        data->scroll_Bars(n, left);
        refresh_After_Change();
        return true;
    }
    if (n >= zoom_steps_.front() && n < zoom_steps_.back() &&
        std::find(zoom_steps_.begin(), zoom_steps_.end(), n) == zoom_steps_.end())
        zoom_steps_.insert(std::upper_bound(zoom_steps_.begin(), zoom_steps_.end(), n), n);
    if (direction < 0) {
        const auto below = std::lower_bound(zoom_steps_.begin(), zoom_steps_.end(), n);
        if (below == zoom_steps_.begin()) return true;
        const int count = *(below - 1);
        data->set_ShowCount(count);
        data->zoom_Cursor(n, count);
    } else {
        const auto above = std::upper_bound(zoom_steps_.begin(), zoom_steps_.end(), n);
        if (above == zoom_steps_.end()) return true;
        data->set_ShowCount(*above);
        data->set_ShowBars(*above);
    }
    refresh_After_Change();
    return true;
}

bool CK_Block::zoom_AtCursor(int direction) {
    change_ShowBars(0, direction);
    // The cross-hair, data window and price label follow the cursor bar to
    // its new place (a zoom out that shows the newest bars keeps it inside).
    CK_Data* data = main_->data();
    const int last = data->get_LastIndex() - data->get_FirstIndex();
    data->set_CursorPos(std::min(std::max(data->get_CursorPos(), 0), std::max(last, 0)));
    cursor_Moved();
    return true;
}

int CK_Block::DealCommandMessage(int id) {
    if (!main_) return -1;
    // The drawing tool bar's commands go to the drawn lines first.
    if (line_ui_->on_Command(id) == 0) {
        if (host_ != nullptr) host_->invalidate(block_rect, false);
        return 0;
    }
    if (id == kCmdGraphInspect) {
        switch_GraphInspect();
    } else if (id >= kCmdAxisNumeric && id <= kCmdAxisLog) {
        set_AxisKind(id - kCmdAxisNumeric + 1);
    } else if (id == kCmdSignalArea) {
        toggle_SignalArea();
    } else if (id == kCmdFollowK) {
        follow_k = !follow_k;
        CGraphSetting::instance().follow_k_value = follow_k ? 1 : 0;
        refresh_After_Change();
    } else if (id == kCmdExport) {
        main_->export_Data();
    } else if (id == kCmdProSticks) {
        if (!delete_ProSticks()) create_ProSticks();
    } else if (id == kCmdRangeZoom) {
        main_->zoom_Range();
        refresh_After_Change();
    } else if (id == kCmdDeleteIndicator) {
        std::wstring name = selected_Indicator();
        if (name.empty()) name = get_IndexName(0);
        if (!name.empty()) delete_Indicator(name);
    } else if (id == kCmdDeleteTradingSystem || id == kCmdDeleteCondition) {
        const std::wstring name = get_IndexName(id == kCmdDeleteTradingSystem ? 2 : 1);
        if (!name.empty()) delete_Indicator(name);
    } else if (id == kCmdDeleteCloud) {
        // Everything but the technical indicator goes, one at a time.
        const std::wstring keep = get_IndexName(0);
        for (bool removed = true; removed;) {
            removed = false;
            for (const auto& g : indicators_) {
                const std::wstring name = g->data()->get_IndexName();
                if (name == keep) continue;
                removed = delete_Indicator(name);
                break;
            }
        }
    } else if (id >= kCmdFormulaNote && id <= kCmdFormulaEdit) {
        std::wstring name = selected_Indicator();
        if (name.empty()) name = get_IndexName(0);
        if (!name.empty()) run_FormulaDialog(id, name);
    } else if (id == kCmdFavorite) {
        toggle_Favorite();
    }
    return -1;
}

std::wstring CK_Block::selected_Indicator() const {
    for (const auto& g : indicators_)
        if (g->view() && g->view()->selected) return g->data()->get_IndexName();
    return {};
}

void CK_Block::toggle_Favorite() {
    std::wstring name = selected_Indicator();
    if (name.empty()) name = get_IndexName(0);
    toggle_FavoriteFormula(name);
}

bool CK_Block::minute_Visible() const {
    const auto& visible = kline_BlockHooks().is_MinuteDialogVisible;
    return visible && visible(*this);
}

void CK_Block::show_MinuteDay(int index) {
    const CK_Data* data = main_->data();
    const auto& show = kline_BlockHooks().show_MinuteDialog;
    if (!show || data == nullptr) return;
    show(*this, data->get_Int64Value(index, L"ShiJian"), data->get_Period(), index - data->get_FirstIndex());
}

bool CK_Block::tool_Blocks() const {
    // A picked drawing tool owns the keys and double clicks; the hide cell does not.
    const int selected = CDrawLineTools::instance().get_SelectedType();
    return drawing_state == DRAW_STATE_BEGIN || (selected != 0 && selected != kCmdHideLinesCell);
}

namespace {

bool minute_Period(int period) { return period < 2 || (period >= 6 && period <= 10); }

}  // namespace

bool CK_Block::LButtonDblClk(int x, int y) {
    const plat::Rect& r = main_->rect();
    const bool below_legend = r.contains({x, y}) && y >= r.top + 20;
    if (cross_hair_on) {
        if (below_legend) switch_GraphInspect();
        return true;
    }
    if (tool_Blocks()) return false;
    CK_Data* data = main_->data();
    const int bar = main_->view() ? main_->view()->hit_Bar(x, y, false) : -1;
    if (bar >= 0 && data != nullptr && minute_Period(data->get_Period()) && kline_BlockHooks().show_MinuteDialog) {
        show_MinuteDay(data->get_FirstIndex() + bar);
        return true;
    }
    if (below_legend) switch_GraphInspect();
    return false;
}

bool CK_Block::RButtonUp(int x, int y) {
    // A range selection offers its zoom first.
    const bool graph = main_->on_RButtonUp({x, y});
    if (graph) refresh_After_Change();
    if (cross_hair_on) switch_GraphInspect();
    if (selected_Indicator().empty()) return graph;
    show_IndexMenu(host_ != nullptr ? host_->clientToScreen(plat::Point{x, y}) : plat::Point{x, y});
    return true;
}

void CK_Block::show_IndexMenu(plat::Point screen) {
    plat::Menu menu;
    menu.appendItem(kCmdFormulaNote, L"指标用法注释\tAlt+R");
    menu.appendItem(kCmdFormulaParams, L"调整指标参数\tAlt+T");
    menu.appendItem(kCmdFormulaEdit, L"修改当前指标公式\tAlt+S");
    menu.appendItem(kCmdDeleteIndicator, L"删除当前指标\tDelete");
    const int chosen = menu.track(screen, host_ != nullptr ? host_->handle() : 0, plat::TPM_RETURNCMD);
    if (chosen != 0) DealCommandMessage(chosen);
}

bool CK_Block::key_Up(int key) {
    const bool alt = plat::isKeyDown(kVkAlt);
    switch (key) {
    case kVkEscape:
        if (minute_Visible()) {
            kline_BlockHooks().hide_MinuteDialog(*this);
            return true;
        }
        if (!cross_hair_on) return false;
        switch_GraphInspect();
        return true;
    case kVkDelete: {
        const std::wstring name = selected_Indicator();
        return !name.empty() && delete_Indicator(name);
    }
    case 'R': case 'r': case 'T': case 't': case 'S': case 's': {
        if (!alt) return false;
        const std::wstring name = selected_Indicator();
        if (name.empty()) return false;
        const int letter = key & ~0x20;
        return run_FormulaDialog(letter == 'R' ? kCmdFormulaNote : letter == 'T' ? kCmdFormulaParams : kCmdFormulaEdit,
                                  name);
    }
    case kVkSpace:
        if (!cross_hair_on) return false;
        if (minute_Visible()) {
            kline_BlockHooks().hide_MinuteDialog(*this);
        } else if (const CK_Data* data = main_->data();
                   data != nullptr && data->cursor_position() >= 0 && minute_Period(data->get_Period())) {
            show_MinuteDay(data->get_FirstIndex() + data->cursor_position());
        }
        return false;
    case kVkPageUp:
    case kVkPageDown:
        if (minute_Visible()) kline_BlockHooks().hide_MinuteDialog(*this);
        return false;
    default:
        return false;
    }
}

plat::Point CK_Block::bar_Point(int position) const {
    plat::Point p{-1, -1};
    if (main_) main_->get_BarPoint(position, p);
    return p;
}

void CK_Block::cursor_Moved() {
    CK_Data* data = main_->data();
    const plat::Point p = bar_Point(data->get_CursorPos());
    if (inspect_) {
        inspect_->set_Point(p.x, p.y);
        inspect_->update_Values();
    }
    if (axis_) axis_->show_BarValue(p.x, p.y);
    for (auto& g : indicators_) g->update_Cursor();
    repaint_Legend();
}

void CK_Block::switch_GraphInspect() {
    CK_Data* data = main_ ? main_->data() : nullptr;
    if (large_Graph() == 0 || data == nullptr || data->get_LastIndex() - data->get_FirstIndex() + 1 <= 0) return;
    if (cross_hair_on) {
        inspect_pos_ = inspect_->get_WindowPos();
        inspect_.reset();
        arrow_key_ = 0;
        cross_hair_on = false;
        data->set_CursorPos(-1);
        if (host_ != nullptr) host_->invalidate(block_rect);
        return;
    }
    inspect_ = std::make_unique<CInspectControl<CInspectWndDraw, CK_Data>>(host_, data, inspect_rows_);
    inspect_->show_Data(static_cast<std::uint32_t>(stock_id));
    inspect_->show_At(graph_rect, inspect_pos_.x, inspect_pos_.y);
    const int shown = data->get_LastIndex() - data->get_FirstIndex() + 1;
    int cursor = -1;
    plat::Point start{-1, -1};
    if (arrow_key_ == kVkLeft) cursor = shown - 1;
    if (arrow_key_ == kVkRight) cursor = 0;
    if (cursor >= 0) start = bar_Point(cursor);
    if (inspect_->store_Point(start.x, start.y)) {
        cross_hair_on = true;
        if (cursor < 0) {
            const plat::Point p = inspect_->cursor_point();
            cursor = main_->view() ? main_->view()->hit_Bar(p.x, p.y, true) : -1;
            if (cursor < 0) cursor = shown - 1;
        }
        data->set_CursorPos(cursor);
        inspect_->update_Values();
    }
    for (auto& g : indicators_) g->update_Cursor();
    if (host_ != nullptr) host_->invalidate(block_rect);
}

bool CK_Block::move_Cursor(int step, int repeat) {
    CK_Data* data = main_->data();
    const int d = plat::isKeyDown(kVkControl) ? step * 10 : step * std::max(repeat, 1);
    const int c = data->get_CursorPos();
    const int m = data->get_LastIndex() - data->get_FirstIndex();
    int cursor = c + d;
    if (c + d > m) {
        if (!data->is_AtEnd()) data->scroll_Bars(d, false);
        cursor = data->get_LastIndex() - data->get_FirstIndex();
        update_Ranges();
    } else if (c + d < 0) {
        if (!(data->is_AtBegin() && data->get_FirstIndex() <= 0)) data->scroll_Bars(-d, true);
        cursor = 0;
        update_Ranges();
    }
    data->set_CursorPos(std::min(std::max(cursor, 0), data->get_LastIndex() - data->get_FirstIndex()));
    if (host_ != nullptr) host_->invalidate(block_rect);
    cursor_Moved();
    return true;
}

bool CK_Block::mouse_Move(int flags, int x, int y) {
    if (!cross_hair_on || !inspect_) return hover_Move(flags, x, y);
    if (!graph_rect.contains({x, y})) {
        inspect_->track_Cursor();
        return true;
    }
    if (inspect_->on_MouseMove(flags, x, y)) {
        const int bar = main_->view() ? main_->view()->hit_Bar(x, y, true) : -1;
        if (bar >= 0) main_->data()->set_CursorPos(bar);
        inspect_->update_Values();
    }
    for (auto& g : indicators_) g->update_Cursor();
    if (!indicators_.empty()) repaint_Legend();
    return true;
}

bool CK_Block::hover_Move(int flags, int x, int y) {
    if (large_Graph() != 1) return false;
    hide_Tips();
    for (auto& o : overlays_) o->hide_Buoy();
    if (main_->on_MouseMove(flags, x, y)) return true;
    for (auto& o : overlays_)
        if (o->on_MouseMove(flags, x, y)) return true;
    for (auto& g : indicators_)
        if (g->on_MouseMove(x, y)) return true;
    return legend_ && legend_->on_MouseMove(x, y);
}

bool CK_Block::key_Down(int key, int repeat) {
    CK_Data* data = main_ ? main_->data() : nullptr;
    if (data == nullptr || tool_Blocks()) return false;
    const int n = data->get_ShowCount();
    if (key == kVkLeft || key == kVkRight) {
        if (!cross_hair_on) {
            // The cross-hair comes on at the newest shown bar for Left, at the oldest for Right.
            arrow_key_ = key;
            switch_GraphInspect();
            return true;
        }
        return move_Cursor(key == kVkLeft ? -1 : 1, repeat);
    }
    if ((key == kVkHome || key == kVkEnd) && cross_hair_on) {
        data->set_CursorPos(key == kVkHome ? 0 : data->get_LastIndex() - data->get_FirstIndex());
        cursor_Moved();
        return true;
    }
    if (key == kVkUp || key == kVkDown) {
        const int direction = key == kVkUp ? -1 : 1;
        if (direction < 0 ? n <= zoom_steps_.front() : n >= zoom_steps_.back()) return false;
        return cross_hair_on ? zoom_AtCursor(direction) : change_ShowBars(0, direction);
    }
    return false;
}

bool CK_Block::select_LegendIndicator(plat::Point client) {
    const std::wstring name = legend_ ? legend_->name_At(client) : std::wstring{};
    if (name.empty()) return false;
    bool found = false;
    for (auto& g : indicators_) {
        if (!g->view()) continue;
        g->view()->selected = !found && name == g->data()->get_IndexName();
        found = found || g->view()->selected;
    }
    if (!found) return false;
    if (main_->view()) main_->view()->selected = false;
    for (auto& o : overlays_)
        if (o->view()) o->view()->selected = false;
    if (host_ != nullptr) host_->invalidate(block_rect);
    return true;
}

bool CK_Block::left_ButtonDown(int x, int y) {
    bool hit = main_->view() && main_->view()->select_At({x, y});
    main_->end_Selection();
    for (auto& g : indicators_) {
        g->view()->selected = false;
        if (!hit && g->view()->select_At({x, y})) hit = true;
    }
    // Overlays come last: at most one of main view, indicators and overlays is hit.
    for (auto& o : overlays_) {
        if (!o->view()) continue;
        o->view()->selected = false;
        if (!hit && o->view()->select_At({x, y})) hit = true;
        o->end_Selection();
    }
    if (host_ != nullptr) host_->invalidate(block_rect);
    return hit;
}

int CK_Block::DealStandardMessage(int id, const WINDOWS_MSG& msg) {
    if (!main_) return -1;
    const plat::Point at{msg.x, msg.y};
    if (id == UM_LBUTTONDOWN || id == UM_RBUTTONDOWN || id == UM_RBUTTONUP)
        for (auto& o : overlays_)
            if (o->view()) o->view()->selected = false;
    // The drawn lines see the input first: a picked tool draws, a line is
    // grabbed, moved, deleted or its menu opened; a press they take ends the
    // cross-hair.
    if (line_ui_->on_Message(id, at, static_cast<int>(msg.nChar)) == 0) {
        if (id == UM_LBUTTONDOWN && cross_hair_on) switch_GraphInspect();
        return 0;
    }
    switch (id) {
    case UM_LBUTTONDOWN:
        if (!block_rect.contains(at) && !cross_hair_on) return -1;
        return left_ButtonDown(msg.x, msg.y) ? 0 : -1;
    case UM_LBUTTONUP:
        if (!block_rect.contains(at) && !cross_hair_on) return -1;
        if (lines_.on_LButtonUp(msg.x, msg.y)) return 0;
        for (auto& g : indicators_) g->update_Cursor();
        select_LegendIndicator(at);
        if (host_ != nullptr && legend_) host_->invalidate(legend_->get_Rect());
        return -1;
    case UM_LBUTTONDBLCLK:
        if (!block_rect.contains(at)) return -1;
        return LButtonDblClk(msg.x, msg.y) ? 0 : -1;
    case UM_RBUTTONDOWN:
        // On the legend's icon the press opens the menu closing an indicator.
        if (legend_ && legend_->on_RButtonDown(at)) return 0;
        // Otherwise it starts a range selection; the content takes it as well.
        if (block_rect.contains(at)) main_->start_Selection(at);
        return -1;
    case UM_RBUTTONUP:
        if (!main_->rect().contains(at)) return -1;
        return RButtonUp(msg.x, msg.y) ? 0 : -1;
    case UM_KEYDOWN:
        key_held = true;
        if (msg.nChar == kVkTab) {
            if (plat::isKeyDown(kVkAlt)) return -1;
            const std::wstring shown = get_IndexName(0);
            if (!shown.empty() && shown != L"CGFX_XX") {
                remembered_indicator = shown;
                delete_Indicator(shown);
            } else if (shown.empty()) {
                add_MainIndex(remembered_indicator);
                if (inspect_) inspect_->update_Values();
            }
            return 0;
        }
        return key_Down(msg.nChar, msg.nRepCnt) ? 0 : -1;
    case UM_MOUSEMOVE:
        if (axis_) axis_->on_MouseMove(msg.x, msg.y);
        if (!block_rect.contains(at) && !cross_hair_on) return -1;
        if (mine_) mine_->on_MouseMove(at);
        if (rating_) rating_->on_MouseMove(msg.x, msg.y);
        return mouse_Move(msg.nFlags, msg.x, msg.y) ? 0 : -1;
    case UM_KEYUP:
        key_held = false;
        return key_Up(msg.nChar) ? 0 : -1;
    case UM_MOUSELEAVE:
        hide_Tips();
        if (mine_) mine_->on_MouseLeave();
        if (legend_) legend_->on_MouseLeave();
        return 0;
    case UM_MOVE:
        if (cross_hair_on && inspect_) inspect_->show_At(graph_rect, inspect_pos_.x, inspect_pos_.y);
        return -1;
    default:
        // The wheel and the right press are the content's.
        return -1;
    }
}

// The hooks other modules register (kline_block_hooks.h).

namespace {

KlineBlockHooks& registered_KlineHooks() {
    static KlineBlockHooks hooks;
    return hooks;
}

}  // namespace

void set_KlineBlockHooks(KlineBlockHooks hooks) { registered_KlineHooks() = std::move(hooks); }

void set_PopupMenuHook(decltype(KlineBlockHooks::track_PopupMenu) track) {
    registered_KlineHooks().track_PopupMenu = std::move(track);
}

void set_MinuteDialogHooks(std::function<void(CK_Block&, std::int64_t, int, int)> show,
                           std::function<void(CK_Block&)> hide, std::function<bool(const CK_Block&)> visible) {
    KlineBlockHooks& hooks = registered_KlineHooks();
    hooks.show_MinuteDialog = std::move(show);
    hooks.hide_MinuteDialog = std::move(hide);
    hooks.is_MinuteDialogVisible = std::move(visible);
}

const KlineBlockHooks& kline_BlockHooks() { return registered_KlineHooks(); }

bool run_FormulaDialog(int command, const std::wstring& name) {
    const KlineBlockHooks& hooks = kline_BlockHooks();
    if (command == 45150) return hooks.show_FormulaNote && hooks.show_FormulaNote(name);
    const auto& dialog = command == 45151 ? hooks.edit_Params : command == 45152 ? hooks.edit_Formula : nullptr;
    if (!dialog) return false;
    dialog(name);
    return true;
}

void toggle_FavoriteFormula(const std::wstring& name) {
    CFavoriteFormulaMgr& favourites = CFavoriteFormulaMgr::instance();
    if (favourites.is_favorite(name)) {
        favourites.unfavorite(name);
    } else if (!favourites.favorite(name)) {
        if (const auto& dialog = kline_BlockHooks().show_CommonFormula) dialog(name);
    }
}

int track_KlinePopupMenu(const std::vector<std::pair<int, std::wstring>>& items, plat::Point screen,
                         plat::Handle owner) {
    if (const auto& track = kline_BlockHooks().track_PopupMenu) return track(items, screen, owner);
    plat::Menu menu;
    for (const auto& [id, text] : items) menu.appendItem(id, text);
    return menu.track(screen, owner, plat::TPM_RETURNCMD);
}
