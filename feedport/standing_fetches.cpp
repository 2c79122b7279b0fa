/*
 * Keeps the requests in a list ordered by their latest ask, oldest at the front.
 */
#include "standing_fetches.h"

namespace feedport {

void StandingFetches::remember(StandingKey key, Message request) {
    // Erasing first and appending afterwards moves a repeated key to the back, furthest from
    // eviction.
    entries_.remove_if([&](const auto& entry) { return entry.first == key; });
    entries_.emplace_back(std::move(key), std::move(request));
    while (entries_.size() > kCapacity) entries_.pop_front();
}

std::vector<StandingFetches::Message> StandingFetches::requests() const {
    std::vector<Message> out;
    out.reserve(entries_.size());
    for (const auto& [key, request] : entries_) out.push_back(request);
    return out;
}

}  // namespace feedport
