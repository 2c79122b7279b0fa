#pragma once
// The drawn-line hooks that both time-share blocks attach to their line
// manager: anchors stand on minute slots and are stored by their minute's
// packed date-time, so a line keeps its minute when days scroll in or out.
//
// Threads: UI thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "chart/drawtools/draw_line_signals.h"

class CDrawLineManager;
class CTimeChartData;

// Block name under which the price pane stores its lines (period PERIOD_TIMESHARE).
inline constexpr const char* kTimeGraphLinesName = "time_graph";

// Slot index -> packed date-time (anchor's time field); false outside the held days.
bool time_PointToAnchor(const CTimeChartData* data, const CFeedport& in, CFeedport& out);
// Packed date-time -> slot index; false when the minute is not held.
bool time_AnchorToPoint(const CTimeChartData* data, const CFeedport& in, CFeedport& out);

// Hands the lines of the goods shown so far back to the store (when some
// goods was shown: nothing is filed under goods 0) and loads those of `id`.
void switch_TimeLines(CDrawLineManager& manager, bool& loaded, const std::string& block_name, std::uint32_t id);

// Connects the point list, both anchor conversions and the drawing state.
// `data` answers the minute data of the moment (it may change or be null).
std::vector<boost::signals2::scoped_connection> connect_TimeLineHooks(
    CDrawLineManager& manager, std::function<const CTimeChartData*()> data,
    std::function<void(std::vector<plat::Point>&)> points, std::function<void(e_draw_state)> state);
