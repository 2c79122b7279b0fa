#pragma once
// The hooks of the main program that its composition root left empty, by
// name: a filled program lists none. The hooks the application object and
// the frame fill themselves from other services, and the ones with a
// default of their own (the clock, the exit dialog), are not listed.

#include <string>
#include <vector>

#include "talvor_app.h"

namespace shell {

std::vector<std::string> UnsetServiceHooks(const CTalvorApp::Services& services);

}  // namespace shell
