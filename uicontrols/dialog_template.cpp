/*
 * Maps dialog ids to descriptions; registering an id again overwrites its entry in place, so
 * pointers from earlier lookups stay valid.
 */
#include "dialog_template.h"

#include <map>

namespace ui {
namespace {
std::map<int, DialogTemplate>& templates() {
    static std::map<int, DialogTemplate> t;
    return t;
}
}  // namespace

void RegisterDialogTemplate(int id, const DialogTemplate& t) { templates()[id] = t; }

const DialogTemplate* FindDialogTemplate(int id) {
    auto it = templates().find(id);
    return it == templates().end() ? nullptr : &it->second;
}

}  // namespace ui
