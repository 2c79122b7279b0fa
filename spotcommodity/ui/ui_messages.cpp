/*
 * Keeps one callback for the whole process, which modalShown calls with each dialog; while none is
 * set, modalShown does nothing.
 */
#include "ui/ui_messages.h"

#include <utility>

namespace spot {
namespace {
std::function<void(plat::Dialog&)>& hook() {
    static std::function<void(plat::Dialog&)> h;
    return h;
}
}  // namespace

void setModalShownHook(std::function<void(plat::Dialog&)> h) { hook() = std::move(h); }

void modalShown(plat::Dialog& dialog) {
    if (hook()) hook()(dialog);
}
}  // namespace spot
