#pragma once
// The launcher's crash report: on a fatal signal a backtrace file is written
// beside the program, named after the module, the user and the time.

#include <ctime>
#include <filesystem>
#include <string>

namespace login {

// "<folder>/<module>_<user>_3w_YYYYMMDD_hhmmss.dmp" with the UTC time and
// the hour plus 8, not carried into the day (08 to 31).
std::filesystem::path CrashDumpFileName(const std::filesystem::path& folder, const std::string& module,
                                        const std::string& user, const std::tm& utc);

// Installs the handler for the running program; the file is named when the
// handler is installed.
void InstallCrashHandler(bool on);

}  // namespace login
