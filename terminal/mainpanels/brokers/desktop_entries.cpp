/*
 * Turns folders of desktop entries into a key tree, and the comparison of two such trees back into
 * a program path. TakeDesktopEntrySnapshot walks each folder and has desktopReadEntry store each
 * file's main group as string values. InstalledProgramPath takes the quoted Exec text out of the
 * comparison, cuts its program down to the folder and appends the caller's relative path. Nothing
 * is kept between calls, so the caller holds both trees.
 */
#include "desktop_entries.h"

#include <algorithm>
#include <fstream>

#include "system/system.h"

namespace brokers {
namespace fs = std::filesystem;
namespace {

constexpr std::uint32_t kDesktopString = 1;

// The carriage return counts as a blank because the files are read in binary mode, where lines
// ending in CR LF keep it.
std::string desktopTrimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

void desktopReadEntry(const fs::path& file, RegKeyNode& key) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    bool inMainGroup = false;
    while (std::getline(in, line)) {
        const std::string text = desktopTrimmed(line);
        if (text.empty() || text[0] == '#') continue;
        if (text[0] == '[') {
            inMainGroup = text == "[Desktop Entry]";
            continue;
        }
        const std::size_t equals = text.find('=');
        // Other groups, such as desktop actions, may have Exec lines of their own, which must not
        // pass for the program's.
        if (!inMainGroup || equals == std::string::npos) continue;
        RegValueNode value;
        value.type = kDesktopString;
        value.name = desktopTrimmed(text.substr(0, equals));
        const std::string data = desktopTrimmed(text.substr(equals + 1));
        value.data.assign(data.begin(), data.end());
        value.data.push_back(0);
        value.parent = &key;
        key.values.push_back(std::move(value));
    }
}

// The string of a string value's comparison text (`: "text"`).
std::string desktopStringOf(const std::string& valueText) {
    constexpr std::string_view open = ": \"";
    // The opening mark is 3 characters long and itself ends in a quote, so at least 4 are
    // required: the mark alone is refused, and `: "a"` gives a.
    if (valueText.size() < open.size() + 1 || valueText.compare(0, open.size(), open) != 0 || valueText.back() != '"')
        return {};
    return valueText.substr(open.size(), valueText.size() - open.size() - 1);
}

// The program word of an Exec line: quoted with double quotes (backslash
// escapes inside) or up to the first blank.
std::string desktopExecProgram(const std::string& exec) {
    if (exec.empty() || exec[0] != '"') return exec.substr(0, exec.find_first_of(" \t"));
    std::string program;
    for (std::size_t i = 1; i < exec.size() && exec[i] != '"'; ++i) {
        // Stepping over the backslash appends the next character unseen by the loop's quote test,
        // so an escaped quote does not end the program word.
        if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
        program += exec[i];
    }
    return program;
}

}  // namespace

std::vector<fs::path> DesktopEntryFolders() {
    std::vector<fs::path> folders;
    for (const fs::path& data : plat::sys::dataFolders()) folders.push_back(data / "applications");
    return folders;
}

void TakeDesktopEntrySnapshot(const std::vector<fs::path>& folders, RegKeyNode& root) {
    for (const fs::path& folder : folders) {
        auto key = std::make_unique<RegKeyNode>();
        key->name = folder.string();
        key->parent = &root;
        std::vector<fs::path> files;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec)) {
            if (it->path().extension() == ".desktop" && it->is_regular_file(ec)) files.push_back(it->path());
        }
        // Directory order is unspecified; sorting gives both snapshots the same order of entries.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            auto entry = std::make_unique<RegKeyNode>();
            entry->name = file.lexically_relative(folder).string();
            entry->parent = key.get();
            desktopReadEntry(file, *entry);
            key->subKeys.push_back(std::move(entry));
        }
        root.subKeys.push_back(std::move(key));
    }
}

fs::path InstalledProgramPath(const RegCompareResult& result, const std::string& relative) {
    if (result.keysAdded.size() != 1 || result.valuesAdded.empty() || relative.empty()) return {};
    for (const RegResultEntry& value : result.valuesAdded) {
        if (value.valueName != "Exec") continue;
        const std::string program = desktopExecProgram(desktopStringOf(value.valueText));
        const std::size_t folderEnd = program.rfind('/');
        if (program.empty() || program[0] != '/' || folderEnd == std::string::npos) return {};
        // The program's own file name is dropped: /opt/anze/launch with bin/trade gives
        // /opt/anze/bin/trade.
        return fs::path(program.substr(0, folderEnd + 1) + relative);
    }
    return {};
}

}  // namespace brokers
