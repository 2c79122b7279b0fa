/*
 * Moves an installation out of a folder bearing the former name and brings the user's desktop
 * entries along. MigrateInstallation drives the run: MigratedFolder picks the destination,
 * CopyTree fills it, RetargetShortcuts rewrites entries that start the old launcher, and
 * MigrateShortcuts swaps entries that carry the former product's names. That last step also runs
 * when the folder stays put. CreateShortcut and ReadShortcut share one quoting rule through
 * quoteArgument and firstArgument, so the two helpers must change together.
 */
#include "folder_migration.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "atomic_write.h"
#include "file_helpers.h"
#include "login_log.h"

namespace fs = std::filesystem;

namespace login {
namespace {

std::wstring wide(const fs::path& path) { return Utf8ToWide(path.string()); }

// Compares byte by byte once the lengths match, so b[i] stays in range. The cast to unsigned char
// is needed because std::tolower is undefined for negative values, which bytes of UTF-8 names can
// be.
bool equalsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// An Exec argument in double quotes, as desktop entries quote them.
std::string quoteArgument(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        // These four characters keep a special meaning inside double quotes and get a backslash:
        // a$b comes out as "a\$b".
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Undoes quoteArgument for the program part: "/opt/a b/x" -q gives /opt/a b/x, and unquoted /opt/x
// -q gives /opt/x. With no blank, find returns npos and substr takes the whole text; without a
// closing quote everything to the end is taken.
std::string firstArgument(const std::string& exec) {
    std::string out;
    std::size_t i = 0;
    if (!exec.empty() && exec[0] == '"') {
        for (i = 1; i < exec.size() && exec[i] != '"'; ++i) {
            if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
            out += exec[i];
        }
        return out;
    }
    return exec.substr(0, exec.find(' '));
}

fs::path shortcutFile(const fs::path& place, const std::string& name) { return place / (name + ".desktop"); }

bool isShortcut(const fs::path& file) {
    std::error_code ec;
    return !file.empty() && fs::exists(file, ec) && !fs::is_directory(file, ec);
}

// Replaces the former product's shortcut by the new one in one place.
bool replaceShortcut(const fs::path& place, const fs::path& target, const fs::path& folder,
                     const std::string& oldName, const std::string& newName, bool alwaysCreate) {
    if (place.empty()) return false;
    bool replaced = false;
    const fs::path old = shortcutFile(place, oldName);
    if (isShortcut(old)) {
        std::error_code ec;
        fs::remove(old, ec);
        if (!alwaysCreate) {
            CreateShortcut(folder, target, place, newName);
            replaced = true;
        }
    }
    if (alwaysCreate) CreateShortcut(folder, target, place, newName);
    return replaced;
}

void collectShortcuts(const fs::path& place, bool recursive, std::vector<fs::path>& out) {
    std::error_code ec;
    if (place.empty() || !fs::is_directory(place, ec)) return;
    auto take = [&](const fs::directory_entry& entry) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file(ec) && equalsNoCase(ext, ".desktop")) out.push_back(entry.path());
    };
    if (recursive) {
        for (fs::recursive_directory_iterator it(place, ec), end; !ec && it != end; it.increment(ec)) take(*it);
    } else {
        for (fs::directory_iterator it(place, ec), end; !ec && it != end; it.increment(ec)) take(*it);
    }
}

}  // namespace

// A variable that is set but empty counts as unset. With HOME missing as well the place stays
// empty, and the functions that take places skip it.
ShortcutPlaces DefaultShortcutPlaces() {
    ShortcutPlaces places;
    const char* home = std::getenv("HOME");
    const char* desktop = std::getenv("XDG_DESKTOP_DIR");
    if (desktop && *desktop) places.desktop = desktop;
    else if (home && *home) places.desktop = fs::path(home) / "Desktop";
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data) places.programs = fs::path(data) / "applications";
    else if (home && *home) places.programs = fs::path(home) / ".local/share/applications";
    return places;
}

fs::path MigratedFolder(const fs::path& installFolder) {
    // A path with a trailing slash has no file name, so its parent is the folder itself:
    // /opt/QirvoOstrel/ becomes /opt/QirvoOstrel, and the result is /opt/Qirvo/新Zerl.
    const fs::path folder = installFolder.has_filename() ? installFolder : installFolder.parent_path();
    // Returns the argument as given, not the trimmed folder: MigrateInstallation compares the two
    // paths and would take a dropped slash for a move. The new name does not hold the former one,
    // so a migrated folder is left alone on the next run.
    if (folder.filename().string().find(kFormerName) == std::string::npos) return installFolder;
    return folder.parent_path() / "Qirvo" / "\xE6\x96\xB0Zerl";
}

bool CopyTree(const fs::path& source, const fs::path& destination, const fs::path& skip) {
    std::error_code ec;
    for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path from = it->path();
        const fs::path to = destination / from.filename();
        // Tested before is_directory, which follows links and would have a linked folder's
        // contents copied.
        if (it->is_symlink(ec)) continue;  // links are not part of an installation
        if (it->is_directory(ec)) {
            // Keeps a destination inside the source from being copied into itself without end. The
            // comparison is of text, so skip must be spelled with the same leading path as source.
            if (equalsNoCase(from.string(), skip.string())) {
                fs::create_directories(skip, ec);
                continue;
            }
            std::error_code made;
            fs::create_directories(to, made);
            if (!fs::is_directory(to, made)) return false;
            if (!CopyTree(from, to, skip)) return false;
        } else if (it->is_regular_file(ec)) {
            // Single files that fail are left out; each lands whole or not
            // at all, with the permissions it had.
            const fs::perms perms = it->status(ec).permissions();
            plat::sys::copyFileAtomically(from, to, static_cast<mode_t>(perms & fs::perms::mask));
        }
    }
    return true;
}

