#pragma once
// Private-profile INI files ("[section]" lines and "key=value" lines), as the
// settings of the system keep them: GBK text on disk, section and key names
// matched without regard to ASCII case, values without the blanks around
// them. Writes go to a temporary file renamed over the old one, so a reader
// sees the old or the new file, never half of one.
//
// Threads: any; calls on the same file from two threads never interleave.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace plat::sys {

// The value, or `fallback` when the file, the section or the key is missing.
std::wstring getPrivateProfileString(const std::wstring& section, const std::wstring& key,
                                     const std::wstring& fallback, const std::filesystem::path& file);
// The value read as a decimal integer (leading digits after an optional
// sign); `fallback` when missing or not a number.
int getPrivateProfileInt(const std::wstring& section, const std::wstring& key, int fallback,
                         const std::filesystem::path& file);
// The keys of a section in file order.
std::vector<std::wstring> getPrivateProfileKeys(const std::wstring& section, const std::filesystem::path& file);

// The "key=value" entries of a section in file order (the first section of
// that name, as the values above are read from): one read of the file for
// a whole section.
std::vector<std::pair<std::wstring, std::wstring>> getPrivateProfileSection(const std::wstring& section,
                                                                            const std::filesystem::path& file);

// The section names in file order (a repeated section once).
std::vector<std::wstring> getPrivateProfileSections(const std::filesystem::path& file);

// Sets the value, adding the section (at the end) and the key (at the end of
// its section) when missing; creates the file and its folder. Other lines,
// comments included, keep the bytes and line ends they were read with,
// whatever their encoding. False when it could not be written.
bool writePrivateProfileString(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                               const std::filesystem::path& file);
// Removes the key; true when the file no longer holds it.
bool deletePrivateProfileKey(const std::wstring& section, const std::wstring& key,
                             const std::filesystem::path& file);

}  // namespace plat::sys
