/*
 * Wraps a recursive mutex: the owning thread may enter again, but must leave once for every time
 * it entered.
 */
#include <mutex>

#include "qvutility.h"

struct CTheCriticalSection::Impl {
    std::recursive_mutex mutex;
};

CTheCriticalSection::CTheCriticalSection() : impl_(new Impl) {}
CTheCriticalSection::~CTheCriticalSection() {
    delete impl_;
}
void CTheCriticalSection::Enter() {
    impl_->mutex.lock();
}
void CTheCriticalSection::Leave() {
    impl_->mutex.unlock();
}
