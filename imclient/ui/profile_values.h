#pragma once
// The values of the my-profile dialog apart from its window: the location
// table of pixmaps/country.xml, the profile save address, the choice of a
// combo entry by prefix, the checks of a new portrait picture and its
// JPEG copy.
//
// Threads: any; nothing here touches a window.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Countries (name -> provinces in file order) and provinces (name -> cities
// in file order), ordered by name; a later entry of a name already there
// does not replace the first.
struct CountryTable {
    std::map<std::wstring, std::vector<std::wstring>> countries;
    std::map<std::wstring, std::vector<std::wstring>> provinces;
};
// Reads `folder`/`file`: children "country" of the root, their "provice"
// children and theirs "zone", each named by its "name" attribute. An empty
// table when a name is empty or the file is missing or no XML document.
CountryTable LoadCountryTable(const std::filesystem::path& folder, const std::wstring& file);

// The index of the first entry beginning with `prefix`, 0 when none does
// (also for no entries).
int FirstEntryBeginningWith(const std::vector<std::wstring>& entries, const std::wstring& prefix);

// What the profile save sends.
struct ProfileSaveValues {
    std::wstring truename;
    int sex = 0;  // 0 女, 1 男, 3 保密
    std::wstring birthday;
    std::wstring country, zone, city, mobile, email, intro;
};
// The sex number sent for a selection of the sex combo ("保密", item 2, is 3).
int SexNumberOfSelection(int selection);
// The selection for a received sex value: 0, 1 or 2 (for 3); -1 leaves it.
int SelectionOfSexValue(const std::wstring& value);
// Path and query of the save on the profile web server, values encoded.
std::string ProfileSavePathAndQuery(const ProfileSaveValues& values);
// Only digits (an empty text passes).
bool IsValidMobileText(const std::wstring& text);

// A portrait picture chosen by the user: the first check that fails.
enum class PortraitCheck { kOk, kMissing, kWrongType, kWrongSize };
inline constexpr std::uintmax_t kMaxPortraitBytes = 51200;
PortraitCheck CheckPortraitFile(const std::filesystem::path& file);
// Draws the picture at its own size on opaque white and saves it as JPEG
// in `folder` as a new file named "%02d%02d%02d.jpg" from the local time of
// `now` (a suffix when that name is taken). Empty when the picture cannot
// be loaded or written.
std::filesystem::path MakePortraitJpegCopy(const std::filesystem::path& picture, const std::filesystem::path& folder,
                                           std::time_t now);
