#pragma once
// A process-wide table of texts: a text is stored once and named by a number
// that stays valid for the life of the process. Safe from any thread.

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class string_collection {
public:
    static string_collection& instance();

    // The number of the text; the same text always gets the same number.
    int add_string(const std::wstring& text);
    // The text of a number; empty for a number never given out.
    std::wstring get_string(int number) const;

private:
    string_collection() = default;
    mutable std::mutex mutex_;
    std::vector<std::wstring> texts_;
    std::unordered_map<std::wstring, int> numbers_;
};
