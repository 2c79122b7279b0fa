#include "kline_block_hooks.h"

#include <utility>

namespace {

KlineBlockHooks& registered_KlineHooks() {
    static KlineBlockHooks hooks;
    return hooks;
}

}  // namespace

void set_KlineBlockHooks(KlineBlockHooks hooks) { registered_KlineHooks() = std::move(hooks); }

const KlineBlockHooks& kline_BlockHooks() { return registered_KlineHooks(); }
