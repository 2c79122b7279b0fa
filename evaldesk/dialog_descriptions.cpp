/*
 * Keeps the dialog descriptions in two maps, the fixed table and those added at run time, and
 * passes size and caption of each to the skinned dialog's templates.
 */
#include "evaldesk/dialog_descriptions.h"

#include <map>

#include "dialog_template.h"
#include "evaldesk/dialog_rows.h"

namespace evaldesk {
namespace {

std::map<int, DialogDescription>& addedDescriptions() {
    static std::map<int, DialogDescription> added;
    return added;
}

const std::map<int, DialogDescription>& descriptions() {
    static const std::map<int, DialogDescription> all = tableDescriptions();
    return all;
}

}  // namespace

void registerDialogDescriptions() {
    // The static's initializer runs once, so every dialog constructor can call this at no further
    // cost.
    static const bool done = [] {
        for (const auto& [id, d] : descriptions()) ui::RegisterDialogTemplate(id, {{d.cx, d.cy}, d.caption, 0});
        return true;
    }();
    (void)done;
}

const DialogDescription* findDialogDescription(int id) {
    const auto& all = descriptions();
    // The table is searched first, so an added description needs an id the table does not use.
    if (const auto it = all.find(id); it != all.end()) return &it->second;
    const auto& added = addedDescriptions();
    const auto it = added.find(id);
    return it == added.end() ? nullptr : &it->second;
}

void addDialogDescription(DialogDescription d) {
    ui::RegisterDialogTemplate(d.id, {{d.cx, d.cy}, d.caption, 0});
    addedDescriptions()[d.id] = std::move(d);
}

}  // namespace evaldesk
