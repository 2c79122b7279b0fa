#pragma once
// Re-entrant process-local locks of the data service and the logger.
//
// Both are re-entrant: the holder may take the lock again and it is free
// after as many Unlock calls as Lock calls, on the same thread. There is no
// time-out and no try-lock. Owners embed them by value and destroy them
// last, after their own threads have stopped.

#include <cstdint>
#include <mutex>

// A critical section that also guards one signed integer. Each value
// operation takes the lock for its one read, change or comparison only; a
// caller that needs a test and a change as one step holds Lock() around both.
class qvmutex {
public:
    qvmutex() = default;
    virtual ~qvmutex() = default;
    qvmutex(const qvmutex&) = delete;
    qvmutex& operator=(const qvmutex&) = delete;

    void Lock() { m_cs.lock(); }
    void Unlock() { m_cs.unlock(); }

    // Returns the new value.
    std::int32_t Set(const std::int32_t& v);
    // Post-increment and post-decrement: return the value before the change.
    std::int32_t Increment();
    std::int32_t Decrement();
    std::int32_t Get();
    // True when x is below the guarded value.
    bool IsLess(const std::int32_t& x);
    // True when the guarded value is below x.
    bool IsGreater(const std::int32_t& x);

private:
    std::recursive_mutex m_cs;
    std::int32_t m_value = 0;
};

// The plain critical section under the rotating file logger.
class MutexX {
public:
    MutexX() = default;
    virtual ~MutexX() = default;
    MutexX(const MutexX&) = delete;
    MutexX& operator=(const MutexX&) = delete;

    void Lock() { m_cs.lock(); }
    void Unlock() { m_cs.unlock(); }

private:
    std::recursive_mutex m_cs;
};

// Holds a qvmutex or MutexX for the length of a block.
template <class M>
class GuardedLock {
public:
    explicit GuardedLock(M& m) : m_(m) { m_.Lock(); }
    ~GuardedLock() { m_.Unlock(); }
    GuardedLock(const GuardedLock&) = delete;
    GuardedLock& operator=(const GuardedLock&) = delete;

private:
    M& m_;
};
