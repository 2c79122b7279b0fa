/*
 * Keeps the process's one table of hooks in a function-local static and runs formula commands
 * through it. Installers write into that object and readers get a const reference to it, so later
 * installs show through. Hooks are tested before use, since calling an empty std::function throws.
 */
#include "kline_block_hooks.h"

#include <utility>

#include "quantcore/store/favorite_formula.h"

namespace {

KlineBlockHooks& registered_KlineHooks() {
    static KlineBlockHooks hooks;
    return hooks;
}

}  // namespace

// Replaces the whole table, so anything installed earlier and absent from the argument is lost.
void set_KlineBlockHooks(KlineBlockHooks hooks) { registered_KlineHooks() = std::move(hooks); }

void set_MinuteDialogHooks(std::function<void(CK_Block&, std::int64_t, int, int)> show,
                           std::function<void(CK_Block&)> hide, std::function<bool(const CK_Block&)> visible) {
    KlineBlockHooks& hooks = registered_KlineHooks();
    hooks.show_MinuteDialog = std::move(show);
    hooks.hide_MinuteDialog = std::move(hide);
    hooks.is_MinuteDialogVisible = std::move(visible);
}

const KlineBlockHooks& kline_BlockHooks() { return registered_KlineHooks(); }

bool run_FormulaDialog(int command, const std::wstring& name) {
    const KlineBlockHooks& hooks = kline_BlockHooks();
    if (command == 45150) return hooks.show_FormulaNote && hooks.show_FormulaNote(name);
    // An unknown command yields an empty function and so false.
    const auto& dialog = command == 45151 ? hooks.edit_Params : command == 45152 ? hooks.edit_Formula : nullptr;
    if (!dialog) return false;
    dialog(name);
    return true;
}

void toggle_FavoriteFormula(const std::wstring& name) {
    CFavoriteFormulaMgr& favourites = CFavoriteFormulaMgr::instance();
    if (favourites.is_favorite(name)) {
        favourites.unfavorite(name);
    } else if (!favourites.favorite(name)) {
        if (const auto& dialog = kline_BlockHooks().show_CommonFormula) dialog(name);
    }
}
