// The trend line the demo seeds on the first A share's daily K-line, as the
// user meets it: the share opened with the keyboard spirit, its K-line shows
// the line on its bars. Before the market rolls to a new day: the line is
// drawn on the days the seed knew.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tour_context.h"
#include "../tour_steps.h"
#include "../tour_world.h"
#include "chart/drawtools/draw_line.h"
#include "datahelpers/qvtime.h"
#include "input_spirit.h"
#include "k_content.h"
#include "k_data.h"
#include "qvnodepanel.h"
#include "select_goods_dlg.h"
#include "terminal/mainpanels/spirit/keyboard_spirit.h"
#include "terminal/shell/talvor_view.h"
#include "testkit/demo/demo_install.h"
#include "testkit/support/ui_home.h"
#include "testkit/world/world.h"
#include "text/text.h"
#include "time_chart_content.h"
#include "ui/image.h"
#include "ui/message_ids.h"
#include "ui/window.h"

namespace testkit::tour {

namespace fs = std::filesystem;

namespace {

// The seeded line's colour, 0x00BBGGRR: yellow.
constexpr plat::Color kSeededColour = 0x0000FFFF;

// The seeded segment of the K-line's main block, null while none is loaded.
const CDrawLine* seededLine(CK_Content* k) {
    if (!k || !k->main_Block()) return nullptr;
    for (const auto& line : k->main_Block()->line_manager().lines())
        if (line->record.type == demo::kDemoLineType && line->record.draw_state == 2) return line.get();
    return nullptr;
}

// The shown position of the bar of world day `date`, -1 when not shown.
int shownBarOf(const CK_Data& data, const world::World& w, std::uint32_t goods, int date) {
    const auto bar = w.dailyBar(goods, date);
    if (!bar) return -1;
    const std::int64_t seconds = qvtime_to_time_t(bar->time);
    for (int i = data.get_FirstIndex(); i <= data.get_LastIndex(); ++i)
        if (data.get_Int64Value(i, L"ShiJian") == seconds) return i - data.get_FirstIndex();
    return -1;
}

// Whether the anchor `drawn` stands on price point `which` (1 high, 2 low)
// of the shown bar `position`: within the bar's body across, at the price's
// row.
bool onBarPoint(CK_Block* block, int position, int which, plat::Point drawn) {
    const plat::Point at = block->bar_Point(position);
    std::vector<plat::Point> points;
    if (at.x < 0 || !block->main_graph() || !block->main_graph()->view()) return false;
    block->main_graph()->view()->get_BarPoints(at, points);
    // Open, high, low, close: the open's and the close's columns are the
    // body's edges.
    return points.size() >= 4 && drawn.x >= points[0].x - 2 && drawn.x <= points[3].x + 2 &&
           std::abs(points[static_cast<std::size_t>(which)].y - drawn.y) <= 3;
}

// How many of nine points along the segment's shown part have the line's
// colour within two pixels in the window's picture.
int seededPixelsShown(plat::Image& shot, const CDrawLine& line) {
    const plat::Point a = line.record.pixel_points[0], b = line.record.pixel_points[1];
    int found = 0;
    for (int i = 1; i <= 9; ++i) {
        const double t = i / 10.0;
        const int x = a.x + static_cast<int>(std::lround((b.x - a.x) * t));
        const int y = a.y + static_cast<int>(std::lround((b.y - a.y) * t));
        if (!line.rect.contains({x, y})) continue;
        bool seen = false;
        for (int dx = -2; dx <= 2 && !seen; ++dx)
            for (int dy = -2; dy <= 2 && !seen; ++dy) seen = shot.pixelColor(x + dx, y + dy) == kSeededColour;
        found += seen ? 1 : 0;
    }
    return found;
}

}  // namespace

fs::path stepSeededTrendLine(TourContext& tour) {
    const world::World& w = tour.world.world();
    const std::uint32_t first = demo::firstGroupGoods(w);
    const world::Commodity* goods = w.commodity(first);
    expectTrue(goods != nullptr, "the first A share is not in the world");
    // Its code typed into the keyboard spirit, Enter, and F5 until its
    // K-line shows (time-share and K-line take turns under F5).
    expectTrue(pumpUntil([] { return CInputSpirit::CommodityCount() > 0; }, kDataLimit),
               "the keyboard spirit has no goods");
    typeKeys(*tour.view(), plat::text::fromUtf8(goods->code));
    CSelectGoodsDlg* picker = QvKeyBordSpirit::Instance().Picker();
    expectTrue(picker && pumpUntil(
                             [&] {
                                 return picker->isVisible() && !picker->matches().empty() &&
                                        picker->matches()[static_cast<std::size_t>(std::max(0, picker->selectedRow()))]
                                                .id == first;
                             },
                             kUiLimit),
               "the keyboard spirit does not offer the first A share for its code");
    pressKeyIn(*picker, plat::VK_RETURN);
    expectTrue(pumpUntil([&] { return !picker->isVisible() && QvContent::GetShare().goods_id == first; }, kUiLimit),
               "Enter did not make the first A share the current goods");
    const auto kline = [&]() -> CK_Content* {
        CK_Content* k = findContent<CK_Content>(tour.page());
        const auto c = k ? k->get_currentCommodity() : nullptr;
        return c && c->id == first ? k : nullptr;
    };
    const auto timeShare = [&] {
        CTimeChartContent* t = findContent<CTimeChartContent>(tour.page());
        return t && t->current_Goods() == first;
    };
    // A page without its K-line: F5 opens its chart, the time-share or the
    // K-line, and the time-share gives way to the K-line under F5 again.
    if (kline() == nullptr) {
        tour.pressF5();
        expectTrue(pumpUntil([&] { return kline() != nullptr || timeShare(); }, kUiLimit),
                   "F5 did not open the first A share's chart");
        if (kline() == nullptr) tour.pressF5();
    }
    expectTrue(pumpUntil([&] { return kline() != nullptr; }, kUiLimit), "no K-line of the first A share");

    const demo::DemoLineDays on = demo::demoLineDays(w);
    CK_Content* k = nullptr;
    const CDrawLine* line = nullptr;
    int highAt = -1, lowAt = -1;
    const bool placed = pumpUntil(
        [&] {
            k = kline();
            if (!k || !k->data_Shown() || !k->main_Data()) return false;
            const CK_Data& data = *k->main_Data();
            if (data.get_Period() != PERIOD_DAY) return false;
            line = seededLine(k);
            if (!line) return false;
            // A line places its ends as it is painted: the chart painted as
            // it is now, with its newest bars and scale.
            tour.view()->invalidate(true);
            (void)tour.view()->grab();
            if (line->record.pixel_points.size() != 2) return false;
            highAt = shownBarOf(data, w, first, on.to);
            lowAt = shownBarOf(data, w, first, on.from);
            // The line ends on its last day's high, and starts on the low of
            // its first day where that bar is shown.
            return highAt >= 0 && onBarPoint(k->main_Block(), highAt, 1, line->record.pixel_points[1]) &&
                   (lowAt < 0 || onBarPoint(k->main_Block(), lowAt, 2, line->record.pixel_points[0]));
        },
        kDataLimit);
    std::string where;
    if (line && line->record.pixel_points.size() == 2 && k && k->main_Block()) {
        const auto pointText = [](plat::Point p) { return std::to_string(p.x) + "," + std::to_string(p.y); };
        where = " (its ends at " + pointText(line->record.pixel_points[0]) + " and " +
                pointText(line->record.pixel_points[1]) + "; bars " + std::to_string(lowAt) + " and " +
                std::to_string(highAt) + ")";
        for (const int bar : {lowAt, highAt}) {
            std::vector<plat::Point> points;
            const plat::Point at = k->main_Block()->bar_Point(std::max(bar, 0));
            if (bar >= 0 && k->main_Block()->main_graph() && k->main_Block()->main_graph()->view())
                k->main_Block()->main_graph()->view()->get_BarPoints(at, points);
            if (points.size() >= 4)
                where += " [bar " + std::to_string(bar) + ": x " + std::to_string(points[0].x) + "-" +
                         std::to_string(points[3].x) + ", high " + std::to_string(points[1].y) + ", low " +
                         std::to_string(points[2].y) + "]";
        }
    }
    expectTrue(placed, "the first A share's daily K-line does not place the seeded trend line on its bars" +
                           std::string(line ? "" : " (no line loaded)") +
                           (line && highAt < 0 ? " (the line's last day is not shown)" : "") + where);
    tour.settle();
    tour.view()->invalidate(true);
    plat::Image shot = tour.view()->grab();
    const int shown = seededPixelsShown(shot, *line);
    expectTrue(shown >= 6, "the seeded trend line is not on screen (" + std::to_string(shown) +
                               " of its points have its colour)");
    return tour.picture("seeded-line");
}

}  // namespace testkit::tour
