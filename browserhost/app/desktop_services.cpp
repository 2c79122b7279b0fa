/*
 * Starts the desktop's opener, finds the user's folders from the environment and clears leftover
 * engine temporaries. An XDG variable that is set and not empty wins; otherwise the path is built
 * on homeFolder(), which falls back to the temporary folder when HOME is unset or empty. The
 * cleanup walks folders with sweep(), using isEngineTemporary() as the name test.
 */
#include "app/desktop_services.h"

#include <cstdlib>
#include <string_view>

#include "system/atomic_file.h"
#include "system/system.h"
#include "text/text.h"

namespace browserhost {

namespace {
std::filesystem::path homeFolder() {
    const char* home = std::getenv("HOME");
    return home && *home ? std::filesystem::path(home) : std::filesystem::temp_directory_path();
}
}  // namespace

void openWithDesktop(const std::wstring& url) {
    plat::sys::Process opener;
    opener.start({"xdg-open", plat::text::toUtf8(url)}, {}, "/dev/null");
}

std::filesystem::path documentsFolder() {
    const char* xdg = std::getenv("XDG_DOCUMENTS_DIR");
    std::filesystem::path folder = xdg && *xdg ? std::filesystem::path(xdg) : homeFolder() / "Documents";
    // A failure is ignored, so the returned folder may not exist.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

std::filesystem::path userDataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    return xdg && *xdg ? std::filesystem::path(xdg) : homeFolder() / ".local" / "share";
}

namespace {

// The engine's name for a temporary: its mark and mkstemp's six letters and
// digits.
bool isEngineTemporary(std::string_view name) {
    constexpr std::string_view mark = ".org.chromium.Chromium.";
    // The exact length, 23 + 6 = 29, is checked first, so the loop below sees just the six last
    // characters.
    if (name.size() != mark.size() + 6 || name.substr(0, mark.size()) != mark) return false;
    for (const char c : name.substr(mark.size()))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

// `folder` and the folders below it, `depth` levels down.
void sweep(const std::filesystem::path& folder, int depth) {
    plat::sys::removeStaleTemporaries(folder, isEngineTemporary);
    if (depth == 0) return;
    std::error_code ec;
    // An unreadable folder ends the loop instead of throwing. Symbolic links are not followed,
    // which keeps the walk inside the tree.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec)) sweep(it->path(), depth - 1);
}

}  // namespace

void removeStaleEngineTemporaries(const std::filesystem::path& engineFolder, const std::filesystem::path& cacheFolder) {
    sweep(engineFolder, 1);
    sweep(cacheFolder, 2);
}

}  // namespace browserhost
