/*
 * Lifts the soft descriptor limit with getrlimit and setrlimit; when either fails the old limit
 * stays in force and the caller is not told.
 */
#include "open_file_limit.h"

#include <string>
#include <sys/resource.h>

#include "qvutility.h"

namespace feedhost {

void raiseOpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    // Kept for the log line, as rlim_cur is overwritten before setrlimit can fail.
    const rlim_t before = limit.rlim_cur;
    limit.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
        g_write_log(true, ".di.err",
                    "Feedhost, the open-file limit stays at " + std::to_string(static_cast<unsigned long long>(before)));
}

}  // namespace feedhost
