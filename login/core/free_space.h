#pragma once
// The launcher needs at least 100 whole megabytes free for the user on the
// install folder's file system before it updates anything.

#include <cstdint>
#include <filesystem>

inline constexpr std::uint64_t kMinimumFreeMegabytes = 100;

// `freeBytes` as plat::sys::freeDiskSpace reports it (tests inject it).
inline bool HasEnoughFreeSpace(std::uint64_t freeBytes) {
    return freeBytes / (1024 * 1024) >= kMinimumFreeMegabytes;
}
