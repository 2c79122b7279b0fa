#pragma once
// Recurrence lanes: several runs of the interpreter (one per lane, each its
// own runner over its own history) interleaved on one thread, so that the
// EMA/SMA chains of all of them run in one pass and overlap. A CPU runs one
// chain at the pace of its multiply, add and divide; with the chains of
// several histories in lock step it runs them at the pace of its divider.
//
// Each lane is a fiber with its own stack. A lane runs until its runner must
// compute its pending recurrences (DeferredRecurrences::run); it then waits.
// When every lane waits or has ended, the waiting lanes' jobs run together
// (DeferredRecurrences::runTogether: each chain with the arithmetic it has
// alone, so the values are the same bits) and the lanes go on, in order.
//
// A lane gives way only there and in yield_lane(): code between holds no
// state for the others to see half made. A lane must not block on something
// another lane of the thread may hold (it yields and tries again), and
// thread-local state that lives across a recurrence (the formulas being run)
// is kept per lane.

#include <functional>

namespace quantcore::runtime {

class DeferredRecurrences;

// Runs body(lane) for lane = 0 .. lanes-1 interleaved on the calling thread
// and returns when every one has returned. An exception leaving a body ends
// that lane; the first one is thrown again here once all lanes have ended.
// Called inside a lane (or with lanes <= 1), runs the bodies one after another.
void run_in_lanes(int lanes, const std::function<void(int lane)>& body);

// Whether run_in_lanes interleaves its bodies on this build (it runs them
// in turn where it cannot switch stacks).
bool lanes_interleave();

// Whether the calling code runs in a lane.
bool in_lane();

// Inside a lane, lets the other lanes run before this one goes on; outside,
// does nothing.
void yield_lane();

// Inside a lane, waits until `jobs` have run over `count` bars with the other
// lanes' and answers true; outside, answers false (the caller runs them).
bool park_in_lane(DeferredRecurrences& jobs, int count);

}  // namespace quantcore::runtime
