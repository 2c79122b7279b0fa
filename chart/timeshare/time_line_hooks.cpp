/*
 * Ties drawn lines to minutes: a slot index under the mouse becomes a date-time to store, and a
 * stored date-time becomes the slot it has now. The connected slots ask for the minute data at
 * each call, so they follow a change of data. The two converters do the lookups, while switching
 * goods saves and loads the lines separately.
 */
#include "time_line_hooks.h"

#include <cmath>

#include "chart/drawtools/draw_line_manager.h"
#include "time_chart_data.h"

bool time_PointToAnchor(const CTimeChartData* data, const CFeedport& in, CFeedport& out) {
    bool ok = false;
    if (data != nullptr) {
        // The fraction is cut off, so x = 12.7 belongs to slot 12.
        const std::int64_t t = data->get_TimeOfIndex(static_cast<int>(std::trunc(in.x)));
        if (t != kInvalidMinuteTime) {
            out.time = static_cast<double>(t);
            ok = true;
        }
    }
    out.value2 = out.y;
    return ok;
}

bool time_AnchorToPoint(const CTimeChartData* data, const CFeedport& in, CFeedport& out) {
    bool ok = false;
    if (data != nullptr) {
        const int index = data->get_IndexOfTime(static_cast<std::int64_t>(std::trunc(in.time)));
        if (index != -1) {
            out.x = index;
            ok = true;
        }
    }
    // The height is passed on even when the minute is not held; only the result tells whether x
    // was set.
    out.y = in.value2;
    return ok;
}

void switch_TimeLines(CDrawLineManager& manager, bool& loaded, const std::string& block_name, std::uint32_t id) {
    // Saving comes first, while the manager still holds the lines of the goods being left.
    if (loaded) manager.save_Lines();
    manager.load_Lines(block_name, id, PERIOD_TIMESHARE);
    loaded = true;
}

// The connections end when the returned vector is destroyed, so the caller must keep it as long as
// the hooks are wanted. `data` and `state` are called untested and must be callable; `points` may
// be empty.
std::vector<boost::signals2::scoped_connection> connect_TimeLineHooks(
    CDrawLineManager& manager, std::function<const CTimeChartData*()> data,
    std::function<void(std::vector<plat::Point>&)> points, std::function<void(e_draw_state)> state) {
    std::vector<boost::signals2::scoped_connection> hooks;
    hooks.emplace_back(manager.connect_PointSignal([points](const plat::Point&, std::vector<plat::Point>& out) {
        if (points) points(out);
    }));
    hooks.emplace_back(manager.connect_AnchorSignal([data](const CFeedport& in, CFeedport& out, bool& ok) {
        // Only ever raises ok, so a failed conversion does not cancel another slot's success.
        if (time_PointToAnchor(data(), in, out)) ok = true;
    }));
    hooks.emplace_back(manager.connect_AnchorSignal2([data](const CFeedport& in, CFeedport& out, bool& ok) {
        if (time_AnchorToPoint(data(), in, out)) ok = true;
    }));
    hooks.emplace_back(manager.connect_StateSignal([state](e_draw_state s) { state(s); }));
    return hooks;
}
