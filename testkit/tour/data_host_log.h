#pragma once
// What the data host wrote to its error log (".di.err" files under the
// installation's Log/) about writes that failed: a statement on a missing
// table, a row of the wrong shape, a table not made.

#include <filesystem>
#include <string>

namespace testkit::tour {

// The first such line, or empty when there is none.
std::string firstFailedWrite(const std::filesystem::path& installation);

}  // namespace testkit::tour
