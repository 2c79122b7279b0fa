#include "broker_channels.h"
#include "ui/message_ids.h"

namespace brokers {
int RunTradeWizard(plat::Window*) { return plat::IDCANCEL; }
}  // namespace brokers
