#pragma once
// The allocator settings (GLIBC_TUNABLES) the launcher gives the main
// program are for the main program alone: the programs it starts in turn
// (the IM client, the browser program, the notices) get the user's own.
// The launcher passes the user's value beside its own in
// kUserTunablesVariable; the main program puts it back in its environment
// before it starts anything. The C library reads the settings once, as the
// program starts, so the main program keeps the launcher's.

namespace login {

// Set by the launcher to the user's GLIBC_TUNABLES, empty when the user
// had none.
inline constexpr char kUserTunablesVariable[] = "TALVOR_USER_GLIBC_TUNABLES";

// Puts the user's GLIBC_TUNABLES back into this process's environment and
// drops kUserTunablesVariable; nothing when the launcher set none.
// Call before any thread starts (the environment is not thread-safe).
void RestoreUserTunables();

}  // namespace login
