#pragma once
// The thirteen requests a drawn line makes to its block. A line raises them;
// its manager relays each to the block's slot of the same number. A request
// without a connected slot leaves its outputs as the line set them.
//
// Threads: UI thread only.

#include <cstdint>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "line_data.h"

// Argument of sig_DrawState: an edit began (1) or ended (2).
enum e_draw_state { DRAW_STATE_BEGIN = 1, DRAW_STATE_END = 2 };

struct DrawLineSignals {
    using BarRecords = std::vector<const plat::Point*>;
    // Screen points of open, high, low and close of the bar under the point.
    boost::signals2::signal<void(const plat::Point&, std::vector<plat::Point>&)> sig_BarPoints;
    // Time of the bar at a position (the reference anchor's time field).
    boost::signals2::signal<void(const CFeedport&, CFeedport&, bool&)> sig_PosToTime;
    // Position of the bar with exactly this time.
    boost::signals2::signal<void(const CFeedport&, CFeedport&, bool&)> sig_TimeToPos;
    boost::signals2::signal<void(double, double, BarRecords&, std::vector<std::int64_t>&, bool&, const plat::Point*&)>
        sig_BarRange;
    boost::signals2::signal<void(double, double, BarRecords&, std::vector<st_Midas_data>&)> sig_MidasFrom;
    boost::signals2::signal<void(double, double, BarRecords&, std::vector<st_Midas_data>&, long&)> sig_MidasRange;
    boost::signals2::signal<void(long&, long&)> sig_ShownXRange;
    // Kind of the value axis; 3: the axis converts values itself.
    boost::signals2::signal<void(int&)> sig_AxisKind;
    boost::signals2::signal<void(const plat::Point&, double&, int)> sig_PointToValue;
    boost::signals2::signal<void(double, plat::Point&, bool)> sig_ValueToPoint;
    boost::signals2::signal<void(long&)> sig_ShownCount;
    boost::signals2::signal<void(int, double&)> sig_QuoteField;
    boost::signals2::signal<void(e_draw_state)> sig_DrawState;

    // Raises every signal of `to` whenever the same signal of this is raised.
    void relay_To(DrawLineSignals& to);
};
