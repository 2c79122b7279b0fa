#pragma once
// The three node signals of the driver: packets of types 101 (invalid node),
// 102 (node data) and 105 (segmented node data), raised whole (header
// included) once per packet. The bytes belong to the driver and live only
// while the signal runs.

#include <boost/signals2/signal.hpp>

namespace zerl {

using NodeSignal = boost::signals2::signal<void(const char*, int)>;

struct NodeSignals {
    static NodeSignals& Instance();
    NodeSignal invalidNode;
    NodeSignal nodeData;
    NodeSignal nodeDataSeg;
};

}  // namespace zerl
