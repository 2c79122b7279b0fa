#pragma once
// The client's deployment options ("imconfig.xml" in the program folder) and
// its per-user folders.
//
// Threads: the table is filled on the UI thread at start-up before any other
// thread exists and is only read afterwards; there is no locking.

#include <filesystem>
#include <map>
#include <string>

// Option id -> value, ordinal case-sensitive ids. One per process.
struct CAppOptionTable {
    std::map<std::wstring, std::wstring> entries;
};

// The process's table, made empty on first call.
CAppOptionTable* GetAppOptionTable();

// Empties `table`, then reads every "AppOption" child of the file's root
// ("id", "option"; the first occurrence of an id wins). 1 when the file was
// read, 0 when a name is empty or the file cannot be read or parsed.
int LoadAppOptions(const std::wstring& fileName, const std::filesystem::path& folder,
                   CAppOptionTable* table);

// The value of `id` in the process's table, empty when missing.
std::wstring GetAppOption(const std::wstring& id);

void ClearAppOptions(CAppOptionTable* table);
// Clears and destroys `table`; for the process's table the next
// GetAppOptionTable makes a fresh one.
void FreeAppOptionTable(CAppOptionTable* table);

// The XMPP port an option value names: 8000 when empty, 0 or not a number.
int PortFromOption(const std::wstring& value);

// The user name comes from the login: it must be one plain path component
// (not empty, ".", "..", nor holding '/', '\\' or NUL).
bool IsPlainUserName(const std::wstring& userName);

// `dataFolder`/`userName`/, created with its parents when missing. A folder
// that cannot be created is still returned; an empty path for a user name
// that is not plain, so nothing is made outside the data folder.
std::filesystem::path GetUserFolder(const std::filesystem::path& dataFolder,
                                    const std::wstring& userName);
// The user folder followed by "temp/", created in the same way.
std::filesystem::path GetTempFolder(const std::filesystem::path& dataFolder,
                                    const std::wstring& userName);
