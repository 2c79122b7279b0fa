// The transport linked into one program with the engine calls the engine
// directly.

#include "transport/engine_calls.h"

namespace spot {

const EngineCalls& engine() { return engineCalls(); }

}  // namespace spot
