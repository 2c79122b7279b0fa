#pragma once
// rbuffer: the ring buffer between a connection's reads and its session.
// Fixed storage; positions wrap, data never moves. Every operation takes the
// ring's own lock, so the reader (a worker) and the session may share it.

#include <cstdint>
#include <memory>

#include "zerl_mutex.h"

namespace zerl {

class rbuffer {
public:
    static constexpr int kDefaultCapacity = 8 * 1024 * 1024;

    explicit rbuffer(int capacity = kDefaultCapacity);
    virtual ~rbuffer();
    rbuffer(const rbuffer&) = delete;
    rbuffer& operator=(const rbuffer&) = delete;

    // n bytes in, or 0 when they do not fit (nothing kept); -1 for no bytes
    // or n <= 0.
    int Write(int n, const void* bytes);
    // Copies n bytes from the front without consuming; -1 when fewer are held,
    // for no destination or n <= 0.
    int Peek(int n, void* destination);
    // Drops n bytes from the front when that many are held. n <= 0 or n equal
    // to the bytes held empties the ring and rewinds it.
    void Consume(int n);

    int Stored();
    int Capacity() const { return m_capacity; }
    // Offset of the read position from the storage start (for tests).
    int ReadOffset();
    int WriteOffset();

    mutex& Lock() { return m_lock; }

private:
    void resetLocked();

    int m_capacity;
    std::unique_ptr<unsigned char[]> m_storage;
    unsigned char* m_start;
    unsigned char* m_end;
    int m_stored = 0;
    unsigned char* m_read;
    unsigned char* m_write;
    mutex m_lock;
};

}  // namespace zerl
