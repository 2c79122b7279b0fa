#pragma once
// Crumbkeep: the cookie store the browser programs share. The login
// launcher writes the cookies of a login here so that pages shown later are
// signed in too. Cookies live in an SQLite file of the user's data folder
// (mode 0600), one row per domain, path and name.
//
// Plain C exports, loaded by name. One store is open per process at a time;
// calls are serialised.

#include <cstdint>

extern "C" {
bool crumbkeep_open();
bool crumbkeep_set(const char* domain, const char* path, unsigned char secure,
                   unsigned char httpOnly, std::int64_t expiry, const char* name,
                   const char* value);
void crumbkeep_close();
}

namespace crumbkeep {

// The store file: $XDG_DATA_HOME/talvor/cookies.sqlite, else under
// ~/.local/share.
const char* storeFileName();

}  // namespace crumbkeep
