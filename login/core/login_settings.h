#pragma once
// The launcher's deployment settings, read from the [TalvorLogin] section
// of "sys/talvor.ini" below the install folder; each has its default when
// the file or the key is missing. The seed points them at the test host.
//   DnsServers            name servers of the DNS retries (comma-separated)
//   GuestService          the membership service's address (https: its
//                         answer holds a password)
//   GuestSigningConstant  the 12-character signing word of its requests
//   UserTypeService       the indicator web service that names the user's type
//   AllowPlainHttpLogin   1: a passport or guest service address may be plain
//                         http (the local demo and tests); else only https
//                         carries a password

#include <filesystem>
#include <string>

#include "guest_account.h"

namespace login {

inline constexpr const char kDefaultDnsServers[] = "114.114.114.114,223.5.5.5,119.29.29.29,180.76.76.76";
inline constexpr const char kDefaultGuestService[] = "https://member.qirvo.com";
inline constexpr const char kDefaultUserTypeService[] = "http://kmr.qirvo.com";

struct LoginSettings {
    std::string dnsServers = kDefaultDnsServers;
    GuestSettings guest{kDefaultGuestService};
    std::string userTypeService = kDefaultUserTypeService;
    bool allowPlainHttpLogin = false;
};

std::filesystem::path loginSettingsFile(const std::filesystem::path& installFolder);
LoginSettings loadLoginSettings(const std::filesystem::path& installFolder);

}  // namespace login
