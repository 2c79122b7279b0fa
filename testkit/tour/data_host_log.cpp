#include "data_host_log.h"

#include <fstream>
#include <system_error>

namespace testkit::tour {

std::string firstFailedWrite(const std::filesystem::path& installation) {
    // SQLite's words for a write that could not be made.
    static const char* const kFailures[] = {"no such table", "columns but", "values were supplied", "create failed",
                                            "constraint failed", "readonly database", "disk I/O error",
                                            "database is locked", "no column named"};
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
