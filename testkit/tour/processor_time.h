#pragma once
// The processor time of the tour and of every program it started, so that
// a tour's wall time on a busy machine can be told apart from work it did:
// the tour's own threads, its children that ended (and their children, and
// the orphans the tour reaps as the subreaper of its programs), and those
// still running with theirs.
//
// Threads: any.

namespace testkit::tour {

struct ProcessorTime {
    double own = 0;       // seconds, every thread of this process
    double programs = 0;  // seconds, the processes this one started, ended or running
    double total() const { return own + programs; }
};

// The processor time used so far.
ProcessorTime processorTimeSoFar();

}  // namespace testkit::tour
