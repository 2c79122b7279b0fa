#include "unset_hooks.h"

namespace login::ui {

std::vector<std::string> UnsetHooks(const CTalvorLoginApp& app) {
    std::vector<std::string> unset;
    auto check = [&unset](bool filled, const char* name) {
        if (!filled) unset.emplace_back(name);
    };
#define LOGIN_HOOK(expr) check(static_cast<bool>(expr), #expr)
    LOGIN_HOOK(app.dataService.checkDb);
    LOGIN_HOOK(app.dataService.apply);
    LOGIN_HOOK(app.dataService.setUserInfo);
    LOGIN_HOOK(app.dataService.closeDb);
#undef LOGIN_HOOK
    return unset;
}

}  // namespace login::ui
