#pragma once
// QvZerldriver2: the network half of the market-data driver. A host calls
// QvZerldriver_Init once before its requests and QvZerldriver_Fini when it
// is done; QvZerldriver1 sends through QvZerldriver_Send and subscribes to
// the three node signals.
//
// The string, vector and signal types cross the library boundary, so host and
// library must share one build of the standard library and of Boost.

#include <cstdint>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>
#include <boost/signals2/slot.hpp>

using NodeSlot = boost::signals2::slot<void(const char*, int)>;

// Reads the configuration, refreshes the service list, connects, tests and
// logs in every server. Blocks the caller (test links at most 10 s). Calling
// it again while running first does what Fini does.
void QvZerldriver_Init();
// Stops the workers and drops every server and service.
void QvZerldriver_Fini();
// Sends one request frame to the best server of `service`: the bytes the
// socket took, 0 when not connected or the send failed, -1 without such a
// service, without a best server, or for a path that does not hold its count.
int QvZerldriver_Send(std::string service, std::vector<std::uint16_t> path, int type, int extra,
                      std::uint32_t word, std::int64_t wide);
// The numeric id of the service named `service` (its L name), or -1.
int QvZerldriver_GetServiceID(std::string service);
// Self test: Init, 10 s, dump, two requests for "au1310" on "SQ".
void QvZerldriverTest();

boost::signals2::connection InvalidNodeRegister(const NodeSlot& slot);
boost::signals2::connection NodeDataRegister(const NodeSlot& slot);
boost::signals2::connection NodeDataSegRegister(const NodeSlot& slot);

namespace zerl {
// The request frame of QvZerldriver_Send: header, then word, wide, extra and
// the path by type. Empty for a type without a frame, or when the path is
// empty or shorter than its count.
std::string BuildRequestFrame(const std::vector<std::uint16_t>& path, int type, int extra, std::uint32_t word,
                              std::int64_t wide);
}  // namespace zerl
