/*
 * Defines the global lock and a scoped guard; null labels become empty strings before the mutex is
 * locked.
 */
#include "feedgate/common/critical_section.h"

CTheCriticalSection g_criticalsection;

ScopedLock::ScopedLock(const char* lock_name, qvmutex& mutex, const char* place, std::uint32_t flag)
    : mutex_(mutex), lock_name_(lock_name ? lock_name : ""), place_(place ? place : ""), flag_(flag) {
    mutex_.Lock();
}

ScopedLock::~ScopedLock() { mutex_.Unlock(); }
