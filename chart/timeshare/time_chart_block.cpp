/*
 * Runs the main pane: overlay graphs lie behind one main graph, all on a common percentage scale,
 * with axes, data window and drawn lines around them. Create has to run first, since it builds
 * main_, whose data the axes, overlays and data window share. New data arrives both as a window
 * message passed down to the graphs and as a signal from main_'s data; either way update_Range
 * refits the scale. Input goes to the drawing tools before the chart. While a line is being drawn,
 * data messages are held back.
 */
#include "time_chart_block.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "chart/drawtools/draw_line_ui.h"
#include "chart_values.h"
#include "graph_setting.h"
#include "panel_codes.h"
#include "panelmanager/qvcontent.h"
#include "qvutility.h"
#include "theme.h"
#include "time_line_hooks.h"
#include "timeshare_messages.h"
#include "ui/input.h"
#include "ui/message.h"
#include "ui/message_ids.h"
#include "view_messages.h"

namespace {

// The set-cursor request the host relays while the pointer moves.
constexpr int kSetCursor = 32;

// The theme keys count from one, so position 0 reads the key ending in 1.
plat::Color overlayColour(std::size_t position) {
    return IGetColor(L"DieJiaShangPinYanSe" + std::to_wstring(position + 1));
}

}  // namespace

CTimeChartBlock::CTimeChartBlock() : line_ui_(std::make_unique<CDrawLineUi>(&lines_, this)) {
    line_ui_->data_WindowOn = [this] { return inspect_ != nullptr; };
}

// Teardown runs from the users to what they use: the tool helper was given a pointer to lines_,
// the hooks and the data callback read main_, and the data window and overlays were built on its
// data.
CTimeChartBlock::~CTimeChartBlock() {
    line_ui_.reset();
    line_hooks_.clear();
    // A plain signals2 connection does not disconnect when destroyed, hence the explicit call.
    data_connection_.disconnect();
    inspect_.reset();
    overlays_.clear();
    main_.reset();
}

void CTimeChartBlock::Create(plat::Window* host) {
    if (host == nullptr) return;
    CBasic_Block::Create(host);
    line_ui_->wnd = host;
    // The hooks are tied before main_ exists, so the callbacks that read it test for null.
    line_hooks_ = connect_TimeLineHooks(
        lines_, [this]() -> const CTimeChartData* { return main_ ? main_->data() : nullptr; },
        [this](std::vector<plat::Point>& out) {
            if (main_ && main_->view()) main_->view()->get_LinePoints(out);
        },
        [this](e_draw_state state) { set_Drawing(state == DRAW_STATE_BEGIN); });
    lines_.set_Wnd(host);
    main_ = std::make_unique<CTimeChartGraph>(host);
    const auto& setting = CGraphSetting::instance();
    const int placement = setting.axis_placement;
    const bool both = setting.time_dual_axis;
    // The placement setting picks the side of the price axis, 1 for left and 0 for right; the dual
    // setting adds the percentage axis opposite. Either pointer can stay null.
    if (placement == 1) {
        left_axis_ = std::make_unique<CTime_BlockYCtrl>(main_->data(), TIME_AXIS_PRICE, TIME_AXIS_LEFT);
        if (both) right_axis_ = std::make_unique<CTime_BlockYCtrl>(main_->data(), TIME_AXIS_PERCENT, TIME_AXIS_RIGHT);
    } else if (placement == 0) {
        right_axis_ = std::make_unique<CTime_BlockYCtrl>(main_->data(), TIME_AXIS_PRICE, TIME_AXIS_RIGHT);
        if (both) left_axis_ = std::make_unique<CTime_BlockYCtrl>(main_->data(), TIME_AXIS_PERCENT, TIME_AXIS_LEFT);
    }
    load_InspectConfig(std::filesystem::path(CQvPathMgr::Instance().GetPath(1)) / "Inspect.xml", config_);
    data_connection_ = main_->data()->connect_DataSignal([this](int code) { on_DataChanged(code); });
}

