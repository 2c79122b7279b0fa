#include "data_host_log.h"

#include <fstream>
#include <system_error>

namespace testkit::tour {

std::string firstLoggedFault(const std::filesystem::path& installation) {
    static const char* const kFailures[] = {
        // SQLite's words for a write that could not be made, or a view it
        // would not make.
        "no such table", "columns but", "values were supplied", "create failed", "constraint failed",
        "readonly database", "disk I/O error", "database is locked", "no column named",
        "cannot reference objects",
        // A service that did not know the user's sign-in cookie, or was asked
        // for something it does not serve (the transfer's failure line).
        "retCode:401", "retCode:404",
        // The custom-stock synchronisation that did not reach its service.
        "PostURLData failed", "GetURLData failed"};
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(installation / "Log", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() < 7 || name.compare(name.size() - 7, 7, ".di.err") != 0) continue;
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);)
            for (const char* failure : kFailures)
                if (line.find(failure) != std::string::npos) return name + ": " + line;
    }
    return {};
}

}  // namespace testkit::tour
