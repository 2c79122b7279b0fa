#pragma once
// The hooks of the main program that its composition root left empty, by
// name ("services.frame.view.openWebDialog"): a filled program lists none.
// The list comes from the tables the hook structs declare beside their
// members (see system/hook_table.h), so a new hook is checked as soon as it
// is declared; the hooks the application object and the frame fill
// themselves, and the ones with a default of their own, are marked there.

#include <string>
#include <vector>

#include "talvor_app.h"

namespace shell {

std::vector<std::string> UnsetServiceHooks(const CTalvorApp::Services& services);

}  // namespace shell
