/*
 * Asks the hook table for the empty hooks of `dataService` alone.
 */
#include "unset_hooks.h"

#include "system/hook_table.h"

namespace login::ui {

std::vector<std::string> UnsetHooks(const CTalvorLoginApp& app) {
    return plat::hooks::unsetHooks(app.dataService, "dataService.");
}

}  // namespace login::ui
