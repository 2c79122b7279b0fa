/*
 * Names the service hooks left empty, each prefixed with "services.".
 */
#include "unset_hooks.h"

#include "system/hook_table.h"

namespace shell {

std::vector<std::string> UnsetServiceHooks(const CTalvorApp::Services& services) {
    return plat::hooks::unsetHooks(services, "services.");
}

}  // namespace shell
