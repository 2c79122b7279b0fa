/*
 * Finds the program's own folder and reads the installed version from a page beneath a given
 * folder, taking lines in turn until one starts with the marker word.
 */
#include "core/install_info.h"

#include <fstream>

#include "system/system.h"
#include "text/text.h"

// Appending an empty component is what makes the path end in a separator.
std::filesystem::path GetModuleFolder() { return plat::sys::programFolder() / ""; }

std::wstring GetInstalledVersion(const std::filesystem::path& folder) {
    std::ifstream in(folder / "sys" / "login" / "index.html", std::ios::binary);
    if (!in) return L"-1";
    constexpr std::string_view word = "currentversion";
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(word, 0) != 0) continue;
        std::string rest = line.substr(word.size());
        // For the line "currentversion = 1.2\r", `rest` begins as " = 1.2\r"; the leading set goes
        // here and the '\r' of a CRLF file below, leaving "1.2".
        const auto first = rest.find_first_not_of(" \t:=");
        rest = first == std::string::npos ? std::string() : rest.substr(first);
        while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ' || rest.back() == '\t')) rest.pop_back();
        return plat::text::fromUtf8(rest);
    }
    return L"0";
}

std::wstring GetFileProductVersion(const std::filesystem::path&) { return {}; }
