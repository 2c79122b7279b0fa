#pragma once
// Small file, folder and text helpers of the client.
//
// Threads: any thread.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Creates the folder and its missing parents; true when it exists after.
bool CreateDirectoryTree(const std::filesystem::path& folder);
// False when the file cannot be opened (size left 0).
bool GetPathFileSize(const std::filesystem::path& path, std::uint64_t& size);
// The text from the last '.' of the last path component on; empty without.
std::wstring GetFileExtension(std::wstring_view path);
// Copy a file or a whole folder (replacing what is there), or delete one,
// without asking anything; true on success.
bool CopyPathSilently(const std::filesystem::path& from, const std::filesystem::path& to);
bool DeletePathSilently(const std::filesystem::path& path);
// True for an existing file or folder.
bool PathExists(const std::filesystem::path& path);
// The system's temporary folder, without a trailing separator.
std::filesystem::path GetSystemTempFolder();
// The client's folder under the user's data folder, with a trailing
// separator: $XDG_DATA_HOME (else ~/.local/share) + "/talvor/QirvoIM/".
std::filesystem::path GetUserDataFolder();
// A new UUID, 36 lower-case characters without braces; when the system
// gives none, the zero UUID with the tick count as its first field.
std::wstring NewUuidString();
// Clears `pieces`, then appends the non-empty pieces between separators.
void SplitString(std::wstring_view text, wchar_t separator, std::vector<std::wstring>& pieces);
// The text percent-encoded as UTF-8, for a query value: letters, digits and
// "-_.~" stay, every other byte becomes %XX.
std::string UrlEncode(std::wstring_view text);
// The MD5 of the file's contents as lower-case hexadecimal text; empty when
// the file cannot be read.
std::wstring GetFileMd5(const std::filesystem::path& path);
// True when `name` is one plain file name: not empty, not "." or "..",
// without '/', '\\' or NUL. Names from peers and servers must be.
bool IsPlainFileName(std::wstring_view name);
