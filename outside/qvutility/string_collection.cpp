/*
 * Gives each distinct text a number, with a vector for number to text and a hash map for text to
 * number, both guarded by one mutex.
 */
#include "string_collection.h"

string_collection& string_collection::instance() {
    static string_collection table;
    return table;
}

int string_collection::add_string(const std::wstring& text) {
    std::lock_guard lock(mutex_);
    auto found = numbers_.find(text);
    if (found != numbers_.end()) return found->second;
    // The next free index, taken before the push: the first text gets 0.
    const int number = static_cast<int>(texts_.size());
    texts_.push_back(text);
    numbers_.emplace(text, number);
    return number;
}

std::wstring string_collection::get_string(int number) const {
    std::lock_guard lock(mutex_);
    if (number < 0 || static_cast<std::size_t>(number) >= texts_.size()) return {};
    return texts_[static_cast<std::size_t>(number)];
}
