/*
 * Splits the launch text at its semicolons, reads three of the fields as numbers, and picks and
 * fills the private cache folder they lead to. readLaunchArguments comes first; the folder
 * functions work on the LaunchFields it returns. A field that is not a number raises no error: the
 * reading stops there and the defaults stay.
 */
#include "core/launch_text.h"

#include <system_error>

#include "system/atomic_file.h"
#include "text/text.h"

namespace browserhost {

namespace {

constexpr std::wstring_view kLaunchSwitch = L"--kmr=";
constexpr std::wstring_view kChannelSwitch = L"--channel=";

std::vector<std::wstring> splitFields(std::wstring_view text) {
    std::vector<std::wstring> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(L';', start);
        // The last piece has no separator after it, so it is added here: "5;;0" gives "5", "" and
        // "0", and an empty text gives one empty field.
        if (end == std::wstring_view::npos) {
            fields.emplace_back(text.substr(start));
            return fields;
        }
        fields.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
}

bool isPlainComponent(std::wstring_view name) {
    if (name.empty() || name == L"." || name == L"..") return false;
    // The length 3 is spelled out because the set ends in a NUL, which a view made from the bare
    // literal would leave out.
    return name.find_first_of(std::wstring_view(L"/\\\0", 3)) == std::wstring_view::npos;
}

}  // namespace

std::wstring LaunchFields::firstUrl() const { return fields.size() > 1 ? fields[1] : std::wstring(); }

std::optional<std::int64_t> strictDecimal(std::wstring_view field) {
    std::size_t i = 0;
    const bool negative = !field.empty() && field[0] == L'-';
    if (negative) i = 1;
    if (i == field.size()) return std::nullopt;
    std::uint64_t magnitude = 0;
    constexpr std::uint64_t kLimit = static_cast<std::uint64_t>(INT64_MAX);
    for (; i < field.size(); ++i) {
        const wchar_t c = field[i];
        if (c < L'0' || c > L'9') return std::nullopt;
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - L'0');
        if (magnitude > kLimit + (negative ? 1 : 0)) return std::nullopt;
    }
    // 9223372036854775808 does not fit in an int64 before it is negated, so INT64_MIN is returned
    // by name.
    if (negative) return magnitude == kLimit + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    return static_cast<std::int64_t>(magnitude);
}

LaunchFields readLaunchArguments(const std::vector<std::wstring>& arguments) {
    LaunchFields launch;
    std::wstring text;
    for (const std::wstring& argument : arguments) {
        if (argument.starts_with(kLaunchSwitch)) {
            launch.given = true;
            text = argument.substr(kLaunchSwitch.size());
        } else if (argument.starts_with(kChannelSwitch)) {
            launch.channel = argument.substr(kChannelSwitch.size());
        }
    }
    if (!launch.given) return launch;
    launch.fields = splitFields(text);
    std::int64_t* const targets[] = {&launch.parentWindow, &launch.engineOff, &launch.pageMode};
    const std::size_t positions[] = {0, 2, 3};
    for (std::size_t k = 0; k < 3; ++k) {
        if (positions[k] >= launch.fields.size()) break;
        const std::optional<std::int64_t> value = strictDecimal(launch.fields[positions[k]]);
        // With "12;u;x;4" parentWindow becomes 12, "x" ends the reading, and pageMode stays 0
        // although its own field is a number.
        if (!value) break;
        *targets[k] = *value;
    }
    return launch;
}

std::wstring privateCacheFolderName(const LaunchFields& launch) {
    // The count is checked before the mode: "12;u;0;4" gives "L", while "12;u;0;4;" has an empty
    // fifth field and gives "room".
    if (launch.fields.size() < 5) return L"L";
    if (launch.pageMode == kPageModeRoom) return L"room";
    return isPlainComponent(launch.fields[4]) ? launch.fields[4] : L"L";
}

std::filesystem::path preparePrivateCache(const std::filesystem::path& sharedCache, const LaunchFields& launch) {
    const std::filesystem::path folder =
        sharedCache / std::filesystem::path(plat::text::toUtf8(privateCacheFolderName(launch)));
    std::error_code ignored;
    // The error_code form does not throw, and a folder that is already there is no error.
    std::filesystem::create_directory(folder, ignored);
    // The session's cookies, whole or not at all (a program reading the
    // copy never meets half a file), and private to the user.
    plat::sys::copyFileAtomically(sharedCache / "Cookies", folder / "Cookies", 0600);
    return folder;
}

}  // namespace browserhost
