#pragma once
// The engine's network error names ("ERR_NAME_NOT_RESOLVED") and their
// numbers (-105). A frame that failed to load shows the engine's error page,
// which names its error only by this text; the view reports the number, as
// it does for a failed main page.

#include <string_view>

namespace plat::web {

// The number of an error name, with or without the "net::" prefix;
// -2 (the engine's generic failure) for a name it does not know.
int netErrorCode(std::string_view name);

}  // namespace plat::web