// Takes the axis text off the sides, then gives axes, graphs and drawn lines the same rectangle so
// that they line up. With two axes, w = 50 and wp = 40, a pane from 0 to 800 leaves a graph from
// 50 to 760.
void CTimeChartBlock::set_Rect(const plat::Rect& rect) {
    if (!main_) return;
    const auto& setting = CGraphSetting::instance();
    const int w = setting.value_axis_shown ? setting.get_AxisTextWidth(host_, 0) : 0;
    const int wp = setting.get_AxisTextWidth(host_, 1);
    plat::Rect graph = rect;
    if (left_axis_ && right_axis_) {
        graph.left += w;
        graph.right -= wp;
    } else if (setting.axis_placement == 0) {
        graph.left += 20;
        graph.right -= w;
    } else if (setting.axis_placement == 1) {
        graph.left += w;
        graph.right -= 20;
    }
    // The price axis sits on its own side; the percentage axis on the other.
    if (right_axis_) right_axis_->set_Rect(graph, left_axis_ ? wp : w);
    if (left_axis_) left_axis_->set_Rect(graph, w);
    main_->set_Rect(graph);
    for (auto& overlay : overlays_) overlay->set_Rect(graph);
    graph_rect = graph;
    anchor_ = {graph.left + 2, graph.top + 25};
    if (inspect_) {
        inspect_->set_Area(cursor_area_);
        if (inspect_->is_Shown()) inspect_->window().show_At(anchor_.x, anchor_.y);
    }
    lines_.disabled = large_graph == 0;
    if (large_graph == 1) {
        lines_.set_Rect(graph.left, graph.top, graph.right, graph.bottom);
        update_LineMapping();
    }
    CBasic_Block::set_Rect(rect);
}

// Ties the drawn lines to minutes across and price upwards: 240 minutes a day and 2 days make a
// width of 480. It copies main_'s bounds, so it must run again after they change.
void CTimeChartBlock::update_LineMapping() {
    if (!main_ || large_graph != 1) return;
    const auto* data = main_->data();
    const std::int64_t days = std::max<std::int64_t>(data->get_ShowDays(), main_->view()->modal_Days());
    const double minutes = static_cast<double>(data->minutes_PerDay()) * static_cast<double>(days);
    st_CoordMapping mapping;
    mapping.top_value = main_->high();
    mapping.bottom_value = main_->low();
    mapping.right_x = minutes;
    mapping.left_x = 0;
    mapping.bar_count = minutes;
    lines_.set_CoordMapping(mapping, true);
}

void CTimeChartBlock::set_CursorArea(const plat::Rect& area) {
    cursor_area_ = area;
    const auto& setting = CGraphSetting::instance();
    if (setting.axis_placement == 0)
        cursor_area_.left += setting.get_AxisTextWidth(host_, 0);
    else if (setting.axis_placement == 1)
        cursor_area_.right -= setting.get_AxisTextWidth(host_, 1);
    if (inspect_) inspect_->set_Area(cursor_area_);
}

void CTimeChartBlock::Paint(plat::Canvas& dc, const plat::Rect& update) { paint_Block(dc, update, false); }

void CTimeChartBlock::Print(plat::Canvas& dc, const plat::Rect& update) { paint_Block(dc, update, true); }

void CTimeChartBlock::paint_Block(plat::Canvas& dc, const plat::Rect& update, bool printing) {
    if (!main_ || block_rect.intersect(update).isEmpty()) return;
    const double high = main_->high(), low = main_->low();
    const plat::Color border = IGetColor(L"TimeBianKuangYanSe");
    if (CGraphSetting::instance().time_axes_shown) {
        for (auto* axis : {left_axis_.get(), right_axis_.get()}) {
            if (axis == nullptr) continue;
            axis->set_PrevClose(main_->data()->get_PrevClose());
            axis->set_Bounds(high, low);
            axis->Paint(dc, border, !printing);
        }
        if (left_axis_) left_axis_->draw_GridDots(dc, border, graph_rect);
    }
    for (std::size_t i = 0; i < overlays_.size(); ++i) {
        // Just one graph paints the border, and it is the first to be painted: the first overlay
        // if there is one, otherwise the main graph.
        overlays_[i]->paint_border = i == 0;
        overlays_[i]->paint(dc, update);
    }
    main_->paint_border = overlays_.empty();
    main_->paint(dc, update);
    // A printed chart carries neither the cross-hair nor the cursor label.
    if (inspect_ && !printing) inspect_->paint_CrossHair(dc);
    if (large_graph == 1) lines_.draw_Lines(&dc);
}

