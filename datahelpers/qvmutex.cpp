/*
 * Each operation holds the recursive mutex for its whole body, so a single call is atomic and also
 * works inside a Lock and Unlock pair of the same thread.
 */
#include "datahelpers/qvmutex.h"

std::int32_t qvmutex::Set(const std::int32_t& v) {
    std::lock_guard<std::recursive_mutex> hold(m_cs);
    m_value = v;
    return m_value;
}

std::int32_t qvmutex::Increment() {
    std::lock_guard<std::recursive_mutex> hold(m_cs);
    std::int32_t before = m_value;
    // Unsigned arithmetic wraps where signed overflow would be undefined: 2147483647 becomes
    // -2147483648.
    m_value = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_value) + 1);
    return before;
}

std::int32_t qvmutex::Decrement() {
    std::lock_guard<std::recursive_mutex> hold(m_cs);
    std::int32_t before = m_value;
    // Wraps the other way for the same reason: -2147483648 becomes 2147483647.
    m_value = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_value) - 1);
    return before;
}

std::int32_t qvmutex::Get() {
    std::lock_guard<std::recursive_mutex> hold(m_cs);
    return m_value;
}

bool qvmutex::IsLess(const std::int32_t& x) {
    std::lock_guard<std::recursive_mutex> hold(m_cs);
    return x < m_value;
}

bool qvmutex::IsGreater(const std::int32_t& x) {
    std::lock_guard<std::recursive_mutex> hold(m_cs);
    return m_value < x;
}
