/*
 * Builds the graphs of the block, answers the questions of the drawn lines from them, and switches
 * goods and period. The constructors only set up the line tools; create_Graphs must run before
 * change_Stock does anything, since that returns without a main graph. The line handlers look up
 * main graph and axis when they are called, so they can be connected before either exists. A
 * change of goods runs from the line store through the main graph to the graphs that depend on it,
 * then to a repaint. The hooks at the end are one set shared by all blocks, held outside the
 * class.
 */
#include "kline_block.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

#include "axis_draw.h"
#include "chart/chart_ids.h"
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
#include "kline_block_parts.h"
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

// The line tools keep the address of lines_, which is declared before line_ui_ and so is already
// built here.
CK_Block::CK_Block() : line_ui_(std::make_unique<CDrawLineUi>(&lines_, this)) {}

CK_Block::CK_Block(CK_SerializeData* properties)
    : line_ui_(std::make_unique<CDrawLineUi>(&lines_, this)), properties_(properties) {
    // Read once, here; create_Graphs, change_Stock and set_Period later hand this count to the
    // main data.
    if (properties_ != nullptr) internd_count = properties_->Internd_Count;
}

int CK_Block::large_Graph() const { return properties_ != nullptr ? properties_->large_Graph : 1; }

CK_Block::~CK_Block() {
    // A minute dialog showing this block's day must not page through it later.
    if (const auto& hide = kline_BlockHooks().hide_MinuteDialog) hide(*this);
    // Holds pointers to lines_ and to this block, so it goes while both are still whole.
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

// Without properties the list is empty and the block starts with no indicators.
void CK_Block::create_Graphs(plat::Window* host) {
    create_Graphs(host, properties_ != nullptr ? properties_->Index_M : std::wstring());
}

void CK_Block::create_Graphs(plat::Window* host, const std::wstring& index_m) {
    CBasic_Block::Create(host);
    connect_LineHooks();
    load_InspectConfig(std::filesystem::path(CQvPathMgr::Instance().GetPath(1)) / "Inspect.xml", inspect_rows_);
    main_ = std::make_unique<CK_GraphCore>();
    main_->create(host);
    // The graph gets the address of the member, so the rows are loaded first and must stay in
    // place as long as the graph lives.
    main_->set_InspectRows(&inspect_rows_);
    if (main_->data()) main_->data()->set_ShowCount(internd_count);
    legend_ = std::make_unique<CGraphLegendControlBase>(host, true);
    legend_->command_signal.connect([this](const std::wstring& text) { on_LegendCommand(text); });
    std::size_t start = 0;
    // Cuts the list at its commas. With "MA,BOLL," the first comma is at 2 and gives "MA", the
    // next at 7 gives "BOLL", and start 8 equals the size, which ends the loop. A last name
    // without a comma is still added, through the npos branch, and empty names between two commas
    // are skipped.
    while (start < index_m.size()) {
        const std::size_t comma = index_m.find(L',', start);
        const std::wstring name = index_m.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
        if (!name.empty()) add_Indicator(name, L"");
        if (comma == std::wstring::npos) break;
        start = comma + 1;
    }
    // The axis is built on the main data and cannot exist without it, so the line handlers test
    // axis_ separately.
    if (main_->data()) {
        axis_ = std::make_unique<CY_Coordinate<CK_Data>>(host, main_->data());
        axis_->grid = grid;
    }
    if (properties_ != nullptr && properties_->is_ShowMineInfo && main_->data()) {
        mine_ = std::make_unique<CInfo_Mine>(host);
        mine_->init(main_->data());
    }
    // Comes after the indicators were added, as the strip is handed the list of them.
    if (!signal_area_ && CGraphSetting::instance().signal_area_shown) {
        signal_area_ = std::make_unique<CSignal_Area>();
        signal_area_->assign_Graphs(indicators_);
    }
    lines_.set_Wnd(host);
    line_ui_->wnd = host;
    // Asked at call time, because the data window comes and goes while the block lives.
    line_ui_->data_WindowOn = [this] { return inspect_ != nullptr; };
    // A chart that is not a full one draws no lines.
    lines_.disabled = large_Graph() == 0;
    // Last, since an indicator added above may hide the candles.
    set_KLineVisible();
}

// The connections are scoped and line_hooks_ is declared after lines_, so they are cut before the
// line manager is destroyed. Handlers that find no graph or axis leave the caller's values as they
// were.
void CK_Block::connect_LineHooks() {
    // Both ends count: first index 100 and last index 229 give 130 shown bars. Without data it is
    // 0.
    auto shown = [this]() {
        const CK_Data* d = main_ ? main_->data() : nullptr;
        return d ? d->get_LastIndex() - d->get_FirstIndex() + 1 : 0;
    };
    // Turns a position in the window into a time that survives scrolling. With first index 100, x
    // 4.25 means bar 104, and the time becomes that bar's time plus 0.25: the whole part names the
    // bar, the fraction the place within it. Without a time ok is not set, but the value is still
    // copied.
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
    // The way back: the fraction is cut off to look up the bar, then added to its position. Bar
    // 104 with fraction 0.25 and first index 100 gives x 4.25 again; after scrolling to first
    // index 102 it gives 2.25. A bar left of the window gets a negative x. An unknown time leaves
    // ok unset, though y is still written.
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
    // The answer goes into the records in out; points is only emptied, so no points of an earlier
    // request stay behind.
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
    // Positions count from the first shown bar, so 130 bars run from 0 to 129. With no bars both
    // columns stay untouched.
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
    // Arrivals held back while a line was being drawn are taken in when drawing ends. The ranges
    // come last because they are merged from the graphs' new data.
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

// Needs the main graph. The old lines are saved before the new ones are loaded, or they would be
// lost to the store; lines are kept per goods and period, so period 0 loads none.
void CK_Block::change_Stock(int id) {
    if (!main_) return;
    // The drawn lines of the goods left go to the store; the new goods' come back.
    lines_.save_Lines();
    if (period_ != 0) lines_.load_Lines("k_graph", static_cast<std::uint32_t>(id), period_);
    // Brings the window back to the starting number of bars, so a zoom made on the old goods does
    // not carry over.
    if (main_->data()) main_->data()->set_ShowCount(internd_count);
    main_->set_Goods(static_cast<std::uint32_t>(id));
    if (mine_) mine_->set_Goods(static_cast<std::uint32_t>(id));
    stock_id = id;
    // The first load of a new subscription; arrivals then refresh with push.
    main_->refresh(false);
    for (auto& g : indicators_) g->set_Goods(id);
    if (pro_) {
        pro_->data()->set_StockId(static_cast<std::uint32_t>(id), 0);
        // Empties the range of the old goods, whose prices say nothing about the new one. The
        // decimals fall back to 2 without main data.
        pro_->scale()->shown_high = pro_->scale()->shown_low = kEmptyDouble;
        pro_->scale()->price_decimals = main_->data() ? main_->data()->get_PriceDigits() : 2;
    }
    update_Graphs();
    if (host_ != nullptr) host_->invalidate(block_rect);
    stock_id = id;
}

// The period is stored even when there is no main graph yet, because change_Stock uses it to find
// the drawn lines.
void CK_Block::set_Period(eTimePeriod_T period) {
    period_ = period;
    if (!main_) return;
    if (main_->data()) main_->data()->set_ShowCount(internd_count);
    main_->set_Period(period);
    for (auto& o : overlays_) o->set_Period(period);
    // Both graphs belong to day charts only and go before the ranges are taken again.
    if (period != PERIOD_DAY) {
        delete_ProSticks();
        rating_.reset();
    }
    update_Ranges();
}

// The hooks other modules register (kline_block_hooks.h).

namespace {

// Built on first use, so a module may register its hooks from a static initialiser, whatever the
// order of start-up.
KlineBlockHooks& registered_KlineHooks() {
    static KlineBlockHooks hooks;
    return hooks;
}

}  // namespace

// Replaces the whole set, including hooks given through the two functions below; call it before
// them, or theirs are lost.
void set_KlineBlockHooks(KlineBlockHooks hooks) { registered_KlineHooks() = std::move(hooks); }

void set_PopupMenuHook(decltype(KlineBlockHooks::track_PopupMenu) track) {
    registered_KlineHooks().track_PopupMenu = std::move(track);
}

// Sets these three and leaves the other hooks alone.
void set_MinuteDialogHooks(std::function<void(CK_Block&, std::int64_t, int, int)> show,
                           std::function<void(CK_Block&)> hide, std::function<bool(const CK_Block&)> visible) {
    KlineBlockHooks& hooks = registered_KlineHooks();
    hooks.show_MinuteDialog = std::move(show);
    hooks.hide_MinuteDialog = std::move(hide);
    hooks.is_MinuteDialogVisible = std::move(visible);
}

// Refers to the live set, so a later registration shows through a reference kept from here.
const KlineBlockHooks& kline_BlockHooks() { return registered_KlineHooks(); }

// The note hook's own answer is passed on, while the parameter and edit dialogs count as handled
// once they were called. False means that no hook is registered or the command is none of the
// three.
bool run_FormulaDialog(int command, const std::wstring& name) {
    const KlineBlockHooks& hooks = kline_BlockHooks();
    if (command == chart::kCmdIndicatorNote) return hooks.show_FormulaNote && hooks.show_FormulaNote(name);
    // Any other command ends in nullptr, which makes an empty hook and is caught by the test
    // below.
    const auto& dialog = command == chart::kCmdIndicatorParams ? hooks.edit_Params : command == chart::kCmdIndicatorEdit ? hooks.edit_Formula : nullptr;
    if (!dialog) return false;
    dialog(name);
    return true;
}

// The dialog opens only when the store refuses to add the name; removing a favourite never opens
// it.
void toggle_FavoriteFormula(const std::wstring& name) {
    CFavoriteFormulaMgr& favourites = CFavoriteFormulaMgr::instance();
    if (favourites.is_favorite(name)) {
        favourites.unfavorite(name);
    } else if (!favourites.favorite(name)) {
        if (const auto& dialog = kline_BlockHooks().show_CommonFormula) dialog(name);
    }
}

// A registered hook takes over completely and its result is returned as it is. Otherwise
// TPM_RETURNCMD makes the menu hand back the chosen id, which the caller then has to carry out
// itself.
int track_KlinePopupMenu(const std::vector<std::pair<int, std::wstring>>& items, plat::Point screen,
                         plat::Handle owner) {
    if (const auto& track = kline_BlockHooks().track_PopupMenu) return track(items, screen, owner);
    plat::Menu menu;
    for (const auto& [id, text] : items) menu.appendItem(id, text);
    return menu.track(screen, owner, plat::TPM_RETURNCMD);
}
