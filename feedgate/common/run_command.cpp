#include "feedgate/common/run_command.h"

#include "platform/system/system.h"

namespace {
// The command line the service ever builds stays below this length.
constexpr size_t kMaxCommandChars = 1023;
}  // namespace

int RunCommandAndWait(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
    if (argv.empty() || argv.front().empty()) return -100;
    size_t total = 0;
    for (const std::string& a : argv) total += a.size() + 1;
    if (total - 1 > kMaxCommandChars) return -100;
    const plat::sys::ProcessResult r = plat::sys::runAndWait(argv, limit);
    if (!r.started) return -100;
    if (!r.finished) return -101;
    return r.exitCode;
}
