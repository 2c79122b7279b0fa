/*
 * Backs a profile dialog with plain functions that share no state. The country file becomes two
 * maps, a country leading to its provinces and a province to its cities, from which combo lists
 * can be filled and then preselected by prefix. Field values pass through small converters and a
 * digit check before they are joined into one encoded request address. A picture can be checked
 * for existence, type and size, and separately redrawn as a JPEG under an unused name.
 */
#include "ui/profile_values.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "core/foundation.h"
#include "core/xml_document.h"
#include "text/text.h"
#include "ui/canvas.h"
#include "ui/image.h"

CountryTable LoadCountryTable(const std::filesystem::path& folder, const std::wstring& file) {
    CountryTable table;
    if (folder.empty() || file.empty()) return table;
    utils::CXmlDocument doc;
    try {
        doc.LoadFile(folder / plat::text::toUtf8(file));
    } catch (const utils::CXmlException&) {
        return table;
    }
    for (utils::CXmlNode country = doc.Root().FirstChild(); country; country = country.NextSibling()) {
        if (country.GetName() != L"country") continue;
        std::vector<std::wstring> provinces;
        for (utils::CXmlNode province = country.FirstChild(); province; province = province.NextSibling()) {
            if (province.GetName() != L"provice") continue;
            const std::wstring provinceName = province.GetAttribute("name");
            provinces.push_back(provinceName);
            std::vector<std::wstring> cities;
            for (utils::CXmlNode city = province.FirstChild(); city; city = city.NextSibling())
                if (city.GetName() == L"zone") cities.push_back(city.GetAttribute("name"));
            // emplace keeps an existing key, so a province name that occurs under two countries
            // keeps the first one's cities, while both countries still list the name.
            table.provinces.emplace(provinceName, std::move(cities));
        }
        table.countries.emplace(country.GetAttribute("name"), std::move(provinces));
    }
    return table;
}

// Searching backwards from position 0 can match only at the start of an entry. An empty prefix
// matches the first entry, and a result of 0 does not tell a match there from no match.
int FirstEntryBeginningWith(const std::vector<std::wstring>& entries, const std::wstring& prefix) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
    return 0;
}

int SexNumberOfSelection(int selection) { return selection == 2 ? 3 : selection; }

int SelectionOfSexValue(const std::wstring& value) {
    if (value == L"0") return 0;
    if (value == L"1") return 1;
    // Undoes SexNumberOfSelection: item 2 is sent as 3, so a received 3 selects item 2.
    if (value == L"3") return 2;
    return -1;
}

std::string ProfileSavePathAndQuery(const ProfileSaveValues& v) {
    // Every value is encoded: an '&' or '#' typed into the introduction
    // would otherwise cut the fields after it off the request.
    return "/rest/modifyinfoim.aspx?truename=" + UrlEncode(v.truename) + "&sex=" + std::to_string(v.sex) +
           "&birthday=" + UrlEncode(v.birthday) + "&country=" + UrlEncode(v.country) + "&zone=" + UrlEncode(v.zone) +
           "&city=" + UrlEncode(v.city) + "&mobile=" + UrlEncode(v.mobile) + "&email=" + UrlEncode(v.email) +
           "&intro=" + UrlEncode(v.intro);
}

bool IsValidMobileText(const std::wstring& text) {
    return std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

PortraitCheck CheckPortraitFile(const std::filesystem::path& file) {
    std::error_code ec;
    // With an error code passed, a path that cannot be examined counts as missing instead of
    // throwing.
    if (!std::filesystem::exists(file, ec) || std::filesystem::is_directory(file, ec)) return PortraitCheck::kMissing;
    std::string extension = file.extension().string();
    // The unsigned char parameter matters: tolower is undefined for negative values, which bytes
    // of a non-ASCII extension can be.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension != ".bmp" && extension != ".jpg" && extension != ".jpeg" && extension != ".gif" &&
        extension != ".png")
        return PortraitCheck::kWrongType;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    // The limit itself passes: 51200 bytes are accepted, 51201 are not.
    if (ec || size == 0 || size > kMaxPortraitBytes) return PortraitCheck::kWrongSize;
    return PortraitCheck::kOk;
}

std::filesystem::path MakePortraitJpegCopy(const std::filesystem::path& picture, const std::filesystem::path& folder,
                                           std::time_t now) {
    if (folder.empty()) return {};
    const plat::Image source = plat::Image::load(picture);
    if (source.isNull()) return {};
    plat::Image copy(source.width(), source.height());
    // JPEG stores no transparency, so transparent parts of the picture need a background before it
    // is drawn.
    copy.fill(plat::rgb(255, 255, 255));
    {
        plat::Canvas canvas(copy);
        canvas.drawImage(source, 0, 0);
    }
    std::tm local{};
    localtime_r(&now, &local);
    char stem[16];
    std::snprintf(stem, sizeof stem, "%02d%02d%02d", local.tm_hour, local.tm_min, local.tm_sec);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // A fresh file: never one the user or an earlier copy left there.
    std::filesystem::path target = folder / (std::string(stem) + ".jpg");
    // At 14:05:09 the names tried are 140509.jpg, then 140509-1.jpg up to 140509-99.jpg.
    for (int n = 1; std::filesystem::exists(target, ec) && n < 100; ++n)
        target = folder / (std::string(stem) + "-" + std::to_string(n) + ".jpg");
    // The loop can also end with its last name taken, so existence is tested again before saving.
    if (std::filesystem::exists(target, ec) || !copy.save(target, "JPEG")) return {};
    return target;
}
