#pragma once
// The signed-in user, handed to the data service by SetUserInfo.

#include <cstddef>
#include <cstdint>

// Fixed layout, 1088 bytes. The cookie is a secret: it is never written to a
// log, and a trace of this record masks it.
struct stUserInfo {
  char username[64] = {};  // GBK, NUL-terminated
  char cookie[1024] = {};  // "name=value;" entries, NUL-terminated
};
static_assert(sizeof(stUserInfo) == 1088);
static_assert(offsetof(stUserInfo, cookie) == 64);
