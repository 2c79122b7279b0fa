/*
 * Gives the process its user's own allocator settings back.
 */
#include "user_tunables.h"

#include <cstdlib>
#include <string>

namespace login {

void RestoreUserTunables() {
    const char* user = std::getenv(kUserTunablesVariable);
    if (!user) return;
    // Copied first: changing the environment may invalidate the pointer getenv returned.
    const std::string own = user;
    if (own.empty())
        ::unsetenv("GLIBC_TUNABLES");
    else
        ::setenv("GLIBC_TUNABLES", own.c_str(), 1);
    ::unsetenv(kUserTunablesVariable);
}

}  // namespace login
