#include "app/desktop_services.h"

#include <cstdlib>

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
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

std::filesystem::path userDataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    return xdg && *xdg ? std::filesystem::path(xdg) : homeFolder() / ".local" / "share";
}

}  // namespace browserhost