void CreateShortcut(const fs::path& workingFolder, const fs::path& target, const fs::path& place,
                    const std::string& name) {
    std::error_code ec;
    fs::create_directories(place, ec);
    std::ostringstream entry;
    entry << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << quoteArgument(target.string())
          << "\nPath=" << workingFolder.string() << "\nTerminal=false\n";
    writeFileAtomically(shortcutFile(place, name), entry.str(), 0755);
}

// The outputs are assigned only for lines that are found, so callers pass fresh paths. A file that
// cannot be opened yields no lines and gives false.
bool ReadShortcut(const fs::path& file, fs::path& target, fs::path& workingFolder) {
    std::ifstream in(file);
    std::string line;
    bool inEntry = false;
    bool found = false;
    while (std::getline(in, line)) {
        // Only the main group counts: an Exec line under another heading, such as a desktop
        // action, must not be taken for the program.
        if (!line.empty() && line[0] == '[') inEntry = line == "[Desktop Entry]";
        if (!inEntry) continue;
        if (line.rfind("Exec=", 0) == 0) {
            target = firstArgument(line.substr(5));
            found = !target.empty();
        } else if (line.rfind("Path=", 0) == 0) {
            workingFolder = line.substr(5);
        }
    }
    return found;
}

bool MigrateShortcuts(const ShortcutPlaces& places, const fs::path& folder, bool alwaysCreate) {
    const fs::path launcher = folder / kLauncherFile;
    bool result = false;
    // The |= evaluates its right side even when result is already true; || would stop at the first
    // replaced shortcut and leave the other places undone.
    result |= replaceShortcut(places.desktop, launcher, folder, kFormerName, kNewName, alwaysCreate);
    result |= replaceShortcut(places.quickLaunch, launcher, folder, kFormerName, kNewName, alwaysCreate);
    if (!places.programs.empty()) {
        const fs::path menu = places.programs / kFormerName;
        result |= replaceShortcut(menu, launcher, folder, kFormerName, kNewName, alwaysCreate);
        result |= replaceShortcut(menu, folder / kUninstallerFile, folder, kFormerUninstallName,
                                  kNewUninstallName, alwaysCreate);
        std::error_code ec;
        // Renamed last, because the two calls above look for the old entries under the former
        // folder name.
        if (fs::is_directory(menu, ec)) fs::rename(menu, places.programs / kNewName, ec);
    }
    return result;
}

void RetargetShortcuts(const ShortcutPlaces& places, const fs::path& oldFolder, const fs::path& newFolder,
                       const std::string& executable) {
    // The files are gathered before any is rewritten, since replacing files in a folder while
    // walking it could make the walk miss or repeat entries.
    std::vector<fs::path> files;
    collectShortcuts(places.desktop, false, files);
    collectShortcuts(places.quickLaunch, false, files);
    collectShortcuts(places.programs, true, files);
    const std::string old = (oldFolder / executable).string();
    for (const auto& file : files) {
        fs::path target, working;
        if (!ReadShortcut(file, target, working) || !equalsNoCase(target.string(), old)) continue;
        std::ifstream in(file);
        std::ostringstream out;
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("Exec=", 0) == 0) {
                // Arguments after the program are kept as they were.
                const std::string exec = line.substr(5);
                // Holds where the arguments begin, blank included. For "/opt/a/x" -q the closing
                // quote is at 9, so rest is 10 and the blank and -q are kept; without arguments it
                // is the length and nothing follows.
                std::size_t rest = exec.size();
                if (!exec.empty() && exec[0] == '"') {
                    std::size_t i = 1;
                    while (i < exec.size() && exec[i] != '"') i += exec[i] == '\\' ? 2 : 1;
                    // Stepping by two over a backslash at the very end can pass the end of the
                    // text, and substr throws beyond it, hence the min.
                    rest = std::min(exec.size(), i + 1);
                } else if (const auto blank = exec.find(' '); blank != std::string::npos) {
                    rest = blank;
                }
                line = "Exec=" + quoteArgument((newFolder / executable).string()) + exec.substr(rest);
            } else if (line.rfind("Path=", 0) == 0) {
                line = "Path=" + newFolder.string();
            }
            out << line << '\n';
        }
        in.close();
        writeFileAtomically(file, out.str(), 0755);
    }
}

MigrationOutcome MigrateInstallation(
    const fs::path& installFolder, const ShortcutPlaces& places,
    const std::function<bool(const fs::path& folder, const std::string& file)>& registerControl) {
    MigrationOutcome outcome;
    outcome.folder = MigratedFolder(installFolder);
    std::error_code ec;
    if (outcome.folder != installFolder) {
        fs::create_directories(outcome.folder, ec);
        launcherLog().Write(L"开始拷贝文件到 %ls...", wide(outcome.folder).c_str());
        outcome.copied = CopyTree(installFolder, outcome.folder, outcome.folder);
        if (outcome.copied) launcherLog().Write(L"拷贝文件成功到: %ls", wide(outcome.folder).c_str());
        else launcherLog().Write(L"拷贝文件失败: %ls", SystemErrorText(errno).c_str());
        if (registerControl) {
            const bool started = registerControl(outcome.folder, "QvDynamicGifCtrl");
            launcherLog().Write(started ? L"注册组件成功, %ls" : L"注册组件失败,%ls",
                                wide(outcome.folder / "QvDynamicGifCtrl").c_str());
        }
        RetargetShortcuts(places, installFolder, outcome.folder, kLauncherFile);
    }
    outcome.shortcutReplaced = MigrateShortcuts(places, outcome.folder, false);
    return outcome;
}

}  // namespace login
