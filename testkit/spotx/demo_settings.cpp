/*
 * Points the demo's spot trading settings at a local port by writing them key by key into an ini
 * file.
 */
#include "demo_settings.h"

#include <string>

#include "platform/system/ini_file.h"

namespace testkit::spotx {

bool writeDemoSettings(const std::filesystem::path& root, std::uint16_t port) {
    const auto file = root / "trade" / "spot.ini";
    const std::wstring address = L"127.0.0.1:" + std::to_wstring(port);
    bool ok = plat::sys::writePrivateProfileString(L"network", L"count", L"2", file);
    // The call stands to the left of ok so that it runs even when an earlier key has failed.
    ok = plat::sys::writePrivateProfileString(L"network", L"0", address, file) && ok;
    ok = plat::sys::writePrivateProfileString(L"network", L"1", address, file) && ok;
    ok = plat::sys::writePrivateProfileString(L"system", L"server_type", L"1", file) && ok;
    return ok;
}

}  // namespace testkit::spotx
