#pragma once
// What the data host wrote to its error log (".di.err" files under the
// installation's Log/) about something that went wrong: a write that failed
// (a statement on a missing table, a row of the wrong shape, a table or view
// not made), or a request a service refused (a sign-in cookie it did not
// know, an address it does not serve).

#include <filesystem>
#include <string>

namespace testkit::tour {

// The first such line, or empty when there is none.
std::string firstLoggedFault(const std::filesystem::path& installation);

}  // namespace testkit::tour
