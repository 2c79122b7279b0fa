#pragma once
// Series the world generated, kept by key for the next request: the
// generator is far slower than a copy, and the test servers ask for the same
// commodity's days again and again (quotes, charts, selections). Once more
// than a byte budget is held, the least recently used go. Safe from several
// threads; a series is generated outside the lock, so two threads may make
// the same one at once and the first kept is the one both get.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace testkit::world {

template <class T>
class LruSeriesCache {
public:
    using Series = std::shared_ptr<const std::vector<T>>;

    explicit LruSeriesCache(std::size_t budgetBytes) : budget_(budgetBytes) {}

    // The series kept under key, made by make() when none is.
    template <class Make>
    Series get(std::uint64_t key, Make make) {
        {
            std::lock_guard<std::mutex> lock(lock_);
            auto it = entries_.find(key);
            if (it != entries_.end()) {
                order_.splice(order_.begin(), order_, it->second.at);
                return it->second.series;
            }
        }
        auto made = std::make_shared<const std::vector<T>>(make());
        const std::size_t bytes = made->size() * sizeof(T);
        std::lock_guard<std::mutex> lock(lock_);
        auto it = entries_.find(key);
        if (it != entries_.end()) return it->second.series;
        if (bytes > budget_) return made;
        order_.push_front(key);
        entries_.emplace(key, Entry{made, order_.begin(), bytes});
        held_ += bytes;
        while (held_ > budget_) {
            auto last = entries_.find(order_.back());
            held_ -= last->second.bytes;
            entries_.erase(last);
            order_.pop_back();
        }
        return made;
    }

private:
    struct Entry {
        Series series;
        std::list<std::uint64_t>::iterator at;
        std::size_t bytes;
    };
    std::mutex lock_;
    std::list<std::uint64_t> order_;  // most recently used first
    std::unordered_map<std::uint64_t, Entry> entries_;
    std::size_t held_ = 0;
    const std::size_t budget_;
};

}  // namespace testkit::world
