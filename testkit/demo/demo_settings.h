#pragma once
// The settings of the demo installation that name the local peers: written
// at every start, since the peers take free ports each time.

#include <cstdint>
#include <filesystem>
#include <string>

#include "testkit/demo/demo_world.h"

namespace testkit::demo {

// The guest account the HTTP host hands out, and the signing constant the
// launcher's guest request and the host share (test values).
inline constexpr const char* kGuestUser = "guest";
inline constexpr const char* kGuestPassword = "guest8888";
inline constexpr const char* kGuestSigningConstant = "TlvDemoGst12";

// Writes sys/talvor.ini (the services' sections), talvor.xml (the launcher's
// addresses), wirelink.ini (the market-data server), Zerldriver/settings.xml
// (the driver's service list), trade/spot.ini (the spot exchange),
// imconfig.xml (the IM server and its web services), the formula engine's
// settings and the configuration database's service addresses, and points
// every web address of the installed command bar, title links and pages at
// the HTTP host. Files with passwords get mode 0600.
bool writePeerSettings(const std::filesystem::path& folder, const DemoPorts& ports, bool withXmpp, std::string& error);

// The value of `key` in `section` of an INI file, as the programs read it
// (tests compare it with the ports).
std::string iniValue(const std::filesystem::path& file, const std::string& section, const std::string& key);

}  // namespace testkit::demo
