#pragma once
// The hooks of the launcher that its composition root left empty, by name:
// a filled program lists none. The ones the application object fills with
// defaults of its own (free space, crash handler, windows) are not listed.
//
// Threads: the UI thread, before the start-up sequence.

#include <string>
#include <vector>

#include "launcher_app.h"

namespace login::ui {

std::vector<std::string> UnsetHooks(const CTalvorLoginApp& app);

}  // namespace login::ui