void CTimeChartBlock::set_StockId(int id) {
    if (!main_) return;
    CBasic_Block::set_StockId(id);
    main_->set_StockId(static_cast<std::uint32_t>(id));
    lines_.disabled = large_graph == 0;
    if (large_graph == 1 && id != 0) {
        switch_TimeLines(lines_, lines_loaded_, kTimeGraphLinesName, static_cast<std::uint32_t>(id));
        lines_.set_Rect(graph_rect.left, graph_rect.top, graph_rect.right, graph_rect.bottom);
        update_LineMapping();
    }
}

// Refuses a fourth overlay and id 0, which delete_SelectedModalStock returns to mean that nothing
// was selected.
bool CTimeChartBlock::add_ModalStock(std::uint32_t id) {
    if (!main_ || id == 0 || overlays_.size() >= kMaxTimeOverlays) return false;
    auto graph = std::make_unique<CTimeChartGraph>(host_, main_->data());
    graph->set_StockId(id);
    graph->view()->set_LineColor(plat::rgb(127, 127, 127));
    graph->set_Rect(main_->rect());
    graph->update_Range();
    // The overlay is not in the list yet, so the present size is the index it will get: with two
    // held, it takes position 2.
    graph->view()->set_LineColor(overlayColour(overlays_.size()));
    if (main_->data()->get_ShowDays() > 1)
        graph->view()->set_ModalDays(static_cast<int>(main_->data()->get_ShowDays()));
    overlays_.push_back(std::move(graph));
    update_Range();
    return true;
}

void CTimeChartBlock::recolour_Overlays() {
    for (std::size_t i = 0; i < overlays_.size(); ++i) overlays_[i]->view()->set_LineColor(overlayColour(i));
}

// The graph leaves the list before update_Range runs, so its percentages no longer stretch the
// scale. Colours go by position, so the overlays behind it move up one.
bool CTimeChartBlock::delete_ModalStock(std::uint32_t id) {
    const int index = get_ModalIndex(id);
    if (index < 0) return false;
    auto removed = std::move(overlays_[index]);
    overlays_.erase(overlays_.begin() + index);
    update_Range();
    removed.reset();
    recolour_Overlays();
    if (host_) host_->invalidate(block_rect);
    return true;
}

std::uint32_t CTimeChartBlock::delete_SelectedModalStock() {
    for (const auto& overlay : overlays_)
        if (overlay->view()->selected) {
            // The id is copied because the deletion destroys the graph, and the return follows at
            // once because the erase invalidates the loop's iterators.
            const auto id = overlay->stock_id();
            delete_ModalStock(id);
            return id;
        }
    return 0;
}

bool CTimeChartBlock::delete_ModalStocks() {
    overlays_.clear();
    update_Range();
    if (host_) host_->invalidate(block_rect);
    return true;
}

int CTimeChartBlock::get_ModalIndex(std::uint32_t id) const {
    for (std::size_t i = 0; i < overlays_.size(); ++i)
        if (overlays_[i]->stock_id() == id) return static_cast<int>(i);
    return -1;
}

void CTimeChartBlock::get_ModalStockIds(std::vector<int>& ids) const {
    ids.clear();
    for (const auto& overlay : overlays_) ids.push_back(static_cast<int>(overlay->stock_id()));
}

void CTimeChartBlock::select_ModalStock(std::uint32_t id) {
    const int index = get_ModalIndex(id);
    if (index < 0) return;
    if (main_) main_->view()->selected = false;
    for (auto& overlay : overlays_) overlay->view()->selected = false;
    overlays_[index]->view()->selected = true;
    if (host_) host_->invalidate(block_rect);
}

void CTimeChartBlock::set_ModalDays(int days) {
    for (auto& overlay : overlays_) overlay->view()->set_ModalDays(days);
}

