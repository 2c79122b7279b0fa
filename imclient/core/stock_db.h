#pragma once
// The stocks the chat windows recognise, read from the main terminal's
// static database (option "talvor_path" + "/Data/talvor_static.dat", opened
// read-only). Look-ups bind their values; LIKE wildcards in the text are
// matched literally.
//
// Threads: UI thread only.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/text_ranges.h"

struct sqlite3;

class CStockDBImpl {
public:
    CStockDBImpl();
    ~CStockDBImpl();
    CStockDBImpl(const CStockDBImpl&) = delete;
    CStockDBImpl& operator=(const CStockDBImpl&) = delete;

    // The database under the option "talvor_path" (opened on first use).
    static CStockDBImpl& Instance();
    // Opens `file` instead, closing what was open; false when unreadable.
    bool Open(const std::filesystem::path& file);

    // Up to 50 stocks whose code contains `text`: "[" followed by one
    // "{code:'%s',name:'%s',id:'%d'}, " per stock; a quote or backslash
    // in a code or name is escaped with a backslash (the text feeds a page
    // script).
    std::wstring GetStockMatchList(const std::wstring& text);
    // The stock's identifier, -1 when there is none.
    int FindStockId(const std::wstring& code);

    // Codes (4 to 8 characters) and names of every stock, loaded when the
    // list is empty.
    const std::vector<std::wstring>& MentionWords();

private:
    bool ensureOpen();

    sqlite3* db_ = nullptr;
    bool tried_ = false;
    std::vector<std::wstring> words_;
};

// The number of stock codes and names mentioned in `text`; appends the
// (first, last) character range of every occurrence.
int CountStockMentions(const std::wstring& text, std::vector<TextRange>& ranges);
