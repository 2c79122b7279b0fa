#pragma once
// The messages the host sends, replies and incoming messages, are built with
// the client's message builder, so both ends share one encoding of every
// item: the header is reserved at the start and finish() writes the id and
// the total length; texts go on the pipe in the system code page (GBK).

#include <cstdint>
#include <vector>

#include "pipe_message.h"

namespace feedhost {

using Message = std::vector<std::uint8_t>;
using HostMessage = feedport::PipeMessage;

}  // namespace feedhost