void CTimeChartBlock::get_ModalStockName(std::uint32_t id, std::wstring& name) const {
    const int index = get_ModalIndex(id);
    if (index >= 0) name = overlays_[index]->data()->get_StockName();
}

// Finds the widest percentage range over the graphs, as fractions of the previous close, then
// turns it into prices with each graph's own close. If the main goods span -0.01 to 0.02 and an
// overlay -0.03 to 0.05, both use -0.03 to 0.05: a main close of 10 gives 9.7 to 10.5, an overlay
// close of 20 gives 19.4 to 21. Equal heights then mean equal percentage changes.
void CTimeChartBlock::update_Range() {
    if (!main_) return;
    double high = main_->high(), low = main_->low();
    float hp = kEmptyFloat, lp = kEmptyFloat;
    main_->data()->get_PercentRange(hp, lp);
    for (auto& overlay : overlays_) {
        float oh = kEmptyFloat, ol = kEmptyFloat;
        overlay->data()->get_PercentRange(oh, ol);
        if (oh == kEmptyFloat || ol == kEmptyFloat) continue;
        // An overlay can supply the range alone while the main goods have none; kEmptyFloat must
        // not enter max or min.
        if (hp == kEmptyFloat || lp == kEmptyFloat) {
            hp = oh;
            lp = ol;
        } else {
            hp = std::max(hp, oh);
            lp = std::min(lp, ol);
        }
    }
    const bool known = hp != kEmptyFloat && lp != kEmptyFloat;
    // Prices are whole numbers with a decimal count, so 1000 with two digits is 10.0. A missing
    // close yields 0, meaning unknown.
    const auto scaled = [](const CTimeChartData& d) {
        const std::int64_t pc = d.get_PrevClose();
        return pc > 0 && pc != kEmptyInt64 ? static_cast<double>(pc) / std::pow(10.0, d.get_PriceDigits()) : 0.0;
    };
    const double p = scaled(*main_->data());
    // Without a known range or close the main graph keeps its present bounds, and an overlay
    // lacking either takes the main graph's.
    if (known && p > 0) {
        high = p + p * hp;
        low = p + p * lp;
    }
    main_->set_Range(high, low);
    for (auto& overlay : overlays_) {
        const double po = scaled(*overlay->data());
        float oh = kEmptyFloat, ol = kEmptyFloat;
        overlay->data()->get_PercentRange(oh, ol);
        if (known && po > 0 && oh != kEmptyFloat)
            overlay->set_Range(po + po * hp, po + po * lp);
        else
            overlay->set_Range(high, low);
    }
}

// Ending a line replays the held message. drawing_ is cleared first, or the message would be
// deferred again. Its parameters were not kept, so a data message is rebuilt with the low 16 bits
// of the main id: 0x12345 goes out as 0x2345.
void CTimeChartBlock::set_Drawing(bool drawing) {
    drawing_ = drawing;
    if (drawing || deferred_ == -1) return;
    const int message = deferred_;
    deferred_ = -1;
    if (message == static_cast<int>(UM_TIMEDATACOMING))
        DealCustomizedMessage(message, 0x10000, (11 << 16) | (stock_id & 0xFFFF));
    else
        DealCustomizedMessage(message, 0, 0);
}

// Answers 0 if the main graph or an overlay took the message. The loop does not stop at the first
// taker, so each overlay gets to see it.
int CTimeChartBlock::DealCustomizedMessage(int message, std::intptr_t w, std::intptr_t l) {
    if (message == UM_CHANGEIDXNAME || !main_) return -1;
    if (message != static_cast<int>(UM_TIMEDATACOMING) && message != static_cast<int>(UM_TIMECLEARCOMING)) return -1;
    if (drawing_) {
        // One message is held at a time; those that follow it during the same drawing are dropped.
        if (deferred_ == -1) deferred_ = message;
        return -1;
    }
    const auto m = static_cast<std::uint32_t>(message);
    const int answer = main_->deal_DataMessage(m, static_cast<std::uintptr_t>(w), l);
    bool handled = answer == 0;
    for (auto& overlay : overlays_)
        if (overlay->deal_DataMessage(m, static_cast<std::uintptr_t>(w), l) == 0) handled = true;
    if (m == UM_TIMEDATACOMING) update_Range();
    if (!handled) return answer;
    if (host_) host_->invalidate(block_rect);
    return 0;
}

