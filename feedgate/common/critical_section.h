#pragma once
// The data service's one global lock and the scoped lock of the network
// channels.

#include <cstdint>
#include <string>

#include "datahelpers/qvmutex.h"
#include "qvutility.h"

// The data-API lock: every exported data-API call and both response
// dispatchers hold it, so answers are applied one at a time and never during
// an API call. Re-entrant. Lock order: taken before any lock of a data
// manager, never after one.
extern CTheCriticalSection g_criticalsection;

// Holds a qvmutex for the length of a block. The lock name, the place of use
// and the flag describe the lock section for a reader of a core dump or a
// debugger; nothing else is done with them. The qvmutex is re-entrant, so a
// thread may nest ScopedLocks of the same lock.
class ScopedLock {
public:
    ScopedLock(const char* lock_name, qvmutex& mutex, const char* place, std::uint32_t flag);
    ~ScopedLock();
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

    const std::string& lockName() const { return lock_name_; }
    const std::string& place() const { return place_; }
    std::uint32_t flag() const { return flag_; }

private:
    qvmutex& mutex_;
    std::string lock_name_;
    std::string place_;
    std::uint32_t flag_;
};
