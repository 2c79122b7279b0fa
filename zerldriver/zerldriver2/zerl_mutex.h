#pragma once
// `mutex`: the driver's re-entrant lock. The holder may take it again; it is
// free after as many unlocks as locks on the same thread.

#include <mutex>

namespace zerl {

class mutex {
public:
    mutex() = default;
    virtual ~mutex() = default;
    mutex(const mutex&) = delete;
    mutex& operator=(const mutex&) = delete;

    void lock() { m_cs.lock(); }
    void unlock() { m_cs.unlock(); }
    bool try_lock() { return m_cs.try_lock(); }

private:
    std::recursive_mutex m_cs;
};

using scoped_lock = std::lock_guard<mutex>;

}  // namespace zerl