int CTimeChartBlock::DealCommandMessage(int id) {
    const int answer = line_ui_->on_Command(id);
    if (answer == 0 && host_) host_->invalidate(block_rect, false);
    if (id == UM_GRAPHINSPECT) {
        toggle_Inspect();
        return -1;
    }
    return answer;
}

// Opens or closes the data window. Opening needs at least one bar; the left arrow starts at the
// last bar, the right arrow at bar 0, and otherwise the bar under the pointer is used. Bars count
// from the first index, so indices 5 to 244 make the last bar 239.
void CTimeChartBlock::toggle_Inspect() {
    if (drawing_ || large_graph == 0 || !main_) return;
    auto* data = main_->data();
    if (inspect_) {
        inspect_.reset();
        opening_key_ = 0;
        data->set_CursorPos(-1);
    } else {
        if (data->get_LastIndex() < data->get_FirstIndex()) return;
        inspect_ = std::make_unique<CTimeShareInspect>(host_, data, config_);
        cursor_area_.left = graph_rect.left;
        cursor_area_.right = graph_rect.right;
        inspect_->set_Area(cursor_area_);
        const int last = data->get_LastIndex() - data->get_FirstIndex();
        int bar = -1;
        plat::Point start = host_ ? host_->screenToClient(plat::Window::cursorPos()) : plat::Point{-1, -1};
        if (opening_key_ == plat::VK_LEFT || opening_key_ == plat::VK_RIGHT) {
            bar = opening_key_ == plat::VK_LEFT ? last : 0;
            main_->index_to_Point(bar, start);
        } else if (!main_->point_to_Index(bar, start.x, start.y)) {
            bar = -1;
        }
        inspect_->set_Point(start);
        data->set_CursorPos(bar < 0 ? last : bar);
        inspect_->show_Window(anchor_.x, anchor_.y);
    }
    if (host_) host_->invalidate(block_rect);
}

void CTimeChartBlock::move_InspectTo(int bar) {
    auto* data = main_->data();
    plat::Point p;
    if (main_->index_to_Point(bar, p)) inspect_->set_Point(p);
    data->set_CursorPos(bar);
    inspect_->update_Values();
    if (host_) host_->invalidate(block_rect);
}

// New bars can shift what lies under a resting cross-hair, so its bar is looked up again. Right of
// the graph means the last bar; a failed lookup gives bar 0, and a negative index the last bar.
void CTimeChartBlock::on_DataChanged(int) {
    if (inspect_ && main_) {
        auto* data = main_->data();
        const int last = data->get_LastIndex() - data->get_FirstIndex();
        int bar = 0;
        const auto p = inspect_->point();
        if (p.x > main_->rect().right)
            bar = last;
        else if (!main_->point_to_Index(bar, p.x, p.y) || bar < 0)
            bar = bar < 0 ? last : 0;
        data->set_CursorPos(bar);
        inspect_->update_Values();
    }
    update_Range();
    update_LineMapping();
    if (host_) host_->invalidate(block_rect);
}

// Clears the selection of each overlay but stops testing after the first hit, so where lines
// overlap the earliest in the list wins.
bool CTimeChartBlock::on_LButtonDown(const plat::Point& p) {
    bool hit = false;
    for (auto& overlay : overlays_) {
        overlay->view()->selected = false;
        if (!hit) hit = overlay->view()->hit_Test(p);
    }
    if (host_) host_->invalidate(block_rect);
    return hit;
}

// The cross-hair may move within the main graph's width and the data window area's height. Outside
// that, the window is hidden but not destroyed, and true reports the move as handled.
bool CTimeChartBlock::on_MouseMove(int, const plat::Point& p) {
    if (!inspect_) {
        // Drawing tools saw the move first; what they left shows the tip.
        main_->show_Buoy(p, config_);
        return false;
    }
    const auto area = inspect_->area();
    if (p.x >= main_->rect().left && p.x <= main_->rect().right && p.y >= area.top && p.y <= area.bottom) {
        int bar = 0;
        if (!main_->point_to_Index(bar, p.x, p.y)) bar = 0;
        if (bar < 0) bar = main_->data()->get_LastIndex() - main_->data()->get_FirstIndex();
        main_->data()->set_CursorPos(bar);
        inspect_->set_Point(p);
        inspect_->update_Values();
        if (host_) host_->invalidate(block_rect);
        return false;
    }
    inspect_->window().hide();
    return true;
}

