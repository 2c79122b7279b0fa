// One reporter for everything the data path drops on purpose.
//
// A decoder that refuses bytes (a short frame, a count that does not fit, a
// record that fails its checks) and a handler that swallows an exception
// where dropping is the right answer both say so here: one line with what
// was dropped and why. Lines of one kind are rate-limited, so a peer that
// sends garbage in a loop cannot flood the log; the suppressed count is
// told with the next line of that kind.
//
// Thread safety: every function may be called from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace fgapi {

// Where report lines go. The process installs its log (the data service its
// ".di.err" file, the client its own log); until then lines go to stderr.
using FaultSink = std::function<void(const std::string& line)>;
void setFaultSink(FaultSink sink);

// `what` names the kind of fault ("wire K-line answer", "pipe reply 12"),
// `why` the check that failed. At most one line per kind per second.
void reportFault(std::string_view what, std::string_view why);

// For a catch-all where dropping is right: reports the exception in flight
// (its text when it is a std::exception) under `where`. Never throws.
void reportDropped(std::string_view where) noexcept;

// Forgets every kind's rate limit, so the next fault of each kind gives its
// line at once (tests that check the lines of one kind again).
void resetFaultLimits();

// Faults reported since start (counted even when their line is suppressed).
std::uint64_t faultCount();
// Faults reported by the calling thread since it started.
std::uint64_t threadFaultCount();

// Runs `decode` (a call that returns false when it refuses bytes). A refusal
// the decoder did not report itself is reported under `what` and `why`, so
// each refusal gives exactly one line whichever side noticed it.
template <class Decode>
bool decodeOrReport(std::string_view what, std::string_view why, Decode&& decode) {
    const std::uint64_t before = threadFaultCount();
    if (decode()) return true;
    if (threadFaultCount() == before) reportFault(what, why);
    return false;
}

}  // namespace fgapi
