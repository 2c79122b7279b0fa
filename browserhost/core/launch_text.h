#pragma once
// The launch text of the browser host ("--kmr=" parent;url;engineOff;mode
// [;cacheName]) and the private cache folder it selects.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace browserhost {

// Page modes that change behaviour; any other value behaves as 0.
inline constexpr int kPageModeOrdinary = 0;
inline constexpr int kPageModeIm = 2;
inline constexpr int kPageModeHidden = 3;
inline constexpr int kPageModeRoom = 4;

struct LaunchFields {
    bool given = false;               // a "--kmr=" argument was found
    std::vector<std::wstring> fields;  // split at every ";", empty fields kept
    std::int64_t parentWindow = 0;    // field 0
    std::int64_t engineOff = 0;       // field 2
    std::int64_t pageMode = 0;        // field 3
    std::wstring channel;             // "--channel=", kept and not used

    // Field 1, the first page's URL (empty when missing).
    std::wstring firstUrl() const;
};

// A field that is a decimal number and nothing else (an optional minus sign
// and digits, within 64 bits).
std::optional<std::int64_t> strictDecimal(std::wstring_view field);

// Reads the program's arguments: the last "--kmr=" counts; fields 0, 2 and 3
// are read in that order up to the first that is not a strict decimal, the
// rest staying 0.
LaunchFields readLaunchArguments(const std::vector<std::wstring>& arguments);

// The name of the private cache folder: "L" with fewer than five fields,
// "room" in page mode 4, else field 4 when it is one plain path component
// (not empty, ".", "..", and without "/", "\" or NUL), else "L". The name
// comes from another program's command line and must not lead the cache
// (and the cookie copy) out of the shared cache folder.
std::wstring privateCacheFolderName(const LaunchFields& launch);

// Makes `sharedCache`/<name> (its last level only; failures ignored) and
// copies the shared "Cookies" file into it, overwriting; a failed copy is
// ignored. Returns the private folder.
std::filesystem::path preparePrivateCache(const std::filesystem::path& sharedCache, const LaunchFields& launch);

}  // namespace browserhost
