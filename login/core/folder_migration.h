#pragma once
// Moving an installation that still lives under the product's former name
// ("QirvoOstrel") to "Qirvo/新Zerl" beside it, and replacing the user's
// shortcuts of the former product. Shortcuts are desktop entries
// ("<place>/<name>.desktop") whose Exec names the launcher and whose Path is
// its folder.
//
// Runs on the UI thread at start-up and after a program installation.

#include <filesystem>
#include <functional>
#include <string>

namespace login {

inline constexpr const char kFormerName[] = "QirvoOstrel";
inline constexpr const char kNewName[] = "Qirvo\xE6\x96\xB0Zerl";                      // Qirvo新Zerl
inline constexpr const char kFormerUninstallName[] = "\xE5\x8D\xB8\xE8\xBD\xBDQirvoOstrel";  // 卸载QirvoOstrel
inline constexpr const char kNewUninstallName[] = "\xE5\x8D\xB8\xE8\xBD\xBDQirvo\xE6\x96\xB0Zerl";
inline constexpr const char kLauncherFile[] = "TalvorLogin";
inline constexpr const char kUninstallerFile[] = "uninst";

// Where the user's shortcuts live; an empty place is skipped.
struct ShortcutPlaces {
    std::filesystem::path desktop;
    std::filesystem::path quickLaunch;
    std::filesystem::path programs;  // the menu's applications folder
};
// The desktop folder ($XDG_DESKTOP_DIR, else ~/Desktop) and the menu's
// applications folder ($XDG_DATA_HOME/applications); no quick-launch bar.
ShortcutPlaces DefaultShortcutPlaces();

// The folder an installation belongs in: unchanged, or "Qirvo/新Zerl" beside
// an install folder whose name holds the former name.
std::filesystem::path MigratedFolder(const std::filesystem::path& installFolder);

// Copies every file of `source` over `destination`; `skip` is made but not
// entered. False when a destination folder cannot be made.
bool CopyTree(const std::filesystem::path& source, const std::filesystem::path& destination,
              const std::filesystem::path& skip);

void CreateShortcut(const std::filesystem::path& workingFolder, const std::filesystem::path& target,
                    const std::filesystem::path& place, const std::string& name);
// The program a shortcut starts and its working folder; false when the
// file is not a desktop entry that starts a program.
bool ReadShortcut(const std::filesystem::path& file, std::filesystem::path& target,
                  std::filesystem::path& workingFolder);

// True when a shortcut of the former product was found and replaced.
bool MigrateShortcuts(const ShortcutPlaces& places, const std::filesystem::path& folder, bool alwaysCreate);
// Points every shortcut that starts `executable` of `oldFolder` at `newFolder`.
void RetargetShortcuts(const ShortcutPlaces& places, const std::filesystem::path& oldFolder,
                       const std::filesystem::path& newFolder, const std::string& executable);

struct MigrationOutcome {
    std::filesystem::path folder;   // where the installation belongs
    bool copied = false;            // a copy was made there
    bool shortcutReplaced = false;  // the caller tells the user of the new name once
};
// The start-up migration: copy, register the animated-picture control in
// the copy through `registerControl`, retarget and replace shortcuts.
MigrationOutcome MigrateInstallation(
    const std::filesystem::path& installFolder, const ShortcutPlaces& places,
    const std::function<bool(const std::filesystem::path& folder, const std::string& file)>& registerControl);

}  // namespace login
