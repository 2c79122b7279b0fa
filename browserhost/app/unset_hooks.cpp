/*
 * Checks three hooks in a fixed order and returns the names of the empty ones; the formula library
 * is loaded first, because its entry can be judged only after Load.
 */
#include "app/unset_hooks.h"

#include "app/formula_loader.h"
#include "app/live_library.h"
#include "core/room_resources.h"
#include "ui/web/web_view.h"

namespace browserhost {

std::vector<std::string> UnsetHooks(LiveLibrary& live, const std::filesystem::path& programFolder) {
    std::vector<std::string> unset;
    if (!plat::hasWebResourceProvider()) unset.emplace_back("web.resourceProvider");
    if (!live.HasLookup()) unset.emplace_back(std::string("live.") + kLiveLookupName);
    CTalvorFormula formula;
    formula.Load(programFolder);
    if (!formula.entry()) unset.emplace_back("formula.ShowFormulaDlg");
    return unset;
}

}  // namespace browserhost
