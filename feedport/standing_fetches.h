#pragma once
// StandingFetches: the fetches that opened market-data subscriptions in the
// host (the quote-list family asked with passive off, the charts asked with
// push on). The host's data service opens a subscription only from such a
// fetch, so a host started anew hears the latest of each again, and its
// pushes resume without the terminal asking.
//
// One entry per key (the command, the ids it is about, and a variant such
// as the K-line period): a later fetch of the same key replaces the earlier
// one. At most kCapacity entries; the least recently asked goes first.
// Not thread-safe: its owner guards it (DataProcessor's pipe lock).

#include <cstdint>
#include <list>
#include <tuple>
#include <vector>

#include "pipe_commands.h"

namespace feedport {

struct StandingKey {
    PipeCommand command{};
    std::vector<std::uint32_t> ids;
    std::uint32_t variant = 0;
    bool operator==(const StandingKey& other) const {
        return std::tie(command, ids, variant) == std::tie(other.command, other.ids, other.variant);
    }
};

class StandingFetches {
public:
    using Message = std::vector<std::uint8_t>;
    static constexpr std::size_t kCapacity = 64;

    // Remembers `request` as the latest fetch of `key`.
    void remember(StandingKey key, Message request);
    // The remembered fetches, least recently asked first.
    std::vector<Message> requests() const;
    std::size_t size() const { return entries_.size(); }
    void clear() { entries_.clear(); }

private:
    std::list<std::pair<StandingKey, Message>> entries_;
};

}  // namespace feedport
