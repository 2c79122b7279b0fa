#pragma once
// What the history window reads: the records of one log file of the
// "xmllog" logger, the order of the log files, pages of records, and the
// form encoding of the live-room requests.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/char_format.h"

struct HistoryRecord {
    std::wstring buddy;
    std::wstring date;
    std::wstring markup;
    ui::CharFormat format;
};

// The records of a log file in file order; lines that are not a complete
// record are skipped, a file that cannot be read gives none.
std::vector<HistoryRecord> ReadHistoryFile(const std::filesystem::path& file);
// Greater first: bytes compared as signed values; of two paths where one
// begins the other, the longer first.
bool LogPathGreater(const std::string& a, const std::string& b);
// Sorted with LogPathGreater, stably.
void SortLogPaths(std::vector<std::string>& paths);

inline constexpr int kHistoryPageSize = 5;
int HistoryPageCount(std::size_t records);
// The first and one-past-last record index of page n (from 1).
std::pair<std::size_t, std::size_t> HistoryPageRange(std::size_t records, int page);

// Letters and digits stay, white space becomes '+', every other byte
// "%XX" in upper-case hexadecimal.
std::string UrlEncodeForm(std::string_view bytes);
