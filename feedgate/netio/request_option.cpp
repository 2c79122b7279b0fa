/*
 * Keeps an on/off switch in a function-local atomic, so even static initialisers find it built.
 */
#include "feedgate/netio/request_option.h"

#include <atomic>

namespace {
std::atomic<bool>& option() {
    static std::atomic<bool> on{true};
    return on;
}
}  // namespace

bool RequestNetworkIOOption() { return option().load(); }
void SetRequestNetworkIOOption(bool on) { option().store(on); }
