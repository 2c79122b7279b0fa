#include "broker_channels.h"
#include "ui/message_ids.h"

namespace brokers {
int RunTradeOptions(plat::Window*) { return plat::IDCANCEL; }
}  // namespace brokers
