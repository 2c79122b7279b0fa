#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "../tour_context.h"
#include "../tour_steps.h"
#include "../tour_world.h"
#include "chart/contents/indicator_menu/menu_component.h"
#include "chart/contents/indicator_menu/menu_node.h"
#include "chart/drawtools/draw_line.h"
#include "chart/drawtools/draw_line_serialize.h"
#include "chart/drawtools/draw_line_tools.h"
#include "chart/drawtools/tool_registry.h"
#include "chart_messages.h"
#include "input_play/system_input.h"
#include "k_content.h"
#include "k_data.h"
#include "k_view.h"
#include "outside/qvthumbnail/transparent_dlg_base.h"
#include "terminal/shell/main_frame.h"
#include "testkit/support/ui_home.h"
#include "testkit/world/world.h"
#include "ui/message.h"
#include "ui/message_ids.h"
#include "ui/window.h"

namespace testkit::tour {

namespace fs = std::filesystem;

namespace {

// The segment tool: a line between two anchors, the usual trend line.
constexpr int kTrendToolType = 1;

CK_Content* trendKLine(TourContext& tour) {
    CK_Content* k = findContent<CK_Content>(tour.page());
    const auto c = k ? k->get_currentCommodity() : nullptr;
    return c && c->id == tour.chosenGoods && k->main_Data() && k->main_Data()->get_Count() > 40 ? k : nullptr;
}

// The world's close of the bar `back` trading days before today's (0: today,
// whose bar closes at the live price).
std::int64_t trendWorldCloseBack(TourContext& tour, int back) {
    const world::Quote q = tour.world.quoteNow(tour.chosenGoods);
    if (back == 0) return q.last;
    int day = q.tradingDay;
    for (int i = 0; i < back; ++i) day = tour.world.world().previousTradingDay(day);
    const auto bar = tour.world.world().dailyBar(tour.chosenGoods, day);
    return bar ? bar->close : -1;
}

// The one segment line of the K-line block, null while there is none.
const CDrawLine* trendSegment(CK_Content* k) {
    if (!k || !k->main_Block()) return nullptr;
    const CDrawLine* found = nullptr;
    for (const auto& line : k->main_Block()->line_manager().lines())
        if (line->record.type == kTrendToolType && line->record.draw_state == 2) {
            if (found) return nullptr;
            found = line.get();
        }
    return found;
}

// The four snapping points (open, high, low, close) of the bar at `position`
// among the shown bars; empty when it has no place.
std::vector<plat::Point> trendBarHotPoints(CK_Block* block, int position) {
    std::vector<plat::Point> points;
    const plat::Point at = block->bar_Point(position);
    if (at.x < 0 || !block->main_graph() || !block->main_graph()->view()) return points;
    block->main_graph()->view()->get_BarPoints(at, points);
    if (points.size() >= 4) points.resize(4);
    else points.clear();
    return points;
}

// From `start` towards `step`, the first bar whose close stands clear of its
// open, high and low: the pencil snaps to the first price near the pointer.
int trendBarWithClearClose(CK_Block* block, int start, int step, int shown) {
    for (int position = start; position >= 0 && position < shown; position += step) {
        const std::vector<plat::Point> points = trendBarHotPoints(block, position);
        if (points.empty()) continue;
        bool clear = true;
        for (int i = 0; i < 3; ++i)
            clear = clear && (std::abs(points[static_cast<std::size_t>(i)].x - points[3].x) > 6 ||
                              std::abs(points[static_cast<std::size_t>(i)].y - points[3].y) > 6);
        if (clear) return position;
    }
    return -1;
}

// Within `pixels` on both axes.
bool trendNear(plat::Point a, plat::Point b, int pixels = 4) {
    return std::abs(a.x - b.x) <= pixels && std::abs(a.y - b.y) <= pixels;
}

}  // namespace

// ---- a trend line drawn with the mouse, seen again after switching away ------
fs::path stepTrendLine(TourContext& tour) {
    expectTrue(tour.chosenGoods != 0, "no K-line was opened");
    CK_Content* k = nullptr;
    expectTrue(pumpUntil([&] { return (k = trendKLine(tour)) != nullptr && k->data_Shown(); }, kDataLimit),
               "the chosen goods' K-line is not shown");
    expectTrue(trendSegment(k) == nullptr, "the K-line holds a trend line before one was drawn");

    // The "画线" node of the indicator menu opens the drawing tool bar.
    CQvMenu_Component* menu = k->index_Menu();
    expectTrue(menu != nullptr, "the K-line has no indicator menu");
    const CQvMenu_Node* drawNode = nullptr;
    for (const auto& node : menu->top_Row())
        if (node->command_Id() == UM_DRAWTOOLBAR && node->shown) drawNode = node.get();
    expectTrue(drawNode != nullptr, "the indicator menu shows no drawing node");
    const plat::Rect nodeRect = drawNode->hit_Rect();
    click(tour.view(), {(nodeRect.left + nodeRect.right) / 2, (nodeRect.top + nodeRect.bottom) / 2});
    CDrawLineTools& tools = CDrawLineTools::instance();
    expectTrue(pumpUntil([&] { return tools.is_Visible(); }, kUiLimit), "the drawing node did not show the tool bar");

    // A click on the segment cell picks the tool.
    int cell = -1;
    for (std::size_t i = 0; i < tools.items().size(); ++i)
        if (tools.items()[i].command == chart::drawLineCommand(kTrendToolType)) cell = static_cast<int>(i);
    expectTrue(cell >= 0, "the tool bar offers no segment tool");
    const plat::Point cellCentre{tools.margin + (cell % tools.columns) * tools.cell_width + tools.cell_width / 2,
                                 CTransparentDlgBase::kCaptionBottom + (cell / tools.columns) * tools.cell_height +
                                     tools.cell_height / 2};
    click(tools.window(), cellCentre);
    expectTrue(pumpUntil([&] { return tools.selected_DrawingType() == kTrendToolType; }, kUiLimit),
               "a click on the segment cell did not pick the tool");

    // Press on one bar's close, drag to a later bar's close, release.
    CK_Block* block = k->main_Block();
    const CK_Data* data = k->main_Data();
    const int shown = data->get_LastIndex() - data->get_FirstIndex() + 1;
    expectTrue(shown > 20, "the K-line shows too few bars to draw on");
    const int fromBar = trendBarWithClearClose(block, shown / 4, 1, shown);
    const int toBar = trendBarWithClearClose(block, shown - 1 - shown / 6, -1, shown);
    expectTrue(fromBar >= 0 && toBar > fromBar, "no two bars with clear closes to draw between");
    const plat::Point from = trendBarHotPoints(block, fromBar)[3], to = trendBarHotPoints(block, toBar)[3];
    // The view hands mouse moves on with a short delay, as a hand moves:
    // each step waits until the line being placed follows the pointer.
    plat::Window* view = tour.view();
    const auto placing = [&]() -> const CDrawLine* {
        for (const auto& line : block->line_manager().lines())
            if (line->record.draw_state == 1) return line.get();
        return nullptr;
    };
    const auto pointTo = [&](plat::Point at) { plat::systemInput::mouseMove(*view, at); };
    // The pointer reaches the window the desktop shows at a point: the drag
    // goes over the chart itself, with no window (the tool bar, a tip) over it.
    const plat::Point middle{(from.x + to.x) / 2, (from.y + to.y) / 2};
    for (const plat::Point at : {from, middle, to})
        expectTrue(plat::systemInput::waitUntilShownAt(*view, at, kUiLimit),
                   "another window lies over the chart at " + std::to_string(at.x) + "," + std::to_string(at.y));
    pointTo(from);
    plat::systemInput::mouseDown(*view, from);
    expectTrue(pumpUntil([&] { return placing() != nullptr; }, kUiLimit), "the press started no line");
    for (const plat::Point at : {middle, to}) {
        pointTo(at);
        const bool follows = pumpUntil(
            [&] {
                const CDrawLine* line = placing();
                // The pencil snaps to a price within five pixels of the pointer.
                return line && line->record.pixel_points.size() == 2 && trendNear(line->record.pixel_points[1], at, 5);
            },
            kUiLimit);
        if (!follows) {
            // What the line and the desktop show instead tells where the move went.
            const CDrawLine* line = placing();
            const plat::Point pointer = view->screenToClient(plat::Window::cursorPos());
            const std::string end = !line ? "no line is being placed"
                                    : line->record.pixel_points.size() != 2
                                        ? "the line has " + std::to_string(line->record.pixel_points.size()) + " points"
                                        : "its end is at " + std::to_string(line->record.pixel_points[1].x) + "," +
                                              std::to_string(line->record.pixel_points[1].y);
            expectTrue(false, "the line being drawn does not follow the pointer to " + std::to_string(at.x) + "," +
                                  std::to_string(at.y) + " (" + end + "; the pointer is at " +
                                  std::to_string(pointer.x) + "," + std::to_string(pointer.y) + "; the chart " +
                                  (plat::systemInput::waitUntilShownAt(*view, at, std::chrono::milliseconds(0))
                                       ? "is shown there)"
                                       : "is under another window there)"));
        }
    }
    plat::systemInput::mouseUp(*view, to);
    expectTrue(pumpUntil([&] { return trendSegment(k) != nullptr; }, kUiLimit),
               "press, drag and release drew no trend line");
    expectTrue(tools.selected_DrawingType() == 0, "the finished line did not release the tool");

    // The anchors are the two bars' closes: the world's, in yuan.
    const double scale = std::pow(10.0, data->get_PriceDigits());
    const int count = data->get_Count();
    const auto checkAnchors = [&](const CDrawLine& line, const std::string& where) {
        const auto& points = line.record.pixel_points;
        expectTrue(points.size() == 2, where + ": the line has " + std::to_string(points.size()) + " points");
        expectTrue(trendNear(points[0], trendBarHotPoints(block, fromBar)[3]) && trendNear(points[1], trendBarHotPoints(block, toBar)[3]),
                   where + ": the line is not drawn through the two bars' closes");
        const int bars[2] = {fromBar, toBar};
        for (int i = 0; i < 2; ++i) {
            const int index = data->get_FirstIndex() + bars[i];
            const std::int64_t expected = trendWorldCloseBack(tour, count - 1 - index);
            const double anchor = line.record.points[static_cast<std::size_t>(i)].y;
            // A pixel's worth of price: the anchor is read back from the pointer's row.
            const double pixel = std::abs(line.mapping.top_value - line.mapping.bottom_value) /
                                 std::max(1, line.rect.bottom - line.rect.top);
            expectTrue(std::abs(anchor - static_cast<double>(expected) / scale) <= pixel,
                       where + ": anchor " + std::to_string(i + 1) + " holds " + std::to_string(anchor) +
                           ", the world's close is " + std::to_string(expected / scale));
        }
    };
    checkAnchors(*trendSegment(k), "drawn");
    tools.close_Tools();
    const fs::path shot = tour.picture("trend-line");

    // F5 twice: time-share and back. The K-line made anew reads its lines
    // from the store the old one handed them to.
    const CLineData drawn = trendSegment(k)->record;
    tour.pressF5();
    expectTrue(pumpUntil([&] { return findContent<CK_Content>(tour.page()) == nullptr; }, kUiLimit),
               "F5 did not leave the K-line");
    std::vector<CLineData> stored;
    CDrawLineSerialize::instance().get_serialize_data(tour.chosenGoods, PERIOD_DAY, "k_graph", stored);
    expectTrue(stored.size() == 1 && stored[0].type == kTrendToolType && stored[0].points == drawn.points,
               "the store does not hold the drawn line for the goods (" + std::to_string(stored.size()) + " lines)");
    tour.pressF5();
    expectTrue(pumpUntil(
                   [&] {
                       k = trendKLine(tour);
                       if (!k || !k->data_Shown()) return false;
                       const CDrawLine* again = trendSegment(k);
                       return again && again->record.pixel_points.size() == 2 &&
                              trendNear(again->record.pixel_points[0], trendBarHotPoints(k->main_Block(), fromBar)[3]);
                   },
                   kDataLimit),
               "back on the K-line the trend line is not drawn again");
    block = k->main_Block();
    data = k->main_Data();
    checkAnchors(*trendSegment(k), "after switching back");
    return shot;
}

}  // namespace testkit::tour
