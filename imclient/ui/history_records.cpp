/*
 * Turns a log file into message records, orders log paths, splits records into pages and
 * form-encodes bytes. The functions share no state. The history window chains most of them: it
 * sorts the paths, reads the chosen file, counts its pages and asks for the index range of one
 * page at a time.
 */
#include "ui/history_records.h"

#include <algorithm>
#include <fstream>

#include "core/stored_message.h"
#include "core/xml_document.h"
#include "purple/conversation_services.h"
#include "text/text.h"

std::vector<HistoryRecord> ReadHistoryFile(const std::filesystem::path& file) {
    std::vector<HistoryRecord> out;
    if (file.empty()) return out;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // Binary mode can leave the '\r' of a CRLF line in place, so it is dropped here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        try {
            utils::CXmlDocument doc;
            // Each line is a document of its own; its text is in turn message XML, which
            // ParseMessageXml splits into markup and format.
            doc.LoadXml(UnescapeMessageHtml(line.c_str()));
            const utils::CXmlNode root = doc.Root();
            const std::wstring buddy = root.GetAttribute("buddy");
            const std::wstring date = root.GetAttribute("date");
            const std::wstring stored = root.GetText();
            if (buddy.empty() || date.empty() || stored.empty()) continue;
            HistoryRecord record{buddy, date, {}, {}};
            if (!ParseMessageXml(stored, record.markup, record.format)) continue;
            out.push_back(std::move(record));
        } catch (const std::exception&) {
            // Not a record: skipped.
        }
    }
    return out;
}

bool LogPathGreater(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Signed bytes put non-ASCII below ASCII: 0xE5 counts as -27, so in this descending order
        // it comes after 'a' (97).
        const auto x = static_cast<signed char>(a[i]), y = static_cast<signed char>(b[i]);
        if (x != y) return x > y;
    }
    return a.size() > b.size();
}

void SortLogPaths(std::vector<std::string>& paths) { std::stable_sort(paths.begin(), paths.end(), LogPathGreater); }

int HistoryPageCount(std::size_t records) {
    // Rounds up: 11 records give 15 / 5 = 3 pages, and none give 4 / 5 = 0.
    return static_cast<int>((records + kHistoryPageSize - 1) / kHistoryPageSize);
}

std::pair<std::size_t, std::size_t> HistoryPageRange(std::size_t records, int page) {
    if (page < 1) return {0, 0};
    const std::size_t first = static_cast<std::size_t>(page - 1) * kHistoryPageSize;
    // Past the end the range is empty: of 11 records, page 3 is {10, 11} and page 4 is {11, 11}.
    if (first >= records) return {records, records};
    return {first, std::min(records, first + kHistoryPageSize)};
}

std::string UrlEncodeForm(std::string_view bytes) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        // Unsigned, so that b >> 4 stays within the 16 digits: 0xE4 gives "%E4".
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')) out += c;
        else if (b == ' ' || (b >= '\t' && b <= '\r')) out += '+';
        else {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out;
}
