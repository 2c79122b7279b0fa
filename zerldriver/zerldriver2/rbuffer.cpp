/*
 * Bytes are kept between m_start and m_end, and m_stored tells an empty ring from a full one,
 * since the read and write positions coincide in both. A block goes in whole or not at all; the
 * reading side peeks first and consumes once it has used the bytes.
 */
#include "rbuffer.h"

#include <cstring>

namespace zerl {

rbuffer::rbuffer(int capacity)
    : m_capacity(capacity > 0 ? capacity : kDefaultCapacity),
      m_storage(new unsigned char[m_capacity]),
      m_start(m_storage.get()),
      m_end(m_start + m_capacity),
      m_read(m_start),
      m_write(m_start) {}

rbuffer::~rbuffer() {
    scoped_lock hold(m_lock);
    resetLocked();
}

void rbuffer::resetLocked() {
    m_stored = 0;
    m_read = m_start;
    m_write = m_start;
}

int rbuffer::Write(int n, const void* bytes) {
    if (!bytes || n <= 0) return -1;
    scoped_lock hold(m_lock);
    if (m_capacity - m_stored < n) return 0;
    const auto* src = static_cast<const unsigned char*>(bytes);
    const std::ptrdiff_t room = m_end - m_write;
    // Strictly less: a block ending exactly at the storage end takes the other branch, so m_write
    // never rests on m_end. With capacity 16 and offset 12, 4 bytes leave nothing for the second
    // copy and the offset becomes 0.
    if (n < room) {
        std::memcpy(m_write, src, n);
        m_write += n;
    } else {
        std::memcpy(m_write, src, room);
        std::memcpy(m_start, src + room, n - room);
        m_write = m_start + (n - room);
    }
    m_stored += n;
    return n;
}

int rbuffer::Peek(int n, void* destination) {
    if (!destination || n <= 0) return -1;
    scoped_lock hold(m_lock);
    if (m_stored < n) return -1;
    auto* dst = static_cast<unsigned char*>(destination);
    const std::ptrdiff_t room = m_end - m_read;
    if (n <= room) {
        std::memcpy(dst, m_read, n);
    } else {
        std::memcpy(dst, m_read, room);
        std::memcpy(dst + room, m_start, n - room);
    }
    return n;
}

void rbuffer::Consume(int n) {
    scoped_lock hold(m_lock);
    // Zero or a negative n passes this test and empties the ring below.
    if (m_stored < n) return;
    if (n <= 0 || n == m_stored) {
        resetLocked();
        return;
    }
    const std::ptrdiff_t room = m_end - m_read;
    m_read = n < room ? m_read + n : m_start + (n - room);
    m_stored -= n;
}

int rbuffer::Stored() {
    scoped_lock hold(m_lock);
    return m_stored;
}

int rbuffer::ReadOffset() {
    scoped_lock hold(m_lock);
    return static_cast<int>(m_read - m_start);
}

int rbuffer::WriteOffset() {
    scoped_lock hold(m_lock);
    return static_cast<int>(m_write - m_start);
}

}  // namespace zerl