// The first arrow press remembers the key and posts the command that opens the data window;
// toggle_Inspect reads the key to choose the starting bar. After that the arrows step through the
// bars.
bool CTimeChartBlock::on_KeyDown(int key) {
    if (key != plat::VK_LEFT && key != plat::VK_RIGHT) return false;
    if (!inspect_) {
        opening_key_ = key;
        if (host_) plat::post(host_->handle(), plat::WM_COMMAND, UM_GRAPHINSPECT, 0);
        return true;
    }
    auto* data = main_->data();
    const int last = data->get_LastIndex() - data->get_FirstIndex();
    int step = key == plat::VK_LEFT ? -1 : 1;
    if (plat::isKeyDown(plat::VK_CONTROL)) step *= 10;
    int bar = data->cursor_position() + step;
    // Overshooting wraps to the far end and drops the remainder: with the last bar at 239, 235
    // plus 10 goes to 0, not 5.
    if (bar > last) bar = 0;
    if (bar < 0) bar = last;
    move_InspectTo(bar);
    return true;
}

// In a large graph the drawing tools see each message first, and their 0 ends the handling. The
// overlay selection has been cleared by then for the three button messages.
int CTimeChartBlock::DealStandardMessage(int id, const WINDOWS_MSG& msg) {
    if (!main_) return -1;
    if (id == UM_LBUTTONDOWN || id == UM_RBUTTONDOWN || id == UM_RBUTTONUP)
        for (auto& overlay : overlays_) overlay->view()->selected = false;
    const plat::Point p{msg.x, msg.y};
    const int drawn = large_graph == 1 ? line_ui_->on_Message(id, p, static_cast<int>(msg.nChar)) : -1;
    if (drawn == 0) return 0;
    // An open data window counts as inside everywhere, so moves beyond the pane still arrive and
    // can hide it.
    const bool inside = block_rect.contains(p) || inspect_ != nullptr;
    switch (id) {
    case kSetCursor:
        if (large_graph == 1 && host_) host_->setCursor(lines_.current_Cursor());
        return drawn;
    case UM_LBUTTONDOWN:
        return inside && on_LButtonDown(p) ? 0 : -1;
    case UM_LBUTTONUP:
        return inside && large_graph == 1 && lines_.on_LButtonUp(p.x, p.y) ? 0 : -1;
    case UM_LBUTTONDBLCLK:
        if (!inspect_) main_->hide_Buoy();
        if (main_->rect().contains(p) && host_) plat::post(host_->handle(), plat::WM_COMMAND, UM_GRAPHINSPECT, 0);
        return -1;
    case UM_MOUSEMOVE:
        if (left_axis_ && left_axis_->kind() == TIME_AXIS_PRICE &&
            left_axis_->set_CursorPoint(block_rect.contains(p) ? p : plat::Point{-1, -1}) && host_)
            host_->invalidate(left_axis_->rect());
        if (!inside) main_->hide_Buoy();
        return inside && on_MouseMove(msg.nFlags, p) ? 0 : -1;
    case UM_KEYDOWN:
        return on_KeyDown(msg.nChar) ? 0 : -1;
    case UM_MOUSELEAVE:
        main_->hide_Buoy();
        if (left_axis_ && left_axis_->set_CursorPoint({-1, -1}) && host_) host_->invalidate(left_axis_->rect());
        if (inspect_) {
            inspect_->window().hide();
            return 0;
        }
        if (large_graph == 1) lines_.on_MouseLeave();
        return -1;
    case UM_MOVE:
        if (inspect_ && inspect_->is_Shown()) inspect_->window().show_At(anchor_.x, anchor_.y);
        return -1;
    default:
        return -1;
    }
}
