/*
 * Runs read-only SQLite queries over the table code_info and turns the rows into a script
 * fragment, an identifier or a word list. Each query first goes through ensureOpen, which makes at
 * most one attempt of its own to open the database. Open can also be called directly; it replaces
 * the connection and empties the cached words. CountStockMentions takes its words from the shared
 * instance and searches the text for each of them.
 */
#include "core/stock_db.h"

#include <sqlite3.h>

#include "core/app_options.h"
#include "text/text.h"

namespace {

// An SQL NULL comes back as a null pointer and becomes an empty string. The bytes belong to the
// statement's current row, so they are converted before the next step or finalize.
std::wstring column(sqlite3_stmt* statement, int index) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
    return text ? plat::text::fromUtf8(text) : std::wstring();
}

std::wstring scriptQuoted(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text) {
        if (c == L'\'' || c == L'\\') out += L'\\';
        out += c;
    }
    return out;
}

// The backslashes match the query's "escape" clause: "6_0" becomes "%6\_0%". Empty text gives
// "%%", which matches any code that is not NULL.
std::string likeContaining(const std::wstring& text) {
    std::string pattern = "%";
    for (char c : plat::text::toUtf8(text)) {
        if (c == '%' || c == '_' || c == '\\') pattern += '\\';
        pattern += c;
    }
    return pattern + "%";
}

}  // namespace

CStockDBImpl::CStockDBImpl() = default;

CStockDBImpl::~CStockDBImpl() {
    if (db_) sqlite3_close(db_);
}

CStockDBImpl& CStockDBImpl::Instance() {
    static CStockDBImpl db;
    return db;
}

bool CStockDBImpl::Open(const std::filesystem::path& file) {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    // Set before the attempt, so that ensureOpen does not retry a file that failed to open.
    tried_ = true;
    words_.clear();
    // SQLite usually hands back a handle even when opening fails, so the failure path has to close
    // it too.
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    return true;
}

bool CStockDBImpl::ensureOpen() {
    if (db_ || tried_) return db_ != nullptr;
    const std::wstring folder = GetAppOption(L"talvor_path");
    // A missing option counts as an attempt: setting it later changes nothing until Open is
    // called.
    if (folder.empty()) return tried_ = true, false;
    return Open(std::filesystem::path(plat::text::toUtf8(folder)) / "Data" / "talvor_static.dat");
}

std::wstring CStockDBImpl::GetStockMatchList(const std::wstring& text) {
    // A failed open or prepare returns this bracket alone, the same text as a search without
    // matches.
    std::wstring out = L"[";
    sqlite3_stmt* statement = nullptr;
    if (!ensureOpen() ||
        sqlite3_prepare_v2(db_,
                           "select fld_Code, fld_Name, fld_ID from code_info where fld_Code like ? escape '\\' "
                           "order by fld_Code limit 50",
                           -1, &statement, nullptr) != SQLITE_OK)
        return out;
    const std::string pattern = likeContaining(text);
    sqlite3_bind_text(statement, 1, pattern.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        out += L"{code:'" + scriptQuoted(column(statement, 0)) + L"',name:'" + scriptQuoted(column(statement, 1)) +
               L"',id:'" + std::to_wstring(sqlite3_column_int(statement, 2)) + L"'}, ";
    }
    sqlite3_finalize(statement);
    return out;
}

int CStockDBImpl::FindStockId(const std::wstring& code) {
    sqlite3_stmt* statement = nullptr;
    if (!ensureOpen() ||
        sqlite3_prepare_v2(db_, "select fld_ID from code_info where fld_Code = ? limit 1", -1, &statement, nullptr) !=
            SQLITE_OK)
        return -1;
    const std::string value = plat::text::toUtf8(code);
    sqlite3_bind_text(statement, 1, value.c_str(), -1, SQLITE_TRANSIENT);
    const int id = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
    sqlite3_finalize(statement);
    return id;
}

const std::vector<std::wstring>& CStockDBImpl::MentionWords() {
    // An empty list is queried again on the next call. The returned reference is to the member
    // that Open clears.
    if (!words_.empty() || !ensureOpen()) return words_;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, "select fld_Code, fld_Name from code_info", -1, &statement, nullptr) != SQLITE_OK)
        return words_;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const std::wstring code = column(statement, 0);
        if (code.size() >= 4 && code.size() <= 8) words_.push_back(code);
        const std::wstring name = column(statement, 1);
        if (!name.empty()) words_.push_back(name);
    }
    sqlite3_finalize(statement);
    return words_;
}

int CountStockMentions(const std::wstring& text, std::vector<TextRange>& ranges) {
    int count = 0;
    for (const std::wstring& word : CStockDBImpl::Instance().MentionWords()) {
        // The search resumes behind the whole word, so hits of one word never overlap, though hits
        // of different words may. This needs non-empty words, which MentionWords ensures, or it
        // would not advance. A 6-character word found at 3 gives the range (3, 8).
        for (auto at = text.find(word); at != std::wstring::npos; at = text.find(word, at + word.size())) {
            ranges.emplace_back(static_cast<int>(at), static_cast<int>(at + word.size() - 1));
            ++count;
        }
    }
    return count;
}
